#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/diff/index_range.h"

namespace brindleaf {

// Shortest edit script between two sequences of integer keys: the linear-space bisection of Myers'
// O(ND) algorithm, run over an explicit work stack, with a work budget that turns the regions left
// when it runs out into one delete plus one insert each.
class MyersDiff {
public:
    // `remove` stands for a deletion (a reserved word in C++).
    enum class OpKind { equal, remove, insert };

    struct Op {
        OpKind kind = OpKind::equal;
        IndexRange a;  // into the first sequence; empty for an insert, placed where it happens
        IndexRange b;  // into the second sequence; empty for a remove, placed where it happens
        bool operator==(const Op&) const = default;
    };

    struct Result {
        std::vector<Op> ops;  // in text order; the `a` ranges tile a, the `b` ranges tile b
        bool isApproximate = false;
        bool operator==(const Result&) const = default;
    };

    // Throws CancellationError when the running task is cancelled (polled every 64 steps of a bisection).
    static Result diff(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t workLimit);

private:
    MyersDiff(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t workLimit)
        : m_a(a), m_b(b), m_workRemaining(workLimit) {}

    void run();
    void append(const Op& op);
    std::optional<std::pair<std::int64_t, std::int64_t>> bisect(std::int64_t aLow, std::int64_t n, std::int64_t bLow,
                                                                std::int64_t m);

    std::span<const std::int32_t> m_a;
    std::span<const std::int32_t> m_b;
    std::vector<Op> m_ops;
    bool m_isApproximate = false;
    std::int64_t m_workRemaining;
    // Furthest-reaching vectors, shared by every bisection of the run and grown only when needed.
    std::vector<std::int64_t> m_v1;
    std::vector<std::int64_t> m_v2;
};

}  // namespace brindleaf
