#include "core/media/table_comparer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "core/base/cancellation.h"
#include "core/base/hash_combine.h"
#include "core/base/unicode.h"
#include "core/diff/line_differ.h"

namespace brindleaf::TableComparer {

namespace {

using Record = TableRecords::Record;

// Spaces, tabs and the other space separators; line breaks stay.
bool isTrimmedSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::u16string_view trimmed(std::u16string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isTrimmedSpace(unicode::codePointAt(text, start))) start = unicode::nextIndex(text, start);
    while (end > start) {
        std::size_t before = unicode::previousIndex(text, end);
        if (!isTrimmedSpace(unicode::codePointAt(text, before))) break;
        end = before;
    }
    return text.substr(start, end - start);
}

// Normalises cells on the fly, so that no normalised copy of a table is ever held: most cells are
// their own normal form and come back as views into the record.
class Normalizer {
public:
    explicit Normalizer(const Options& options) : m_options(options) {}

    // The cell at `index`, empty past the record's end, with the options applied: a view into the
    // record, or into `scratch` when the text had to change. Texts are compared by canonical
    // equivalence, so the result is in NFC.
    std::u16string_view cell(Record record, std::optional<std::size_t> index, std::u16string& scratch) const {
        if (!index || *index >= record.size()) return {};
        std::u16string_view text = record[*index];
        if (m_options.trimWhitespace) text = trimmed(text);
        // ASCII text is its own canonical form and lower-cases letter by letter.
        if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
            if (!m_options.ignoreCase ||
                std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; })) {
                return text;
            }
            scratch.assign(text);
            for (char16_t& c : scratch) {
                if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
            }
            return scratch;
        }
        if (m_options.ignoreCase) {
            scratch = unicode::lowercased(text);
            if (!unicode::isNfc(scratch)) scratch = unicode::nfc(scratch);
            return scratch;
        }
        if (unicode::isNfc(text)) return text;
        scratch = unicode::nfc(text);
        return scratch;
    }

private:
    const Options& m_options;
};

// Which cells of a record on each side make up what is compared: all columns for positional
// rows, the key columns for keys. A column the side lacks is the empty cell.
struct CellSelection {
    std::vector<std::optional<std::size_t>> left;
    std::vector<std::optional<std::size_t>> right;
};

// Numbers the distinct selections of the rows of both sides: equal numbers for rows whose
// normalised selected cells are equal. Rows are grouped by a hash of those cells and compared
// within a group, cell by cell, so nothing but the hashes and the numbers is stored. (Row indices
// are 32 bits: a table of 2^32 rows would not fit in memory anyway.)
class RowNumbering {
public:
    RowNumbering(const DataTable& leftTable, const DataTable& rightTable, const CellSelection& selection,
                 const Normalizer& normalize)
        : m_tables{&leftTable, &rightTable}, m_selection(selection), m_normalize(normalize) {
        struct Entry {
            std::size_t hash;
            std::uint32_t row;
            std::uint32_t side;
        };
        std::vector<Entry> entries;
        entries.reserve(leftTable.rows.size() + rightTable.rows.size());
        std::u16string scratch;
        for (std::uint32_t side = 0; side < 2; ++side) {
            const auto& rows = m_tables[side]->rows;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (i % 4096 == 0) checkCancellation();
                std::size_t seed = 0;
                for (const std::optional<std::size_t>& index : cellsOf(side)) {
                    hashCombine(seed, m_normalize.cell(rows[i], index, scratch));
                }
                entries.push_back(Entry{seed, static_cast<std::uint32_t>(i), side});
            }
        }
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.side != b.side ? a.side < b.side : a.row < b.row;
        });
        m_ids[0].resize(leftTable.rows.size());
        m_ids[1].resize(rightTable.rows.size());
        // Within one hash, the first row of each distinct selection stands for it.
        std::vector<Entry> representatives;
        for (std::size_t start = 0; start < entries.size();) {
            checkCancellation();
            std::size_t end = start;
            while (end < entries.size() && entries[end].hash == entries[start].hash) ++end;
            std::size_t firstId = m_representatives.size();
            for (std::size_t k = start; k < end; ++k) {
                const Entry& e = entries[k];
                std::optional<std::int32_t> id;
                for (std::size_t r = firstId; r < m_representatives.size() && !id; ++r) {
                    if (equal(e.side, e.row, m_representatives[r].side, m_representatives[r].row)) {
                        id = static_cast<std::int32_t>(r);
                    }
                }
                if (!id) {
                    id = static_cast<std::int32_t>(m_representatives.size());
                    m_representatives.push_back(Representative{e.row, e.side});
                }
                m_ids[e.side][e.row] = *id;
            }
            start = end;
        }
    }

    const std::vector<std::int32_t>& ids(bool rightSide) const noexcept { return m_ids[rightSide ? 1 : 0]; }
    std::size_t count() const noexcept { return m_representatives.size(); }
    // The normalised selected cells of the rows numbered `id`, joined with ", ".
    std::u16string text(std::int32_t id) const {
        const Representative& r = m_representatives[static_cast<std::size_t>(id)];
        std::u16string joined;
        std::u16string scratch;
        bool first = true;
        for (const std::optional<std::size_t>& index : cellsOf(r.side)) {
            if (!first) joined += u", ";
            joined += m_normalize.cell(m_tables[r.side]->rows[r.row], index, scratch);
            first = false;
        }
        return joined;
    }

