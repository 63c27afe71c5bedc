/*
 * Builds menu items that look up the merge session from the menu context each time they are tested
 * or run, so none of them holds a session. `registerCommands` gives `make` to the action table,
 * and `make` returns new items for one slot together with partial items that override shared ones
 * by id. `publish` works in the other direction: it ties a session to a window and routes the
 * session's change signals to the shared `FocusedSessions`, so that enabled states and titles are
 * worked out again.
 */
#include "app/merge/merge_commands.h"

#include <QUndoStack>

#include "app/merge/merge_session.h"
#include "app/shell/focused_sessions.h"

namespace brindleaf::MergeCommands {

namespace {

using ActionTable::command;
using ActionTable::detach;
using Session = MergeSession;

constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;

Session* of(const MenuContext& c) {
    return c.session<Session>();
}

bool isMerge(const MenuContext& c) {
    return of(c) != nullptr;
}

// Answers false without a session before `test` runs, so the tests can take a reference and need
// no null check of their own.
MenuItem::Predicate when(std::function<bool(const Session&)> test) {
    return [test = std::move(test)](const MenuContext& c) { return of(c) && test(*of(c)); };
}

// `enabled` and `run` get a session by reference, but it is looked up at the time of the call. If
// it has gone between showing the menu and choosing the item, the action does nothing.
MenuItem sessionCommand(std::string id, std::string title, QKeySequence shortcut,
                        std::function<bool(const Session&)> enabled, std::function<void(Session&)> run) {
    MenuItem item = command(std::move(id), std::move(title), std::move(shortcut), when(std::move(enabled)),
                            [run = std::move(run)](const MenuContext& c) {
                                if (Session* s = of(c)) run(*s);
                            });
    // Only merge windows show them; the comparison's copy items take their keys elsewhere.
    item.visible = isMerge;
    return item;
}

// An answer for a shared item: only the fields that are set take over.
MenuItem answer(std::string id, std::function<bool(const Session&)> enabled, std::function<void(Session&)> run) {
    // The title and the visibility stay unset here, so the shared item keeps its own unless the
    // caller sets them afterwards. The flag passed to the action is ignored.
    return MenuItem{.id = std::move(id),
                    .enabled = when(std::move(enabled)),
                    .run = [run = std::move(run)](const MenuContext& c, bool) {
                        if (Session* s = of(c)) run(*s);
                    }};
}

bool hasCurrent(const Session& s) {
    return s.currentConflict().has_value();
}

// Weaker than `hasCurrent`: with conflicts left but none current, the items for all conflicts stay
// enabled while those for one are disabled.
bool hasConflicts(const Session& s) {
    return s.conflictCount() != 0;
}

std::vector<MenuItem> resolutionItems() {
    std::vector<MenuItem> items;
    items.push_back(sessionCommand("useLeftForConflict", "Use Left for This Conflict", QKeySequence(Alt | Qt::Key_Left),
                                   hasCurrent, [](Session& s) { s.resolveCurrent(ConflictResolution::left); }));
    items.push_back(sessionCommand("useRightForConflict", "Use Right for This Conflict",
                                   QKeySequence(Alt | Qt::Key_Right), hasCurrent,
                                   [](Session& s) { s.resolveCurrent(ConflictResolution::right); }));
    // Not Shift+Alt with the arrows: openbox sends the window to another desktop with them.
    items.push_back(sessionCommand("useBothLeftFirst", "Use Both, Left First",
                                   QKeySequence(Alt | Shift | Qt::Key_Insert), hasCurrent,
                                   [](Session& s) { s.resolveCurrent(ConflictResolution::leftThenRight); }));
    items.push_back(sessionCommand("useLeftForAll", "Use Left for All Conflicts",
                                   QKeySequence(Alt | Shift | Qt::Key_Home), hasConflicts,
                                   [](Session& s) { s.resolveAll(ConflictResolution::left); }));
    items.push_back(sessionCommand("useRightForAll", "Use Right for All Conflicts",
                                   QKeySequence(Alt | Shift | Qt::Key_End), hasConflicts,
                                   [](Session& s) { s.resolveAll(ConflictResolution::right); }));
    return items;
}

// The menu and the toolbar start a save and leave its questions and failures to the session.
QCoro::Task<> saveIgnoringResult(Session& session) {
    // The result is awaited and dropped here, which gives `detach` a task without a value.
    QCoro::Task<bool> saving = session.save();
    co_await std::move(saving);
}

std::vector<MenuItem> answers() {
    std::vector<MenuItem> items;
    items.push_back(answer("save", &Session::isLoaded, [](Session& s) { detach(saveIgnoringResult(s)); }));
    // `false` gives `previousDifference` with the title "Previous Conflict", `true` gives
    // `nextDifference` with "Next Conflict". Both need only some conflict, not a current one, so
    // stepping can start from nowhere.
    for (bool forward : {false, true}) {
        MenuItem step = answer(forward ? "nextDifference" : "previousDifference", hasConflicts, [forward](Session& s) {
            if (forward)
                s.goToNextConflict();
            else
                s.goToPreviousConflict();
        });
        step.title = ActionTable::fixedTitle(forward ? "Next Conflict" : "Previous Conflict");
        items.push_back(std::move(step));
    }
    // The comparison's copy items share the resolution items' keys: never both at once.
    for (const char* id : {"copyDifferenceToRight", "copyDifferenceToLeft", "copyAllToRight", "copyAllToLeft"})
        items.push_back(MenuItem{.id = id, .visible = [](const MenuContext&) { return false; }});
    return items;
}

}  // namespace

WindowCommands make(std::shared_ptr<const MenuEnvironment>) {
    return WindowCommands{
        .applies = isMerge, .slotItems = {{ActionTable::kCompareChangesSlot, resolutionItems()}}, .answers = answers()};
}

void registerCommands() {
    ActionTable::registerWindowCommands("merge", make);
}

void publish(MergeSession& session, QWidget* window) {
    using Signal = void (MergeSession::*)();
    // Every state an item's title or enabled state reads.
    static constexpr Signal kSignals[] = {
        &MergeSession::isLoadedChanged,
        &MergeSession::conflictCountChanged,
        &MergeSession::currentConflictChanged,
        &MergeSession::isDirtyChanged,
    };
    // The array fits one pointer type because these signals take no arguments. A signal added for
    // a new enabled state or title must have that form too, or be connected separately like the
    // undo stack's.
    for (Signal signal : kSignals) {
        // A unique connection keeps repeated publishing of the same session from invalidating
        // several times per change. Qt can recognise duplicates only for member functions, so a
        // lambda would not do as the slot.
        QObject::connect(&session, signal, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                         Qt::UniqueConnection);
    }
    // The undo item's title names the step the editor's stack takes back next.
    QObject::connect(session.editor().undoStack(), &QUndoStack::indexChanged, &FocusedSessions::shared(),
                     &FocusedSessions::invalidate, Qt::UniqueConnection);
    // The predicates' answers change when the session goes as well, so its destruction also
    // invalidates.
    QObject::connect(&session, &QObject::destroyed, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                     Qt::UniqueConnection);
    FocusedSessions::shared().publish(window, &session);
}

}  // namespace brindleaf::MergeCommands
