/*
 * Shows the outcome of a folder merge as a tree: a summary, a button that reveals the result, and
 * sections for files with conflict markers, files kept twice and failed writes. rebuild() makes it
 * anew from the session's report, leaving out sections without entries. The buttons made by
 * addButtonRow() call straight into the session, which therefore has to outlive the list.
 */
#include "app/folder_merge_window/folder_merge_report_list.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "app/base/display_text.h"
#include "app/shell/symbol_images.h"
#include "app/ui/shortened_text_label.h"
#include "app/ui/view_text.h"

namespace brindleaf {

namespace {

QString shown(const std::string& text) {
    return ViewText::q(DisplayText::visible(text));
}

}  // namespace

FolderMergeReportList::FolderMergeReportList(FolderMergeSession& session, QWidget* parent)
    : QTreeWidget(parent), m_session(session) {
    setObjectName("folderMergeReportList");
    setAccessibleName("Merge report");
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTextElideMode(Qt::ElideMiddle);
    setRootIsDecorated(false);
    // The user can't fold or unfold rows, so the sections depend on the expandAll() at the end of
    // rebuild() to be open.
    setItemsExpandable(false);
    setIndentation(14);
}

// With 3 files written this gives "Wrote 3 files", or "Stopped — 3 files written" after a stop.
// Failed writes don't change the text; they show in the icon and in their own section.
QString FolderMergeReportList::summary(const FolderMergeReport& report) {
    const QString count = QString::number(report.written.size());
    return report.wasStopped ? "Stopped — " + count + " files written" : "Wrote " + count + " files";
}

// Conflict markers and files kept twice don't count against it, so a report with those still gets
// the green check.
bool FolderMergeReportList::isComplete(const FolderMergeReport& report) {
    return report.failed.empty() && !report.wasStopped;
}

QTreeWidgetItem* FolderMergeReportList::section(const QString& title) {
    auto* item = new QTreeWidgetItem(this, {title});
    item->setFlags(Qt::ItemIsEnabled);
    QFont bold = font();
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

// A null parent puts the row at the top level. With a text, the label takes the spare width and
// the button sits at the right; without one, the stretch after the button keeps it at the left.
void FolderMergeReportList::addButtonRow(QTreeWidgetItem* parent, const QString& text, const QString& button,
                                         const char* objectName, std::function<void()> run) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setFlags(Qt::ItemIsEnabled);
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 8, 2);
    if (!text.isEmpty()) {
        auto* label = new ShortenedTextLabel(Qt::ElideMiddle, row);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(label, 1);
    }
    auto* push = new QPushButton(button, row);
    push->setObjectName(QString::fromLatin1(objectName));
    // The "Resolve…" buttons look alike, so the path is added to tell them apart in a screen
    // reader.
    if (!text.isEmpty()) push->setAccessibleName(button + " " + text);
    connect(push, &QPushButton::clicked, this, std::move(run));
    layout->addWidget(push);
    if (text.isEmpty()) layout->addStretch(1);
    // Measured after the layout is filled, since the item has no text to give the row its height.
    item->setSizeHint(0, row->sizeHint());
    setItemWidget(item, 0, row);
}

void FolderMergeReportList::rebuild() {
    // Comes before the check for a report, so the rows of an earlier one go away even when there
    // is none now.
    clear();
    const std::optional<FolderMergeReport>& shownReport = m_session.report();
    if (!shownReport) return;
    const FolderMergeReport& report = *shownReport;
    const bool complete = isComplete(report);

    auto* summaryRow = new QTreeWidgetItem(this, {summary(report)});
    summaryRow->setFlags(Qt::ItemIsEnabled);
    summaryRow->setIcon(0, complete ? SymbolImages::icon("checkmark.circle.fill", ViewText::green())
                                    : SymbolImages::icon("exclamationmark.triangle.fill", ViewText::orange()));
    // A QIcon can't tell which symbol it was made from, so the name is kept as data; it has to
    // follow the same condition as the icon.
    summaryRow->setData(0, Qt::UserRole, complete ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
    FolderMergeSession* session = &m_session;
    addButtonRow(nullptr, {}, "Show Result in File Manager", "folderMergeReveal",
                 [session] { session->revealOutput(); });

    if (!report.withConflictMarkers.empty()) {
        QTreeWidgetItem* resolving = section("Need resolving — these contain conflict markers");
        for (const std::string& path : report.withConflictMarkers) {
            // The lambda copies path, because the loop's reference points into the session's
            // report, which the row may outlast.
            addButtonRow(resolving, shown(path), "Resolve…", "folderMergeResolve",
                         [session, path] { session->resolveInMergeWindow(path); });
        }
    }
    if (!report.keptBoth.empty()) {
        QTreeWidgetItem* kept = section("Kept both versions");
        for (const std::string& path : report.keptBoth) new QTreeWidgetItem(kept, {shown(path)});
    }
    if (!report.failed.empty()) {
        QTreeWidgetItem* failures = section("Couldn't write");
        const QColor red(0xFF, 0x3B, 0x30);
        for (const FolderMergeReport::Failure& failure : report.failed) {
            auto* row = new QTreeWidgetItem(failures, {shown(failure.path) + ": " + shown(failure.message)});
            row->setForeground(0, red);
            row->setToolTip(0, ViewText::plainToolTip(row->text(0)));
        }
    }
    // Has to come last: it opens the sections present at this moment, and new items start closed.
    expandAll();
}

}  // namespace brindleaf
