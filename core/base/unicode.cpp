#include "core/base/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/task_group.h"

namespace brindleaf::unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Decodes UTF-8 code point by code point; `onError` decides what an ill-formed sequence becomes.
template <typename Sink>
bool decodeUtf8(std::string_view utf8, bool strict, Sink&& sink) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            sink(static_cast<char32_t>(s[i++]));
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            if (strict) return false;
            sink(kReplacement);
        } else {
            sink(static_cast<char32_t>(c));
        }
    }
    return true;
}

template <typename Sink>
bool decodeUtf16(std::u16string_view utf16, bool strict, Sink&& sink) {
    std::size_t i = 0, n = utf16.size();
    while (i < n) {
        char16_t u = utf16[i];
        if (u < 0xD800 || u > 0xDFFF) {
            sink(static_cast<char32_t>(u));
            ++i;
        } else if (u <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            sink(static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00)));
            i += 2;
        } else {
            if (strict) return false;
            sink(kReplacement);
            ++i;
        }
    }
    return true;
}

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return *n;
}

const icu::Normalizer2& nfdNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    return *n;
}

icu::UnicodeString alias(std::u16string_view text) {
    // Read-only alias, no copy.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
}

// Not the default constructor, nor the ICU calls that use it inline: it refers to ICU's vtable,
// which the core cannot reach before ICU is loaded (cmake/DeferredFunctions.cmake).
icu::UnicodeString emptyText() {
    return icu::UnicodeString(u"", 0);
}

