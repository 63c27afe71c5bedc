#pragma once

#include <filesystem>
#include <string>

#include <QPointer>
#include <QWidget>

#include "core/base/pane_side.h"

class QLabel;
class QToolButton;

namespace brindleaf {

class FileDropTarget;
class FolderComparisonSession;
class ShortenedTextLabel;

// Makes a side's header or drop zone take dragged files for the side (the session may be gone).
FileDropTarget* makeFolderSideDropTarget(QWidget* widget, FolderComparisonSession& session, PaneSide side);

// The strip above the results for one side: its badge, which folder or archive it compares and
// where that lives, and a button to choose another; folders dropped on it become roots.
class FolderSideHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 46;

    FolderSideHeader(FolderComparisonSession& session, PaneSide side, QWidget* parent = nullptr);

    bool isTargeted() const noexcept;
    // The second line: "Archive · read-only", "Drop or choose a folder" or the containing folder.
    // `archive`: the session's judgement of the side, made when the root was chosen.
    static std::string subtitle(const std::optional<std::filesystem::path>& root, bool archive);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<FolderComparisonSession> m_session;
    PaneSide m_side;
    FileDropTarget* m_drop = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    ShortenedTextLabel* m_subtitle = nullptr;
    QToolButton* m_choose = nullptr;
};

}  // namespace brindleaf
