#pragma once

#include <string>
#include <string_view>

#include <QColor>

#include "core/patches/patch_planner.h"

class QWidget;

namespace brindleaf {

// What one row of the patch window's list shows for a plan: the status symbol in its colour, the
// file's name, the detail line, the line counts and the status title.
namespace PlanRow {

std::string_view symbol(const PatchFilePlan::Status& status);
// The status colour, for the light or dark look of `widget`.
QColor color(const PatchFilePlan::Status& status, const QWidget& widget);
// The last component of the display path.
std::string name(const FilePatch& file);
// "Renamed from src/old.c" for a rename (its old path less the first component, whatever the
// strip level), else the display path.
std::string detail(const FilePatch& file);
// "+12 −3", or empty for a part that changes no lines (a pure rename, a binary change).
std::string counts(const FilePatch& file);
// The row's help: the path written, else the path read, else the display path.
std::string help(const PatchFilePlan& plan);

}  // namespace PlanRow

}  // namespace brindleaf
