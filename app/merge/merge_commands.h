#pragma once

#include <memory>

#include "app/shell/action_table.h"

class QWidget;

namespace brindleaf {

class MergeSession;

// The merge window's menu commands: its resolution items in the Compare menu's changes slot, and
// its answers for Save and Previous and Next Difference ("Previous Conflict"), over the key window's
// `MergeSession`. The comparison's copy items, which share the keys, are hidden meanwhile. The
// toolbar runs the same commands.
namespace MergeCommands {

WindowCommands make(std::shared_ptr<const MenuEnvironment> environment);
// Adds them to every menu bar (again: replaces them).
void registerCommands();
// Makes the menu bar drive `session` while `window` is key, and bring itself up to date whenever a
// state the commands read changes.
void publish(MergeSession& session, QWidget* window);

}  // namespace MergeCommands

}  // namespace brindleaf
