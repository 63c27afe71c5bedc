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

    // The same search for inputs that the budget is known not to cover: a bisection that has run
    // `stepCap` (at least 2) steps without its two paths meeting splits where the path that got furthest
    // ended, so each bisection costs at most about 2·stepCap² units. `work` is the budget left; the
    // steps are charged to it as in `diff`. The script is complete but not always shortest, so the
    // result is always approximate.
    static Result diffBounded(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t& work,
                              std::int64_t stepCap);

private:
    MyersDiff(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t workLimit,
              std::int64_t stepCap = 0)
        : m_a(a), m_b(b), m_workRemaining(workLimit), m_stepCap(stepCap) {}

    void run();
    void append(const Op& op);
    template <bool kBounded>
    std::optional<std::pair<std::int64_t, std::int64_t>> bisect(std::int64_t aLow, std::int64_t n, std::int64_t bLow,
                                                                std::int64_t m);

    std::span<const std::int32_t> m_a;
    std::span<const std::int32_t> m_b;
    std::vector<Op> m_ops;
    bool m_isApproximate = false;
    std::int64_t m_workRemaining;
    std::int64_t m_stepCap;  // 0: every bisection runs until its paths meet or the budget ends
    // Furthest-reaching vectors, shared by every bisection of the run and grown only when needed.
    std::vector<std::int64_t> m_v1;
    std::vector<std::int64_t> m_v2;
};

}  // namespace brindleaf
