#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QFrame>

#include "app/folder_merge_window/folder_merge_session.h"

class QLabel;
class QPushButton;

namespace brindleaf {

class FileDropTarget;
class ShortenedTextLabel;

// One folder slot of the folder merge window: its symbol, title, chosen folder and choose
// button; folders dropped on it fill the slot.
class FolderSlotRow : public QFrame {
    Q_OBJECT

public:
    FolderSlotRow(FolderMergeSession& session, FolderMergeSession::Slot slot, QWidget* parent = nullptr);

    // The first dropped item that is an existing folder (links followed); archives don't count.
    static std::optional<std::filesystem::path> droppedFolder(const std::vector<std::filesystem::path>& paths);

    FolderMergeSession::Slot slot() const noexcept { return m_slot; }
    bool isTargeted() const noexcept;
    QString shownPath() const;
    QPushButton& chooseButton() const noexcept { return *m_choose; }

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FolderMergeSession& m_session;
    FolderMergeSession::Slot m_slot;
    FileDropTarget* m_drop = nullptr;
    ShortenedTextLabel* m_path = nullptr;
    QPushButton* m_choose = nullptr;
};

}  // namespace brindleaf