std::u16string fromUnicodeString(const icu::UnicodeString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<std::size_t>(s.length()));
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
    // At most one unit per byte; ASCII runs are copied without decoding.
    std::u16string out(utf8.size(), u'\0');
    char16_t* o = out.data();
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        if (s[i] < 0x80) {
            *o++ = s[i++];
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) c = kReplacement;
        if (c < 0x10000) {
            *o++ = static_cast<char16_t>(c);
        } else {
            *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::optional<std::u16string> toUtf16Strict(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    if (!decodeUtf8(utf8, true, [&](char32_t c) { appendUtf16(out, c); })) return std::nullopt;
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    // Worst case three bytes per unit; write through a pointer and trim afterwards.
    std::string out(utf16.size() * 3, '\0');
    char* o = out.data();
    const char16_t* p = utf16.data();
    const char16_t* end = p + utf16.size();
    while (p < end) {
        char16_t u = *p;
        if (u < 0x80) {
            *o++ = static_cast<char>(u);
            ++p;
        } else if (u < 0x800) {
            *o++ = static_cast<char>(0xC0 | (u >> 6));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
            ++p;
        } else if (u < 0xD800 || u > 0xDFFF) {
            *o++ = static_cast<char>(0xE0 | (u >> 12));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
            ++p;
        } else if (u <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            char32_t c = 0x10000 + ((u - 0xD800) << 10) + (p[1] - 0xDC00);
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
            p += 2;
        } else {
            *o++ = '\xEF';
            *o++ = '\xBF';
            *o++ = '\xBD';
            ++p;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::optional<std::string> toUtf8Strict(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    if (!decodeUtf16(utf16, true, [&](char32_t c) { appendUtf8(out, c); })) return std::nullopt;
    return out;
}

std::u32string toUtf32(std::u16string_view utf16) {
    std::u32string out;
    out.reserve(utf16.size());
    decodeUtf16(utf16, false, [&](char32_t c) { out.push_back(c); });
    return out;
}

std::u32string toUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    decodeUtf8(utf8, false, [&](char32_t c) { out.push_back(c); });
    return out;
}

std::u16string utf16FromUtf32(std::u32string_view utf32) {
    std::u16string out;
    out.reserve(utf32.size());
    for (char32_t c : utf32) appendUtf16(out, (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? kReplacement : c);
    return out;
}

std::string utf8FromUtf32(std::u32string_view utf32) {
    std::string out;
    out.reserve(utf32.size());
    for (char32_t c : utf32) appendUtf8(out, (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? kReplacement : c);
    return out;
}

std::string utf8FromCodePoint(char32_t c) {
    return utf8FromUtf32(std::u32string_view(&c, 1));
}

bool isValidUtf8(std::string_view bytes) noexcept {
    return decodeUtf8(bytes, true, [](char32_t) {});
}

char32_t codePointAt(std::u16string_view text, std::size_t index) noexcept {
    char16_t u = text[index];
    if (u >= 0xD800 && u <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
        text[index + 1] <= 0xDFFF) {
        return 0x10000 + ((u - 0xD800) << 10) + (text[index + 1] - 0xDC00);
    }
    return u;
}

std::size_t nextIndex(std::u16string_view text, std::size_t index) noexcept {
    char16_t u = text[index];
    if (u >= 0xD800 && u <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 && text[index + 1] <= 0xDFFF)
        return index + 2;
    return index + 1;
}

std::size_t previousIndex(std::u16string_view text, std::size_t index) noexcept {
    if (index == 0) return 0;
    char16_t u = text[index - 1];
    if (u >= 0xDC00 && u <= 0xDFFF && index >= 2 && text[index - 2] >= 0xD800 && text[index - 2] <= 0xDBFF)
        return index - 2;
    return index - 1;
}

std::u16string nfc(std::u16string_view text) {
    const icu::Normalizer2& n = nfcNormalizer();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString source = alias(text);
    if (n.isNormalized(source, status) && U_SUCCESS(status)) return std::u16string(text);
    status = U_ZERO_ERROR;
    icu::UnicodeString result = emptyText();
    n.normalize(source, result, status);
    return fromUnicodeString(result);
}

std::string nfc(std::string_view utf8) {
    bool ascii = true;
    for (char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return std::string(utf8);
    return toUtf8(nfc(std::u16string_view(toUtf16(utf8))));
}

std::u16string nfd(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = emptyText();
    nfdNormalizer().normalize(alias(text), result, status);
    return fromUnicodeString(result);
}

bool isNfc(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    bool result = nfcNormalizer().isNormalized(alias(text), status);
    return U_SUCCESS(status) && result;
}

bool canonicallyEqual(std::u16string_view a, std::u16string_view b) {
    if (a == b) return true;
    return nfc(a) == nfc(b);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return nfc(a) == nfc(b);
}

int compareCodePointOrder(std::u16string_view a, std::u16string_view b) noexcept {
    int result = u_strCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                              reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), true);
    return sign(result);
}

int compareCodePointOrder(std::string_view a, std::string_view b) noexcept {
    // UTF-8 byte order is code-point order for well-formed text.
    int result = a.compare(b);
    return sign(result);
}

namespace {

// The locale a collator made now is made for.
icu::Locale collationLocale() {
    // The C and POSIX locales collate by code point; the file manager's order there is English.
    icu::Locale locale = icu::Locale::getDefault();
    std::string_view variant = locale.getVariant();
    if (variant == "POSIX" || std::string_view(locale.getLanguage()).empty() ||
        std::string_view(locale.getLanguage()) == "c")
        locale = icu::Locale("en");
    return locale;
}

// The name of the locale the calling thread's collator was made for; empty until it is made.
thread_local std::string threadCollationLocale;

icu::Collator* fileManagerCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = collationLocale();
        threadCollationLocale = locale.getName();
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !c) {
            status = U_ZERO_ERROR;
            c.reset(icu::Collator::createInstance(icu::Locale("en"), status));
        }
        if (c) {
            status = U_ZERO_ERROR;
            c->setStrength(icu::Collator::SECONDARY);
            c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }
        return c;
    }();
    return collator.get();
}

}  // namespace

int localizedStandardCompare(std::u16string_view a, std::u16string_view b) {
    icu::Collator* collator = fileManagerCollator();
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r =
            collator->compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                              reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    return compareCodePointOrder(a, b);
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
    icu::Collator* collator = fileManagerCollator();
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    return sign(a.compare(b));
}

std::string localizedStandardSortKey(std::string_view utf8) {
    icu::Collator* collator = fileManagerCollator();
    if (!collator) return {};
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::string key(64, '\0');
    int32_t length =
        collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // The key ends in its only zero byte, which adds nothing to the order.
    key.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return key;
}

namespace {

// The UTF-16 form of `utf8` in `out`, ill-formed sequences replaced by U+FFFD as the collator's own
// UTF-8 reading does.
void utf16Into(std::string_view utf8, std::u16string& out) {
    out.resize(utf8.size());
    std::size_t i = 0;
    for (; i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80; ++i) out[i] = static_cast<char16_t>(utf8[i]);
    if (i == utf8.size()) return;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // UTF-8 never needs more UTF-16 code units than it has bytes.
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data() + i), static_cast<int32_t>(out.size() - i), &length,
                         utf8.data() + i, static_cast<int32_t>(utf8.size() - i), kReplacement, nullptr, &status);
    out.resize(U_SUCCESS(status) ? i + static_cast<std::size_t>(length) : i);
}

}  // namespace

