#pragma once

#include <string>
#include <unordered_map>

#include <QComboBox>
#include <QPointer>
#include <QTreeWidget>

#include "app/folder_merge_window/folder_merge_session.h"

namespace brindleaf {

// The plan of a folder merge: the conflicts with a picker each, the automatic changes, and the
// unchanged files behind a disclosure that the session's `showsUnchanged` opens.
class FolderMergePlanList : public QTreeWidget {
    Q_OBJECT

public:
    explicit FolderMergePlanList(FolderMergeSession& session, QWidget* parent = nullptr);

    // The explanation under a conflict's path.
    static QString explanation(FolderMergeItem::Conflict conflict);
    // "Changed on the left", "Same change on both sides"; empty for the other outcomes.
    static QString describe(const FolderMergeItem::Outcome& outcome);

    // Rebuilds the rows from the session's plan.
    void rebuild();
    // Shows the session's picks and disclosure state without rebuilding.
    void refreshPicks();

    QTreeWidgetItem* unchangedGroup() const noexcept { return m_unchanged; }
    // The picker of a conflict, or null.
    QComboBox* picker(const std::string& relativePath) const;

private:
    QTreeWidgetItem* section(const QString& title);
    void showDisclosure();

    FolderMergeSession& m_session;
    QTreeWidgetItem* m_unchanged = nullptr;
    // Each conflict's picker by its path, so showing the picks needs no search per conflict.
    std::unordered_map<std::string, QPointer<QComboBox>> m_pickers;
    bool m_rebuilding = false;
};

}  // namespace brindleaf
