#include "core/diff/moved_lines.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/base/unicode.h"
#include "core/diff/ignore_rules.h"
#include "core/diff/line_normalizer.h"

namespace brindleaf {

namespace MovedLines {

namespace {

std::int64_t weightOf(std::u16string_view line) {
    std::int64_t weight = 0;
    for (std::size_t i = 0; i < line.size(); i = unicode::nextIndex(line, i)) {
        if (!unicode::isWhiteSpace(unicode::codePointAt(line, i))) ++weight;
    }
    return weight;
}

// Block membership of every line: the index of the difference holding it, or -1.
std::vector<std::int32_t> membership(const LineDiffResult& diff, std::size_t count, bool left) {
    std::vector<std::int32_t> blockOf(count, -1);
    for (std::size_t c = 0; c < diff.differences().size(); ++c) {
        const IndexRange& range = left ? diff.differences()[c].left : diff.differences()[c].right;
        const std::int64_t lo = std::clamp<std::int64_t>(range.lowerBound, 0, static_cast<std::int64_t>(count));
        const std::int64_t hi = std::clamp<std::int64_t>(range.upperBound, lo, static_cast<std::int64_t>(count));
        for (std::int64_t i = lo; i < hi; ++i) blockOf[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(c);
    }
    return blockOf;
}

}  // namespace

std::vector<MovedBlock> detect(const LineDiffResult& diff, std::span<const std::u16string_view> leftLines,
                               std::span<const std::u16string_view> rightLines, const DiffOptions& options) {
    std::vector<MovedBlock> moved;
    if (diff.differences().empty()) return moved;
    const std::vector<std::int32_t> leftBlock = membership(diff, leftLines.size(), true);
    const std::vector<std::int32_t> rightBlock = membership(diff, rightLines.size(), false);
    const IgnoreRules rules(options.ignoredPatterns);
    // Keys in NFC, so that canonically equivalent keys compare equal as plain strings.
    auto keyOf = [&](std::u16string_view line) { return unicode::nfc(LineNormalizer::key(line, options, rules)); };

    // Keys are made only for lines inside a difference, the only ones ever compared, and kept in
    // lists as long as those lines are few rather than one (empty) string per line of the texts.
    std::vector<std::int32_t> rightSlot(rightLines.size(), -1);
    std::vector<std::u16string> rightKeys;
    std::unordered_map<std::u16string, std::vector<std::size_t>> index;
    for (std::size_t j = 0; j < rightLines.size(); ++j) {
        if (rightBlock[j] < 0) continue;
        rightSlot[j] = static_cast<std::int32_t>(rightKeys.size());
        rightKeys.push_back(keyOf(rightLines[j]));
        if (weightOf(rightLines[j]) >= 1) index[rightKeys.back()].push_back(j);
    }
    const auto rightKey = [&](std::size_t j) -> const std::u16string& { return rightKeys[rightSlot[j]]; };
    std::vector<std::int32_t> leftSlot(leftLines.size(), -1);
    std::vector<std::u16string> leftKeys;
    auto leftKey = [&](std::size_t i) -> const std::u16string& {
        if (leftSlot[i] < 0) {
            leftSlot[i] = static_cast<std::int32_t>(leftKeys.size());
            leftKeys.push_back(keyOf(leftLines[i]));
        }
        return leftKeys[leftSlot[i]];
    };
    std::vector<bool> claimed(rightLines.size(), false);

    std::size_t i = 0;
    while (i < leftLines.size()) {
        if (leftBlock[i] < 0 || weightOf(leftLines[i]) == 0) {
            ++i;
            continue;
        }
        auto found = index.find(leftKey(i));
        if (found == index.end() || found->second.size() > maximumCandidates) {
            ++i;
            continue;
        }
        std::size_t bestLength = 0, bestStart = 0;
        std::int64_t bestWeight = 0;
        for (std::size_t j : found->second) {
            if (claimed[j] || rightBlock[j] == leftBlock[i]) continue;
            std::size_t n = 0;
            std::int64_t weight = 0;
            while (i + n < leftLines.size() && j + n < rightLines.size() && leftBlock[i + n] >= 0 &&
                   rightBlock[j + n] >= 0 && rightBlock[j + n] != leftBlock[i + n] && !claimed[j + n] &&
                   leftKey(i + n) == rightKey(j + n)) {
                weight += weightOf(leftLines[i + n]);
                ++n;
            }
            if (n > bestLength) {
                bestLength = n;
                bestStart = j;
                bestWeight = weight;
            }
        }
        if (static_cast<std::int64_t>(bestLength) < minimumLines || bestWeight < minimumCharacters) {
            ++i;
            continue;
        }
        const auto lo = static_cast<std::int64_t>(i), ro = static_cast<std::int64_t>(bestStart);
        const auto n = static_cast<std::int64_t>(bestLength);
        moved.push_back(MovedBlock{{lo, lo + n}, {ro, ro + n}});
        std::fill(claimed.begin() + ro, claimed.begin() + ro + n, true);
        i += bestLength;
    }
    return moved;
}

}  // namespace MovedLines

}  // namespace brindleaf