namespace {

// Collation keys of many texts, each packed into 64-bit words, most significant byte first and the
// last word padded with zero bytes. A key holds no zero byte, so comparing words as numbers, and a
// key that runs out first as the smaller, is comparing the keys as bytes.
struct KeyEntry {
    std::uint64_t first;   // the first two words, which decide most comparisons on their own
    std::uint64_t second;  // (zero where the key is shorter)
    std::size_t offset;    // of the first word in the words of its chunk, later of all chunks
    std::uint32_t count;   // words
    std::uint32_t index;   // of the text
};

// Keys for texts of ASCII alone that order as the collator's keys do, made without it. In the
// file manager's order such texts differ only in their characters' primary weights: every
// character that is not ignored carries the common secondary weight, and case is not looked at. So
// a key of each character's primary weight, as the collator gives it for that character alone, and
// of each digit run's value (digits count by value, leading zeros aside) orders like the
// collator's key. The weights are asked of the collator once; a collator with tailored characters
// (which may join letters, as Czech "ch") or with weights of another make is not imitated.
struct AsciiKeys {
    bool usable = false;
    std::uint8_t digitLead = 0;  // the first byte of every number's weight
    std::array<std::array<std::uint8_t, 3>, 128> primary{};
    std::array<std::uint8_t, 128> length{};  // 0: ignored
};

// The collator's digit runs are read in pieces of this many digits; longer runs are left to it.
constexpr std::size_t kLongestAsciiRun = 254;

AsciiKeys makeAsciiKeys(icu::Collator& collator) {
    AsciiKeys keys;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::UnicodeSet> tailored(collator.getTailoredSet(status));
    if (U_FAILURE(status) || !tailored || !tailored->isEmpty()) return keys;
    for (char16_t c = 0; c < 128; ++c) {
        std::uint8_t key[16];
        const int32_t size = collator.getSortKey(&c, 1, key, sizeof key);
        // Primary bytes, the level separator, the secondary weights, the final zero.
        const std::uint8_t* separator = std::find(key, key + std::max<int32_t>(size, 0), std::uint8_t{1});
        const auto primaryLength = static_cast<std::size_t>(separator - key);
        const bool ignored = size == 2 && primaryLength == 0;
        const bool common = size == static_cast<int32_t>(primaryLength) + 3 && separator[1] == 0x05 &&
                            primaryLength > 0 && primaryLength <= 3;
        if (!ignored && !common) return keys;
        std::copy(key, key + primaryLength, keys.primary[c].begin());
        keys.length[c] = static_cast<std::uint8_t>(primaryLength);
    }
    keys.digitLead = keys.primary['0'][0];
    for (int c = 0; c < 128; ++c) {
        const bool digit = c >= '0' && c <= '9';
        if (digit != (keys.length[c] > 0 && keys.primary[c][0] == keys.digitLead)) return keys;
        // One character's weight must not begin another's, or joined weights would not compare
        // weight by weight.
        for (int d = 0; d < 128 && !digit; ++d) {
            const std::size_t shorter = std::min(keys.length[c], keys.length[d]);
            if (d != c && keys.length[c] != keys.length[d] && shorter > 0 &&
                std::equal(keys.primary[c].begin(), keys.primary[c].begin() + shorter, keys.primary[d].begin()))
                return keys;
        }
    }
    keys.usable = true;
    return keys;
}

// The ASCII weights of the calling thread's collator. They are asked of a collator once per
// process, on the thread that prepares the order, so that a thread that orders ASCII names needs
// no collator of its own; a thread whose collator is (or would be) made for another locale asks
// its own.
const AsciiKeys& asciiKeys() {
    struct Made {
        std::string locale;
        AsciiKeys keys;
    };
    static const Made shared = [] {
        icu::Collator* collator = fileManagerCollator();
        return Made{threadCollationLocale, collator ? makeAsciiKeys(*collator) : AsciiKeys()};
    }();
    const std::string locale = threadCollationLocale.empty() ? collationLocale().getName() : threadCollationLocale;
    if (locale == shared.locale) return shared.keys;
    thread_local const AsciiKeys own = [] {
        icu::Collator* collator = fileManagerCollator();
        return collator ? makeAsciiKeys(*collator) : AsciiKeys();
    }();
    return own;
}

// Whether every text is ASCII with no digit run longer than the collator reads in one piece.
bool asciiTexts(const std::vector<std::string_view>& texts) {
    for (std::string_view text : texts) {
        std::size_t run = 0;
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
            run = c >= '0' && c <= '9' ? run + 1 : 0;
            if (run > kLongestAsciiRun) return false;
        }
    }
    return true;
}

