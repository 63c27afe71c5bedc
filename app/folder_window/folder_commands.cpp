/*
 * Answers the shared menu items for folder comparison windows and makes the menu bar ask again
 * when their state changes. The items hold no session: each test and each run looks it up in the
 * menu context, so one set serves every folder window. registerCommands hands make to the action
 * table; publish ties a session to its window and turns the session's signals into invalidations.
 */
#include "app/folder_window/folder_commands.h"

#include "app/folder_session/folder_comparison_session.h"
#include "app/shell/focused_sessions.h"

namespace brindleaf::FolderCommands {

namespace {

using Env = std::shared_ptr<const MenuEnvironment>;
using Session = FolderComparisonSession;

Session* of(const MenuContext& c) {
    return c.session<Session>();
}

bool hasResult(const Session& s) {
    return s.result().has_value();
}

MenuItem::Predicate when(std::function<bool(const Session&)> test) {
    // An empty test means that having a folder session is enough, as for Find. The session is
    // checked first, because test takes a reference.
    return [test = std::move(test)](const MenuContext& c) { return of(c) && (!test || test(*of(c))); };
}

// An answer for a shared item: only the fields that are set take over.
MenuItem answer(std::string id, MenuItem::Predicate enabled, std::function<void(Session&)> run) {
    return MenuItem{
        .id = std::move(id), .enabled = std::move(enabled), .run = [run = std::move(run)](const MenuContext& c, bool) {
            // Looked up again instead of relying on the enabled test, which ran earlier and on a
            // context of its own.
            if (Session* s = of(c)) run(*s);
        }};
}

MenuItem off(std::string id) {
    return MenuItem{.id = std::move(id), .enabled = [](const MenuContext&) { return false; }};
}

std::vector<MenuItem> answers(const Env& env) {
    std::vector<MenuItem> items;
    MenuItem find = answer("find", when({}), &Session::requestNameFilterFocus);
    find.title = ActionTable::fixedTitle("Filter by Name…");
    items.push_back(std::move(find));
    // A name filter has nothing to step through or replace.
    for (const char* id : {"findAndReplace", "findNext", "findPrevious", "useSelectionForFind", "jumpToSelection"})
        items.push_back(off(id));
    items.push_back(answer("saveSession", when(&Session::canSaveSession), &Session::saveSession));
    items.push_back(answer("exportReport", when(hasResult), &Session::exportReport));
    // The item keeps a share in the environment, so it can still beep and print after make has
    // returned.
    items.push_back(answer("print", when(hasResult), [env](Session& s) {
        std::optional<std::string> html = s.reportHTML();
        // A result enables the item, but the report can still be missing when it is asked for.
        if (!html) return env->beep();
        env->print(std::move(*html), s.windowTitle(), s.window());
    }));
    items.push_back(answer("recompare", when(&Session::canSaveSession), &Session::compare));
    return items;
}

}  // namespace

WindowCommands make(Env env) {
    return WindowCommands{
        .applies = [](const MenuContext& c) { return of(c) != nullptr; },
        .slotItems = {},
        .answers = answers(env),
    };
}

void registerCommands() {
    ActionTable::registerWindowCommands("folders", make);
}

// Can be called again for the same session: Qt::UniqueConnection refuses a second identical
// connection. This works with member function pointers but not with lambdas, so the slot must stay
// a plain member. An enabled test that reads a new state needs its signal in the list.
void publish(FolderComparisonSession& session, QWidget* window) {
    using Signal = void (FolderComparisonSession::*)();
    // Every state an item's title or enabled state reads.
    static constexpr Signal kSignals[] = {
        &FolderComparisonSession::leftURLChanged,        &FolderComparisonSession::rightURLChanged,
        &FolderComparisonSession::resultChanged,         &FolderComparisonSession::rowsChanged,
        &FolderComparisonSession::isComparingChanged,    &FolderComparisonSession::errorMessageChanged,
        &FolderComparisonSession::settingsChanged,       &FolderComparisonSession::filterPresetsChanged,
        &FolderComparisonSession::isEditingRulesChanged,
    };
    for (Signal signal : kSignals) {
        QObject::connect(&session, signal, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                         Qt::UniqueConnection);
    }
    QObject::connect(&session.sync(), &FolderSync::phaseChanged, &FocusedSessions::shared(),
                     &FocusedSessions::invalidate, Qt::UniqueConnection);
    // Makes the menu look up its session again once this one is gone.
    QObject::connect(&session, &QObject::destroyed, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                     Qt::UniqueConnection);
    FocusedSessions::shared().publish(window, &session);
}

}  // namespace brindleaf::FolderCommands
