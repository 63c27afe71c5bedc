#pragma once

#include <QTreeWidget>

#include "app/folder_merge_window/folder_merge_session.h"

class QPushButton;

namespace brindleaf {

// What the last write did: the summary with "Show Result in File Manager", the files that still
// hold conflict markers (each with "Resolve…"), the ones kept in both versions and the failures.
class FolderMergeReportList : public QTreeWidget {
    Q_OBJECT

public:
    explicit FolderMergeReportList(FolderMergeSession& session, QWidget* parent = nullptr);

    // "Wrote 6 files", "Stopped — 3 files written".
    static QString summary(const FolderMergeReport& report);
    // The summary's symbol: green when all went through, orange after a stop or a failure.
    static bool isComplete(const FolderMergeReport& report);

    void rebuild();

private:
    QTreeWidgetItem* section(const QString& title);
    void addButtonRow(QTreeWidgetItem* parent, const QString& text, const QString& button, const char* objectName,
                      std::function<void()> run);

    FolderMergeSession& m_session;
};

}  // namespace brindleaf
