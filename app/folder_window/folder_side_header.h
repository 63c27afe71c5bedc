#pragma once

#include <filesystem>
#include <string>

#include <QPointer>
#include <QWidget>

#include "core/base/pane_side.h"

class QLabel;
class QMimeData;
class QToolButton;

class QDragEnterEvent;
class QDropEvent;

namespace brindleaf {

class FolderComparisonSession;
class ShortenedTextLabel;

// What a drag over a side's header or drop zone does: accepted when it carries local files,
// highlighted meanwhile, handed to the session with the side on the drop.
namespace FolderSideDrops {
bool carriesFiles(const QMimeData& data);
bool drop(FolderComparisonSession& session, const QMimeData& data, PaneSide side);
// The event handlers both targets share: whether the drag was accepted, and the drop handed over
// (the session may be gone).
bool acceptEnter(QDragEnterEvent* event);
void takeDrop(FolderComparisonSession* session, QDropEvent* event, PaneSide side);
}  // namespace FolderSideDrops

// The strip above the results for one side: its badge, which folder or archive it compares and
// where that lives, and a button to choose another; folders dropped on it become roots.
class FolderSideHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 46;

    FolderSideHeader(FolderComparisonSession& session, PaneSide side, QWidget* parent = nullptr);

    bool isTargeted() const noexcept { return m_targeted; }
    // The second line: "Archive · read-only", "Drop or choose a folder" or the containing folder.
    // `archive`: the session's judgement of the side, made when the root was chosen.
    static std::string subtitle(const std::optional<std::filesystem::path>& root, bool archive);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void setTargeted(bool targeted);

    QPointer<FolderComparisonSession> m_session;
    PaneSide m_side;
    bool m_targeted = false;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    ShortenedTextLabel* m_subtitle = nullptr;
    QToolButton* m_choose = nullptr;
};

}  // namespace brindleaf