private:
    struct Representative {
        std::uint32_t row;
        std::uint32_t side;
    };

    const std::vector<std::optional<std::size_t>>& cellsOf(std::uint32_t side) const noexcept {
        return side == 0 ? m_selection.left : m_selection.right;
    }

    bool equal(std::uint32_t sideA, std::uint32_t rowA, std::uint32_t sideB, std::uint32_t rowB) const {
        const Record a = m_tables[sideA]->rows[rowA];
        const Record b = m_tables[sideB]->rows[rowB];
        const auto& cellsA = cellsOf(sideA);
        const auto& cellsB = cellsOf(sideB);
        for (std::size_t k = 0; k < cellsA.size(); ++k) {
            if (m_normalize.cell(a, cellsA[k], m_scratchA) != m_normalize.cell(b, cellsB[k], m_scratchB)) return false;
        }
        return true;
    }

    std::array<const DataTable*, 2> m_tables;
    const CellSelection& m_selection;
    const Normalizer& m_normalize;
    std::array<std::vector<std::int32_t>, 2> m_ids;
    std::vector<Representative> m_representatives;
    mutable std::u16string m_scratchA;
    mutable std::u16string m_scratchB;
};

// Names that pair under one rule share a key: the canonical form of the name as it stands, of its
// simple case folding or of its lower case. Columns with one key form a group listed in header
// order, whose cursor skips the columns already taken, so pairing a header costs one lookup per
// name. The table is flat (open addressing over the groups) since a header may have a million
// names.
class ColumnIndex {
public:
    using KeyOf = std::u16string (*)(std::u16string_view);

    ColumnIndex(const std::vector<std::u16string>& names, std::size_t from, KeyOf key)
        : m_names(names), m_next(names.size(), kNone) {
        std::size_t capacity = 16;
        while (capacity < 2 * (names.size() - from)) capacity *= 2;
        m_slots.assign(capacity, Slot{});
        std::vector<std::uint32_t> last;
        for (std::size_t j = from; j < names.size(); ++j) {
            if ((j - from) % kCheckInterval == 0) checkCancellation();
            std::u16string own = key(names[j]);
            const std::u16string_view view = own == names[j] ? std::u16string_view(names[j]) : own;
            const std::size_t hash = std::hash<std::u16string_view>{}(view);
            std::uint32_t& slot = find(view, hash);
            const auto column = static_cast<std::uint32_t>(j);
            if (slot == kNone) {
                slot = static_cast<std::uint32_t>(m_groups.size());
                m_groups.push_back(Group{.first = column, .key = column});
                last.push_back(column);
            } else {
                m_next[last[slot]] = column;
                last[slot] = column;
            }
            if (view.data() == own.data()) {
                if (m_keys.empty()) {
                    m_keys.resize(names.size());
                    m_ownKey.resize(names.size());
                }
                m_keys[j] = std::move(own);
                m_ownKey[j] = true;
            }
        }
    }

