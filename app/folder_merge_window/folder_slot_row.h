#pragma once

#include <filesystem>
#include <optional>

#include <QFrame>
#include <QList>
#include <QUrl>

#include "app/folder_merge_window/folder_merge_session.h"

class QLabel;
class QPushButton;

namespace brindleaf {

class ShortenedTextLabel;

// One folder slot of the folder merge window: its symbol, title, chosen folder and choose
// button; folders dropped on it fill the slot.
class FolderSlotRow : public QFrame {
    Q_OBJECT

public:
    FolderSlotRow(FolderMergeSession& session, FolderMergeSession::Slot slot, QWidget* parent = nullptr);

    // The first dropped item that is an existing folder (links followed); archives don't count.
    static std::optional<std::filesystem::path> droppedFolder(const QList<QUrl>& urls);

    FolderMergeSession::Slot slot() const noexcept { return m_slot; }
    bool isTargeted() const noexcept { return m_isTargeted; }
    QString shownPath() const;
    QPushButton& chooseButton() const noexcept { return *m_choose; }

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    FolderMergeSession& m_session;
    FolderMergeSession::Slot m_slot;
    bool m_isTargeted = false;
    ShortenedTextLabel* m_path = nullptr;
    QPushButton* m_choose = nullptr;
};

}  // namespace brindleaf
