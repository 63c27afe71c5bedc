/*
 * Keeps pairs of aligned left and right lines consistent while the texts change. An editor change
 * is first reduced to a LineEdit, which counts lines rather than characters; adjusted() then
 * passes a point through it and either shifts the line on the edited side or gives the point up.
 * adding() lets the newest point win over those it contradicts, while usable() filters a list
 * against the current line counts. The JSON functions store a point as two integers and reject a
 * missing or non-integer side.
 */
#include "core/diff/sync_point.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/base/decoding_error.h"
#include "core/text/line_index.h"

namespace brindleaf {

namespace {

LineEdit replacingCounted(std::int64_t location, std::int64_t length, const LineIndex& index,
                          std::u16string_view replacement, std::int64_t inserted) {
    const std::int64_t s = location;
    const std::int64_t e = location + length;
    const auto first = static_cast<std::int64_t>(index.line(s));
    const auto last = static_cast<std::int64_t>(index.line(e));
    const auto firstStart = index.start(first);
    const auto lastStart = index.start(last);
    const bool wholeLines = firstStart && lastStart && static_cast<std::int64_t>(*firstStart) == s &&
                            static_cast<std::int64_t>(*lastStart) == e &&
                            (replacement.empty() || replacement.back() == u'\n');
    return LineEdit{wholeLines ? first - 1 : first, last - first, inserted};
}

}  // namespace

LineEdit LineEdit::replacing(std::int64_t location, std::int64_t length, const LineIndex& index,
                             std::u16string_view replacement) {
    return replacingCounted(location, length, index, replacement,
                            static_cast<std::int64_t>(std::count(replacement.begin(), replacement.end(), u'\n')));
}

LineEdit LineEdit::replacing(std::int64_t location, std::int64_t length, const LineIndex& index,
                             std::u16string_view replacement, const LineIndex& replacementIndex) {
    return replacingCounted(location, length, index, replacement,
                            static_cast<std::int64_t>(replacementIndex.starts.size()) - 1);
}

std::optional<std::int64_t> LineEdit::newLine(std::int64_t line) const noexcept {
    if (line <= after) return line;
    if (line <= after + removed) return std::nullopt;
    return line + inserted - removed;
}

std::vector<SyncPoint> SyncPoint::adding(SyncPoint point, const std::vector<SyncPoint>& points) {
    std::vector<SyncPoint> result;
    for (const SyncPoint& p : points) {
        // An equal point is neither before nor after, so adding one twice leaves a single copy.
        // With (3, 7) in the list, adding (5, 5) drops it: it lies before on the left but after on
        // the right.
        const bool before = p.left < point.left && p.right < point.right;
        const bool after = p.left > point.left && p.right > point.right;
        if (before || after) result.push_back(p);
    }
    result.push_back(point);
    std::stable_sort(result.begin(), result.end(),
                     [](const SyncPoint& a, const SyncPoint& b) { return a.left < b.left; });
    return result;
}

std::vector<SyncPoint> SyncPoint::usable(const std::vector<SyncPoint>& points, std::int64_t leftLineCount,
                                         std::int64_t rightLineCount) {
    std::vector<SyncPoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SyncPoint& a, const SyncPoint& b) { return a.left < b.left; });
    std::vector<SyncPoint> result;
    for (const SyncPoint& p : sorted) {
        if (p.left < 0 || p.left >= leftLineCount || p.right < 0 || p.right >= rightLineCount) continue;
        // The last kept point has the largest left and right so far, so comparing with it is
        // enough. From (1, 5), (2, 3), (3, 6) the middle one is dropped, as 3 <= 5.
        if (!result.empty() && (p.left <= result.back().left || p.right <= result.back().right)) continue;
        result.push_back(p);
    }
    return result;
}

std::optional<SyncPoint> SyncPoint::adjusted(const LineEdit& edit, PaneSide side) const noexcept {
    auto moved = edit.newLine(line(side));
    if (!moved) return std::nullopt;
    SyncPoint result = *this;
    (side == PaneSide::left ? result.left : result.right) = *moved;
    return result;
}

nlohmann::json SyncPoint::toJson() const {
    return nlohmann::json{{"left", left}, {"right", right}};
}

SyncPoint SyncPoint::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw DecodingError("an alignment point is not a JSON object");
    SyncPoint point;
    for (auto [key, field] : {std::pair{"left", &point.left}, std::pair{"right", &point.right}}) {
        auto it = json.find(key);
        // A floating-point number fails here even when whole, as 2.0 does; a negative integer
        // passes and is left for usable() to drop.
        if (it == json.end() || !it->is_number_integer()) {
            throw DecodingError(std::string("alignment point without an integer \"") + key + "\"");
        }
        *field = it->get<std::int64_t>();
    }
    return point;
}

void to_json(nlohmann::json& json, const SyncPoint& point) {
    json = point.toJson();
}
void from_json(const nlohmann::json& json, SyncPoint& point) {
    point = SyncPoint::fromJson(json);
}

}  // namespace brindleaf
