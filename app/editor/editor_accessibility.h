#pragma once

namespace brindleaf {

// Gives the gutter, the overview bar and the line-number rulers their accessible interfaces: the
// gutter's differences are buttons a screen reader can select or copy across, the overview bar
// reads out how many differences there are and which part is shown, and the rulers stay out of
// the way. Installed once, by the first of those views made. (Text views install their own,
// PaneTextAccessibility.)
void installEditorAccessibility();

}  // namespace brindleaf
