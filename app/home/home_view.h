#pragma once

#include <vector>

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/home/home_action.h"
#include "app/home/home_session.h"
#include "app/home/welcome_view.h"

class QGridLayout;
class QListWidget;
class QPushButton;
class QVBoxLayout;

class QTimer;

namespace brindleaf {

class WindowManager;

// One clickable tile of the home actions: symbol on its tint, shortcut hint, title and a two-line
// detail. Hover deepens its shadow and tints its border.
class ActionTile : public QAbstractButton {
    Q_OBJECT

public:
    ActionTile(HomeAction action, QWidget* parent = nullptr);
    HomeAction action() const noexcept { return m_action; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void updateSymbol();

    HomeAction m_action;
    QLabel* m_symbol;
    QVariantAnimation m_hover;
};

// The dashed area that takes two files, two folders or a patch.
class DropArea : public QWidget {
    Q_OBJECT

public:
    DropArea(HomeSession* session, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSymbol();
    HomeSession* m_session;
    QLabel* m_symbol;
};

// The home window's content: header, the tiles by group, the drop area and the footer, beside the
// saved and recent lists. Reads the session's state and calls its operations.
class HomeView : public QWidget {
    Q_OBJECT

public:
    explicit HomeView(HomeSession* session, QWidget* parent = nullptr);
    HomeSession* session() const noexcept { return m_session; }
    // The welcome sheet while it is shown.
    WelcomeView* welcomeView() const { return m_welcome; }

    // How often the recent list's relative dates are told again while the view is shown.
    static constexpr int kDateRefreshMilliseconds = 30'000;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeGroup(HomeAction::Group group);
    QWidget* makeFooter();
    QWidget* makeSideColumn();
    void rebuildRecent();
    // Only the date texts of the recent rows, so the list keeps its selection and scroll position.
    void refreshRecentDates();
    void rebuildSaved();
    void layOutTiles();
    void updateWelcome();
    void updateSideColours();

    HomeSession* m_session;
    std::vector<std::pair<QGridLayout*, std::vector<ActionTile*>>> m_grids;
    int m_columns = 0;
    QWidget* m_savedBox = nullptr;
    QWidget* m_savedDivider = nullptr;
    QListWidget* m_savedList = nullptr;
    QWidget* m_sideColumn = nullptr;
    QPushButton* m_clearButton = nullptr;
    QLabel* m_emptyRecent = nullptr;
    QListWidget* m_recentList = nullptr;
    QPointer<WelcomeView> m_welcome;
    QTimer* m_dateRefresh = nullptr;
};

// The home window: the view over its session. The session opens through the window manager, so
// the opener it registers with the router holds the manager, not this window.
class HomeWindow : public QMainWindow {
    Q_OBJECT

public:
    HomeWindow(HomeSession::Options options, QWidget* parent = nullptr);
    HomeSession* session() const noexcept { return m_session; }
    HomeView* view() const noexcept { return m_view; }

    // The options of a real home window: the manager's open-window action, the open panels.
    static HomeSession::Options applicationOptions(WindowManager& manager);
    // Registers the home scene's factory with the window manager. The welcome is the home window's
    // alone: a launch that names items shows none, and it waits for the next home window.
    static void registerScene(WindowManager& manager);

protected:
    void showEvent(QShowEvent* event) override;

private:
    HomeSession* m_session;
    HomeView* m_view;
    bool m_started = false;
};

}  // namespace brindleaf