// The key of an ASCII text into `bytes` (with room for eight more), its length returned. No byte is
// zero: digits are written one above their value.
std::size_t asciiKey(const AsciiKeys& keys, std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.resize(text.size() * 3 + 2 + 8);
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < '0' || c > '9') {
            for (std::size_t k = 0; k < keys.length[c]; ++k) bytes[length++] = keys.primary[c][k];
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        while (i + 1 < end && text[i] == '0') ++i;
        bytes[length++] = keys.digitLead;
        bytes[length++] = static_cast<std::uint8_t>(end - i);
        for (; i < end; ++i) bytes[length++] = static_cast<std::uint8_t>(text[i] - '0' + 1);
    }
    return length;
}

void makeKeys(const std::vector<std::string_view>& texts, std::size_t begin, std::size_t end,
              std::vector<KeyEntry>& entries, std::vector<std::uint64_t>& words, const AsciiKeys* ascii) {
    // ASCII keys need no collator on this thread, whose making would cost more than they do.
    icu::Collator* collator = ascii ? nullptr : fileManagerCollator();
    std::u16string utf16;
    // Room for the key's padding to whole words past what the collator writes.
    std::vector<std::uint8_t> bytes(256 + 8);
    words.reserve((end - begin) * 4);
    for (std::size_t i = begin; i < end; ++i) {
        KeyEntry& entry = entries[i];
        entry.offset = words.size();
        entry.index = static_cast<std::uint32_t>(i);
        std::size_t length = 0;
        if (ascii) {
            length = asciiKey(*ascii, texts[i], bytes);
        } else if (collator) {
            utf16Into(texts[i], utf16);
            const auto* text = reinterpret_cast<const UChar*>(utf16.data());
            auto size = static_cast<int32_t>(utf16.size());
            auto room = static_cast<int32_t>(bytes.size() - 8);
            int32_t needed = collator->getSortKey(text, size, bytes.data(), room);
            if (needed > room) {
                bytes.resize(static_cast<std::size_t>(needed) + 8);
                needed = collator->getSortKey(text, size, bytes.data(), needed);
            }
            // The key ends in its only zero byte, which adds nothing to the order.
            length = needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0;
        }
        std::memset(bytes.data() + length, 0, 8);
        for (std::size_t at = 0; at < length; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
            words.push_back(word);
        }
        entry.count = static_cast<std::uint32_t>(words.size() - entry.offset);
        entry.first = entry.count > 0 ? words[entry.offset] : 0;
        entry.second = entry.count > 1 ? words[entry.offset + 1] : 0;
    }
}

