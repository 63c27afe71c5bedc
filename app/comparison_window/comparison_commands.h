#pragma once

#include <memory>

#include "app/shell/action_table.h"

class QWidget;

namespace brindleaf {

class ComparisonSession;

// The text comparison window's menu commands: its items in the File, View and Compare slots and
// its answers for the shared items (Save, Find, Next Difference, Recompare, …), over the key
// window's `ComparisonSession`. The toolbar runs the same commands.
namespace ComparisonCommands {

// The rows of "Lines Around Differences", in order.
inline constexpr int kContextLineChoices[] = {0, 1, 2, 3, 5, 10, 20};

WindowCommands make(std::shared_ptr<const MenuEnvironment> environment);
// Adds them to every menu bar (again: replaces them).
void registerCommands();
// Makes the menu bar drive `session` while `window` is key, and bring itself up to date whenever a
// state the commands read changes.
void publish(ComparisonSession& session, QWidget* window);

}  // namespace ComparisonCommands

}  // namespace brindleaf
