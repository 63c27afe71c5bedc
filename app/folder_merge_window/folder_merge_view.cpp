/*
 * Lays out the content of a folder merge window and keeps it in step with one session. The
 * constructor builds the slot rows, a stack of pages and a status bar, then connects the session's
 * signals to the refresh methods. No merge state is kept here: a refresh reads the session again,
 * so a signal only has to say that something changed. The plan and report lists are rebuilt before
 * the page is chosen, so a page comes up with its new rows. Control goes the other way through the
 * slot rows, the lists and the Stop button, which act on the session.
 */
#include "app/folder_merge_window/folder_merge_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/base/display_text.h"
#include "app/folder_merge_window/folder_merge_plan_list.h"
#include "app/folder_merge_window/folder_merge_report_list.h"
#include "app/folder_merge_window/folder_slot_row.h"
#include "app/ui/empty_state_view.h"
#include "app/ui/view_text.h"

namespace brindleaf {

using Slot = FolderMergeSession::Slot;

FolderMergeView::FolderMergeView(FolderMergeSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName("folderMergeView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* slotBlock = new QWidget(this);
    slotBlock->setObjectName("folderMergeSlots");
    auto* slotLayout = new QVBoxLayout(slotBlock);
    slotLayout->setContentsMargins(16, 16, 16, 16);
    slotLayout->setSpacing(8);
    for (Slot slot : FolderMergeSession::allSlots) {
        auto* row = new FolderSlotRow(session, slot, slotBlock);
        // The slot's enum value is its index here and in slotRow(), so the values have to stay
        // within 0 to 3 to fit the array of four.
        m_slots[static_cast<std::size_t>(slot)] = row;
        slotLayout->addWidget(row);
    }
    column->addWidget(slotBlock);
    column->addWidget(ViewText::divider(this));

    m_stack = new QStackedWidget(this);
    m_error = new EmptyStateView("folderMergeError", "exclamationmark.triangle", "Can't Merge", m_stack);
    m_report = new FolderMergeReportList(session, m_stack);
    m_plan = new FolderMergePlanList(session, m_stack);
    m_introduction =
        new EmptyStateView("folderMergeIntroduction", "folder.badge.gearshape", "Three-Way Folder Merge", m_stack);
    m_introduction->setDescription(
        "Choose the original folder (Base) and two edited copies (Left and Right), then a new or empty folder for the "
        "result. Changes made on only one side are merged automatically; you decide the rest.");
    // The casts give the braced list a single element type; with four different pointer types the
    // loop would not compile.
    for (QWidget* page : {static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_report),
                          static_cast<QWidget*>(m_plan), static_cast<QWidget*>(m_introduction)})
        m_stack->addWidget(page);
    // Only the stack has a stretch factor, so it takes the extra height when the window grows.
    column->addWidget(m_stack, 1);
    column->addWidget(ViewText::divider(this));

    auto* bar = new QWidget(this);
    bar->setObjectName("folderMergeStatusBar");
    bar->setFixedHeight(26);
    // A plain child widget paints no background of its own unless this is set, and the role below
    // would then have no effect.
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Window);
    QFont small = bar->font();
    small.setPointSize(11);
    bar->setFont(small);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 0, 12, 0);
    barLayout->setSpacing(10);
    m_spinner = new QProgressBar(bar);
    m_spinner->setObjectName("folderMergeSpinner");
    // An empty range turns the bar into a busy indicator, which fits a job whose length is
    // unknown.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    barLayout->addWidget(m_spinner);
    m_status = new QLabel(bar);
    m_status->setObjectName("folderMergeStatus");
    // Without this the label would guess the format and could read its text as rich text.
    m_status->setTextFormat(Qt::PlainText);
    barLayout->addWidget(m_status);
    m_stop = new QPushButton("Stop", bar);
    m_stop->setObjectName("folderMergeStop");
    m_stop->setFont(small);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_session.cancelTask(); });
    barLayout->addWidget(m_stop);
    barLayout->addStretch(1);
    auto* note = new QLabel("The three input folders are only read.", bar);
    note->setForegroundRole(QPalette::PlaceholderText);
    barLayout->addWidget(note);
    column->addWidget(bar);

    connect(&session, &FolderMergeSession::urlsChanged, this, &FolderMergeView::refreshSlots);
    connect(&session, &FolderMergeSession::planChanged, this, [this] {
        m_plan->rebuild();
        refreshContent();
        refreshStatus();
    });
    // The status bar is left alone here because refreshStatus() reads the plan and the progress
    // but not the report.
    connect(&session, &FolderMergeSession::reportChanged, this, [this] {
        m_report->rebuild();
        refreshContent();
    });
    connect(&session, &FolderMergeSession::errorMessageChanged, this, &FolderMergeView::refreshContent);
    // A pick or the disclosure leaves the plan as it was, so the list is refreshed in place and
    // not rebuilt.
    connect(&session, &FolderMergeSession::resolutionsChanged, this, [this] { m_plan->refreshPicks(); });
    connect(&session, &FolderMergeSession::showsUnchangedChanged, this, [this] { m_plan->refreshPicks(); });
    // The three signals must share one signature, since the loop deduces a single pointer type for
    // them.
    for (auto signal : {&FolderMergeSession::isWorkingChanged, &FolderMergeSession::progressCompletedChanged,
                        &FolderMergeSession::progressTotalChanged})
        connect(&session, signal, this, &FolderMergeView::refreshStatus);
    // Signals tell only of later changes, so the session's present state is drawn once by hand.
    m_plan->rebuild();
    m_report->rebuild();
    refreshContent();
    refreshStatus();
}

