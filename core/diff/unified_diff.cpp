/*
 * Compares two inputs line by line and writes the result as a unified patch, in one form for
 * UTF-16 texts and one for raw bytes. Each form gives every line an integer id, runs the line
 * differ over the ids alone, and passes the resulting blocks to shared header and hunk writers.
 * Those writers are templates over a sink, so the same code can build a string, count its bytes or
 * stream it in pieces. When no block differs, each entry point returns before any header is
 * written.
 */
#include "core/diff/unified_diff.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diff/line_differ.h"
#include "core/diff/line_interner.h"
#include "core/text/text_lines.h"

namespace brindleaf {

namespace UnifiedDiff {

namespace {

// Appends to a string without its per-character bookkeeping: room is made in large steps and the
// bytes are written through a pointer; `finish` trims the string to what was written.
class Output {
public:
    // Sets the string's size, not just its capacity: here `m_text.size()` is the room available
    // and `m_length` the part in use.
    void reserve(std::size_t bytes) { m_text.resize(bytes); }

    void append(std::string_view bytes) {
        // The pointer holds only until the next call of `room`, which may move the buffer, so the
        // length is advanced after the copy.
        char* p = room(bytes.size());
        std::memcpy(p, bytes.data(), bytes.size());
        m_length += bytes.size();
    }
    void push_back(char c) {
        *room(1) = c;
        ++m_length;
    }
    Output& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }

    // UTF-8 of a line; a lone surrogate, which has no UTF-8 form, becomes U+FFFD.
    void appendUtf8(std::u16string_view text) {
        // Three bytes per code unit is the upper bound: a single unit needs at most three, and a
        // surrogate pair needs four where six were asked for. The loop can therefore write without
        // checking the room again.
        char* start = room(text.size() * 3);
        char* p = start;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c < 0x80) {
                *p++ = static_cast<char>(c);
                // Skips the shared last step of the loop, which writes the final continuation byte
                // of a longer sequence.
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // Joins the pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. The low half is then skipped so that it is not read as a lone
                // surrogate.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            // Each branch writes the lead byte and all continuation bytes but the last. U+00E9
            // takes the two-byte form: 0xC0 | 3 is C3, and the shared step adds 0x80 | 0x29, which
            // is A9.
            if (c < 0x800) {
                *p++ = static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                *p++ = static_cast<char>(0xE0 | (c >> 12));
                *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                *p++ = static_cast<char>(0xF0 | (c >> 18));
                *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        // Only what was written counts; the unused part of the reservation is left for the next
        // append.
        m_length += static_cast<std::size_t>(p - start);
    }

    // Moves the buffer out, so this is the last call on an Output.
    std::string finish() {
        m_text.resize(m_length);
        return std::move(m_text);
    }

private:
    char* room(std::size_t bytes) {
        // Doubling keeps the number of reallocations low for long patches, and the extra 4096
        // keeps small ones from growing byte by byte: the first one-byte request on an empty
        // buffer makes 4097 bytes of room.
        if (m_length + bytes > m_text.size()) m_text.resize(std::max(m_text.size() * 2, m_length + bytes + 4096));
        return m_text.data() + m_length;
    }

    std::string m_text;
    std::size_t m_length = 0;
};

// Hands what it is given to a writer in pieces of about 256 KiB, so that a long text is never held
// whole; a line longer than a piece makes its piece as long.
class PieceOutput {
public:
    // Keeps a reference to the writer, not a copy, so the function must outlive this object.
    explicit PieceOutput(const std::function<void(std::string_view)>& write) : m_write(write) {
        m_text.resize(kPieceSize);
    }

    void append(std::string_view bytes) {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        m_length += bytes.size();
    }
    void push_back(char c) {
        *room(1) = c;
        ++m_length;
    }
    PieceOutput& operator+=(std::string_view bytes) {
        append(bytes);
        return *this;
    }

    // Has to be called after the last append, because no destructor hands over the remainder. An
    // empty buffer is not handed over, so the writer never sees an empty piece. The view points
    // into the buffer that later appends overwrite, so a writer that wants to keep the bytes must
    // copy them.
    void finish() {
        if (m_length != 0) m_write(std::string_view(m_text.data(), m_length));
        m_length = 0;
    }

private:
    static constexpr std::size_t kPieceSize = 262'144;

