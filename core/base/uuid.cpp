/*
 * Makes, reads and writes 16-byte identifiers as hyphenated hexadecimal text, and hashes them for
 * unordered containers. Reading takes either letter case and writing gives upper case, so a round
 * trip can change the letters but not the value. Reader and writer must agree on the hyphens: text
 * positions 8, 13, 18 and 23 are the places before bytes 4, 6, 8 and 10.
 */
#include "core/base/uuid.h"

#include <uuid/uuid.h>

#include <cstring>

namespace brindleaf {

Uuid Uuid::random() {
    uuid_t raw;
    uuid_generate_random(raw);
    Uuid uuid;
    std::memcpy(uuid.bytes.data(), raw, uuid.bytes.size());
    return uuid;
}

namespace {

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHyphenPosition(std::size_t index) noexcept {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

}  // namespace

std::optional<Uuid> Uuid::fromText(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // The groups hold 8, 4, 4, 4 and 12 digits, all even, so a pair starting here never runs
        // into a hyphen position or past the 36th character.
        int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::text() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xf];
    }
    return text;
}

}  // namespace brindleaf

std::size_t std::hash<brindleaf::Uuid>::operator()(const brindleaf::Uuid& uuid) const noexcept {
    std::uint64_t high = 0, low = 0;
    std::memcpy(&high, uuid.bytes.data(), 8);
    std::memcpy(&low, uuid.bytes.data() + 8, 8);
    // Without the multiplication, every identifier whose two halves are equal would feed 0 to the
    // hash.
    return std::hash<std::uint64_t>()(high ^ (low * 0x9e3779b97f4a7c15ULL));
}