// Several of these can be set at once and the first one wins, so an error shows without the plan
// or report having to be cleared.
FolderMergeView::State FolderMergeView::state() const {
    if (m_session.errorMessage()) return State::error;
    if (m_session.report()) return State::report;
    if (m_session.plan()) return State::plan;
    return State::introduction;
}

FolderSlotRow& FolderMergeView::slotRow(Slot slot) const {
    return *m_slots[static_cast<std::size_t>(slot)];
}

QString FolderMergeView::statusText() const {
    return m_status->text();
}

void FolderMergeView::refreshSlots() {
    for (FolderSlotRow* row : m_slots) row->refresh();
}

void FolderMergeView::refreshContent() {
    switch (state()) {
        case State::error:
            // Makes hidden characters readable: U+202E in a file name appears as "<U+202E>" and
            // can't reorder the message. The dereference is valid because state() has just found a
            // message.
            m_error->setDescription(ViewText::q(DisplayText::visible(*m_session.errorMessage())));
            m_stack->setCurrentWidget(m_error);
            break;
        case State::report: m_stack->setCurrentWidget(m_report); break;
        case State::plan: m_stack->setCurrentWidget(m_plan); break;
        case State::introduction: m_stack->setCurrentWidget(m_introduction); break;
    }
}

void FolderMergeView::refreshStatus() {
    const bool working = m_session.isWorking();
    // A running job with a total is a write; one with a total of 0 is taken for an analysis, which
    // has no count to show and no Stop button.
    const bool writing = working && m_session.progressTotal() > 0;
    m_spinner->setVisible(working);
    m_stop->setVisible(writing);
    QFont font = m_status->font();
    font.setWeight(working ? QFont::Normal : QFont::Medium);
    m_status->setFont(font);
    if (writing) {
        m_status->setText("Writing " + QString::number(m_session.progressCompleted()) + " of " +
                          QString::number(m_session.progressTotal()) + "…");
    } else if (working) {
        m_status->setText("Analyzing…");
    } else if (const std::optional<FolderMergePlan>& plan = m_session.plan()) {
        // The file count covers unchanged files too: 3 conflicts, 2 automatic changes and 1
        // unchanged file read "3 conflicts · 2 automatic changes · 6 files".
        m_status->setText(QString::number(plan->conflicts().size()) + " conflicts · " +
                          QString::number(plan->changes().size()) + " automatic changes · " +
                          QString::number(plan->items.size()) + " files");
    } else {
        m_status->clear();
    }
}

}  // namespace brindleaf