    // The first column under the key that is not taken.
    std::optional<std::size_t> first(std::u16string_view key, const std::vector<bool>& taken) {
        const std::uint32_t slot = find(key, std::hash<std::u16string_view>{}(key));
        if (slot == kNone) return std::nullopt;
        std::uint32_t& cursor = m_groups[slot].first;
        while (cursor != kNone && taken[cursor]) cursor = m_next[cursor];
        if (cursor == kNone) return std::nullopt;
        return cursor;
    }

    static constexpr std::size_t kCheckInterval = 4096;

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Group {
        std::uint32_t first;  // the first column not known to be taken
        std::uint32_t key;    // a column of the group, whose key is the group's
    };

    std::u16string_view keyOf(std::uint32_t column) const {
        return column < m_ownKey.size() && m_ownKey[column] ? std::u16string_view(m_keys[column])
                                                            : std::u16string_view(m_names[column]);
    }

    // The group of the key (its index in m_groups), or the empty slot where it belongs. A slot
    // keeps the upper half of its group's hash, so a probe rarely looks past it.
    std::uint32_t& find(std::u16string_view key, std::size_t hash) {
        const std::size_t mask = m_slots.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.group == kNone) {
                slot.tag = tag;
                return slot.group;
            }
            if (slot.tag == tag && keyOf(m_groups[slot.group].key) == key) return slot.group;
        }
    }

    const std::vector<std::u16string>& m_names;
    struct Slot {
        std::uint32_t group = kNone;
        std::uint32_t tag = 0;
    };
    std::vector<Slot> m_slots;
    std::vector<Group> m_groups;
    std::vector<std::uint32_t> m_next;  // the next column of the same group
    // Keys that differ from their names, by column; most names are their own key.
    std::vector<std::u16string> m_keys;
    std::vector<bool> m_ownKey;
};

// ASCII names, the usual ones, are their own canonical form, and their case folding and lower case
// are both the ASCII lower case.
bool isAscii(std::u16string_view name) {
    return std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
}
std::u16string asciiLowercased(std::u16string_view name) {
    std::u16string lower(name);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return lower;
}

std::u16string exactKey(std::u16string_view name) {
    return isAscii(name) ? std::u16string(name) : unicode::nfc(name);
}
std::u16string foldedKey(std::u16string_view name) {
    return isAscii(name) ? asciiLowercased(name) : unicode::nfc(unicode::caseFoldedSimple(name));
}
std::u16string lowerKey(std::u16string_view name) {
    return isAscii(name) ? asciiLowercased(name) : unicode::nfc(unicode::lowercased(name));
}

}  // namespace

