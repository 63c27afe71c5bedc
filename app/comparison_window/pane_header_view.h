#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/comparison/comparison_session.h"
#include "app/ui/file_drop_target.h"
#include "core/base/pane_side.h"

class QLabel;
class QMenu;
class QToolButton;

namespace brindleaf {

class CapsuleLabel;
class ShortenedTextLabel;

// The strip above one side's text: which side, what it holds and where the file lives, the
// encoding and line ending it is saved with, unsaved edits, lock and disk state, and the side's
// file actions. Everything comes from the session; every control calls it.
class PaneHeaderView : public QWidget {
    Q_OBJECT

public:
    PaneHeaderView(ComparisonSession& session, PaneSide side, QWidget* parent = nullptr);

    // The second line: the folder of the file, or what the side holds instead, or that it loads.
    static std::string breadcrumb(const ComparisonSession::Pane& pane);
    // The format menu's label: "UTF-8 · LF", "Windows-1252 · Mixed→CRLF" …
    static std::string formatDescription(const ComparisonSession::Pane& pane);

    // Describes the header again from the session.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the format menu shows; the menu is built again only when this changes, since the
    // header is described again after every change signal of the session.
    struct FormatMenuState {
        bool holdsText = false;
        StringEncoding encoding = StringEncoding::utf8;
        bool isLockedByUser = false;
        bool canReopen = false;
        bool canToggleLock = false;
        bool operator==(const FormatMenuState&) const = default;
    };
    FormatMenuState formatMenuState(const ComparisonSession::Pane& pane) const;
    void rebuildFormatMenu(const ComparisonSession::Pane& pane);

    QPointer<ComparisonSession> m_session;
    PaneSide m_side;
    QLabel* m_icon = nullptr;
    ShortenedTextLabel* m_name = nullptr;
    QToolButton* m_lockButton = nullptr;
    QLabel* m_readOnlyLock = nullptr;
    CapsuleLabel* m_edited = nullptr;
    CapsuleLabel* m_missingBadge = nullptr;
    QToolButton* m_reloadBadge = nullptr;
    ShortenedTextLabel* m_breadcrumb = nullptr;
    QToolButton* m_formatButton = nullptr;
    QMenu* m_formatMenu = nullptr;
    QToolButton* m_openButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    // The file the icon shows (an empty path for none); looking an icon up is slow.
    std::optional<std::filesystem::path> m_iconFile;
    std::optional<FormatMenuState> m_formatMenuState;
};

}  // namespace brindleaf
