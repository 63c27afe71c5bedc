#pragma once

#include <utility>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "app/home/home_action.h"
#include "app/home/home_session.h"
#include "app/home/welcome_view.h"

class QGridLayout;

namespace brindleaf {

class ActionTile;
class HomeSideColumn;
class WindowManager;

// The home window's content: header, the tiles by group in as many columns as fit, the drop area
// and the footer, beside the side column of saved and recent items. Reads the session's state and
// calls its operations.
class HomeView : public QWidget {
    Q_OBJECT

public:
    explicit HomeView(HomeSession* session, QWidget* parent = nullptr);
    HomeSession* session() const noexcept { return m_session; }
    // The welcome sheet while it is shown.
    WelcomeView* welcomeView() const { return m_welcome; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeGroup(HomeAction::Group group);
    QWidget* makeFooter();
    void layOutTiles();
    void updateWelcome();
    // Every part's colours for the current look: text levels, dividers, links, the side column.
    void updateColours();

    HomeSession* m_session;
    std::vector<std::pair<QGridLayout*, std::vector<ActionTile*>>> m_grids;
    int m_columns = 0;
    HomeSideColumn* m_sideColumn = nullptr;
    QPointer<WelcomeView> m_welcome;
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
