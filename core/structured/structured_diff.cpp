/*
 * Builds a tree of the differences between two structured values and counts them. A Comparer
 * starts at the root and descends through place, which matches two dictionaries by key, aligns two
 * arrays by hashing their elements and running a Myers diff, and compares other pairs whole; the
 * matching steps call place again for their children. Subtrees with only one side go through
 * oneSided, which lists rows without counting them. The whole descent shares one summary and one
 * cache of hashes, so a Comparer serves a single run. The status of an opened container is worked
 * out from its finished children.
 */
#include "core/structured/structured_diff.h"

#include <xxhash.h>

#include <algorithm>
#include <list>
#include <unordered_map>

#include "core/base/cancellation.h"
#include "core/base/unicode.h"
#include "core/diff/myers_diff.h"
#include "core/structured/structured_document.h"
#include "core/structured/text_support.h"

namespace brindleaf::StructuredDiff {

namespace {

using Status = StructuredDiffNode::Status;
using Entry = StructuredValue::Entry;

// The root is at depth 0. Nodes at depth 200 are compared whole and get no children, which bounds
// the recursion of place and oneSided.
constexpr int kDepthLimit = 200;
// The work bound given to MyersDiff. An approximate script can change which elements are paired,
// but the status of a pair still comes from place.
constexpr std::int64_t kAlignmentWorkLimit = 2'000'000;

struct HashKey {
    std::uint64_t low, high;
    bool operator==(const HashKey&) const = default;
};
// Folds both halves into one table hash. A clash here only lengthens a lookup, since HashKey
// equality compares all 128 bits.
struct HashKeyHash {
    std::size_t operator()(const HashKey& k) const noexcept { return static_cast<std::size_t>(k.low ^ (k.high * 31)); }
};

// An added or removed child also makes its parent changed, and a container with no children is
// same. The parent itself adds nothing to the summary, because the differences below it were
// counted when they were placed.
Status statusFrom(const std::vector<StructuredDiffNode>& children) {
    for (const auto& child : children)
        if (child.status != Status::same) return Status::changed;
    return Status::same;
}

// Repeated keys of one stored dictionary get "#2", "#3", … after their id.
class OccurrenceCounter {
public:
    std::string idFor(const std::string& baseId) {
        int& seen = m_seen[baseId];
        ++seen;
        return seen == 1 ? baseId : baseId + "#" + std::to_string(seen);
    }

private:
    std::unordered_map<std::string, int> m_seen;
};

// Holds pointers into both inputs and caches hashes under their identities, so the inputs must
// stay alive and unchanged for the whole run.
class Comparer {
public:
    StructuredComparison run(const StructuredValue& left, const StructuredValue& right) {
        checkCancellation();
        StructuredDiffNode root;
        root.id = root.path = root.label = "$";
        root.left = left;
        root.right = right;
        if (left.isDictionary() && right.isDictionary()) {
            root.children = dictionaryChildren("$", "$", left.entries(), right.entries(), 0);
            root.status = statusFrom(*root.children);
        } else if (left.isArray() && right.isArray()) {
            root.children = arrayChildren("$", "$", left.elements(), right.elements(), 0);
            root.status = statusFrom(*root.children);
        } else {
            bool equal = left == right;
            if (!equal) m_summary.changed = 1;
            if (left.isContainer() || right.isContainer()) root.children = mismatchedChildren("$", "$", left, right, 0);
            root.status = equal ? Status::same : Status::changed;
        }
        return StructuredComparison{std::move(root), m_summary};
    }

private:
    // At least one of left and right must be non-null; null means that side has no such element. A
    // call adds at most one difference of its own, and the rest come from the calls it makes for
    // children.
    StructuredDiffNode place(std::string id, std::string path, std::string label, const StructuredValue* left,
                             const StructuredValue* right, int depth) {
        StructuredDiffNode node;
        // Tested before the one-sided cases, so at this depth an element missing from one side
        // counts as changed rather than added or removed.
        if (depth >= kDepthLimit) {
            node.id = std::move(id);
            node.path = std::move(path);
            node.label = std::move(label);
            if (left) node.left = *left;
            if (right) node.right = *right;
            bool same = left && right && *left == *right;
            if (!same) ++m_summary.changed;
            node.status = same ? Status::same : Status::changed;
            return node;
        }
        // The subtree counts once, however large it is. In the same way, a removed dictionary with
        // ten keys raises removed by 1 and still shows ten rows.
        if (!left) {
            ++m_summary.added;
            return oneSided(std::move(id), std::move(path), std::move(label), *right, false, depth);
        }
        if (!right) {
            ++m_summary.removed;
            return oneSided(std::move(id), std::move(path), std::move(label), *left, true, depth);
        }
        node.left = *left;
        node.right = *right;
        if (left->isDictionary() && right->isDictionary()) {
            // The children build their ids and paths from these strings, so id and path may be
            // moved into the node only after this step.
            node.children = dictionaryChildren(id, path, left->entries(), right->entries(), depth);
            node.status = statusFrom(*node.children);
        } else if (left->isArray() && right->isArray()) {
            node.children = arrayChildren(id, path, left->elements(), right->elements(), depth);
            node.status = statusFrom(*node.children);
        } else {
            // Reached by two scalars or by two different kinds. The pair is one change, and the
            // rows listed under it add no counts: 1 against {"a": {"x": 1}, "b": 2} gives changed
            // = 1 with two added rows.
            bool equal = *left == *right;
            if (!equal) ++m_summary.changed;
            if (left->isContainer() || right->isContainer())
                node.children = mismatchedChildren(id, path, *left, *right, depth);
            node.status = equal ? Status::same : Status::changed;
        }
        node.id = std::move(id);
        node.path = std::move(path);
        node.label = std::move(label);
        return node;
    }

