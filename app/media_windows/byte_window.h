#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/media_windows/byte_session.h"
#include "app/requests/pair_requests.h"

class QAction;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolBar;

namespace brindleaf {

class ByteListView;
class EmptyStateView;
class WindowManager;

// The byte comparison window: a header naming both files, the rows of sixteen bytes with the
// differing ones marked, a status bar with the summary, and the toolbar's stepping and Only
// Differences. Reading, no files and a failed read show in place of the rows.
class ByteWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 1060;
    static constexpr int kMinimumHeight = 420;
    // The window's side borders, which the content's least width leaves room for on a small screen.
    static constexpr int kFrameAllowance = 16;

    explicit ByteWindow(std::optional<HexRequest> request, QWidget* parent = nullptr);
    ~ByteWindow() override;

    ByteSession* session() const { return m_session.get(); }
    ByteListView* rows() const { return m_rows; }
    QScrollArea* header() const { return m_header; }
    QToolBar* toolbar() const { return m_toolbar; }
    // What stands in the content area now.
    QWidget* content() const;
    EmptyStateView* errorPlaceholder() const { return m_error; }
    EmptyStateView* noFilesPlaceholder() const { return m_noFiles; }
    QString statusText() const;
    // The truncation note, or empty when hidden.
    QString noteText() const;

    static void registerScene(WindowManager& manager);

private:
    void refresh();

    std::unique_ptr<ByteSession> m_session;
    QStackedWidget* m_area = nullptr;
    EmptyStateView* m_error = nullptr;
    EmptyStateView* m_noFiles = nullptr;
    QWidget* m_reading = nullptr;
    QWidget* m_loaded = nullptr;
    QLabel* m_leftName = nullptr;
    QLabel* m_leftSize = nullptr;
    QLabel* m_rightName = nullptr;
    QLabel* m_rightSize = nullptr;
    QScrollArea* m_header = nullptr;
    ByteListView* m_rows = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_note = nullptr;
    QToolBar* m_toolbar = nullptr;
    QAction* m_onlyDifferences = nullptr;
};

}  // namespace brindleaf
