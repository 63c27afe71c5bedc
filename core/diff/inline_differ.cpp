/*
 * Finds which stretches of a changed block differ, word by word. Both sides are split into tokens,
 * the tokens become integer keys through one table shared by the two sides, and the Myers engine
 * compares the keys. Its operations are mapped back to text ranges and gathered into runs,
 * `semanticCleanup` merges runs split by short agreements, and the runs that remain changed form
 * the result. A block that is too long or too costly gives nothing rather than a coarse answer.
 */
#include "core/diff/inline_differ.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include <unicode/uchar.h>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"
#include "core/diff/myers_diff.h"

namespace brindleaf {

namespace InlineDiffer {

namespace {

using Kind = Token::Kind;

// Never yields `newline`: `tokens` adds the breaks between lines itself. The underscore counts as
// a word character, which keeps an identifier in one token.
Kind classOf(char32_t c) {
    if (c == U'_' || unicode::isAlphabetic(c) || unicode::isNumeric(c)) return Kind::word;
    if (unicode::isWhiteSpace(c)) return Kind::whitespace;
    return Kind::symbol;
}

bool isCombining(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK;
}

// Appends the tokens of one line and moves `offset` past it. Ranges count from the start of the
// block, while each text is a view into `line`, whose storage must outlive the tokens.
void tokenize(std::u16string_view line, std::int64_t& offset, std::vector<Token>& out) {
    const std::int64_t lineStart = offset;
    // False until this line has a token of its own, so a mark at its start cannot attach to the
    // line break before it, or read `out.back()` of an empty list.
    bool open = false;
    char32_t previous = 0;
    for (std::size_t i = 0; i < line.size();) {
        const char32_t c = unicode::codePointAt(line, i);
        const std::size_t next = unicode::nextIndex(line, i);
        const Kind kind = classOf(c);
        bool continues = false;
        if (open) {
            const Token& current = out.back();
            // Marks and the zero width joiner extend a token of whatever kind, though their own
            // class may differ from it.
            if (isCombining(c) || c == 0x200D) {
                continues = true;
            } else if (kind == current.kind) {
                // Words and whitespace grow freely, but symbols stay single. The exceptions keep
                // an emoji sequence whole: a symbol right after a joiner, a variation selector or
                // a skin tone modifier.
                continues = kind != Kind::symbol || previous == 0x200D || unicode::isVariationSelector(c) ||
                            unicode::isEmojiModifier(c);
            }
        }
        if (continues) {
            Token& current = out.back();
            current.range.upperBound = lineStart + static_cast<std::int64_t>(next);
            // `substr` needs an offset within the line, while the range is in block offsets: a
            // token at 6 in a line that starts at 4 is cut from 2.
            current.text = line.substr(static_cast<std::size_t>(current.range.lowerBound - lineStart),
                                       static_cast<std::size_t>(current.range.count()));
        } else {
            out.push_back(
                Token{kind,
                      line.substr(i, next - i),
                      {lineStart + static_cast<std::int64_t>(i), lineStart + static_cast<std::int64_t>(next)}});
            open = true;
        }
        previous = c;
        i = next;
    }
    offset = lineStart + static_cast<std::int64_t>(line.size());
}

// The length of the joined text without building it: n lines have n - 1 breaks, and no lines at
// all give 0 instead of -1.
std::int64_t blockLength(std::span<const std::u16string_view> lines) {
    std::int64_t length = lines.empty() ? 0 : static_cast<std::int64_t>(lines.size()) - 1;
    for (std::u16string_view line : lines) length += static_cast<std::int64_t>(line.size());
    return length;
}

// The tokens of one side that take part in the comparison, as parallel vectors: `keys[k]` is what
// the engine sees, `tokenIndex[k]` the token it came from. Whitespace that the options skip has no
// entry, so a position in `keys` is not a position in the token list.
struct Symbols {
    std::vector<std::int32_t> keys;
    std::vector<std::size_t> tokenIndex;
};

// Both sides must be given the same table, because equal keys mean equal text only within one
// table.
Symbols symbolsOf(const TokenList& list, const DiffOptions& options,
                  std::unordered_map<std::u16string, std::int32_t>& table) {
    Symbols symbols;
    const auto& tokens = list.tokens;
    auto add = [&](std::u16string key, std::size_t index) {
        // The size before the insertion is the next free number, so ids run from 0 without gaps; a
        // text already in the table keeps its id.
        auto [it, inserted] = table.try_emplace(std::move(key), static_cast<std::int32_t>(table.size()));
        symbols.keys.push_back(it->second);
        symbols.tokenIndex.push_back(index);
        (void)inserted;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
            case Kind::whitespace: {
                // Start and end refer to the line, not the block, so whitespace before a line
                // break is trailing even in the middle of a block.
                const bool atStart = i == 0 || tokens[i - 1].kind == Kind::newline;
                const bool atEnd = i + 1 == tokens.size() || tokens[i + 1].kind == Kind::newline;
                switch (options.whitespace) {
                    case WhitespaceComparison::exact: add(std::u16string(token.text), i); break;
                    // Every whitespace run gets the same key, so two spaces match one, but a space
                    // against no space still differs.
                    case WhitespaceComparison::ignoreChanges: add(u" ", i); break;
                    case WhitespaceComparison::ignoreAll: break;
                    case WhitespaceComparison::ignoreLeading:
                        if (!atStart) add(std::u16string(token.text), i);
                        break;
                    case WhitespaceComparison::ignoreTrailing:
                        if (!atEnd) add(std::u16string(token.text), i);
                        break;
                }
                break;
            }
            // Line breaks are compared under every option, even `ignoreAll`.
            case Kind::newline: add(u"\n", i); break;
            case Kind::word:
            case Kind::symbol:
                add(options.ignoreCase ? unicode::lowercased(token.text) : std::u16string(token.text), i);
                break;
        }
    }
    return symbols;
}

// The smallest range that covers both, with the gap between them; an absent one leaves the other
// as it is.
std::optional<IndexRange> hull(const std::optional<IndexRange>& a, const std::optional<IndexRange>& b) {
    if (!a) return b;
    if (!b) return a;
    return IndexRange{std::min(a->lowerBound, b->lowerBound), std::max(a->upperBound, b->upperBound)};
}

// The longer side counts, since even an equal run can differ in length, as when `ignoreChanges`
// matches two spaces with one.
std::int64_t lengthOf(const Run& run) {
    return std::max(run.left ? run.left->count() : 0, run.right ? run.right->count() : 0);
}

// Needs ranges in ascending order. Touching ones are joined too: {0, 3} followed by {3, 5} becomes
// {0, 5}.
void addRange(std::vector<IndexRange>& out, const std::optional<IndexRange>& range) {
    if (!range || range->isEmpty()) return;
    if (!out.empty() && out.back().upperBound >= range->lowerBound) {
        out.back().upperBound = std::max(out.back().upperBound, range->upperBound);
        return;
    }
    out.push_back(*range);
}

}  // namespace

TokenList tokens(std::span<const std::u16string_view> lines) {
    TokenList list;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            // The break takes one unit between two lines, so after "ab" it lies at {2, 3} and the
            // next line starts at 3.
            list.tokens.push_back(Token{Kind::newline, u"\n", {offset, offset + 1}});
            offset += 1;
        }
        tokenize(lines[i], offset, list.tokens);
    }
    list.length = offset;
    return list;
}

