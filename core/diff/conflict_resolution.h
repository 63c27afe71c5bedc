#pragma once

namespace brindleaf {

// How one conflict of a merge is resolved.
enum class ConflictResolution { left, right, leftThenRight, rightThenLeft, base };

}  // namespace brindleaf
