#include "app/comparison_window/file_compare_view.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/base/session_observer.h"
#include "app/comparison_window/ignore_rules_sheet.h"
#include "app/comparison_window/status_bar_view.h"
#include "app/comparison_window/structure_compare_view.h"
#include "app/ui/find_bar.h"
#include "app/ui/go_to_line_sheet.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using ViewText::divider;

FileCompareView::FileCompareView(ComparisonSession& session, QWidget* editor, QWidget* parent)
    : QWidget(parent), m_session(&session), m_editor(editor) {
    setObjectName("comparisonFileCompareView");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_findDivider = divider(this);
    m_findDivider->hide();
    stack->addWidget(m_findDivider);
    if (editor) stack->addWidget(editor, 1);
    stack->addWidget(divider(this));
    m_statusBar = new StatusBarView(session, this);
    stack->addWidget(m_statusBar);

    auto* observer = new SessionObserver(&session, this, [this] { refresh(); });
    observer->observe(&session.search());
    observer->observe(&session.structure());
    refresh();
}

FileCompareView::~FileCompareView() {
    // The editor's container belongs to the editor, which outlives this view only in tests;
    // take it out so that it is not deleted with the view.
    if (m_editor && m_editor->parent() == this) m_editor->setParent(nullptr);
}

IgnoreRulesSheet* FileCompareView::ignoreRulesSheet() const {
    return m_ignoreRules.data();
}

GoToLineSheet* FileCompareView::goToLineSheet() const {
    return m_goToLine.data();
}

StructureCompareView* FileCompareView::structureView() const {
    return m_structureView.data();
}

std::string FileCompareView::title() const {
    if (!m_session) return "Brindleaf";
    // Until a side has loaded the file the window was opened for, that file's name stands in for
    // it, so a window opened for two files never shows the bare application name meanwhile.
    auto name = [this](PaneSide side) -> std::optional<std::string> {
        const ComparisonSession::Pane& pane = m_session->pane(side);
        if (pane.isLoaded()) return pane.displayName();
        const std::optional<std::filesystem::path>& requested = m_loadingFiles[side == PaneSide::left ? 0 : 1].path;
        if (requested) return ComparisonSession::Pane{.url = *requested}.displayName();
        return std::nullopt;
    };
    const std::optional<std::string> left = name(PaneSide::left), right = name(PaneSide::right);
    if (left && right) return *left + " ↔ " + *right;
    if (left || right) return left ? *left : *right;
    return m_session->windowTitle();
}

std::string FileCompareView::subtitle() const {
    if (!m_session || !m_session->left().isLoaded() || !m_session->right().isLoaded()) return "";
    if (m_session->structure().viewMode() == ComparisonSession::ViewMode::structure) {
        if (std::optional<std::string> structure = m_session->structure().summaryText()) return *structure;
    }
    return m_session->summaryText();
}

void FileCompareView::refresh() {
    if (!m_session) return;
    // A side's file stops standing in once it has loaded, or has failed to.
    for (PaneSide side : PaneSides::allCases) {
        LoadingFile& file = m_loadingFiles[side == PaneSide::left ? 0 : 1];
        const ComparisonSession::Pane& pane = m_session->pane(side);
        if (pane.isLoading) file.started = true;
        if (pane.isLoaded() || (file.started && !pane.isLoading)) file.path.reset();
    }
    if (QWidget* top = window(); top && top != this) {
        top->setWindowTitle(DisplayText::windowTitle(title(), subtitle()));
    }

    // A fresh find bar each time it is shown, its field focused.
    auto* stack = static_cast<QVBoxLayout*>(layout());
    if (m_session->search().isSearchVisible() && !m_findBar) {
        auto* bar = new FindBar(*m_session, this);
        // The bar reads the search through the session; the search's own signals say when.
        new SessionObserver(&m_session->search(), bar, [bar] { bar->refresh(); });
        m_findBar = bar;
        stack->insertWidget(0, bar);
        m_findDivider->show();
        // As when the bar is asked for again: the last query is selected, so typing replaces it.
        bar->field()->setFocus(Qt::ShortcutFocusReason);
        bar->field()->selectAll();
    } else if (!m_session->search().isSearchVisible() && m_findBar) {
        // Escape or Done in the bar: the focus goes back to the pane, not along the focus chain.
        QWidget* focus = QApplication::focusWidget();
        const bool hadFocus = focus && m_findBar->isAncestorOf(focus);
        delete m_findBar.data();
        m_findDivider->hide();
        if (hadFocus) returnFocusToPane();
    }

    // The structure view takes the editor's place; the editor is only hidden, so its text, undo
    // history and scroll positions are there again when the text returns.
    const bool showsStructure = m_session->structure().viewMode() == ViewMode::structure;
    if (showsStructure && !m_structureView) {
        m_structureView = new StructureCompareView(*m_session, this);
        const int at = m_editor ? stack->indexOf(m_editor.data()) : -1;
        stack->insertWidget(at >= 0 ? at : stack->count() - 2, m_structureView, 1);
        if (m_editor) m_editor->hide();
        m_structureView->show();
    } else if (!showsStructure && m_structureView) {
        // Its own "Show Text" button may be what switched back, so it goes once that is done.
        StructureCompareView* leaving = m_structureView.data();
        m_structureView.clear();
        stack->removeWidget(leaving);
        leaving->hide();
        QTimer::singleShot(0, this, [leaving = QPointer<StructureCompareView>(leaving)] { delete leaving.data(); });
        if (m_editor) m_editor->show();
    }

    // The sheet follows the session's flag both ways: closing it in any way lowers the flag.
    if (m_session->isIgnoreRulesVisible() && !m_ignoreRules) {
        m_ignoreRules = new IgnoreRulesSheet(*m_session, window());
        m_ignoreRules->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ComparisonSession> session = m_session;
        connect(m_ignoreRules, &QDialog::finished, this, [this, session] {
            if (session) session->setIgnoreRulesVisible(false);
            returnFocusToPane();
        });
        m_ignoreRules->open();
    } else if (!m_session->isIgnoreRulesVisible() && m_ignoreRules) {
        m_ignoreRules->close();
    }
    if (m_session->isGoToLineVisible() && !m_goToLine) {
        QPointer<ComparisonSession> session = m_session;
        const PaneSide side = m_session->focusedSide();
        const std::optional<ComparisonSession::CursorPosition> cursor = m_session->pane(side).cursor;
        GoToLineSheet::Target target{
            .lineCount = m_session->focusedLineCount(),
            .paneName = side == PaneSide::left ? "left" : "right",
            .caretLine = cursor ? std::optional<std::int64_t>(cursor->line) : std::nullopt,
            .go =
                [session](std::int64_t line) {
                    if (session) session->goToLine(line);
                },
            .beep =
                [session] {
                    if (session) session->beep();
                },
        };
        m_goToLine = new GoToLineSheet(std::move(target), window());
        m_goToLine->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_goToLine, &QDialog::finished, this, [this, session] {
            if (session) session->setGoToLineVisible(false);
            returnFocusToPane();
        });
        m_goToLine->open();
    } else if (!m_session->isGoToLineVisible() && m_goToLine) {
        m_goToLine->close();
    }
}

void FileCompareView::returnFocusToPane() {
    if (m_session && m_focusPane) m_focusPane(m_session->focusedSide());
}

}  // namespace brindleaf