// Absorbs an equal run between two changed ones when it is no longer than either of them: lengths
// 4, 3, 4 become one change, while 3, 5, 3 stay apart.
std::vector<Run> semanticCleanup(std::vector<Run> runs) {
    while (runs.size() >= 3) {
        bool merged = false;
        std::size_t p = 1;
        while (p + 1 < runs.size()) {
            const Run& before = runs[p - 1];
            const Run& middle = runs[p];
            const Run& after = runs[p + 1];
            const std::int64_t length = lengthOf(middle);
            if (middle.isEqual && !before.isEqual && !after.isEqual && length <= lengthOf(before) &&
                length <= lengthOf(after)) {
                // Built as a value first, because `before`, `middle` and `after` refer to elements
                // that the next two statements overwrite and remove.
                Run joined{false, hull(hull(before.left, middle.left), after.left),
                           hull(hull(before.right, middle.right), after.right)};
                runs[p - 1] = joined;
                runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(p),
                           runs.begin() + static_cast<std::ptrdiff_t>(p + 2));
                // `p` stays where it is, so the run after the joined one is weighed against the
                // grown change at once.
                merged = true;
            } else {
                ++p;
            }
        }
        // A change that grew late in a pass can now outweigh an equal run already passed over,
        // hence another pass after each one that merged. Every merge removes two runs, so the loop
        // ends.
        if (!merged) break;
    }
    return runs;
}

