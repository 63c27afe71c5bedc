/*
 * Puts a merge window's content together as two stacked pages, the setup form and the merge
 * itself, and switches between them as the session loads. refresh() runs once at construction and
 * then whenever the SessionObserver calls it; it picks the page, shows or hides the find bar and,
 * on the first loaded pass, sets the divider. The editor's text view is borrowed: it sits in the
 * splitter while this content lives and is released on destruction.
 */
#include "app/merge/merge_view.h"

#include <QSplitter>
#include <QVBoxLayout>

#include "app/base/session_observer.h"
#include "app/merge/conflict_panel.h"
#include "app/merge/merge_editor_controller.h"
#include "app/merge/merge_session.h"
#include "app/merge/merge_setup_view.h"
#include "app/merge/merge_sources_bar.h"
#include "app/merge/merge_status_bar.h"
#include "app/ui/find_bar.h"
#include "app/ui/view_text.h"

namespace brindleaf {

MergeView::MergeView(MergeSession& session, MergeSetup& setup, MergeEditorController& editor, QWidget* parent)
    : QStackedWidget(parent), m_session(&session), m_editor(&editor) {
    setObjectName("mergeView");
    m_setupView = new MergeSetupView(session, setup, this);
    addWidget(m_setupView);

    m_merge = new QWidget(this);
    m_merge->setObjectName("mergeContent");
    auto* column = new QVBoxLayout(m_merge);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_sources = new MergeSourcesBar(session, m_merge);
    column->addWidget(m_sources);
    column->addWidget(ViewText::divider(m_merge));
    m_findBar = new FindBar(session, m_merge, "Find in the result");
    column->addWidget(m_findBar);
    m_splitter = new QSplitter(Qt::Horizontal, m_merge);
    m_splitter->setObjectName("mergeSplitter");
    m_splitter->setChildrenCollapsible(false);
    PaneTextView* text = editor.textView();
    text->setMinimumWidth(kEditorMinimumWidth);
    m_splitter->addWidget(text);
    m_panel = new ConflictPanel(session, m_splitter);
    m_splitter->addWidget(m_panel);
    // Extra width goes to the editor; the panel keeps its own as the window grows.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    column->addWidget(m_splitter, 1);
    column->addWidget(ViewText::divider(m_merge));
    m_status = new MergeStatusBar(session, m_merge);
    column->addWidget(m_status);
    addWidget(m_merge);

    new SessionObserver(&session, this, [this] { refresh(); });
    refresh();
}

// Left in the splitter, the text view would be deleted with its parent while the editor still
// counts on it.
MergeView::~MergeView() {
    // The editor owns its view, which outlives this content.
    if (m_editor && m_editor->textView()) m_editor->textView()->setParent(nullptr);
}

void MergeView::refresh() {
    if (!m_session) return;
    const bool loaded = m_session->isLoaded();
    setCurrentWidget(loaded ? m_merge : static_cast<QWidget*>(m_setupView));
    m_findBar->setVisible(loaded && m_session->isSearchVisible());
    // Done once, so that later refreshes keep a divider the user has moved.
    if (loaded && !m_sized) {
        m_sized = true;
        // A splitter not laid out yet can report a small width; the lower bound keeps the editor's
        // share at 380 or more.
        const int width = std::max(m_splitter->width(), kEditorMinimumWidth + ConflictPanel::kIdealWidth);
        m_splitter->setSizes({width - ConflictPanel::kIdealWidth, ConflictPanel::kIdealWidth});
    }
}

}  // namespace brindleaf
