#pragma once

// What the layout keeps of a long line, shared by the files of `PaneTextLayout` only.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>

#include "app/editor/pane_text_layout.h"
#include "app/editor/placeholder_characters.h"

namespace brindleaf {

// A chunk of a long line's share: units before its first tab add `before`; a tab moves to the next
// stop, after which the rest adds `after` from there (as it does from any stop).
struct PaneTextLayout::LongLineShare {
    std::int64_t columnsBefore = 0;
    std::int64_t columnsAfter = 0;
    double widthBefore = 0;
    double widthAfter = 0;
    bool tab = false;
    bool stale = true;
};

// What a long line keeps while it is current: where each chunk starts (the line's length last), what
// each chunk adds to the columns and to the drawn width, their sums before each chunk (the line's
// column count and the text's width last) and the window last drawn. An edit inside the line
// rescans only the chunks it touched and adds the sums up again, chunk by chunk. Columns count a
// unit above U+007F as two, but its glyph may be one column wide: windows are placed by the
// advances, or a line of such text would show gaps between its windows.
struct PaneTextLayout::LongLine {
    using Share = LongLineShare;
    // Cleared by an edit the summary was not updated for.
    bool current = false;
    // What the summary was measured with: the tab stops, the column's advance and the font.
    std::pair<double, double> measuredWith;
    QFont measuredFont;
    std::vector<int> offsets;
    std::vector<Share> shares;
    std::vector<std::int64_t> columns;
    std::vector<double> starts;
    bool sumsStale = true;
    int first = 0;  // the window's chunks
    int end = 0;
    std::unique_ptr<QTextLayout> window;

    int chunkCount() const noexcept { return static_cast<int>(offsets.size()) - 1; }
    // Whole chunks over a text of `length` units, none measured.
    void reset(int length) {
        offsets.clear();
        for (int at = 0; at < length; at += longLineChunk) offsets.push_back(at);
        if (offsets.empty()) offsets.push_back(0);
        offsets.push_back(length);
        shares.assign(offsets.size() - 1, Share{});
        sumsStale = true;
        window.reset();
    }
    // The chunk drawn at `x` from the line's start.
    int chunkAt(double x) const {
        const auto last = starts.begin() + chunkCount();
        const int chunk = static_cast<int>(std::upper_bound(starts.begin(), last, x) - starts.begin()) - 1;
        return std::clamp(chunk, 0, chunkCount() - 1);
    }
    // The chunk holding the unit at `position` (the last one for the line's end).
    int chunkOf(int position) const {
        const auto last = offsets.begin() + chunkCount();
        const int chunk = static_cast<int>(std::upper_bound(offsets.begin(), last, position) - offsets.begin()) - 1;
        return std::clamp(chunk, 0, chunkCount() - 1);
    }
    // Units [from, from + removed) became `added` units; false when the summary must be made anew.
    bool edit(int from, int removed, int added) {
        if (offsets.size() < 2 || from < 0 || from + removed > offsets.back()) return false;
        const int a = chunkOf(from);
        const int b = chunkOf(from + removed);
        // A pair's advance is counted where its first half is, so the chunk before may change too.
        const int firstStale = std::max(a - 1, 0);
        const int delta = added - removed;
        offsets.erase(offsets.begin() + a + 1, offsets.begin() + b + 1);
        shares.erase(shares.begin() + a + 1, shares.begin() + b + 1);
        for (auto at = offsets.begin() + a + 1; at != offsets.end(); ++at) *at += delta;
        for (int chunk = firstStale; chunk <= a; ++chunk) shares[static_cast<std::size_t>(chunk)].stale = true;
        sumsStale = true;
        if (window && firstStale < end) window.reset();
        return true;
    }
};

// Advances by unit (negative while unknown), and of the pairs met, in one font.
struct PaneTextLayout::Advances {
    QFont font;
    QFontMetricsF metrics;
    std::vector<float> units;
    std::unordered_map<char32_t, double> pairs;

    explicit Advances(const QFont& font) : font(font), metrics(font), units(0x10000, -1) {}

    double of(char16_t unit) {
        float& known = units[unit];
        if (known < 0) {
            // Drawn as its stand-in, if it has one.
            const auto standIn = PlaceholderCharacters::placeholder(unit);
            known = static_cast<float>(metrics.horizontalAdvance(QChar(standIn ? *standIn : unit)));
        }
        return known;
    }
    double ofPair(char16_t high, char16_t low) {
        const char32_t codePoint = QChar::surrogateToUcs4(high, low);
        const auto known = pairs.find(codePoint);
        if (known != pairs.end()) return known->second;
        const QChar halves[] = {QChar(high), QChar(low)};
        const double width = metrics.horizontalAdvance(QString(halves, 2));
        pairs.emplace(codePoint, width);
        return width;
    }
};

}  // namespace brindleaf