std::optional<InlineChanges> changes(std::span<const std::u16string_view> left,
                                     std::span<const std::u16string_view> right, const DiffOptions& options) {
    // Measured before tokenising, so an oversized block costs no more than adding up line lengths.
    if (blockLength(left) > maximumBlockLength || blockLength(right) > maximumBlockLength) return std::nullopt;
    const TokenList leftTokens = tokens(left), rightTokens = tokens(right);
    std::unordered_map<std::u16string, std::int32_t> table;
    const Symbols a = symbolsOf(leftTokens, options, table);
    const Symbols b = symbolsOf(rightTokens, options, table);
    const MyersDiff::Result script = MyersDiff::diff(a.keys, b.keys, workLimit);
    // An approximate script can report matching text as changed, so the block gets no inline
    // ranges at all.
    if (script.isApproximate) return std::nullopt;

    // Turns positions in the keys into text offsets. Skipped whitespace between the first and last
    // token falls inside the range: under `ignoreAll`, "a b" has two keys, and {0, 2} becomes {0,
    // 3}. An empty range has no last token and must leave first.
    auto span = [](const TokenList& list, const Symbols& symbols, IndexRange range) -> std::optional<IndexRange> {
        if (range.isEmpty()) return std::nullopt;
        const Token& first = list.tokens[symbols.tokenIndex[static_cast<std::size_t>(range.lowerBound)]];
        const Token& last = list.tokens[symbols.tokenIndex[static_cast<std::size_t>(range.upperBound - 1)]];
        return IndexRange{first.range.lowerBound, last.range.upperBound};
    };
    std::vector<Run> runs;
    for (const MyersDiff::Op& op : script.ops) {
        const std::optional<IndexRange> l = span(leftTokens, a, op.a), r = span(rightTokens, b, op.b);
        if (op.kind == MyersDiff::OpKind::equal) {
            runs.push_back(Run{true, l, r});
        } else if (!runs.empty() && !runs.back().isEqual) {
            runs.back().left = hull(runs.back().left, l);
            runs.back().right = hull(runs.back().right, r);
        } else {
            runs.push_back(Run{false, l, r});
        }
    }
    runs = semanticCleanup(std::move(runs));
    InlineChanges result;
    for (const Run& run : runs) {
        if (run.isEqual) continue;
        addRange(result.left, run.left);
        addRange(result.right, run.right);
    }
    // Both lists are empty when the options hide the difference; that is a completed comparison,
    // unlike `nullopt`.
    return result;
}

std::vector<std::optional<InlineChanges>> changes(const LineDiffResult& diff,
                                                  std::span<const std::u16string_view> leftLines,
                                                  std::span<const std::u16string_view> rightLines,
                                                  const DiffOptions& options) {
    std::vector<std::optional<InlineChanges>> result;
    result.reserve(diff.differences().size());
    const auto leftCount = static_cast<std::int64_t>(leftLines.size());
    const auto rightCount = static_cast<std::int64_t>(rightLines.size());
    for (const DiffBlock& block : diff.differences()) {
        checkCancellation();
        // Has to come before `subspan`, whose behaviour is undefined outside the span; a reversed
        // range would also turn into a huge unsigned count.
        const bool fits = block.left.lowerBound >= 0 && block.left.lowerBound <= block.left.upperBound &&
                          block.left.upperBound <= leftCount && block.right.lowerBound >= 0 &&
                          block.right.lowerBound <= block.right.upperBound && block.right.upperBound <= rightCount;
        if (block.kind != DiffBlockKind::changed || !fits) {
            // The empty entry holds the place, so entry i still belongs to difference i.
            result.emplace_back();
            continue;
        }
        result.push_back(changes(leftLines.subspan(static_cast<std::size_t>(block.left.lowerBound),
                                                   static_cast<std::size_t>(block.left.count())),
                                 rightLines.subspan(static_cast<std::size_t>(block.right.lowerBound),
                                                    static_cast<std::size_t>(block.right.count())),
                                 options));
    }
    return result;
}

}  // namespace InlineDiffer

}  // namespace brindleaf
