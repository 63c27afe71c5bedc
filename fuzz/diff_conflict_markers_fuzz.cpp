// Scans arbitrary text for conflict blocks, checks the regions and resolves them every way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/unicode.h"
#include "core/diff/conflict_markers.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brindleaf;
    if (size == 0) return 0;
    // The first byte chooses: UTF-8 text (markers are easy to reach), or two bytes a unit, so that
    // any UTF-16 (lone surrogates included) can occur.
    std::u16string text;
    if (data[0] % 2 == 0) {
        text = unicode::toUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        text.assign((size - 1) / 2, u'\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    }

    const auto regions = ConflictMarkers::conflicts(text);
    std::int64_t previousEnd = 0;
    for (const ConflictRegion& region : regions) {
        check(region.block.lowerBound >= previousEnd);
        check(region.block.lowerBound < region.left.lowerBound || region.left.isEmpty());
        check(region.left.lowerBound <= region.left.upperBound);
        check(region.right.lowerBound <= region.right.upperBound);
        check(region.right.upperBound <= region.block.upperBound);
        check(region.block.upperBound <= static_cast<std::int64_t>(text.size()));
        previousEnd = region.block.upperBound;
    }
    // Marker lines: line starts in order, each reading as a marker, and every block line among them.
    const std::vector<std::size_t> lines = ConflictMarkers::markerLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        check(lines[i] + 7 <= text.size());
        check(i == 0 || lines[i - 1] < lines[i]);
        check(lines[i] == 0 || text[lines[i] - 1] == u'\n' || text[lines[i] - 1] == u'\r' ||
              text[lines[i] - 1] == 0x2028 || text[lines[i] - 1] == 0x2029);
    }
    for (const ConflictRegion& region : regions)
        check(std::binary_search(lines.begin(), lines.end(), static_cast<std::size_t>(region.block.lowerBound)));
    check(!regions.empty() || lines.empty() || !ConflictMarkers::hasConflicts(text));
    for (ConflictResolution resolution :
         {ConflictResolution::left, ConflictResolution::right, ConflictResolution::leftThenRight,
          ConflictResolution::rightThenLeft, ConflictResolution::base}) {
        const std::u16string resolved = ConflictMarkers::resolvingAll(text, resolution);
        if (regions.empty()) check(resolved == text);
        for (const ConflictRegion& region : regions)
            check(ConflictMarkers::replacement(region, text, resolution).has_value());
    }
    return 0;
}
