#pragma once

#include <memory>

#include "app/shell/action_table.h"

class QWidget;

namespace brindleaf {

class FolderComparisonSession;

// The folder comparison window's menu commands over the key window's `FolderComparisonSession`:
// Find becomes "Filter by Name…" (the other Find items are off), and Save Session, Export Report,
// Print and Recompare act on the comparison.
namespace FolderCommands {

WindowCommands make(std::shared_ptr<const MenuEnvironment> environment);
// Adds them to every menu bar (again: replaces them).
void registerCommands();
// Makes the menu bar drive `session` while `window` is key, and follow every state it reads.
void publish(FolderComparisonSession& session, QWidget* window);

}  // namespace FolderCommands

}  // namespace brindleaf