    // The pointers refer to values inside the input entries. A key found on both sides keeps its
    // left spelling; the right spelling is used only for right-only keys.
    struct KeyInfo {
        std::string spelling;  // as first written
        const StructuredValue* left = nullptr;
        const StructuredValue* right = nullptr;
    };

    // Takes the left keys in order of first appearance, then slots in the right-only ones. With
    // left a, b, c and right c, x, a, y: c matches, so x goes after c; then a matches, so y goes
    // after a. The result is a, y, b, c, x.
    std::vector<StructuredDiffNode> dictionaryChildren(const std::string& id, const std::string& path,
                                                       const std::vector<Entry>& left, const std::vector<Entry>& right,
                                                       int depth) {
        // The size counts repeated keys too. Both paths must give the same rows in the same order,
        // so a change to one needs the same change in the other.
        if (left.size() + right.size() <= 32) return smallDictionaryChildren(id, path, left, right, depth);
        // Keys are matched by canonical equivalence; each stands for its last value.
        std::unordered_map<std::string, KeyInfo> keys;
        keys.reserve(left.size() + right.size());
        // Points at the keys stored in the map. Rehashing an unordered_map doesn't move its
        // elements, and list iterators survive insertions, so order and positions stay valid while
        // both grow.
        std::list<const std::string*> order;
        std::unordered_map<std::string, std::list<const std::string*>::iterator> positions;
        for (const Entry& entry : left) {
            std::string key = unicode::nfc(entry.key);
            auto [it, inserted] = keys.try_emplace(key);
            if (inserted) {
                it->second.spelling = entry.key;
                order.push_back(&it->first);
                positions[key] = std::prev(order.end());
            }
            // A repeated key overwrites the value pointer but keeps its position, so the last
            // value appears at the first place.
            it->second.left = &entry.value;
        }
        // A right-only key goes after the right key that precedes it on the right side.
        auto insertAt = order.begin();
        for (const Entry& entry : right) {
            std::string key = unicode::nfc(entry.key);
            auto [it, inserted] = keys.try_emplace(key);
            it->second.right = &entry.value;
            // This also finds right-only keys placed earlier, so repeating one updates its value
            // and moves the insertion point without adding a second row.
            if (auto found = positions.find(key); found != positions.end()) {
                insertAt = std::next(found->second);
                continue;
            }
            it->second.spelling = entry.key;
            auto placed = order.insert(insertAt, &it->first);
            positions[key] = placed;
            insertAt = std::next(placed);
        }

        std::vector<StructuredDiffNode> children;
        children.reserve(order.size());
        for (const std::string* key : order) {
            const KeyInfo& info = keys.at(*key);
            std::string component = pathComponent(info.spelling);
            checkCancellation();
            children.push_back(
                place(id + component, path + component, info.spelling, info.left, info.right, depth + 1));
        }
        return children;
    }

