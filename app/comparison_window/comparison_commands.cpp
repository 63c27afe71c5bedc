/*
 * Builds the menu rows of a text comparison window from small closures and keeps them in step with
 * a session. The closures look the session up in the `MenuContext` they are given and hold no
 * session pointer, so a table built once serves whichever window is key. `make` puts rows of its
 * own into named slots and adds answers, which take over parts of rows that other windows share.
 * An enabled test and its action are separate calls, so an action that could misbehave on a stale
 * menu checks its condition again. `publish` is needed for each session, because its signal
 * connections are what make the menus ask these closures again.
 */
#include "app/comparison_window/comparison_commands.h"

#include <algorithm>
#include <utility>

#include "app/comparison/comparison_session.h"
#include "app/requests/git_requests.h"
#include "app/shell/focused_sessions.h"
#include "app/shell/text_finder.h"

namespace brindleaf::ComparisonCommands {

namespace {

using ActionTable::command;
using ActionTable::detach;
using ActionTable::separator;
using ActionTable::toggle;
using Env = std::shared_ptr<const MenuEnvironment>;
using Session = ComparisonSession;

// Wraps one chord, such as `Ctrl | Shift | Qt::Key_O`, as a sequence of length one. Both arms of a
// conditional then have the type `QKeySequence`, and `{}` stands for no shortcut.
QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

// Plain Qt modifier values, so joining them with each other and then with a key gives the
// `QKeyCombination` that `keys` takes.
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;

// Null when the context carries no comparison session. The callers below test the result before
// they use it, and a new closure has to do the same.
Session* of(const MenuContext& c) {
    return c.session<Session>();
}

// Asks for the session's presence and nothing about its texts, so rows guarded by it are on before
// a file is loaded. `make` also uses it to decide whether these commands apply to a window.
bool hasSession(const MenuContext& c) {
    return of(c) != nullptr;
}

// A command that needs the session: enabled while `enabled` holds of it, and doing nothing without it.
MenuItem sessionCommand(std::string id, std::string title, QKeySequence shortcut,
                        std::function<bool(const Session&)> enabled, std::function<void(Session&)> run) {
    // The order of the tests matters: the session first, then whether `enabled` holds a function
    // at all, since calling an empty `std::function` throws. An empty `enabled` therefore means
    // that having a session is enough.
    return command(
        std::move(id), std::move(title), std::move(shortcut),
        [enabled = std::move(enabled)](const MenuContext& c) { return of(c) && (!enabled || enabled(*of(c))); },
        [run = std::move(run)](const MenuContext& c) {
            // `enabled` is not asked again here. A `run` that depends on more than the session has
            // to check for itself.
            if (Session* s = of(c)) run(*s);
        });
}

// Whatever is not the left side reads as the right one. The result is a reference, so callers use
// it within one call and do not store it.
const Session::Pane& pane(const Session& s, PaneSide side) {
    return side == PaneSide::left ? s.left() : s.right();
}

// Reading a display switch without a session shows it off; writing one then does nothing.
MenuItem sessionSwitch(std::string id, std::string title, QKeySequence shortcut, bool (Session::*read)() const,
                       void (Session::*write)(bool)) {
    // The switch has no state of its own: its mark is read through `read` whenever the menu asks,
    // so a change made elsewhere in the session shows as well.
    return toggle(
        std::move(id), std::move(title), std::move(shortcut), hasSession,
        [read](const MenuContext& c) { return of(c) && (of(c)->*read)(); },
        [write](const MenuContext& c, bool on) {
            if (Session* s = of(c)) (s->*write)(on);
        });
}

// Stores a change of one option field; the other fields, ignored patterns included, stay.
template <class Field>
MenuItem optionSwitch(std::string id, std::string title, Field DiffOptions::*field) {
    // `field` must read as a bool and take one, as `ignoreCase` does. The whitespace choice has
    // several values and so builds its rows by hand in `optionItems`.
    return toggle(
        std::move(id), std::move(title), {}, hasSession,
        [field](const MenuContext& c) { return of(c) && of(c)->options().*field; },
        [field](const MenuContext& c, bool on) {
            Session* s = of(c);
            if (!s) return;
            // Starts from a copy of the current options because the setter takes the whole struct.
            // A fresh `DiffOptions` with one field set would put the other fields back to their
            // defaults.
            DiffOptions options = s->options();
            options.*field = on;
            s->setOptions(options);
        });
}

// Judges the focused side alone: with a Git revision on the left the item is on while the working
// file on the right has the focus, and off once the left does. `isDirty` is not asked, so an
// unedited text can be saved under another name.
bool canSaveAs(const Session& s) {
    const Session::Pane& p = pane(s, s.focusedSide());
    return p.isLoaded() && !p.binaryByteCount && !p.revision && !p.documentKind && !p.isLockedByUser;
}

// A report can be printed or exported: a current comparison of two loaded texts.
bool canMakeReport(const Session& s) {
    // After an edit the second test fails until the comparison has run again, so printing and
    // exporting a report pause for that time. Exporting a patch asks for the two texts only and
    // stays on.
    return s.bothTextsLoaded() && s.isDiffCurrent();
}

// Stricter than the bare `canCopy` behind the Copy All rows: one difference is addressed by its
// index, which means something only in a current diff.
bool canCopyDifference(const Session& s, TransferDirection direction) {
    // The structure view hides the text's selected difference: nothing to copy there.
    return s.structure().viewMode() == ViewMode::text && s.isDiffCurrent() && s.currentDifference().has_value() &&
           s.bothTextsLoaded() && s.canCopy(direction);
}

// The alignment that "Remove Alignment" removes: one on the focused side's caret line.
bool hasAlignmentAtCursor(const Session& s) {
    const PaneSide side = s.focusedSide();
    const std::optional<Session::CursorPosition>& cursor = pane(s, side).cursor;
    // No caret on the focused side means there is no line to look for, even if alignments exist.
    if (!cursor) return false;
    const std::int64_t line = cursor->line - 1;
    return std::ranges::any_of(s.syncPoints(), [&](const SyncPoint& point) {
        return (side == PaneSide::left ? point.left : point.right) == line;
    });
}

// The order of `PaneSides::allCases` is the order of the rows, left before right. `side` is
// captured by value, as the loop variable is gone when the command runs.
std::vector<MenuItem> documentItems() {
    std::vector<MenuItem> items;
    for (PaneSide side : PaneSides::allCases) {
        bool left = side == PaneSide::left;
        items.push_back(sessionCommand(left ? "openLeftFile" : "openRightFile",
                                       left ? "Open Left File…" : "Open Right File…",
                                       left ? keys(Ctrl | Qt::Key_O) : keys(Ctrl | Shift | Qt::Key_O), {},
                                       [side](Session& s) { s.chooseFile(side); }));
    }
    items.push_back(separator());
    for (PaneSide side : PaneSides::allCases) {
        bool left = side == PaneSide::left;
        // A command returns nothing, so the result of `pasteText` goes to `detach` and is not
        // waited for here.
        items.push_back(sessionCommand(left ? "pasteTextAsLeft" : "pasteTextAsRight",
                                       left ? "Paste Text as Left" : "Paste Text as Right", {}, {},
                                       [side](Session& s) { detach(s.pasteText(side)); }));
    }
    // Closes the slot with a divider, because the shared Close Window row follows it in the File
    // menu.
    items.push_back(separator());
    return items;
}

// Save is missing on purpose: it is a shared row just above this slot, and `answers` supplies its
// behaviour. That is also why the slot starts without a divider.
std::vector<MenuItem> savingItems() {
    std::vector<MenuItem> items;
    items.push_back(
        sessionCommand("saveAs", "Save As…", keys(Ctrl | Shift | Qt::Key_S), canSaveAs, &Session::saveFocusedPaneAs));
    // Looks at both sides whatever the focus. An edit on the unfocused side turns this on while
    // Save stays off.
    items.push_back(sessionCommand(
        "saveAll", "Save All", keys(Ctrl | Alt | Qt::Key_S),
        [](const Session& s) { return s.left().isDirty || s.right().isDirty; }, &Session::saveAllPanes));
    items.push_back(separator());
    // Goes by the focused side, the same side the action then reverts.
    items.push_back(sessionCommand(
        "revertToSaved", "Revert to Saved", {}, [](const Session& s) { return pane(s, s.focusedSide()).isDirty; },
        &Session::revertFocusedPane));
    return items;
}

// Does not ask for a current diff, so the row stays on between an edit and the next comparison.
std::vector<MenuItem> exportItems() {
    return {sessionCommand("exportPatch", "Export Patch…", keys(Ctrl | Shift | Qt::Key_E), &Session::bothTextsLoaded,
                           [](Session& s) { detach(s.exportPatch()); })};
}

std::vector<MenuItem> viewItems() {
    std::vector<MenuItem> items;
    items.push_back(sessionSwitch("syntaxHighlighting", "Syntax Highlighting", {},
                                  &Session::isSyntaxHighlightingEnabled, &Session::setSyntaxHighlightingEnabled));
    items.push_back(sessionSwitch("showOnlyDifferences", "Show Only Differences", keys(Ctrl | Shift | Qt::Key_D),
                                  &Session::showsOnlyDifferences, &Session::setShowsOnlyDifferences));
    // The rows of this submenu act as one choice: a row shows as on when its number equals the
    // session's, so no separate record of the chosen row is kept.
    MenuItem lines{.kind = MenuItem::Kind::submenu,
                   .id = "linesAroundDifferences",
                   .title = ActionTable::fixedTitle("Lines Around Differences"),
                   .enabled = hasSession};
    // The id comes from the number and so stays stable if titles change: 0 gives "contextLines0"
    // titled "None", 10 gives "contextLines10" titled "10". Without a session the row for 3 shows
    // as on, though disabled.
    for (int choice : kContextLineChoices) {
        lines.children.push_back(toggle(
            "contextLines" + std::to_string(choice), choice == 0 ? "None" : std::to_string(choice), {}, hasSession,
            [choice](const MenuContext& c) { return (of(c) ? of(c)->contextLines() : 3) == choice; },
            [choice](const MenuContext& c, bool) {
                // The on/off value is ignored. Picking the row that is already on sets the same
                // number again and does not clear the choice.
                if (Session* s = of(c)) s->setContextLines(choice);
            }));
    }
    items.push_back(std::move(lines));
    items.push_back(sessionSwitch("wrapLines", "Wrap Lines", keys(Ctrl | Alt | Qt::Key_W), &Session::wrapsLines,
                                  &Session::setWrapsLines));
    items.push_back(sessionSwitch("showMovedLines", "Show Moved Lines", {}, &Session::detectsMovedLines,
                                  &Session::setDetectsMovedLines));
    items.push_back(sessionSwitch("showWhitespace", "Show Whitespace", {}, &Session::showsWhitespace,
                                  &Session::setShowsWhitespace));
    items.push_back(sessionSwitch("syncHorizontalScrolling", "Synchronize Horizontal Scrolling", {},
                                  &Session::syncsHorizontalScrolling, &Session::setSyncsHorizontalScrolling));
    return items;
}

// `env` is captured by value where a command needs it, so the shared pointer keeps the environment
// alive as long as the rows exist.
std::vector<MenuItem> changeItems(const Env& env) {
    std::vector<MenuItem> items;
    // One row of the table below. The texts are string literals, so the bare pointers stay valid;
    // `all` picks between copying everything and copying the selected difference.
    struct Copy {
        const char* id;
        const char* title;
        QKeySequence shortcut;
        TransferDirection direction;
        bool all;
    };
    const Copy copies[] = {
        {"copyDifferenceToRight", "Copy Difference to Right", keys(Alt | Qt::Key_Right), TransferDirection::leftToRight,
         false},
        {"copyDifferenceToLeft", "Copy Difference to Left", keys(Alt | Qt::Key_Left), TransferDirection::rightToLeft,
         false},
        // Not Shift+Alt with the arrows: openbox sends the window to another desktop with them.
        {"copyAllToRight", "Copy All to Right", keys(Alt | Shift | Qt::Key_End), TransferDirection::leftToRight, true},
        {"copyAllToLeft", "Copy All to Left", keys(Alt | Shift | Qt::Key_Home), TransferDirection::rightToLeft, true},
    };
    for (const Copy& copy : copies) {
        TransferDirection direction = copy.direction;
        // Copying everything needs no selected difference and no current diff, so these rows stay
        // on in the structure view and while a comparison is pending.
        if (copy.all) {
            items.push_back(sessionCommand(
                copy.id, copy.title, copy.shortcut, [direction](const Session& s) { return s.canCopy(direction); },
                [direction](Session& s) { s.copyAll(direction); }));
            continue;
        }
        // The enabled test and the action both look at the selection, since it can vanish between
        // a menu update and a key press.
        items.push_back(sessionCommand(
            copy.id, copy.title, copy.shortcut,
            [direction](const Session& s) { return canCopyDifference(s, direction); },
            [env, direction](Session& s) {
                // Without a selected difference (a shortcut before the refresh) only a sound.
                if (std::optional<std::int64_t> current = s.currentDifference())
                    s.copyDifference(*current, direction);
                else
                    env->beep();
            }));
    }
    items.push_back(separator());

    // The empty title is a placeholder that the next statement replaces; `sessionCommand` takes
    // fixed text, while this title depends on the carets.
    MenuItem align = sessionCommand(
        "alignLines", "", keys(Ctrl | Shift | Qt::Key_L),
        [](const Session& s) { return s.cursorSyncPoint().has_value(); }, &Session::alignCursorLines);
    align.title = [](const MenuContext& c) { return of(c) ? of(c)->alignLinesTitle() : "Align Lines"; };
    items.push_back(std::move(align));
    items.push_back(sessionCommand("removeAlignment", "Remove Alignment", {}, hasAlignmentAtCursor,
                                   &Session::removeAlignmentAtCursor));
    items.push_back(sessionCommand(
        "removeAllAlignments", "Remove All Alignments", {}, [](const Session& s) { return !s.syncPoints().empty(); },
        [](Session& s) {
            // Running a row does not consult its enabled test, so without this check a stale
            // shortcut would start a comparison although nothing was removed.
            if (s.syncPoints().empty()) return;
            s.removeAllAlignments();
            // The shown diff was made with the alignments in force, so a new comparison is asked
            // for once they are gone, with the same argument that Recompare passes.
            s.scheduleComparison(std::nullopt);
        }));
    items.push_back(separator());
    items.push_back(sessionCommand("swapSides", "Swap Sides", keys(Ctrl | Alt | Qt::Key_X), &Session::canSwapSides,
                                   &Session::swapSides));
    for (PaneSide side : PaneSides::allCases) {
        bool left = side == PaneSide::left;
        items.push_back(toggle(
            left ? "lockLeftSide" : "lockRightSide", left ? "Lock Left Side" : "Lock Right Side", {},
            [side](const MenuContext& c) { return of(c) && of(c)->canToggleLock(side); },
            [side](const MenuContext& c) { return of(c) && pane(*of(c), side).isLockedByUser; },
            [side](const MenuContext& c, bool) {
                // `toggleLock` flips the state and the on/off value is dropped. Running this twice
                // ends where it began, unlike the display switches, which set the value they are
                // given.
                if (Session* s = of(c)) s->toggleLock(side);
            }));
    }
    // `false` comes first so that Previous stands above Next.
    for (bool forward : {false, true}) {
        // On only when there is a neighbour in that direction: with a.txt and b.txt listed and
        // a.txt shown, Next is on and Previous is off.
        items.push_back(sessionCommand(
            forward ? "nextChangedFile" : "previousChangedFile",
            forward ? "Next Changed File" : "Previous Changed File",
            forward ? keys(Ctrl | Alt | Qt::Key_BracketRight) : keys(Ctrl | Alt | Qt::Key_BracketLeft),
            [forward](const Session& s) { return s.relations().adjacentFolderFile(forward).has_value(); },
            [forward](Session& s) { detach(s.relations().openAdjacentFolderFile(forward)); }));
    }
    items.push_back(separator());
    items.push_back(sessionCommand(
        "compareBytes", "Compare Bytes (Hex)", keys(Ctrl | Alt | Qt::Key_B),
        [](const Session& s) { return s.relations().canCompareBytes(); },
        [](Session& s) { s.relations().compareBytes(); }));
    items.push_back(sessionCommand("copyPatch", "Copy Patch", keys(Ctrl | Alt | Shift | Qt::Key_C),
                                   &Session::bothTextsLoaded, [](Session& s) { detach(s.copyPatch()); }));
    items.push_back(separator());
    items.push_back(sessionCommand("formatJSON", "Format JSON", keys(Ctrl | Shift | Qt::Key_J),
                                   &Session::isJSONComparison, [](Session& s) { s.formatJSON(/*sortKeys=*/false); }));
    // Entering the structure view needs a structured format on both sides, leaving it needs
    // nothing. JSON against plain text is off in the text view, but on if the structure view is
    // already shown.
    items.push_back(toggle(
        "compareStructure", "Compare Structure", keys(Ctrl | Alt | Qt::Key_J),
        [](const MenuContext& c) {
            const Session* s = of(c);
            // The structure view can always be left.
            return s && ((s->structuredFormat(PaneSide::left) && s->structuredFormat(PaneSide::right)) ||
                         s->structure().viewMode() == ViewMode::structure);
        },
        [](const MenuContext& c) { return of(c) && of(c)->structure().viewMode() == ViewMode::structure; },
        [](const MenuContext& c, bool on) {
            if (Session* s = of(c)) s->structure().setViewMode(on ? ViewMode::structure : ViewMode::text);
        }));
    items.push_back(sessionCommand("formatXML", "Format XML", keys(Ctrl | Shift | Qt::Key_X), &Session::isXMLComparison,
                                   [](Session& s) { s.formatXML(); }));
    items.push_back(separator());
    items.push_back(sessionCommand(
        "compareWithGitHead", "Compare with Git HEAD", keys(Ctrl | Alt | Qt::Key_G),
        [](const Session& s) { return s.relations().canCompareWithGitHead(); },
        [](Session& s) { s.relations().compareFocusedFileWithGitHead(); }));
    // Shares the test of Compare with Git HEAD, so the two rows go on and off together.
    items.push_back(sessionCommand(
        "showFileHistory", "Show File History", keys(Ctrl | Alt | Qt::Key_H),
        [](const Session& s) { return s.relations().canCompareWithGitHead(); },
        [](Session& s) { s.relations().showFileHistory(); }));
    return items;
}

std::vector<MenuItem> optionItems() {
    std::vector<MenuItem> items;
    MenuItem whitespace{.kind = MenuItem::Kind::submenu,
                        .id = "whitespace",
                        .title = ActionTable::fixedTitle("Whitespace"),
                        .enabled = hasSession};
    // Rows of one choice, like the context lines: the id joins a prefix and the mode's raw value,
    // as in "whitespace.ignoreAll", and without a session the exact mode shows as on.
    for (WhitespaceComparison mode : WhitespaceComparisons::allCases) {
        whitespace.children.push_back(toggle(
            "whitespace." + std::string(WhitespaceComparisons::rawValue(mode)),
            std::string(WhitespaceComparisons::title(mode)), {}, hasSession,
            [mode](const MenuContext& c) {
                return (of(c) ? of(c)->options().whitespace : WhitespaceComparison::exact) == mode;
            },
            [mode](const MenuContext& c, bool) {
                Session* s = of(c);
                if (!s) return;
                // The same copy, change and store as in `optionSwitch`, so choosing a mode leaves
                // the ignore switches and patterns as they were.
                DiffOptions options = s->options();
                options.whitespace = mode;
                s->setOptions(options);
            }));
    }
    items.push_back(std::move(whitespace));
    items.push_back(optionSwitch("ignoreCase", "Ignore Case", &DiffOptions::ignoreCase));
    items.push_back(optionSwitch("ignoreBlankLines", "Ignore Blank Lines", &DiffOptions::ignoreBlankLines));
    items.push_back(optionSwitch("ignoreComments", "Ignore Comments", &DiffOptions::ignoreComments));
    // Only makes the rules visible; the options change later, if at all. The empty test leaves the
    // row on for a session without texts.
    items.push_back(sessionCommand("ignoreRules", "Ignore Rules…", keys(Ctrl | Alt | Qt::Key_I), {},
                                   [](Session& s) { s.setIgnoreRulesVisible(true); }));
    items.push_back(separator());
    items.push_back(sessionCommand("goToLine", "Go to Line…", keys(Ctrl | Qt::Key_L), &Session::canGoToLine,
                                   [](Session& s) { s.setGoToLineVisible(true); }));
    items.push_back(separator());
    return items;
}

// An answer for a shared item: only the fields that are set take over.
MenuItem answer(std::string id, MenuItem::Predicate enabled, std::function<void(Session&)> run) {
    // The fields not named here stay unset, so the shared row keeps its own title and shortcut. An
    // empty `enabled`, as for "find", likewise leaves the shared row's own test in force.
    return MenuItem{
        .id = std::move(id), .enabled = std::move(enabled), .run = [run = std::move(run)](const MenuContext& c, bool) {
            if (Session* s = of(c)) run(*s);
        }};
}

// Turns a test of a session into a test of a context, false without a session. Unlike in
// `sessionCommand`, `test` is called without a check, so it must not be empty.
MenuItem::Predicate when(std::function<bool(const Session&)> test) {
    return [test = std::move(test)](const MenuContext& c) { return of(c) && test(*of(c)); };
}

std::vector<MenuItem> answers(const Env& env) {
    std::vector<MenuItem> items;
    items.push_back(
        answer("save", when([](const Session& s) { return s.canSave(s.focusedSide()); }), &Session::saveFocusedPane));
    items.push_back(answer("saveSession", when(&Session::canSaveSession), &Session::saveSession));
    items.push_back(answer("exportReport", when(canMakeReport), &Session::exportReport));
    items.push_back(answer("print", when(canMakeReport), [env](Session& s) {
        // The page is made at the moment of printing, so an edit since the last menu update shows
        // up here as a missing page and ends in a sound.
        std::optional<std::string> html = s.reportHTML();
        if (!html) return env->beep();
        env->print(std::move(*html), s.windowTitle(), s.window());
    }));

    // Left without an enabled test because the shared Find row is on in other windows too; only
    // its action and title differ here.
    MenuItem find = answer("find", {}, [](Session& s) { s.search().showSearch(); });
    find.title = ActionTable::fixedTitle("Find in Both Panes…");
    items.push_back(std::move(find));
    // The find bar's search while it is shown with a query; else the focused text view's finder.
    for (bool forward : {true, false}) {
        // Not built with `answer`, whose action does nothing without a session: this one must
        // still reach the text finder then.
        MenuItem step{.id = forward ? "findNext" : "findPrevious"};
        step.run = [env, forward](const MenuContext& c, bool) {
            Session* s = of(c);
            // All three must hold. A bar that is shown but empty has nothing to step through, so
            // the command goes on to the text finder.
            if (s && s->search().isSearchVisible() && !s->search().searchQuery().empty()) {
                forward ? s->search().findNext() : s->search().findPrevious();
                return;
            }
            env->sendToTextFinder(forward ? TextFinder::nextMatch : TextFinder::previousMatch, c.window);
        };
        items.push_back(std::move(step));
    }
    MenuItem useSelection{.id = "useSelectionForFind"};
    useSelection.run = [env](const MenuContext& c, bool) {
        Session* s = of(c);
        // Without a session the command ends silently; the sound below is for a session whose
        // window has no selected text.
        if (!s) return;
        if (std::optional<std::u16string> text = env->selectedText(c.window))
            s->search().search(*text);
        else
            env->beep();
    };
    items.push_back(std::move(useSelection));

    items.push_back(
        answer("previousDifference", when(&Session::canGoToPreviousDifference), &Session::goToPreviousDifference));
    // Asks again before stepping, since a shortcut can arrive while the menu still shows the
    // former state. At the last difference it gives a sound and leaves the selection alone.
    items.push_back(answer("nextDifference", when(&Session::canGoToNextDifference), [env](Session& s) {
        if (s.canGoToNextDifference())
            s.goToNextDifference();
        else
            env->beep();
    }));
    // The folder panel starts beside the focused side's file.
    MenuItem gitChanges{.id = "showGitChanges"};
    // Works without a session as well: `startIn` then stays empty and the panel is opened without
    // a starting folder.
    gitChanges.run = [env](const MenuContext& c, bool) {
        std::optional<std::filesystem::path> startIn;
        if (Session* s = of(c)) {
            if (auto file = s->relations().workingFile(s->focusedSide())) startIn = file->parent_path();
        }
        // No folder comes back when the panel is cancelled, and then no window opens.
        if (auto folder = env->chooseGitFolder(c.window, std::move(startIn)))
            env->openWindow(Scenes::git, GitRequest{.folder = *folder});
    };
    items.push_back(std::move(gitChanges));
    items.push_back(answer("recompare", hasSession, [](Session& s) { s.scheduleComparison(std::nullopt); }));
    return items;
}

}  // namespace

// The result holds no session, so it can be built before a comparison window exists. The slot keys
// decide where in the menu bar each list lands; the order within a list is kept.
WindowCommands make(Env env) {
    return WindowCommands{
        .applies = hasSession,
        .slotItems = {{ActionTable::kFileDocumentsSlot, documentItems()},
                      {ActionTable::kFileSavingSlot, savingItems()},
                      {ActionTable::kFileExportSlot, exportItems()},
                      {ActionTable::kViewSlot, viewItems()},
                      {ActionTable::kCompareChangesSlot, changeItems(env)},
                      {ActionTable::kCompareOptionsSlot, optionItems()}},
        .answers = answers(env),
    };
}

// Hands over `make` uncalled, because the environment it needs is not known here.
void registerCommands() {
    ActionTable::registerWindowCommands("comparison", make);
}

void publish(ComparisonSession& session, QWidget* window) {
    using Signal = void (ComparisonSession::*)();
    // Every state an item's title, switch or enabled state reads.
    static constexpr Signal kSignals[] = {
        &ComparisonSession::leftChanged,
        &ComparisonSession::rightChanged,
        &ComparisonSession::diffChanged,
        &ComparisonSession::textsAreIdenticalChanged,
        &ComparisonSession::currentDifferenceChanged,
        &ComparisonSession::isComparingChanged,
        &ComparisonSession::isDiffCurrentChanged,
        &ComparisonSession::binaryComparisonChanged,
        &ComparisonSession::syncPointsChanged,
        &ComparisonSession::detectsMovedLinesChanged,
        &ComparisonSession::focusedSideChanged,
        &ComparisonSession::lastSaveMessageChanged,
        &ComparisonSession::optionsChanged,
        &ComparisonSession::syntaxHighlightingEnabledChanged,
        &ComparisonSession::syncsHorizontalScrollingChanged,
        &ComparisonSession::showsWhitespaceChanged,
        &ComparisonSession::showsOnlyDifferencesChanged,
        &ComparisonSession::contextLinesChanged,
        &ComparisonSession::goToLineVisibleChanged,
        &ComparisonSession::wrapsLinesChanged,
        &ComparisonSession::ignoreRulesVisibleChanged,
    };
    // One pointer type fits the whole array because these signals carry no arguments. A row that
    // starts to read a new state needs that state's signal in the array, or it stays outdated
    // until some other signal fires.
    for (Signal signal : kSignals) {
        // The unique connection keeps a second `publish` of the same session from refreshing the
        // menus twice for one change.
        QObject::connect(&session, signal, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                         Qt::UniqueConnection);
    }
    // Find Next and Previous step through the bar's hits while it shows a query.
    for (auto signal : {&ComparisonSearch::searchVisibleChanged, &ComparisonSearch::searchQueryChanged}) {
        QObject::connect(&session.search(), signal, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                         Qt::UniqueConnection);
    }
    // The structure view has its own object, so its signals are connected apart. The view mode
    // decides Copy Difference and the mark on Compare Structure.
    for (auto signal : {&ComparisonStructure::viewModeChanged, &ComparisonStructure::stateChanged,
                        &ComparisonStructure::selectionChanged}) {
        QObject::connect(&session.structure(), signal, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                         Qt::UniqueConnection);
    }
    // The link to a folder comparison can end without a change in the texts, and the changed-file
    // rows depend on it.
    QObject::connect(&session.relations(), &ComparisonRelations::folderLinkChanged, &FocusedSessions::shared(),
                     &FocusedSessions::invalidate, Qt::UniqueConnection);
    // A session that goes away leaves every item disabled.
    QObject::connect(&session, &QObject::destroyed, &FocusedSessions::shared(), &FocusedSessions::invalidate,
                     Qt::UniqueConnection);
    // Comes last, so the connections are in place by the time the window starts to drive the
    // session.
    FocusedSessions::shared().publish(window, &session);
}

}  // namespace brindleaf::ComparisonCommands
