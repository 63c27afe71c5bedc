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

// A line's comparison key: kept whole while short; a longer one only by its length and hash, its text
// made again when it meets a key of the same hash, so that no copy of a long line is kept.
struct Key {
    std::size_t hash = 0;
    std::size_t length = 0;
    std::u16string text;
};

constexpr std::size_t kKeptKeyLength = 256;

}  // namespace

std::vector<MovedBlock> detect(const LineDiffResult& diff, std::span<const std::u16string_view> leftLines,
                               std::span<const std::u16string_view> rightLines, const DiffOptions& options) {
    std::vector<MovedBlock> moved;
    if (diff.differences().empty()) return moved;
    const std::vector<std::int32_t> leftBlock = membership(diff, leftLines.size(), true);
    const std::vector<std::int32_t> rightBlock = membership(diff, rightLines.size(), false);
    const IgnoreRules rules(options.ignoredPatterns);
    // Keys in NFC, so that canonically equivalent keys compare equal as plain strings; `use` is
    // given the key of a line, which is the line itself where the options and its text allow.
    const auto withKey = [&](std::u16string_view line, const auto& use) {
        std::u16string buffer;
        const std::u16string_view key = LineNormalizer::key(line, options, rules, buffer);
        if (unicode::isNfc(key)) return use(key);
        const std::u16string normal = unicode::nfc(key);
        return use(std::u16string_view(normal));
    };
    const auto keyOf = [&](std::u16string_view line) {
        return withKey(line, [](std::u16string_view key) {
            Key made;
            made.hash = std::hash<std::u16string_view>{}(key);
            made.length = key.size();
            if (key.size() <= kKeptKeyLength) made.text = key;
            return made;
        });
    };
    const auto same = [&](const Key& a, std::u16string_view lineA, const Key& b, std::u16string_view lineB) {
        if (a.hash != b.hash || a.length != b.length) return false;
        if (a.length <= kKeptKeyLength) return a.text == b.text;
        return withKey(lineA, [&](std::u16string_view keyA) {
            return withKey(lineB, [&](std::u16string_view keyB) { return keyA == keyB; });
        });
    };

    // Keys are made only for lines inside a difference, the only ones ever compared, and kept in
    // lists as long as those lines are few rather than one (empty) key per line of the texts.
    std::vector<std::int32_t> rightSlot(rightLines.size(), -1);
    std::vector<Key> rightKeys;
    // Right lines of a key with at least one character, by the key's hash; keys of one hash are
    // nearly always one key, which `uniform` tells.
    struct Lines {
        std::vector<std::size_t> lines;
        bool uniform = true;
    };
    std::unordered_map<std::size_t, Lines> index;
    const auto rightKey = [&](std::size_t j) -> const Key& { return rightKeys[rightSlot[j]]; };
    for (std::size_t j = 0; j < rightLines.size(); ++j) {
        if (rightBlock[j] < 0) continue;
        rightSlot[j] = static_cast<std::int32_t>(rightKeys.size());
        rightKeys.push_back(keyOf(rightLines[j]));
        if (weightOf(rightLines[j]) < 1) continue;
        Lines& entry = index[rightKeys.back().hash];
        if (entry.uniform && !entry.lines.empty()) {
            const std::size_t first = entry.lines.front();
            entry.uniform = same(rightKey(first), rightLines[first], rightKeys.back(), rightLines[j]);
        }
        entry.lines.push_back(j);
    }
    std::vector<std::int32_t> leftSlot(leftLines.size(), -1);
    std::vector<Key> leftKeys;
    auto leftKey = [&](std::size_t i) -> const Key& {
        if (leftSlot[i] < 0) {
            leftSlot[i] = static_cast<std::int32_t>(leftKeys.size());
            leftKeys.push_back(keyOf(leftLines[i]));
        }
        return leftKeys[leftSlot[i]];
    };
    const auto sameKey = [&](std::size_t i, std::size_t j) {
        const Key& left = leftKey(i);
        return same(left, leftLines[i], rightKey(j), rightLines[j]);
    };
    // Right lines that may share the key of left line `i` (a run from one that does not ends at once),
    // and how many do; null for none.
    const auto candidates = [&](std::size_t i, std::size_t& count) -> const std::vector<std::size_t>* {
        const auto found = index.find(leftKey(i).hash);
        if (found == index.end()) return nullptr;
        const Lines& entry = found->second;
        count = entry.uniform ? entry.lines.size()
                              : static_cast<std::size_t>(std::count_if(entry.lines.begin(), entry.lines.end(),
                                                                       [&](std::size_t j) { return sameKey(i, j); }));
        return &entry.lines;
    };
    std::vector<bool> claimed(rightLines.size(), false);

    std::size_t i = 0;
    while (i < leftLines.size()) {
        if (leftBlock[i] < 0 || weightOf(leftLines[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t count = 0;
        const std::vector<std::size_t>* found = candidates(i, count);
        if (!found || count > maximumCandidates) {
            ++i;
            continue;
        }
        std::size_t bestLength = 0, bestStart = 0;
        std::int64_t bestWeight = 0;
        for (std::size_t j : *found) {
            if (claimed[j] || rightBlock[j] == leftBlock[i]) continue;
            std::size_t n = 0;
            std::int64_t weight = 0;
            while (i + n < leftLines.size() && j + n < rightLines.size() && leftBlock[i + n] >= 0 &&
                   rightBlock[j + n] >= 0 && rightBlock[j + n] != leftBlock[i + n] && !claimed[j + n] &&
                   sameKey(i + n, j + n)) {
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