    // The same ordering for small dictionaries, with plain scans instead of hashed maps.
    std::vector<StructuredDiffNode> smallDictionaryChildren(const std::string& id, const std::string& path,
                                                            const std::vector<Entry>& left,
                                                            const std::vector<Entry>& right, int depth) {
        struct Key {
            std::string composed;
            const std::string* spelling;
            const StructuredValue* left = nullptr;
            const StructuredValue* right = nullptr;
        };
        std::vector<Key> order;
        order.reserve(left.size() + right.size());
        // Returns order.size() when the key is missing. The scan is linear, over at most 32 keys.
        auto find = [&](const std::string& composed) {
            for (std::size_t k = 0; k < order.size(); ++k)
                if (order[k].composed == composed) return k;
            return order.size();
        };
        for (const Entry& entry : left) {
            std::string key = unicode::nfc(entry.key);
            std::size_t at = find(key);
            // On a miss, at is the old size, which is the index of the key just pushed, so the
            // assignment below works in both cases.
            if (at == order.size()) order.push_back({std::move(key), &entry.key});
            order[at].left = &entry.value;
        }
        std::size_t insertAt = 0;
        for (const Entry& entry : right) {
            std::string key = unicode::nfc(entry.key);
            std::size_t at = find(key);
            if (at < order.size()) {
                order[at].right = &entry.value;
                insertAt = at + 1;
                continue;
            }
            // The position is an index because inserting into a vector invalidates iterators. It
            // can equal order.size(), which appends.
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt),
                         Key{std::move(key), &entry.key, nullptr, &entry.value});
            // Stepping past the new key keeps consecutive right-only keys in their right-side
            // order.
            ++insertAt;
        }
        std::vector<StructuredDiffNode> children;
        children.reserve(order.size());
        for (const Key& key : order) {
            std::string component = pathComponent(*key.spelling);
            checkCancellation();
            children.push_back(place(id + component, path + component, *key.spelling, key.left, key.right, depth + 1));
        }
        return children;
    }

    // Replaces elements with small integers that MyersDiff can compare cheaply. A new digest gets
    // the table's size before insertion as its number. Both sides must use the same table, or
    // equal elements would get unrelated numbers: [1, 2, 3] and [1, 3] become 0, 1, 2 and 0, 2.
    std::vector<std::int32_t> symbols(const std::vector<StructuredValue>& elements,
                                      std::unordered_map<HashKey, std::int32_t, HashKeyHash>& table) {
        std::vector<std::int32_t> out;
        out.reserve(elements.size());
        for (const StructuredValue& element : elements) {
            // Tests for cancellation once per 4096 elements, first before the 4096th.
            if ((out.size() & 4095) == 4095) checkCancellation();
            auto [it, inserted] = table.try_emplace(digest(element), static_cast<std::int32_t>(table.size()));
            out.push_back(it->second);
        }
        return out;
    }

