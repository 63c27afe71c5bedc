#pragma once

#include <memory>

#include "app/shell/action_table.h"

class QWidget;

namespace brindleaf {

class ByteSession;

// The byte window's menu commands: its answers for Previous and Next Difference over the key
// window's `ByteSession`, stepping by differing rows. The toolbar's step buttons run the same ones.
namespace ByteCommands {

WindowCommands make(std::shared_ptr<const MenuEnvironment> environment);
// Adds them to every menu bar (again: replaces them).
void registerCommands();
// Makes the menu bar drive `session` while `window` is key, and bring itself up to date whenever a
// state the commands read changes.
void publish(ByteSession& session, QWidget* window);

}  // namespace ByteCommands

}  // namespace brindleaf
