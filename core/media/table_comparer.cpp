#include "core/media/table_comparer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"
#include "core/diff/line_differ.h"

namespace brindleaf::TableComparer {

namespace {

using Record = std::vector<std::u16string>;
using Key = std::vector<std::u16string>;

// Spaces, tabs and the other space separators; line breaks stay.
bool isTrimmedSpace(char32_t c) { return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

std::u16string trimmed(std::u16string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isTrimmedSpace(unicode::codePointAt(text, start))) start = unicode::nextIndex(text, start);
    while (end > start) {
        std::size_t before = unicode::previousIndex(text, end);
        if (!isTrimmedSpace(unicode::codePointAt(text, before))) break;
        end = before;
    }
    return std::u16string(text.substr(start, end - start));
}

class Normalizer {
public:
    explicit Normalizer(const Options& options) : m_options(options) {}

    // The cell at `index`, empty past the record's end, with the options applied. Texts are
    // compared by canonical equivalence, so the result is in NFC.
    std::u16string cell(const Record& record, std::optional<std::size_t> index) const {
        if (!index || *index >= record.size()) return {};
        std::u16string_view text = record[*index];
        std::u16string result = m_options.trimWhitespace ? trimmed(text) : std::u16string(text);
        // ASCII text is its own canonical form and lower-cases letter by letter.
        if (std::all_of(result.begin(), result.end(), [](char16_t c) { return c < 0x80; })) {
            if (m_options.ignoreCase) {
                for (char16_t& c : result) {
                    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
                }
            }
            return result;
        }
        if (m_options.ignoreCase) result = unicode::lowercased(result);
        return unicode::isNfc(result) ? result : unicode::nfc(result);
    }

private:
    const Options& m_options;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
        std::size_t seed = key.size();
        for (const auto& cell : key) {
            seed ^= std::hash<std::u16string>{}(cell) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return unicode::canonicallyEqual(unicode::caseFoldedSimple(a), unicode::caseFoldedSimple(b)) ||
           unicode::canonicallyEqual(unicode::lowercased(a), unicode::lowercased(b));
}

}  // namespace

std::vector<Column> matchColumns(const std::vector<std::u16string>& left, const std::vector<std::u16string>& right) {
    std::vector<Column> columns;
    std::vector<bool> taken(right.size(), false);
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::optional<std::size_t> match;
        for (std::size_t j = 0; j < right.size() && !match; ++j) {
            if (!taken[j] && unicode::canonicallyEqual(left[i], right[j])) match = j;
        }
        for (std::size_t j = 0; j < right.size() && !match; ++j) {
            if (!taken[j] && equalIgnoringCase(left[i], right[j])) match = j;
        }
        if (match) taken[*match] = true;
        columns.push_back(Column{left[i], i, match});
    }
    for (std::size_t j = 0; j < right.size(); ++j) {
        if (!taken[j]) columns.push_back(Column{right[j], std::nullopt, j});
    }
    return columns;
}

std::size_t TableComparison::count(Row::Status status) const noexcept {
    return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.status == status; }));
}

std::vector<std::u16string> TableComparison::addedColumns() const {
    std::vector<std::u16string> names;
    for (const Column& c : columns) {
        if (!c.left) names.push_back(c.name);
    }
    return names;
}

std::vector<std::u16string> TableComparison::removedColumns() const {
    std::vector<std::u16string> names;
    for (const Column& c : columns) {
        if (!c.right) names.push_back(c.name);
    }
    return names;
}

bool TableComparison::isIdentical() const noexcept {
    bool allSame = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.status == Row::Status::same; });
    bool bothSided = std::all_of(columns.begin(), columns.end(), [](const Column& c) { return c.left && c.right; });
    return allSame && bothSided;
}