    // A hash of the value's canonical form, made from its children's hashes, so values with equal
    // canonical forms get equal hashes. Each container is hashed once per comparison: hashing the
    // canonical text at every level cost time in proportion to the tree's size times its depth.
    HashKey digest(const StructuredValue& value) {
        if (value.isContainer()) {
            // Hashing an outer array also stores the hashes of the containers nested in it, so
            // when place opens those later their digests are found here.
            if (auto found = m_digests.find(value.identity()); found != m_digests.end()) return found->second;
        }
        std::string bytes;
        auto appendDigest = [&](const StructuredValue& child) {
            const HashKey key = digest(child);
            bytes.append(reinterpret_cast<const char*>(&key.low), sizeof key.low);
            bytes.append(reinterpret_cast<const char*>(&key.high), sizeof key.high);
        };
        // Keys vary in length, so the length goes first to mark where the key ends and the child's
        // hash begins. Child hashes are always 16 bytes and need no such mark.
        auto appendKey = [&](std::string_view key) {
            const std::uint64_t size = key.size();
            bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
            bytes += key;
        };
        // The first byte separates the kinds: an empty array hashes "[" and an empty dictionary
        // "{". Scalars use their comparison key rather than their spelling, which lets 1 and 1.0
        // align.
        switch (value.kind()) {
            case StructuredValue::Kind::scalar: {
                const StructuredScalar& scalar = value.scalarValue();
                bytes.push_back('s');
                bytes += StructuredScalar::rawValue(scalar.kind);
                bytes.push_back(':');
                bytes += scalar.comparisonKey;
                break;
            }
            case StructuredValue::Kind::array:
                bytes.push_back('[');
                for (const StructuredValue& element : value.elements()) appendDigest(element);
                break;
            case StructuredValue::Kind::dictionary: {
                // Keys in the canonical form's order: composed, sorted by their bytes, repeats kept.
                std::vector<std::pair<std::string, const StructuredValue*>> sorted;
                sorted.reserve(value.entries().size());
                // NFC leaves ASCII text unchanged, so ASCII keys skip the conversion.
                for (const Entry& entry : value.entries())
                    sorted.emplace_back(structured_text::isAscii(entry.key) ? entry.key : unicode::nfc(entry.key),
                                        &entry.value);
                // Only keys are compared, so stability is what keeps repeated keys in their stored
                // order and makes the digest well defined for them.
                std::stable_sort(sorted.begin(), sorted.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                bytes.push_back('{');
                for (const auto& [key, child] : sorted) {
                    appendKey(key);
                    appendDigest(*child);
                }
                break;
            }
        }
        const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
        const HashKey key{hash.low64, hash.high64};
        if (value.isContainer()) m_digests.emplace(value.identity(), key);
        return key;
    }

    // Aligns by symbol, then turns the edit script into rows. For [1, 2, 3] against [1, 3] the
    // script keeps 0, removes left 1 and matches left 2 with right 1, giving rows [0], [1] and [2
    // → 1].
    std::vector<StructuredDiffNode> arrayChildren(const std::string& id, const std::string& path,
                                                  const std::vector<StructuredValue>& left,
                                                  const std::vector<StructuredValue>& right, int depth) {
        std::unordered_map<HashKey, std::int32_t, HashKeyHash> table;
        std::vector<std::int32_t> a = symbols(left, table);
        std::vector<std::int32_t> b = symbols(right, table);
        MyersDiff::Result script = MyersDiff::diff(a, b, kAlignmentWorkLimit);

        std::vector<StructuredDiffNode> children;
        // Only a starting size: [1, 2] against [2, 3] needs three rows, one more than either side
        // has.
        children.reserve(std::max(left.size(), right.size()));
        // The id and path use the left index, and the label adds the right one when they differ.
        auto pair = [&](std::int64_t l, std::int64_t r) {
            std::string index = "[" + std::to_string(l) + "]";
            std::string label = l == r ? index : "[" + std::to_string(l) + " \u2192 " + std::to_string(r) + "]";
            checkCancellation();
            children.push_back(place(id + index, path + index, std::move(label), &left[static_cast<std::size_t>(l)],
                                     &right[static_cast<std::size_t>(r)], depth + 1));
        };
        std::vector<std::int64_t> deleted, inserted;
        // Pairs the removals and insertions gathered since the last equal run, position by
        // position, and lists the surplus as one-sided. For [1] against [2, 3, 4], left 0 pairs
        // with right 0 as a change, and right 1 and 2 are added.
        auto flush = [&] {
            std::size_t paired = std::min(deleted.size(), inserted.size());
            for (std::size_t k = 0; k < paired; ++k) pair(deleted[k], inserted[k]);
            for (std::size_t k = paired; k < deleted.size(); ++k) {
                std::string index = "[" + std::to_string(deleted[k]) + "]";
                checkCancellation();
                children.push_back(place(id + index, path + index, index, &left[static_cast<std::size_t>(deleted[k])],
                                         nullptr, depth + 1));
            }
            for (std::size_t k = paired; k < inserted.size(); ++k) {
                std::string index = "[" + std::to_string(inserted[k]) + "]";
                checkCancellation();
                // The "+" keeps a right index apart from the same left index. In [1, 2] against
                // [1, 5, 2], left 1 matches right 2 and takes "$[1]", so the added 5 becomes
                // "$[1]+".
                children.push_back(place(id + index + "+", path + index, index, nullptr,
                                         &right[static_cast<std::size_t>(inserted[k])], depth + 1));
            }
            deleted.clear();
            inserted.clear();
        };
        for (const MyersDiff::Op& op : script.ops) {
            switch (op.kind) {
                case MyersDiff::OpKind::equal:
                    // Emptying the queues first keeps earlier edits ahead of this run and stops
                    // them from pairing with edits after it.
                    flush();
                    for (std::int64_t k = 0; k < op.a.count(); ++k) pair(op.a.lowerBound + k, op.b.lowerBound + k);
                    break;
                case MyersDiff::OpKind::remove:
                    for (std::int64_t i = op.a.lowerBound; i < op.a.upperBound; ++i) deleted.push_back(i);
                    break;
                case MyersDiff::OpKind::insert:
                    for (std::int64_t i = op.b.lowerBound; i < op.b.upperBound; ++i) inserted.push_back(i);
                    break;
            }
        }
        // A script can end in removals or insertions, with no equal run after them to flush the
        // queues.
        flush();
        return children;
    }

    // Lists stored entries as they are, repeats included, unlike two-sided matching, which merges
    // them. A scalar adds nothing.
    void appendOneSidedChildren(const std::string& id, const std::string& path, const StructuredValue& value,
                                bool onLeft, int depth, std::vector<StructuredDiffNode>& out) {
        if (value.isDictionary()) {
            OccurrenceCounter occurrences;
            for (const Entry& entry : value.entries()) {
                std::string component = pathComponent(entry.key);
                // The suffixed id is also the prefix for everything below, so descendants of
                // repeated keys stay distinct. The path carries no suffix.
                out.push_back(oneSided(occurrences.idFor(id + component), path + component, entry.key, entry.value,
                                       onLeft, depth + 1));
            }
        } else if (value.isArray()) {
            const auto& elements = value.elements();
            for (std::size_t i = 0; i < elements.size(); ++i) {
                std::string index = "[" + std::to_string(i) + "]";
                out.push_back(oneSided(id + index, path + index, index, elements[i], onLeft, depth + 1));
            }
        }
    }

    // Callers handle two dictionaries or two arrays elsewhere, so at most one side adds keys and
    // the other indexes. Their ids can't collide: index 0 gives [0], while the key "0" gives
    // ["0"].
    std::vector<StructuredDiffNode> mismatchedChildren(const std::string& id, const std::string& path,
                                                       const StructuredValue& left, const StructuredValue& right,
                                                       int depth) {
        std::vector<StructuredDiffNode> children;
        if (depth > kDepthLimit - 1) return children;
        appendOneSidedChildren(id, path, left, true, depth, children);
        appendOneSidedChildren(id, path, right, false, depth, children);
        return children;
    }

    StructuredDiffNode oneSided(std::string id, std::string path, std::string label, const StructuredValue& value,
                                bool onLeft, int depth) {
        StructuredDiffNode node;
        if (onLeft)
            node.left = value;
        else
            node.right = value;
        node.status = onLeft ? Status::removed : Status::added;
        if (depth <= kDepthLimit - 1 && value.isContainer()) {
            // Created before it is filled, so an empty container has an empty list while a scalar
            // has none.
            node.children.emplace();
            appendOneSidedChildren(id, path, value, onLeft, depth, *node.children);
        }
        node.id = std::move(id);
        node.path = std::move(path);
        node.label = std::move(label);
        return node;
    }

    StructuredDiffSummary m_summary;
    std::unordered_map<const void*, HashKey> m_digests;
};

}  // namespace