// Keys are made on the pool from this many texts on (some ten milliseconds of work: fewer are not
// worth waking it for), in chunks small enough that a worker the system holds up delays little.
constexpr std::size_t kKeysOnThePool = 32768;
constexpr std::size_t kKeyChunk = 4096;

}  // namespace

std::vector<std::size_t> localizedStandardOrder(const std::vector<std::string_view>& texts) {
    // Nothing to compare: no collator is needed.
    if (texts.size() <= 1) return std::vector<std::size_t>(texts.size(), 0);
    std::vector<KeyEntry> entries(texts.size());
    // ASCII keys cost the collator nothing per text: they are made here, in one go, and so never
    // meet the keys of another thread's collator.
    const AsciiKeys* ascii = nullptr;
    if (asciiTexts(texts)) {
        const AsciiKeys& keys = asciiKeys();
        if (keys.usable) ascii = &keys;
    }
    const bool onePiece = ascii || texts.size() < kKeysOnThePool;
    std::size_t chunks = onePiece ? 1 : (texts.size() + kKeyChunk - 1) / kKeyChunk;
    std::size_t chunkSize = onePiece ? texts.size() : kKeyChunk;
    std::vector<std::vector<std::uint64_t>> chunkWords(chunks);
    auto chunk = [&](std::size_t c) {
        makeKeys(texts, c * chunkSize, std::min(texts.size(), (c + 1) * chunkSize), entries, chunkWords[c], ascii);
    };
    if (chunks <= 1) {
        if (chunks == 1) chunk(0);
    } else {
        TaskGroup group;
        for (std::size_t c = 0; c < chunks; ++c) group.run([&, c] { chunk(c); });
        group.wait();
    }
    std::vector<std::uint64_t> words;
    if (chunks == 1) {
        words = std::move(chunkWords[0]);
    } else {
        for (std::size_t c = 0; c < chunks; ++c) {
            std::size_t shift = words.size();
            for (std::size_t i = c * chunkSize; i < std::min(texts.size(), (c + 1) * chunkSize); ++i)
                entries[i].offset += shift;
            words.insert(words.end(), chunkWords[c].begin(), chunkWords[c].end());
        }
    }
    const std::uint64_t* all = words.data();
    std::sort(entries.begin(), entries.end(), [&](const KeyEntry& a, const KeyEntry& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second != b.second) return a.second < b.second;
        std::size_t common = std::min(a.count, b.count);
        for (std::size_t w = 2; w < common; ++w) {
            std::uint64_t x = all[a.offset + w], y = all[b.offset + w];
            if (x != y) return x < y;
        }
        if (a.count != b.count) return a.count < b.count;
        if (int order = texts[a.index].compare(texts[b.index])) return order < 0;
        return a.index < b.index;
    });
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].index;
    return order;
}

void prepareLocalizedStandardOrder() {
    // Other threads' collators are then made from the data the library keeps for all of them.
    fileManagerCollator();
    asciiKeys();
}

struct GraphemeBreaker::Impl {
    std::unique_ptr<icu::BreakIterator> iterator;
};