TableComparison compare(const DataTable& left, const DataTable& right, const Options& options) {
    TableComparison result;
    result.columns = matchColumns(left.header, right.header);
    const std::vector<Column>& columns = result.columns;
    Normalizer normalize(options);

    auto changed = [&](const Record& l, const Record& r) {
        std::set<std::size_t> positions;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (!columns[k].left || !columns[k].right) continue;
            if (normalize.cell(l, columns[k].left) != normalize.cell(r, columns[k].right)) positions.insert(k);
        }
        return positions;
    };
    auto append = [&](Row::Status status, const Record* l, const Record* r, std::set<std::size_t> set) {
        Row row;
        row.id = result.rows.size();
        row.status = status;
        if (l) row.left = *l;
        if (r) row.right = *r;
        row.changedColumns = std::move(set);
        result.rows.push_back(std::move(row));
    };
    auto appendPair = [&](const Record& l, const Record& r) {
        std::set<std::size_t> set = changed(l, r);
        Row::Status status = set.empty() ? Row::Status::same : Row::Status::changed;
        append(status, &l, &r, std::move(set));
    };

    std::vector<const Column*> keys;
    for (const std::u16string& name : options.keyColumns) {
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const Column& c) { return unicode::canonicallyEqual(c.name, name); });
        if (it != columns.end()) keys.push_back(&*it);
    }
    bool keyed = !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const Column* c) { return c->left && c->right; });

    if (keyed) {
        // Keys are vectors of cells, so no cell text can make two different keys collide.
        auto keyOf = [&](const Record& record, bool leftSide) {
            Key key;
            key.reserve(keys.size());
            for (const Column* c : keys) key.push_back(normalize.cell(record, leftSide ? c->left : c->right));
            return key;
        };
        std::unordered_map<Key, std::vector<std::size_t>, KeyHash> rightRows;
        rightRows.reserve(right.rows.size());
        for (std::size_t j = 0; j < right.rows.size(); ++j) {
            if (j % 4096 == 0) checkCancellation();
            rightRows[keyOf(right.rows[j], false)].push_back(j);
        }
        struct LeftUse {
            std::size_t count = 0;  // left rows with the key
            std::size_t next = 0;   // the first right row of the key not yet paired
        };
        std::unordered_map<Key, LeftUse, KeyHash> leftUses;
        leftUses.reserve(left.rows.size());
        std::vector<bool> used(right.rows.size(), false);
        for (const Record& record : left.rows) {
            checkCancellation();
            Key key = keyOf(record, true);
            auto found = rightRows.find(key);
            LeftUse& use = leftUses[std::move(key)];
            ++use.count;
            if (found != rightRows.end() && use.next < found->second.size()) {
                std::size_t j = found->second[use.next++];
                used[j] = true;
                appendPair(record, right.rows[j]);
            } else {
                append(Row::Status::removed, &record, nullptr, {});
            }
        }
        for (std::size_t j = 0; j < right.rows.size(); ++j) {
            if (!used[j]) append(Row::Status::added, nullptr, &right.rows[j], {});
        }

        std::set<std::u16string> texts;
        auto collect = [&](const Key& key) {
            std::u16string text;
            for (std::size_t i = 0; i < key.size(); ++i) {
                if (i > 0) text += u", ";
                text += key[i];
            }
            texts.insert(std::move(text));
        };
        for (const auto& [key, use] : leftUses) {
            if (use.count > 1) collect(key);
        }
        for (const auto& [key, indices] : rightRows) {
            if (indices.size() > 1) collect(key);
        }
        result.duplicateKeys.assign(texts.begin(), texts.end());
        std::sort(result.duplicateKeys.begin(), result.duplicateKeys.end(),
                  [](const std::u16string& a, const std::u16string& b) { return unicode::compareCodePointOrder(a, b) < 0; });
        return result;
    }

    // Positional: every row becomes one key made of all its normalised cells, empty for a column
    // the side lacks; equal keys get equal numbers for the differ.
    std::unordered_map<Key, std::int32_t, KeyHash> ids;
    auto idsOf = [&](const std::vector<Record>& records, bool leftSide) {
        std::vector<std::int32_t> out;
        out.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i % 4096 == 0) checkCancellation();
            Key key;
            key.reserve(columns.size());
            for (const Column& c : columns) key.push_back(normalize.cell(records[i], leftSide ? c.left : c.right));
            auto [it, inserted] = ids.try_emplace(std::move(key), static_cast<std::int32_t>(ids.size()));
            out.push_back(it->second);
        }
        return out;
    };
    std::vector<std::int32_t> a = idsOf(left.rows, true);
    std::vector<std::int32_t> b = idsOf(right.rows, false);
    LineDiffResult alignment = LineDiffer::diffIds(a, b, ids.size(), LineDiffer::defaultWorkLimit);

    for (const DiffBlock& block : alignment.blocks()) {
        auto leftAt = [&](std::int64_t k) -> const Record& {
            return left.rows[static_cast<std::size_t>(block.left.lowerBound + k)];
        };
        auto rightAt = [&](std::int64_t k) -> const Record& {
            return right.rows[static_cast<std::size_t>(block.right.lowerBound + k)];
        };
        if (block.kind == DiffBlockKind::equal) {
            for (std::int64_t k = 0; k < block.left.count(); ++k) append(Row::Status::same, &leftAt(k), &rightAt(k), {});
            continue;
        }
        // The lines of a differing block pair up in order; the surplus is removed or added.
        std::int64_t l = block.left.count();
        std::int64_t r = block.right.count();
        for (std::int64_t k = 0; k < std::max(l, r); ++k) {
            if (k < l && k < r) {
                appendPair(leftAt(k), rightAt(k));
            } else if (k < l) {
                append(Row::Status::removed, &leftAt(k), nullptr, {});
            } else {
                append(Row::Status::added, nullptr, &rightAt(k), {});
            }
        }
    }
    return result;
}

}  // namespace brindleaf::TableComparer
