/*
 * Turns a planned file change into what its list row shows: a symbol name, a colour and short
 * texts. The functions keep no state and can be called in any order. Symbol and colour come from
 * separate switches over the same status kinds, so a new kind has to be placed in both.
 */
#include "app/patch_window/plan_row.h"

#include <QWidget>

#include "app/ui/diff_palette.h"
#include "app/ui/view_text.h"

namespace brindleaf::PlanRow {

using Kind = PatchFilePlan::Status::Kind;

std::string_view symbol(const PatchFilePlan::Status& status) {
    switch (status.kind) {
        case Kind::ready:
        case Kind::readyWithOffsets: return "checkmark.circle.fill";
        case Kind::alreadyApplied: return "checkmark.circle";
        case Kind::create: return "plus.circle.fill";
        case Kind::createExists:
        case Kind::partial: return "exclamationmark.triangle.fill";
        case Kind::deleteFile: return "trash.circle.fill";
        case Kind::missing:
        case Kind::binary:
        case Kind::unreadable: return "xmark.circle";
    }
    // Reached only by a value outside the listed kinds, which then looks like a failure.
    return "xmark.circle";
}

QColor color(const PatchFilePlan::Status& status, const QWidget& widget) {
    switch (status.kind) {
        case Kind::ready:
        case Kind::readyWithOffsets:
        case Kind::create: return DiffPalette::color(DiffPalette::Colour::insertedAccent, widget);
        case Kind::deleteFile: return DiffPalette::color(DiffPalette::Colour::deletedAccent, widget);
        case Kind::alreadyApplied: return ViewText::secondaryColor(widget);
        case Kind::createExists:
        case Kind::partial: return ViewText::orange();
        case Kind::missing:
        case Kind::binary:
        // The failed kinds leave the switch for the red below, which has a brighter tone for dark
        // looks.
        case Kind::unreadable: break;
    }
    const bool dark = DiffPalette::appearance(widget.palette()) == DiffPalette::Appearance::dark ||
                      DiffPalette::appearance(widget.palette()) == DiffPalette::Appearance::highContrastDark;
    return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

std::string name(const FilePatch& file) {
    const std::string path = file.displayPath();
    const std::size_t slash = path.rfind('/');
    // "src/new.c" gives "new.c"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string detail(const FilePatch& file) {
    if (file.isRename && file.oldPath) {
        std::optional<std::string> stripped = PatchPaths::strip(*file.oldPath, 1);
        // A bare name such as "old.c" has no component to spare and is shown as it stands.
        return "Renamed from " + (stripped ? *stripped : *file.oldPath);
    }
    return file.displayPath();
}

std::string counts(const FilePatch& file) {
    const std::int64_t added = file.addedLineCount();
    const std::int64_t removed = file.removedLineCount();
    if (added + removed == 0) return {};
    return "+" + std::to_string(added) + " \u2212" + std::to_string(removed);
}

std::string help(const PatchFilePlan& plan) {
    // The destination comes first so that a rename shows its new path, not the old one.
    if (plan.destination) return plan.destination->string();
    if (plan.source) return plan.source->string();
    return plan.file.displayPath();
}

}  // namespace brindleaf::PlanRow
