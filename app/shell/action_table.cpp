#include "app/shell/action_table.h"

#include <utility>

#include <qcoro/qcorotask.h>

#include "app/shell/text_finder.h"

namespace brindleaf::ActionTable {

namespace {

using Kind = MenuItem::Kind;
using Env = std::shared_ptr<const MenuEnvironment>;

std::function<std::string(const MenuContext&)> fixed(std::string title) {
    return [title = std::move(title)](const MenuContext&) { return title; };
}

MenuItem separator() {
    return MenuItem{.kind = Kind::separator};
}

MenuItem command(std::string id, std::string title, QKeySequence shortcut, MenuItem::Predicate enabled,
                 std::function<void(const MenuContext&)> run) {
    return MenuItem{.id = std::move(id),
                    .title = fixed(std::move(title)),
                    .shortcut = std::move(shortcut),
                    .enabled = std::move(enabled),
                    .run = [run = std::move(run)](const MenuContext& context, bool) { run(context); }};
}

MenuItem toggle(std::string id, std::string title, QKeySequence shortcut, MenuItem::Predicate enabled,
                MenuItem::Predicate checked, std::function<void(const MenuContext&, bool)> run) {
    return MenuItem{.kind = Kind::toggle,
                    .id = std::move(id),
                    .title = fixed(std::move(title)),
                    .shortcut = std::move(shortcut),
                    .enabled = std::move(enabled),
                    .checked = std::move(checked),
                    .run = std::move(run)};
}

// A main-thread task that nobody keeps or awaits: it started when made and runs on after its
// handle is dropped. The sessions report their own failures.
void detach(QCoro::Task<> task) {
    (void)task;
}

QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Meta = Qt::MetaModifier;

bool hasSession(const MenuContext& c) {
    return c.session != nullptr;
}
bool noFolderSession(const MenuContext& c) {
    return c.folderSession == nullptr;
}

// Reading a display switch without a session shows it off; writing one then does nothing.
MenuItem sessionSwitch(std::string id, std::string title, QKeySequence shortcut,
                       bool (ComparisonMenuSession::*read)() const, void (ComparisonMenuSession::*write)(bool)) {
    return toggle(
        std::move(id), std::move(title), std::move(shortcut), hasSession,
        [read](const MenuContext& c) { return c.session && (c.session->*read)(); },
        [write](const MenuContext& c, bool on) {
            if (c.session) (c.session->*write)(on);
        });
}

// Stores a change of one option field; the other fields, ignored patterns included, stay.
template <class Field>
MenuItem optionSwitch(std::string id, std::string title, Field DiffOptions::*field) {
    return toggle(
        std::move(id), std::move(title), {}, hasSession,
        [field](const MenuContext& c) { return c.session && c.session->options().*field; },
        [field](const MenuContext& c, bool on) {
            if (!c.session) return;
            DiffOptions options = c.session->options();
            options.*field = on;
            c.session->setOptions(options);
        });
}

bool canSaveAs(const MenuContext& c) {
    if (!c.session) return false;
    ComparisonMenuSession::Pane pane = c.session->pane(c.session->focusedSide());
    return pane.isLoaded && !pane.isBinary && !pane.hasRevision && !pane.hasDocumentKind && !pane.isLockedByUser;
}

bool canCopyDifference(const MenuContext& c, TransferDirection direction) {
    return c.session && c.session->isDiffCurrent() && c.session->currentDifference().has_value() &&
           c.session->bothTextsLoaded() && c.session->canCopy(direction);
}

void copyDifference(const MenuEnvironment& env, const MenuContext& c, TransferDirection direction) {
    if (!c.session) return;
    std::optional<int> current = c.session->currentDifference();
    if (!current) {
        env.beep();
        return;
    }
    c.session->copyDifference(*current, direction);
}

void print(const MenuEnvironment& env, const MenuContext& c) {
    if (c.session) {
        std::optional<std::string> html = c.session->reportHTML();
        if (!html) return env.beep();
        env.print(std::move(*html), c.session->windowTitle(), c.session->window());
    } else if (c.folderSession) {
        std::optional<std::string> html = c.folderSession->reportHTML();
        if (!html) return env.beep();
        env.print(std::move(*html), c.folderSession->windowTitle(), c.folderSession->window());
    }
}

std::vector<MenuItem> fileItems(const Env& env) {
    auto open = [env](std::string_view scene, SceneValue value) { env->openWindow(scene, std::move(value)); };
    std::vector<MenuItem> items;
    items.push_back(command("newFileComparison", "New File Comparison", keys(Ctrl | Qt::Key_N), {},
                            [open](const MenuContext&) { open(Scenes::comparison, ComparisonRequest{}); }));
    items.push_back(
        command("newTextComparison", "New Text Comparison", keys(Ctrl | Alt | Qt::Key_N), {},
                [open](const MenuContext&) { open(Scenes::comparison, ComparisonRequest{.isTextComparison = true}); }));
    items.push_back(command("newFolderComparison", "New Folder Comparison", keys(Ctrl | Shift | Qt::Key_N), {},
                            [open](const MenuContext&) { open(Scenes::folders, FolderRequest{}); }));
    items.push_back(command("newThreeWayMerge", "New Three-Way Merge", keys(Ctrl | Alt | Qt::Key_M), {},
                            [open](const MenuContext&) { open(Scenes::merge, MergeRequest{}); }));
    items.push_back(
        command("openPatch", "Open Patch…", keys(Ctrl | Alt | Qt::Key_O), {}, [env, open](const MenuContext& c) {
            if (std::optional<std::filesystem::path> patch = env->choosePatch(c.window))
                open(Scenes::patch, PatchRequest{.patch = *patch});
        }));
    items.push_back(MenuItem{.kind = Kind::recentItems, .id = "openRecent", .title = fixed("Open Recent")});
    items.push_back(separator());
    for (PaneSide side : PaneSides::allCases) {
        bool left = side == PaneSide::left;
        items.push_back(command(left ? "openLeftFile" : "openRightFile", left ? "Open Left File…" : "Open Right File…",
                                left ? keys(Ctrl | Qt::Key_O) : keys(Ctrl | Shift | Qt::Key_O), hasSession,
                                [side](const MenuContext& c) {
                                    if (c.session) c.session->chooseFile(side);
                                }));
    }
    items.push_back(separator());
    for (PaneSide side : PaneSides::allCases) {
        bool left = side == PaneSide::left;
        items.push_back(command(left ? "pasteTextAsLeft" : "pasteTextAsRight",
                                left ? "Paste Text as Left" : "Paste Text as Right", {}, hasSession,
                                [side](const MenuContext& c) {
                                    if (c.session) detach(c.session->pasteText(side));
                                }));
    }
    items.push_back(separator());
    items.push_back(command(
        "closeWindow", "Close Window", keys(Ctrl | Qt::Key_W), [](const MenuContext& c) { return c.window != nullptr; },
        [env](const MenuContext& c) {
            if (c.window) env->closeWindow(c.window);
        }));
    items.push_back(command(
        "save", "Save", keys(Ctrl | Qt::Key_S),
        [](const MenuContext& c) {
            return (c.session && c.session->canSave(c.session->focusedSide())) ||
                   (c.mergeSession && c.mergeSession->isLoaded());
        },
        [](const MenuContext& c) {
            if (c.mergeSession) {
                MergeMenuSession* merge = c.mergeSession;
                detach([](MergeMenuSession* session) -> QCoro::Task<> { co_await session->save(); }(merge));
            } else if (c.session) {
                c.session->saveFocusedPane();
            }
        }));
    items.push_back(command("saveAs", "Save As…", keys(Ctrl | Shift | Qt::Key_S), canSaveAs, [](const MenuContext& c) {
        if (c.session) c.session->saveFocusedPaneAs();
    }));
    items.push_back(command(
        "saveAll", "Save All", keys(Ctrl | Alt | Qt::Key_S),
        [](const MenuContext& c) {
            return c.session && (c.session->pane(PaneSide::left).isDirty || c.session->pane(PaneSide::right).isDirty);
        },
        [](const MenuContext& c) {
            if (c.session) c.session->saveAllPanes();
        }));
    items.push_back(separator());
    items.push_back(command(
        "revertToSaved", "Revert to Saved", {},
        [](const MenuContext& c) { return c.session && c.session->pane(c.session->focusedSide()).isDirty; },
        [](const MenuContext& c) {
            if (c.session) c.session->revertFocusedPane();
        }));
    items.push_back(separator());
    items.push_back(command(
        "saveSession", "Save Session…", {},
        [](const MenuContext& c) {
            return (c.session && c.session->canSaveSession()) || (c.folderSession && c.folderSession->canSaveSession());
        },
        [](const MenuContext& c) {
            if (c.session)
                c.session->saveSession();
            else if (c.folderSession)
                c.folderSession->saveSession();
        }));
    items.push_back(command(
        "exportPatch", "Export Patch…", keys(Ctrl | Shift | Qt::Key_E),
        [](const MenuContext& c) { return c.session && c.session->bothTextsLoaded(); },
        [](const MenuContext& c) {
            if (c.session) c.session->exportPatch();
        }));
    items.push_back(command("exportReport", "Export Report…", keys(Ctrl | Alt | Qt::Key_E), canMakeReport,
                            [](const MenuContext& c) {
                                if (c.session)
                                    c.session->exportReport();
                                else if (c.folderSession)
                                    c.folderSession->exportReport();
                            }));
    items.push_back(separator());
    items.push_back(command("print", "Print…", keys(Ctrl | Qt::Key_P), canMakeReport,
                            [env](const MenuContext& c) { print(*env, c); }));
    items.push_back(separator());
    items.push_back(command("quit", "Quit", keys(Ctrl | Qt::Key_Q), {}, [env](const MenuContext&) { env->quit(); }));
    return items;
}

std::vector<MenuItem> findItems(const Env& env) {
    std::vector<MenuItem> items;
    MenuItem find = command("find", "", keys(Ctrl | Qt::Key_F), {}, [env](const MenuContext& c) {
        if (c.session)
            c.session->showSearch();
        else if (c.folderSession)
            c.folderSession->requestNameFilterFocus();
        else
            env->sendToTextFinder(TextFinder::showFindInterface, c.window);
    });
    find.title = [](const MenuContext& c) -> std::string {
        if (c.session) return "Find in Both Panes…";
        if (c.folderSession) return "Filter by Name…";
        return "Find…";
    };
    items.push_back(std::move(find));
    items.push_back(
        command("findAndReplace", "Find and Replace…", keys(Ctrl | Alt | Qt::Key_F), noFolderSession,
                [env](const MenuContext& c) { env->sendToTextFinder(TextFinder::showReplaceInterface, c.window); }));
    for (bool forward : {true, false}) {
        items.push_back(
            command(forward ? "findNext" : "findPrevious", forward ? "Find Next" : "Find Previous",
                    forward ? keys(Ctrl | Qt::Key_G) : keys(Ctrl | Shift | Qt::Key_G), noFolderSession,
                    [env, forward](const MenuContext& c) {
                        if (c.session && c.session->isSearchVisible() && !c.session->searchQuery().empty()) {
                            if (forward)
                                c.session->findNext();
                            else
                                c.session->findPrevious();
                            return;
                        }
                        env->sendToTextFinder(forward ? TextFinder::nextMatch : TextFinder::previousMatch, c.window);
                    }));
    }
    items.push_back(command("useSelectionForFind", "Use Selection for Find", keys(Ctrl | Qt::Key_E), noFolderSession,
                            [env](const MenuContext& c) {
                                if (!c.session) {
                                    env->sendToTextFinder(TextFinder::setSearchStringFromSelection, c.window);
                                    return;
                                }
                                if (std::optional<std::u16string> text = env->selectedText(c.window))
                                    c.session->search(*text);
                                else
                                    env->beep();
                            }));
    items.push_back(command("jumpToSelection", "Jump to Selection", keys(Ctrl | Qt::Key_J), noFolderSession,
                            [env](const MenuContext& c) { env->jumpToSelection(c.window); }));
    return items;
}

std::vector<MenuItem> editItems(const Env& env) {
    auto edit = [env](std::string id, std::string title, QKeySequence shortcut) {
        std::string name = id;
        return command(std::move(id), std::move(title), std::move(shortcut), {},
                       [env, name](const MenuContext& c) { env->edit(name, c.window); });
    };
    std::vector<MenuItem> items;
    items.push_back(edit("undo", "Undo", keys(Ctrl | Qt::Key_Z)));
    items.push_back(edit("redo", "Redo", keys(Ctrl | Shift | Qt::Key_Z)));
    items.push_back(separator());
    items.push_back(edit("cut", "Cut", keys(Ctrl | Qt::Key_X)));
    items.push_back(edit("copy", "Copy", keys(Ctrl | Qt::Key_C)));
    items.push_back(edit("paste", "Paste", keys(Ctrl | Qt::Key_V)));
    items.push_back(edit("selectAll", "Select All", keys(Ctrl | Qt::Key_A)));
    items.push_back(separator());
    items.push_back(
        MenuItem{.kind = Kind::submenu, .id = "findMenu", .title = fixed("Find"), .children = findItems(env)});
    items.push_back(separator());
    items.push_back(command("settings", "Settings…", keys(Ctrl | Qt::Key_Comma), {},
                            [env](const MenuContext&) { env->showSettings(); }));
    return items;
}

std::vector<MenuItem> viewItems() {
    std::vector<MenuItem> items;
    items.push_back(sessionSwitch("syntaxHighlighting", "Syntax Highlighting", {},
                                  &ComparisonMenuSession::isSyntaxHighlightingEnabled,
                                  &ComparisonMenuSession::setSyntaxHighlightingEnabled));
    items.push_back(sessionSwitch("showOnlyDifferences", "Show Only Differences", keys(Ctrl | Shift | Qt::Key_D),
                                  &ComparisonMenuSession::showsOnlyDifferences,
                                  &ComparisonMenuSession::setShowsOnlyDifferences));
    MenuItem lines{.kind = Kind::submenu,
                   .id = "linesAroundDifferences",
                   .title = fixed("Lines Around Differences"),
                   .enabled = hasSession};
    for (int choice : kContextLineChoices) {
        lines.children.push_back(toggle(
            "contextLines" + std::to_string(choice), choice == 0 ? "None" : std::to_string(choice), {}, hasSession,
            [choice](const MenuContext& c) { return (c.session ? c.session->contextLines() : 3) == choice; },
            [choice](const MenuContext& c, bool) {
                if (c.session) c.session->setContextLines(choice);
            }));
    }
    items.push_back(std::move(lines));
    items.push_back(sessionSwitch("wrapLines", "Wrap Lines", keys(Ctrl | Meta | Qt::Key_W),
                                  &ComparisonMenuSession::wrapsLines, &ComparisonMenuSession::setWrapsLines));
    items.push_back(sessionSwitch("showMovedLines", "Show Moved Lines", {}, &ComparisonMenuSession::detectsMovedLines,
                                  &ComparisonMenuSession::setDetectsMovedLines));
    items.push_back(sessionSwitch("showWhitespace", "Show Whitespace", {}, &ComparisonMenuSession::showsWhitespace,
                                  &ComparisonMenuSession::setShowsWhitespace));
    items.push_back(sessionSwitch("syncHorizontalScrolling", "Synchronize Horizontal Scrolling", {},
                                  &ComparisonMenuSession::syncsHorizontalScrolling,
                                  &ComparisonMenuSession::setSyncsHorizontalScrolling));
    return items;
}

std::vector<MenuItem> compareItems(const Env& env) {
    std::vector<MenuItem> items;
    auto hasMerge = [](const MenuContext& c) { return c.mergeSession != nullptr; };
    auto noMerge = [](const MenuContext& c) { return c.mergeSession == nullptr; };

    for (bool forward : {false, true}) {
        MenuItem step = command(
            forward ? "nextDifference" : "previousDifference", "",
            forward ? keys(Ctrl | Alt | Qt::Key_Down) : keys(Ctrl | Alt | Qt::Key_Up),
            [forward](const MenuContext& c) {
                return (c.session &&
                        (forward ? c.session->canGoToNextDifference() : c.session->canGoToPreviousDifference())) ||
                       (c.mergeSession && c.mergeSession->conflictCount() > 0);
            },
            [env, forward](const MenuContext& c) {
                if (c.mergeSession) {
                    if (forward)
                        c.mergeSession->goToNextConflict();
                    else
                        c.mergeSession->goToPreviousConflict();
                } else if (c.session) {
                    if (!forward) {
                        c.session->goToPreviousDifference();
                    } else if (c.session->canGoToNextDifference()) {
                        c.session->selectDifference(c.session->currentDifference().value_or(-1) + 1,
                                                    /*reveal=*/true);
                    } else {
                        env->beep();
                    }
                }
            });
        step.title = [forward](const MenuContext& c) -> std::string {
            if (c.mergeSession) return forward ? "Next Conflict" : "Previous Conflict";
            return forward ? "Next Difference" : "Previous Difference";
        };
        items.push_back(std::move(step));
    }
    items.push_back(separator());

    // A merge window resolves conflicts where other windows copy changes; the two sets share keys
    // and are never shown together.
    struct Resolution {
        const char* id;
        const char* title;
        QKeySequence shortcut;
        ConflictResolution resolution;
        bool all;
    };
    const Resolution resolutions[] = {
        {"useLeftForConflict", "Use Left for This Conflict", keys(Ctrl | Alt | Qt::Key_Left), ConflictResolution::left,
         false},
        {"useRightForConflict", "Use Right for This Conflict", keys(Ctrl | Alt | Qt::Key_Right),
         ConflictResolution::right, false},
        {"useBothLeftFirst", "Use Both, Left First", keys(Ctrl | Alt | Shift | Qt::Key_Down),
         ConflictResolution::leftThenRight, false},
        {"useLeftForAll", "Use Left for All Conflicts", keys(Ctrl | Alt | Shift | Qt::Key_Left),
         ConflictResolution::left, true},
        {"useRightForAll", "Use Right for All Conflicts", keys(Ctrl | Alt | Shift | Qt::Key_Right),
         ConflictResolution::right, true},
    };
    for (const Resolution& r : resolutions) {
        MenuItem item = command(
            r.id, r.title, r.shortcut,
            [all = r.all](const MenuContext& c) {
                return c.mergeSession &&
                       (all ? c.mergeSession->conflictCount() != 0 : c.mergeSession->currentConflict().has_value());
            },
            [resolution = r.resolution, all = r.all](const MenuContext& c) {
                if (!c.mergeSession) return;
                if (all)
                    c.mergeSession->resolveAll(resolution);
                else
                    c.mergeSession->resolveCurrent(resolution);
            });
        item.visible = hasMerge;
        items.push_back(std::move(item));
    }
    struct Copy {
        const char* id;
        const char* title;
        QKeySequence shortcut;
        TransferDirection direction;
        bool all;
    };
    const Copy copies[] = {
        {"copyDifferenceToRight", "Copy Difference to Right", keys(Ctrl | Alt | Qt::Key_Right),
         TransferDirection::leftToRight, false},
        {"copyDifferenceToLeft", "Copy Difference to Left", keys(Ctrl | Alt | Qt::Key_Left),
         TransferDirection::rightToLeft, false},
        {"copyAllToRight", "Copy All to Right", keys(Ctrl | Alt | Shift | Qt::Key_Right),
         TransferDirection::leftToRight, true},
        {"copyAllToLeft", "Copy All to Left", keys(Ctrl | Alt | Shift | Qt::Key_Left), TransferDirection::rightToLeft,
         true},
    };
    for (const Copy& copy : copies) {
        MenuItem item = command(
            copy.id, copy.title, copy.shortcut,
            [direction = copy.direction, all = copy.all](const MenuContext& c) {
                return all ? c.session && c.session->canCopy(direction) : canCopyDifference(c, direction);
            },
            [env, direction = copy.direction, all = copy.all](const MenuContext& c) {
                if (!all)
                    copyDifference(*env, c, direction);
                else if (c.session)
                    c.session->copyAll(direction);
            });
        item.visible = noMerge;
        items.push_back(std::move(item));
    }
    items.push_back(separator());

    MenuItem align = command(
        "alignLines", "", keys(Ctrl | Alt | Qt::Key_L),
        [](const MenuContext& c) { return c.session && c.session->hasCursorSyncPoint(); },
        [](const MenuContext& c) {
            if (c.session) c.session->alignCursorLines();
        });
    align.title = [](const MenuContext& c) { return c.session ? c.session->alignLinesTitle() : "Align Lines"; };
    items.push_back(std::move(align));
    items.push_back(command(
        "removeAlignment", "Remove Alignment", {},
        [](const MenuContext& c) { return c.session && c.session->hasAlignmentAtCursor(); },
        [](const MenuContext& c) {
            if (c.session) c.session->removeAlignmentAtCursor();
        }));
    items.push_back(command(
        "removeAllAlignments", "Remove All Alignments", {},
        [](const MenuContext& c) { return c.session && c.session->syncPointCount() > 0; },
        [](const MenuContext& c) {
            if (!c.session || c.session->syncPointCount() == 0) return;
            c.session->removeAllSyncPoints();
            c.session->scheduleComparison(std::nullopt);
        }));
    items.push_back(separator());
    items.push_back(command(
        "swapSides", "Swap Sides", keys(Ctrl | Alt | Qt::Key_X),
        [](const MenuContext& c) { return c.session && c.session->canSwapSides(); },
        [](const MenuContext& c) {
            if (c.session) c.session->swapSides();
        }));
    for (PaneSide side : PaneSides::allCases) {
        bool left = side == PaneSide::left;
        items.push_back(toggle(
            left ? "lockLeftSide" : "lockRightSide", left ? "Lock Left Side" : "Lock Right Side", {},
            [side](const MenuContext& c) { return c.session && c.session->canToggleLock(side); },
            [side](const MenuContext& c) { return c.session && c.session->pane(side).isLockedByUser; },
            [side](const MenuContext& c, bool) {
                if (c.session) c.session->toggleLock(side);
            }));
    }
    for (bool forward : {false, true}) {
        items.push_back(command(
            forward ? "nextChangedFile" : "previousChangedFile",
            forward ? "Next Changed File" : "Previous Changed File",
            forward ? keys(Ctrl | Alt | Qt::Key_BracketRight) : keys(Ctrl | Alt | Qt::Key_BracketLeft),
            [forward](const MenuContext& c) { return c.session && c.session->hasAdjacentFolderFile(forward); },
            [forward](const MenuContext& c) {
                if (c.session) detach(c.session->openAdjacentFolderFile(forward));
            }));
    }
    items.push_back(separator());
    items.push_back(command(
        "compareBytes", "Compare Bytes (Hex)", keys(Ctrl | Alt | Qt::Key_B),
        [](const MenuContext& c) { return c.session && c.session->canCompareBytes(); },
        [](const MenuContext& c) {
            if (c.session) c.session->compareBytes();
        }));
    items.push_back(command(
        "copyPatch", "Copy Patch", keys(Ctrl | Alt | Shift | Qt::Key_C),
        [](const MenuContext& c) { return c.session && c.session->bothTextsLoaded(); },
        [](const MenuContext& c) {
            if (c.session) c.session->copyPatch();
        }));
    items.push_back(separator());
    items.push_back(command(
        "formatJSON", "Format JSON", keys(Ctrl | Meta | Qt::Key_J),
        [](const MenuContext& c) { return c.session && c.session->isJSONComparison(); },
        [](const MenuContext& c) {
            if (c.session) c.session->formatJSON(/*sortKeys=*/false);
        }));
    items.push_back(toggle(
        "compareStructure", "Compare Structure", keys(Ctrl | Alt | Qt::Key_J),
        [](const MenuContext& c) {
            return c.session && ((c.session->hasStructuredFormat(PaneSide::left) &&
                                  c.session->hasStructuredFormat(PaneSide::right)) ||
                                 c.session->showsStructure());
        },
        [](const MenuContext& c) { return c.session && c.session->showsStructure(); },
        [](const MenuContext& c, bool on) {
            if (c.session) c.session->setShowsStructure(on);
        }));
    items.push_back(command(
        "formatXML", "Format XML", keys(Ctrl | Meta | Qt::Key_X),
        [](const MenuContext& c) { return c.session && c.session->isXMLComparison(); },
        [](const MenuContext& c) {
            if (c.session) c.session->formatXML();
        }));
    items.push_back(separator());
    auto canGitHead = [](const MenuContext& c) { return c.session && c.session->canCompareWithGitHead(); };
    items.push_back(command("compareWithGitHead", "Compare with Git HEAD", keys(Ctrl | Meta | Qt::Key_G), canGitHead,
                            [](const MenuContext& c) {
                                if (c.session) c.session->compareFocusedFileWithGitHead();
                            }));
    items.push_back(command("showFileHistory", "Show File History", keys(Ctrl | Meta | Qt::Key_H), canGitHead,
                            [](const MenuContext& c) {
                                if (c.session) c.session->showFileHistory();
                            }));
    items.push_back(command("showGitChanges", "Show Git Changes…", keys(Ctrl | Meta | Shift | Qt::Key_G), {},
                            [env](const MenuContext& c) {
                                std::optional<std::filesystem::path> startIn;
                                if (c.session) {
                                    if (auto file = c.session->workingFile(c.session->focusedSide()))
                                        startIn = file->parent_path();
                                }
                                if (auto folder = env->chooseGitFolder(c.window, std::move(startIn)))
                                    env->openWindow(Scenes::git, GitRequest{.folder = *folder});
                            }));
    items.push_back(separator());
    MenuItem whitespace{.kind = Kind::submenu, .id = "whitespace", .title = fixed("Whitespace"), .enabled = hasSession};
    for (WhitespaceComparison mode : WhitespaceComparisons::allCases) {
        whitespace.children.push_back(toggle(
            "whitespace." + std::string(WhitespaceComparisons::rawValue(mode)),
            std::string(WhitespaceComparisons::title(mode)), {}, hasSession,
            [mode](const MenuContext& c) {
                return (c.session ? c.session->options().whitespace : WhitespaceComparison::exact) == mode;
            },
            [mode](const MenuContext& c, bool) {
                if (!c.session) return;
                DiffOptions options = c.session->options();
                options.whitespace = mode;
                c.session->setOptions(options);
            }));
    }
    items.push_back(std::move(whitespace));
    items.push_back(optionSwitch("ignoreCase", "Ignore Case", &DiffOptions::ignoreCase));
    items.push_back(optionSwitch("ignoreBlankLines", "Ignore Blank Lines", &DiffOptions::ignoreBlankLines));
    items.push_back(optionSwitch("ignoreComments", "Ignore Comments", &DiffOptions::ignoreComments));
    items.push_back(
        command("ignoreRules", "Ignore Rules…", keys(Ctrl | Alt | Qt::Key_I), hasSession, [](const MenuContext& c) {
            if (c.session) c.session->showIgnoreRules();
        }));
    items.push_back(separator());
    items.push_back(command(
        "goToLine", "Go to Line…", keys(Ctrl | Qt::Key_L),
        [](const MenuContext& c) { return c.session && c.session->canGoToLine(); },
        [](const MenuContext& c) {
            if (c.session) c.session->showGoToLine();
        }));
    items.push_back(separator());
    items.push_back(command(
        "recompare", "Recompare", keys(Ctrl | Qt::Key_R),
        [](const MenuContext& c) { return c.session || c.folderSession; },
        [](const MenuContext& c) {
            if (c.session)
                c.session->scheduleComparison(std::nullopt);
            else if (c.folderSession)
                c.folderSession->compare();
        }));
    return items;
}

std::vector<MenuItem> windowItems(const Env& env) {
    auto hasWindow = [](const MenuContext& c) { return c.window != nullptr; };
    std::vector<MenuItem> items;
    items.push_back(command("minimize", "Minimize", keys(Ctrl | Qt::Key_M), hasWindow, [env](const MenuContext& c) {
        if (c.window) env->minimize(c.window);
    }));
    items.push_back(command("zoom", "Zoom", {}, hasWindow, [env](const MenuContext& c) {
        if (c.window) env->zoom(c.window);
    }));
    items.push_back(separator());
    items.push_back(command("home", "Home", keys(Ctrl | Qt::Key_0), {},
                            [env](const MenuContext&) { env->openWindow(Scenes::home, {}); }));
    items.push_back(separator());
    items.push_back(MenuItem{.kind = Kind::windowList, .id = "windowList"});
    return items;
}

std::vector<MenuItem> helpItems(const Env& env) {
    std::vector<MenuItem> items;
    items.push_back(command("help", "Brindleaf Help", keys(Ctrl | Qt::Key_Question), {},
                            [env](const MenuContext&) { env->openWindow(Scenes::help, {}); }));
    items.push_back(separator());
    items.push_back(command("checkForUpdates", "Check for Updates…", {}, {},
                            [env](const MenuContext&) { env->checkForUpdates(); }));
    items.push_back(command("installCommandLineTool", "Install Command Line Tool…", {}, {},
                            [env](const MenuContext&) { env->installCommandLineTool(); }));
    items.push_back(separator());
    items.push_back(command("about", "About Brindleaf", {}, {}, [env](const MenuContext&) { env->showAbout(); }));
    return items;
}

void visitItems(const std::string& path, const std::vector<MenuItem>& items,
                const std::function<void(const std::string&, const MenuItem&)>& visit) {
    for (const MenuItem& item : items) {
        visit(path, item);
        if (item.kind == Kind::submenu) visitItems(path + "/" + item.id, item.children, visit);
    }
}

}  // namespace

bool canMakeReport(const MenuContext& c) {
    if (c.session) return c.session->bothTextsLoaded() && c.session->isDiffCurrent();
    if (c.folderSession) return c.folderSession->hasResult();
    return false;
}

std::vector<MenuItem> recentEntries(const std::vector<RecentItem>& recent, Env env) {
    std::vector<MenuItem> items;
    for (const RecentItem& entry : recent) {
        items.push_back(command("recent:" + entry.id(), entry.title(), {}, {},
                                [env, entry](const MenuContext&) { env->openRecent(entry); }));
    }
    if (!items.empty()) items.push_back(separator());
    items.push_back(command(
        "clearRecent", "Clear Menu", {}, [empty = recent.empty()](const MenuContext&) { return !empty; },
        [env](const MenuContext&) { env->clearRecentItems(); }));
    return items;
}

std::vector<Menu> menus(Env env) {
    return {
        {"file", "File", fileItems(env)},       {"edit", "Edit", editItems(env)},
        {"view", "View", viewItems()},          {"compare", "Compare", compareItems(env)},
        {"window", "Window", windowItems(env)}, {"help", "Help", helpItems(env)},
    };
}

void forEachItem(const std::vector<Menu>& menus,
                 const std::function<void(const std::string& path, const MenuItem& item)>& visit) {
    for (const Menu& menu : menus) visitItems(menu.id, menu.items, visit);
}

}  // namespace brindleaf::ActionTable