std::vector<Column> matchColumns(const std::vector<std::u16string>& left, const std::vector<std::u16string>& right) {
    std::vector<Column> columns;
    columns.reserve(left.size() + right.size());
    std::vector<bool> taken(right.size(), false);
    // Where both headers start with the same names, each pairs with its namesake: every column
    // before it is taken already.
    std::size_t same = 0;
    while (same < left.size() && same < right.size() && left[same] == right[same]) {
        if (same % ColumnIndex::kCheckInterval == 0) checkCancellation();
        taken[same] = true;
        columns.push_back(Column{left[same], same, same});
        ++same;
    }
    ColumnIndex exact(right, same, exactKey);
    // Most headers pair exactly: the case-blind indexes are built only when a name needs them. Over
    // ASCII names the two case-blind keys are one, and so are their indexes.
    std::optional<ColumnIndex> folded;
    std::optional<ColumnIndex> lowered;
    bool oneCaseIndex = false;
    for (std::size_t i = same; i < left.size(); ++i) {
        if (i % ColumnIndex::kCheckInterval == 0) checkCancellation();
        std::optional<std::size_t> match = exact.first(exactKey(left[i]), taken);
        if (!match) {
            if (!folded) {
                folded.emplace(right, same, foldedKey);
                oneCaseIndex = std::all_of(right.begin() + static_cast<std::ptrdiff_t>(same), right.end(),
                                           [](const std::u16string& name) { return isAscii(name); });
                if (!oneCaseIndex) lowered.emplace(right, same, lowerKey);
            }
            ColumnIndex& byLowerCase = oneCaseIndex ? *folded : *lowered;
            const std::u16string foldedName = foldedKey(left[i]);
            const std::u16string loweredName = lowerKey(left[i]);
            const std::optional<std::size_t> a = folded->first(foldedName, taken);
            const std::optional<std::size_t> b =
                oneCaseIndex && loweredName == foldedName ? a : byLowerCase.first(loweredName, taken);
            if (a && b)
                match = std::min(*a, *b);
            else
                match = a ? a : b;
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
    return static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.status == status; }));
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

    std::u16string scratchLeft;
    std::u16string scratchRight;
    auto changed = [&](std::size_t l, std::size_t r) {
        std::vector<std::uint32_t> positions;
        const Record a = left.rows[l];
        const Record b = right.rows[r];
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (!columns[k].left || !columns[k].right) continue;
            if (normalize.cell(a, columns[k].left, scratchLeft) != normalize.cell(b, columns[k].right, scratchRight)) {
                positions.push_back(static_cast<std::uint32_t>(k));
            }
        }
        return positions;
    };
    auto index = [](std::optional<std::size_t> i) {
        return i ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*i)) : std::nullopt;
    };
    auto append = [&](Row::Status status, std::optional<std::size_t> l, std::optional<std::size_t> r,
                      std::vector<std::uint32_t> positions) {
        result.rows.push_back(Row{.id = static_cast<std::uint32_t>(result.rows.size()),
                                  .status = status,
                                  .left = index(l),
                                  .right = index(r),
                                  .changedColumns = std::move(positions)});
    };
    auto appendPair = [&](std::size_t l, std::size_t r) {
        std::vector<std::uint32_t> positions = changed(l, r);
        Row::Status status = positions.empty() ? Row::Status::same : Row::Status::changed;
        append(status, l, r, std::move(positions));
    };

    std::vector<const Column*> keys;
    for (const std::u16string& name : options.keyColumns) {
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const Column& c) { return unicode::canonicallyEqual(c.name, name); });
        if (it != columns.end()) keys.push_back(&*it);
    }
    bool keyed =
        !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const Column* c) { return c->left && c->right; });

    if (keyed) {
        // Keys are compared cell by cell, so no cell text can make two different keys collide.
        CellSelection selection;
        for (const Column* c : keys) {
            selection.left.push_back(c->left);
            selection.right.push_back(c->right);
        }
        RowNumbering numbering(left, right, selection, normalize);
        const std::vector<std::int32_t>& leftKeys = numbering.ids(false);
        const std::vector<std::int32_t>& rightKeys = numbering.ids(true);
        // The right rows of each key in ascending order: rightRows[firstRight[k] …].
        std::vector<std::uint32_t> firstRight(numbering.count() + 1, 0);
        for (std::int32_t key : rightKeys) ++firstRight[static_cast<std::size_t>(key) + 1];
        for (std::size_t k = 1; k < firstRight.size(); ++k) firstRight[k] += firstRight[k - 1];
        std::vector<std::uint32_t> rightRows(right.rows.size());
        {
            std::vector<std::uint32_t> fill(firstRight.begin(), firstRight.end() - 1);
            for (std::size_t j = 0; j < right.rows.size(); ++j) {
                rightRows[fill[static_cast<std::size_t>(rightKeys[j])]++] = static_cast<std::uint32_t>(j);
            }
        }
        std::vector<std::uint32_t> leftCount(numbering.count(), 0);
        for (std::int32_t key : leftKeys) ++leftCount[static_cast<std::size_t>(key)];
        // Every left row gives a row, and so does every right row left without a partner.
        std::size_t paired = 0;
        for (std::size_t key = 0; key < numbering.count(); ++key) {
            paired += std::min<std::size_t>(leftCount[key], firstRight[key + 1] - firstRight[key]);
        }
        result.rows.reserve(left.rows.size() + right.rows.size() - paired);
        std::vector<std::uint32_t> nextRight(numbering.count(), 0);  // right rows of the key already paired
        std::vector<bool> used(right.rows.size(), false);
        for (std::size_t i = 0; i < left.rows.size(); ++i) {
            checkCancellation();
            auto key = static_cast<std::size_t>(leftKeys[i]);
            if (firstRight[key] + nextRight[key] < firstRight[key + 1]) {
                std::size_t j = rightRows[firstRight[key] + nextRight[key]++];
                used[j] = true;
                appendPair(i, j);
            } else {
                append(Row::Status::removed, i, std::nullopt, {});
            }
        }
        for (std::size_t j = 0; j < right.rows.size(); ++j) {
            if (!used[j]) append(Row::Status::added, std::nullopt, j, {});
        }

        std::set<std::u16string> texts;
        for (std::size_t key = 0; key < numbering.count(); ++key) {
            if (leftCount[key] > 1 || firstRight[key + 1] - firstRight[key] > 1) {
                texts.insert(numbering.text(static_cast<std::int32_t>(key)));
            }
        }
        result.duplicateKeys.assign(texts.begin(), texts.end());
        std::sort(
            result.duplicateKeys.begin(), result.duplicateKeys.end(),
            [](const std::u16string& a, const std::u16string& b) { return unicode::compareCodePointOrder(a, b) < 0; });
        return result;
    }

    // Positional: rows are equal when all their normalised cells are, empty for a column the side
    // lacks; equal rows get equal numbers for the differ.
    CellSelection selection;
    for (const Column& c : columns) {
        selection.left.push_back(c.left);
        selection.right.push_back(c.right);
    }
    LineDiffResult alignment = [&] {
        RowNumbering numbering(left, right, selection, normalize);
        return LineDiffer::diffIds(numbering.ids(false), numbering.ids(true), numbering.count(),
                                   LineDiffer::defaultWorkLimit);
    }();

    std::size_t rowCount = 0;
    for (const DiffBlock& block : alignment.blocks()) {
        rowCount += static_cast<std::size_t>(std::max(block.left.count(), block.right.count()));
    }
    result.rows.reserve(rowCount);
    for (const DiffBlock& block : alignment.blocks()) {
        auto leftAt = [&](std::int64_t k) { return static_cast<std::size_t>(block.left.lowerBound + k); };
        auto rightAt = [&](std::int64_t k) { return static_cast<std::size_t>(block.right.lowerBound + k); };
        if (block.kind == DiffBlockKind::equal) {
            for (std::int64_t k = 0; k < block.left.count(); ++k) append(Row::Status::same, leftAt(k), rightAt(k), {});
            continue;
        }
        // The lines of a differing block pair up in order; the surplus is removed or added.
        std::int64_t l = block.left.count();
        std::int64_t r = block.right.count();
        for (std::int64_t k = 0; k < std::max(l, r); ++k) {
            if (k < l && k < r) {
                appendPair(leftAt(k), rightAt(k));
            } else if (k < l) {
                append(Row::Status::removed, leftAt(k), std::nullopt, {});
            } else {
                append(Row::Status::added, std::nullopt, rightAt(k), {});
            }
        }
    }
    return result;
}

}  // namespace brindleaf::TableComparer
