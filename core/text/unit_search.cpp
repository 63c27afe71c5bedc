/*
 * Finds the first of one or two units, eight at a time where SSE2 is available and singly for the
 * remainder. Both public functions share one template, whose flag removes the second comparison at
 * compile time.
 */
#include "core/text/unit_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brindleaf::unitSearch {

namespace {

template <bool kTwo>
std::size_t search(std::u16string_view text, std::size_t from, char16_t a, char16_t b) noexcept {
    const char16_t* data = text.data();
    const std::size_t size = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    // Only whole blocks are loaded, so nothing past the end is read.
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i hits = _mm_cmpeq_epi16(block, wantA);
        if constexpr (kTwo) hits = _mm_or_si128(hits, _mm_cmpeq_epi16(block, wantB));
        const int mask = _mm_movemask_epi8(hits);
        // The mask has two bits per unit: a first hit in unit 3 sets bits 6 and 7, and 6 / 2 gives
        // 3.
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == a || (kTwo && data[i] == b)) return i;
    }
    return std::u16string_view::npos;
}

}  // namespace

std::size_t find(std::u16string_view text, std::size_t from, char16_t unit) noexcept {
    return search<false>(text, from, unit, unit);
}

std::size_t findEither(std::u16string_view text, std::size_t from, char16_t a, char16_t b) noexcept {
    return search<true>(text, from, a, b);
}

}  // namespace brindleaf::unitSearch
