#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include "app/ui/command_toolbar.h"

class QLineEdit;
class QMenu;
class QToolButton;

namespace brindleaf {

class FolderComparisonSession;
class FolderNameFilterField;

// The folder window's toolbar: choose the left folder, the name filter, Show and Layout, the
// Filters menu, Exclude, the comparison options and Stop or Compare Again. It keeps no state: every
// control shows a session property and writes it back, or runs one of the window's commands.
class FolderToolbar : public CommandToolbar {
    Q_OBJECT

public:
    static constexpr int kExcludeWidth = 200;

    explicit FolderToolbar(FolderComparisonSession& session, QWidget* parent = nullptr);

    FolderNameFilterField* nameFilter() const noexcept { return m_nameFilter; }
    QMenu* filtersMenu() const noexcept { return m_filtersMenu; }
    QMenu* optionsMenu() const noexcept { return m_optionsMenu; }
    QMenu* syncMenu() const noexcept { return m_syncMenu; }
    // "Exact", "2 seconds (FAT and network volumes)", "1 hour (daylight saving time)", else the
    // session's title.
    static std::string toleranceTitle(double seconds);
    // The Sync menu's help: why sync is off for this pair, or what it does.
    static std::string syncHelp(const FolderComparisonSession& session);
    // Fills the Filters menu from the session: its saved sets as stored now, not as loaded.
    void fillFiltersMenu();
    // The Save Filter Set prompt, then the save.
    void saveFilter();

private:
    void refresh();
    void fillOptionsMenu();
    void fillSyncMenu();
    QToolButton* addButton(const char* objectName, const QString& title, std::string_view symbol, const QString& help);

    QPointer<FolderComparisonSession> m_session;
    FolderNameFilterField* m_nameFilter = nullptr;
    QToolButton* m_showAll = nullptr;
    QToolButton* m_showDifferences = nullptr;
    QToolButton* m_table = nullptr;
    QToolButton* m_sideBySide = nullptr;
    QToolButton* m_filters = nullptr;
    QMenu* m_filtersMenu = nullptr;
    QLineEdit* m_exclude = nullptr;
    QToolButton* m_sync = nullptr;
    QMenu* m_syncMenu = nullptr;
    QToolButton* m_options = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QToolButton* m_compare = nullptr;
};

}  // namespace brindleaf