GraphemeBreaker::GraphemeBreaker() : m_impl(new Impl) {
    UErrorCode status = U_ZERO_ERROR;
    m_impl->iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
}

GraphemeBreaker::~GraphemeBreaker() {
    delete m_impl;
}

std::vector<std::size_t> GraphemeBreaker::boundaries(std::u16string_view text) {
    std::vector<std::size_t> result;
    result.push_back(0);
    if (text.empty()) return result;
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUChars(&ut, reinterpret_cast<const UChar*>(text.data()), static_cast<int64_t>(text.size()), &status);
    m_impl->iterator->setText(&ut, status);
    m_impl->iterator->first();
    for (int32_t p = m_impl->iterator->next(); p != icu::BreakIterator::DONE; p = m_impl->iterator->next())
        result.push_back(static_cast<std::size_t>(p));
    utext_close(&ut);
    if (result.back() != text.size()) result.push_back(text.size());
    return result;
}

std::vector<std::u16string_view> graphemeClusters(std::u16string_view text) {
    GraphemeBreaker breaker;
    std::vector<std::size_t> b = breaker.boundaries(text);
    std::vector<std::u16string_view> clusters;
    clusters.reserve(b.size());
    for (std::size_t i = 1; i < b.size(); ++i) clusters.push_back(text.substr(b[i - 1], b[i] - b[i - 1]));
    return clusters;
}

std::size_t graphemeCount(std::u16string_view text) {
    GraphemeBreaker breaker;
    return breaker.boundaries(text).size() - 1;
}

std::u16string lowercased(std::u16string_view text) {
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
    s.toLower(icu::Locale::getRoot());
    return fromUnicodeString(s);
}

std::string lowercased(std::string_view utf8) {
    return toUtf8(std::u16string_view(lowercased(std::u16string_view(toUtf16(utf8)))));
}

std::u16string uppercased(std::u16string_view text) {
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
    s.toUpper(icu::Locale::getRoot());
    return fromUnicodeString(s);
}

std::u16string caseFoldedSimple(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    decodeUtf16(text, false, [&](char32_t c) {
        appendUtf16(out, static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)));
    });
    return out;
}

std::string foldedIgnoringCaseAndDiacritics(std::string_view utf8) {
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string folded(utf8);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    const std::u16string decomposed = nfd(std::u16string_view(toUtf16(utf8)));
    std::u16string bare;
    bare.reserve(decomposed.size());
    decodeUtf16(decomposed, false, [&](char32_t c) {
        if (!isMark(c)) appendUtf16(bare, c);
    });
    return toUtf8(std::u16string_view(lowercased(std::u16string_view(bare))));
}

bool isWhiteSpace(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isNewline(char32_t c) noexcept {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isAlphabetic(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isLetter(char32_t c) noexcept {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isMark(char32_t c) noexcept {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool isDecimalDigit(char32_t c) noexcept {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isNumeric(char32_t c) noexcept {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isAlphanumeric(char32_t c) noexcept {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isPunctuation(char32_t c) noexcept {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isSymbol(char32_t c) noexcept {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0;
}

bool isControl(char32_t c) noexcept {
    return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR;
}

bool isShownAsCodePoint(char32_t c) noexcept {
    return (c >= 0x80 && c <= 0x9F)                        // C1 controls
           || c == 0x061C || c == 0x200E || c == 0x200F    // bidi marks
           || (c >= 0x202A && c <= 0x202E)                 // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069)                 // isolates
           || c == 0x200B || (c >= 0x2060 && c <= 0x2064)  // zero-width space, word joiner, invisible operators
           || c == 0xFEFF || c == 0x2028 || c == 0x2029;
}

bool isEmoji(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI);
}

bool isEmojiPresentation(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

bool isEmojiModifier(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_MODIFIER);
}

bool isVariationSelector(char32_t c) noexcept {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_VARIATION_SELECTOR);
}

}  // namespace brindleaf::unicode
