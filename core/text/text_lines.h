#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindleaf {

// A text split at its line feeds, remembering whether it ended with one. A carriage return is an
// ordinary character of its line. A text ending in LF yields no empty last line: the flag records
// that LF instead, so `split` and `text` are inverse for every text.
struct TextLines {
    struct Slices {
        std::vector<std::u16string_view> lines;  // views into the split text
        bool endsWithNewline = false;
        bool operator==(const Slices&) const = default;
    };

    std::vector<std::u16string> lines;
    bool endsWithNewline = false;

    TextLines() = default;
    TextLines(std::vector<std::u16string> lines, bool endsWithNewline)
        : lines(std::move(lines)), endsWithNewline(endsWithNewline) {}
    // The split of `text`, each line copied into its own string.
    explicit TextLines(std::u16string_view text);

    bool operator==(const TextLines&) const = default;

    // The lines of `text` as views sharing its storage; keep `text` alive while they are used.
    static Slices split(std::u16string_view text);

    // The lines joined with LF, plus a final LF when the flag is set; no lines give "".
    std::u16string text() const { return join(lines, endsWithNewline); }

    template <typename Range>
    static std::u16string join(const Range& lines, bool endsWithNewline) {
        std::size_t total = 0;
        std::size_t count = 0;
        for (const auto& line : lines) {
            total += std::u16string_view(line).size() + 1;
            ++count;
        }
        std::u16string result;
        if (count == 0) return result;
        result.reserve(total);
        bool first = true;
        for (const auto& line : lines) {
            if (!first) result.push_back(u'\n');
            first = false;
            result.append(std::u16string_view(line));
        }
        if (endsWithNewline) result.push_back(u'\n');
        return result;
    }
};

}  // namespace brindleaf
