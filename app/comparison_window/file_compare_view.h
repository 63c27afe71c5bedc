#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/comparison/comparison_session.h"

class QFrame;
class QStackedWidget;

namespace brindleaf {

class GoToLineSheet;
class IgnoreRulesSheet;
class StatusBarView;
class StructureCompareView;

// The whole content of a text comparison window, over its one session: the find bar while the
// session shows it, the comparison area (the session's editor, or the structure view), a divider
// and the status bar. It keeps no state; the window title and subtitle follow the session.
class FileCompareView : public QWidget {
    Q_OBJECT

public:
    // `editor` is the session's editor container; it is shown here but stays the editor's.
    FileCompareView(ComparisonSession& session, QWidget* editor, QWidget* parent = nullptr);
    ~FileCompareView() override;

    // "a.txt ↔ b.txt", "Brindleaf" …
    std::string title() const;
    // The files the window was opened for, named in the title until their sides have loaded.
    void setLoadingFiles(std::optional<std::filesystem::path> left, std::optional<std::filesystem::path> right) {
        m_loadingFiles = {LoadingFile{std::move(left)}, LoadingFile{std::move(right)}};
    }
    // The result in words once both sides are loaded; empty before.
    std::string subtitle() const;

    StatusBarView* statusBar() const noexcept { return m_statusBar; }
    // The find bar while the session shows it.
    QWidget* findBar() const noexcept { return m_findBar.data(); }
    // The ignore-rules sheet while it is open.
    IgnoreRulesSheet* ignoreRulesSheet() const;
    GoToLineSheet* goToLineSheet() const;
    // The structure view while the session shows structure; a new one each time it does.
    StructureCompareView* structureView() const;

    void refresh();
    // How the focus goes back to a pane when the find bar or a sheet closes.
    void setPaneFocuser(std::function<void(PaneSide)> focusPane) { m_focusPane = std::move(focusPane); }

private:
    // Gives the focus back to the pane it came from: the session's focused side.
    void returnFocusToPane();

    QPointer<ComparisonSession> m_session;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_findBar;
    QPointer<StructureCompareView> m_structureView;
    QFrame* m_findDivider = nullptr;
    StatusBarView* m_statusBar = nullptr;
    QPointer<IgnoreRulesSheet> m_ignoreRules;
    QPointer<GoToLineSheet> m_goToLine;
    std::function<void(PaneSide)> m_focusPane;
    struct LoadingFile {
        std::optional<std::filesystem::path> path;
        bool started = false;  // its side has been seen loading
    };
    std::array<LoadingFile, 2> m_loadingFiles;
};

}  // namespace brindleaf
