/*
 * Turns a sync operation into the words, symbol name and accent colour that represent it. The
 * functions are independent and keep no state: title, symbol and accent are chosen by the action,
 * while the side written to decides the target label and the direction of the copy arrow.
 */
#include "app/folder_window/sync_operation_presentation.h"

namespace brindleaf::SyncOperationPresentation {

using Action = SyncOperation::Action;

std::string actionTitle(const SyncOperation& operation) {
    switch (operation.action) {
        case Action::createFolder: return "Create folder";
        case Action::copy:
            // The folder wording needs a known source that is a folder; without an expected source
            // the title is plain "Copy".
            return operation.expectedSource && operation.expectedSource->isFolder() ? "Copy folder" : "Copy";
        case Action::replace: return "Replace";
        case Action::moveToTrash:
            // Counts of 0 and 1 add nothing to the title; 2 gives "Move to Trash (2 files)".
            if (operation.containedFiles < 2) return "Move to Trash";
            return "Move to Trash (" + std::to_string(operation.containedFiles) + " files)";
        case Action::move: return "Rename";
    }
    // Reached only by a value outside the listed actions, which gets an empty title.
    return {};
}

std::string_view symbol(const SyncOperation& operation) {
    switch (operation.action) {
        case Action::createFolder: return "folder.badge.plus";
        case Action::copy:
            // The arrow points towards the side being written.
            return operation.target == PaneSide::right ? "arrow.right.doc.on.clipboard" : "arrow.left.doc.on.clipboard";
        case Action::replace: return "arrow.triangle.2.circlepath";
        case Action::moveToTrash: return "trash";
        case Action::move: return "arrow.turn.down.right";
    }
    return {};
}

DiffPalette::Colour accent(Action action) {
    switch (action) {
        case Action::createFolder:
        // Both actions add something to the target, so they share the accent of insertions.
        case Action::copy: return DiffPalette::Colour::insertedAccent;
        case Action::replace: return DiffPalette::Colour::changedAccent;
        case Action::moveToTrash: return DiffPalette::Colour::deletedAccent;
        case Action::move: return DiffPalette::Colour::movedAccent;
    }
    return DiffPalette::Colour::changedAccent;
}

std::string_view targetTitle(const SyncOperation& operation) {
    return operation.target == PaneSide::right ? "→ Right" : "← Left";
}

}  // namespace brindleaf::SyncOperationPresentation