    // Flushes before it grows, so a resize never has pending bytes to keep. With 262,000 bytes
    // held, a request for 200 passes 262,144: the 262,000 go out and the 200 start a new piece.
    // One append is thus never split between pieces.
    char* room(std::size_t bytes) {
        if (m_length + bytes > m_text.size()) {
            finish();
            if (bytes > m_text.size()) m_text.resize(bytes);
        }
        return m_text.data() + m_length;
    }

    const std::function<void(std::string_view)>& m_write;
    std::string m_text;
    std::size_t m_length = 0;
};

// Counts what an Output would be given: the size of a text before it is written.
class ByteCount {
public:
    // Offers the three calls that the header and hunk writers make on a sink, so a count follows
    // exactly the same path as the real output.
    void append(std::string_view bytes) noexcept { m_size += bytes.size(); }
    void push_back(char) noexcept { ++m_size; }
    ByteCount& operator+=(std::string_view bytes) noexcept {
        append(bytes);
        return *this;
    }
    std::size_t size() const noexcept { return m_size; }

private:
    std::size_t m_size = 0;
};

template <typename Sink>
void appendNumber(Sink& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits
    // and its error code can be ignored.
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;
    out.append(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// `start` counts from zero while the patch counts from one. Start 1 with count 14 gives "2,14",
// and a count of one is left out. An empty range names the line before it, so start 1 with count 0
// gives "1,0", and "0,0" stands for the very beginning.
template <typename Sink>
void appendRange(Sink& out, std::int64_t start, std::int64_t count) {
    if (count == 1) {
        appendNumber(out, start + 1);
    } else if (count == 0) {
        appendNumber(out, start);
        out += ",0";
    } else {
        appendNumber(out, start + 1);
        out.push_back(',');
        appendNumber(out, count);
    }
}

struct PreparedSide {
    TextLines::Slices slices;
    std::int64_t count = 0;
    // The last line lacks its line feed: it is written with the no-newline note.
    bool lastIsUnterminated = false;
};

// An empty text has no lines and so no unterminated one; without the count check it would be
// marked as having a last line.
PreparedSide prepare(const Side& side) {
    PreparedSide prepared;
    prepared.slices = TextLines::split(side.text);
    prepared.count = static_cast<std::int64_t>(prepared.slices.lines.size());
    prepared.lastIsUnterminated = prepared.count > 0 && !prepared.slices.endsWithNewline;
    return prepared;
}

}  // namespace

std::string quotedLabel(const std::string& label) {
    const bool needsQuotes = std::any_of(label.begin(), label.end(), [](char ch) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned they stay unquoted, so UTF-8 names are written as they are.
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || c == '"' || c == '\\';
    });
    if (!needsQuotes) return label;
    std::string out = "\"";
    for (char ch : label) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\v': out += "\\v"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // The octal form has three digits in every case, so a digit that follows in
                    // the name cannot be read as part of it: 0x01 becomes \001 and 0x7F becomes
                    // \177.
                    out.push_back('\\');
                    out.push_back(static_cast<char>('0' + ((c >> 6) & 7)));
                    out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
                    out.push_back(static_cast<char>('0' + (c & 7)));
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

namespace {

// "--- " and "+++ " lines. A name with a space ends with a tab, as git writes it, so that patch
// tools do not take the space for the end of the name.
template <typename Sink>
void appendHeader(Sink& out, const std::string& fromLabel, const std::string& toLabel) {
    for (const auto& [marker, label] : {std::pair{"--- ", &fromLabel}, std::pair{"+++ ", &toLabel}}) {
        out += marker;
        const std::string quoted = quotedLabel(*label);
        out += quoted;
        // Equality with the label means that no quotes were added, since quoting always lengthens
        // it. A quoted name is ended by its closing quote and needs no tab.
        if (quoted == *label && label->find(' ') != std::string::npos) out.push_back('\t');
        out.push_back('\n');
    }
}

// The hunks of `differences` with `context` lines around them; `writeLine(prefix, isOld, index)`
// writes one line with its ending.
template <typename Sink, typename WriteLine>
void appendHunks(Sink& out, const std::vector<DiffBlock>& differences, std::int64_t oldCount, std::int64_t newCount,
                 std::int64_t context, WriteLine writeLine) {
    std::size_t first = 0;
    while (first < differences.size()) {
        std::size_t last = first;
        // Joins blocks whose context would touch or overlap. With a context of 3, a gap of 6
        // unchanged lines is filled by 3 trailing and 3 leading lines, so it stays in one hunk; a
        // gap of 7 starts another. The blocks must be in ascending order.
        while (last + 1 < differences.size() &&
               differences[last + 1].left.lowerBound - differences[last].left.upperBound <= 2 * context) {
            ++last;
        }
        const DiffBlock& head = differences[first];
        const DiffBlock& tail = differences[last];
        // The context is cut short where either side begins or ends, so the ranges stay within
        // both files.
        const std::int64_t leading = std::min({context, head.left.lowerBound, head.right.lowerBound});
        const std::int64_t trailing =
            std::min({context, oldCount - tail.left.upperBound, newCount - tail.right.upperBound});
        // For changes at indexes 4 and 11 of 20 lines with a context of 3, the old range runs from
        // 1 to 15, which is written as "2,14".
        const std::int64_t oldStart = head.left.lowerBound - leading, oldEnd = tail.left.upperBound + trailing;
        const std::int64_t newStart = head.right.lowerBound - leading, newEnd = tail.right.upperBound + trailing;
        out += "@@ -";
        appendRange(out, oldStart, oldEnd - oldStart);
        out += " +";
        appendRange(out, newStart, newEnd - newStart);
        out += " @@\n";

        // `p` is the next old line not yet written. Context is taken from the old side, and each
        // block's removals come before its additions.
        std::int64_t p = oldStart;
        for (std::size_t k = first; k <= last; ++k) {
            const DiffBlock& block = differences[k];
            for (; p < block.left.lowerBound; ++p) writeLine(' ', /*isOld=*/true, p);
            for (std::int64_t i = block.left.lowerBound; i < block.left.upperBound; ++i)
                writeLine('-', /*isOld=*/true, i);
            for (std::int64_t i = block.right.lowerBound; i < block.right.upperBound; ++i)
                writeLine('+', /*isOld=*/false, i);
            p = block.left.upperBound;
        }
        for (; p < oldEnd; ++p) writeLine(' ', /*isOld=*/true, p);
        first = last + 1;
    }
}

}  // namespace

std::string patch(const Side& from, const Side& to, std::int64_t context) {
    const PreparedSide old = prepare(from);
    const PreparedSide neu = prepare(to);

    // Exact code units, and a last line without its line feed gets an id of its own.
    LineInterner interner(LineInterner::Equality::codeUnits, old.slices.lines.size() + neu.slices.lines.size());
    std::vector<std::int32_t> oldIds =
        interner.internAll(std::span<const std::u16string_view>(old.slices.lines)
                               .first(static_cast<std::size_t>(old.count) - (old.lastIsUnterminated ? 1 : 0)));
    // The last line is interned with different flags from the plain ones, so "a" without a line
    // feed differs from "a" with one. Both sides use the same flags, so equal unterminated lines
    // can still match.
    if (old.lastIsUnterminated) oldIds.push_back(interner.intern(old.slices.lines.back(), false, true));
    std::vector<std::int32_t> newIds;
    {
        // The marked last lines take no part in the quick path; they are interned on their own.
        const std::span<const std::u16string_view> oldLines(old.slices.lines);
        const std::span<const std::u16string_view> newLines(neu.slices.lines);
        const std::size_t oldPlain = oldLines.size() - (old.lastIsUnterminated ? 1 : 0);
        const std::size_t newPlain = newLines.size() - (neu.lastIsUnterminated ? 1 : 0);
        newIds = interner.internFollowing(newLines.first(newPlain), oldLines.first(oldPlain),
                                          std::span<const std::int32_t>(oldIds).first(oldPlain));
        if (neu.lastIsUnterminated) newIds.push_back(interner.intern(newLines.back(), false, true));
    }
    const LineDiffResult result = LineDiffer::diffIds(oldIds, newIds, interner.size(), workLimit);
    const std::vector<DiffBlock>& differences = result.differences();
    if (differences.empty()) return {};

    Output out;
    // Only a first guess at the size; the output grows when the patch needs more.
    out.reserve(from.text.size() / 8 + to.text.size() / 8 + 256);
    appendHeader(out, from.label, to.label);
    appendHunks(out, differences, old.count, neu.count, context, [&](char prefix, bool isOld, std::int64_t index) {
        const PreparedSide& side = isOld ? old : neu;
        out.push_back(prefix);
        out.appendUtf8(side.slices.lines[static_cast<std::size_t>(index)]);
        if (side.lastIsUnterminated && index == side.count - 1) {
            // The note starts with the line feed that ends the patch line itself. The side's own
            // line ending is left out, since the file has none there.
            out += "\n\\ No newline at end of file\n";
        } else {
            out += isOld ? from.lineEnding : to.lineEnding;
        }
    });
    return out.finish();
}

namespace {

// Compares the lines of two files' bytes and gives `make` whether they differ and a function that
// writes their patch into any output.
template <typename Offset, typename Make>
auto withBytePatch(const ByteSide& from, const ByteSide& to, std::int64_t context, Make make) {
    InternedByteLines<Offset> lines = internByteLines<Offset>(from.bytes, to.bytes);
    const ByteLines<Offset>& old = lines.first;
    const ByteLines<Offset>& neu = lines.second;
    const LineDiffResult result = LineDiffer::diffIds(old.ids, neu.ids, lines.idCount, workLimit);
    const std::vector<DiffBlock>& differences = result.differences();
    const auto oldCount = static_cast<std::int64_t>(old.size()), newCount = static_cast<std::int64_t>(neu.size());

    // Captures locals by reference, so `make` must use it before it returns and must not keep it.
    // It can be run more than once, with a different kind of sink each time.
    auto write = [&](auto& out) {
        appendHeader(out, from.label, to.label);
        appendHunks(out, differences, oldCount, newCount, context, [&](char prefix, bool isOld, std::int64_t index) {
            const std::string_view line = (isOld ? old : neu).line(static_cast<std::size_t>(index));
            out.push_back(prefix);
            out.append(line);
            // Relies on each line holding at least one byte. Line feeds are part of the line here,
            // so only a last line without one needs the note.
            if (line.back() != '\n') out += "\n\\ No newline at end of file\n";
        });
    };
    return make(!differences.empty(), write);
}

template <typename Offset>
std::string patchByteLines(const ByteSide& from, const ByteSide& to, std::int64_t context) {
    return withBytePatch<Offset>(from, to, context, [](bool differ, auto& write) -> std::string {
        if (!differ) return {};
        // Written twice: counted, then made in one piece of the right size.
        ByteCount count;
        write(count);
        Output out;
        // The count is exact, so the second pass never has to enlarge the buffer.
        out.reserve(count.size());
        write(out);
        return out.finish();
    });
}

template <typename Offset>
void writeByteLines(const ByteSide& from, const ByteSide& to, std::int64_t context,
                    const std::function<void(std::string_view)>& sink) {
    withBytePatch<Offset>(from, to, context, [&](bool differ, auto& write) {
        // Leaves before the piece buffer is made, so equal files cause no call of the sink.
        if (!differ) return;
        PieceOutput out(sink);
        write(out);
        out.finish();
    });
}

}  // namespace

std::string patchBytes(const ByteSide& from, const ByteSide& to, std::int64_t context) {
    // Offsets of 32 bits take half the memory of 64-bit ones and are chosen when both inputs
    // together have at most 4,294,967,295 bytes.
    if (from.bytes.size() + to.bytes.size() <= std::numeric_limits<std::uint32_t>::max())
        return patchByteLines<std::uint32_t>(from, to, context);
    return patchByteLines<std::uint64_t>(from, to, context);
}

void writePatchBytes(const ByteSide& from, const ByteSide& to, std::int64_t context,
                     const std::function<void(std::string_view)>& write) {
    if (from.bytes.size() + to.bytes.size() <= std::numeric_limits<std::uint32_t>::max())
        writeByteLines<std::uint32_t>(from, to, context, write);
    else
        writeByteLines<std::uint64_t>(from, to, context, write);
}

}  // namespace UnifiedDiff

}  // namespace brindleaf