StructuredComparison compare(const StructuredValue& left, const StructuredValue& right) {
    return Comparer().run(left, right);
}

StructuredComparison compare(std::string_view leftBytes, StructuredFormat format, std::string_view rightBytes) {
    // Separate statements fix the parse order. As arguments of one call, the two parses could run
    // in either order.
    StructuredValue left = StructuredDocument::parse(leftBytes, format);
    StructuredValue right = StructuredDocument::parse(rightBytes, format);
    return compare(left, right);
}

// A key is plain if it is non-empty, doesn't start with a digit and holds only letters, digits,
// "_" and "-". Others are quoted, so the key "a.b" can't be mistaken for b inside a.
std::string pathComponent(std::string_view key) {
    bool plain = !key.empty();
    if (plain && structured_text::isAscii(key)) {
        plain = !(key[0] >= '0' && key[0] <= '9');
        for (char c : key)
            plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                              c == '-');
    } else if (plain) {
        // Decoded so that a multi-byte character is judged whole. The first-character rule covers
        // digits of other scripts too.
        std::u32string scalars = unicode::toUtf32(key);
        plain = !unicode::isNumeric(scalars[0]);
        for (char32_t c : scalars) {
            if (!plain) break;
            plain = c == U'_' || c == U'-' || unicode::isAlphanumeric(c);
        }
    }
    if (plain) return "." + std::string(key);
    return "[" + StructuredScalar::quoted(key) + "]";
}

}  // namespace brindleaf::StructuredDiff
