#pragma once

// How big a parsed document is, for fuzz targets that compare what they parse.

#include <cstddef>
#include <vector>

#include "core/structured/structured_value.h"

namespace brindleaf::fuzzing {

// Comparisons are run on documents of up to this many values. A few hundred bytes can expand
// (through shared objects or aliases) to the readers' limit of a million values, whose comparison
// is linear yet takes longer than a fuzz run allows an input under the sanitizers.
constexpr std::size_t kComparedValueLimit = 100'000;

// Whether `value` holds at most `limit` values, counting every node; stops once past it.
inline bool holdsAtMost(const StructuredValue& value, std::size_t limit) {
    std::vector<const StructuredValue*> pending{&value};
    std::size_t seen = 0;
    while (!pending.empty()) {
        const StructuredValue* next = pending.back();
        pending.pop_back();
        if (++seen > limit) return false;
        for (const StructuredValue& element : next->elements()) pending.push_back(&element);
        for (const StructuredValue::Entry& entry : next->entries()) pending.push_back(&entry.value);
    }
    return true;
}

}  // namespace brindleaf::fuzzing
