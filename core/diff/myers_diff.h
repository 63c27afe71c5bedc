#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/diff/index_range.h"

namespace brindleaf {

// How a search may spread over the shared task pool. Every setting gives the same result, the
// approximate ones included: the two directions of a wide step of a bisection run side by side,
// and the two halves of a split are solved side by side, the second one again in turn when the
// first one's cost would have left it less budget.
struct MyersThreading {
    int threads = 0;                    // 0: as many as the pool has; 1: this thread only
    std::int64_t minRoundWidth = 256;   // steps of a bisection before its two directions run side by side
    std::int64_t minForkLines = 32768;  // lines of both sides of a region before its halves are split off
    int maxForkDepth = 3;
};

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

    using Threading = MyersThreading;

    // Throws CancellationError when the running task is cancelled (polled every 64 steps of a bisection).
    static Result diff(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t workLimit);
    static Result diff(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t workLimit,
                       const Threading& threading);

    // The same search for inputs that the budget is known not to cover: a bisection that has run
    // `stepCap` (at least 2) steps without its two paths meeting splits where the path that got furthest
    // ended, so each bisection costs at most about 2·stepCap² units. `work` is the budget left; the
    // steps are charged to it as in `diff`. The script is complete but not always shortest, so the
    // result is always approximate.
    static Result diffBounded(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t& work,
                              std::int64_t stepCap);

private:
    class Partner;

    MyersDiff(std::span<const std::int32_t> a, std::span<const std::int32_t> b, std::int64_t workLimit,
              std::int64_t stepCap = 0, const Threading& threading = Threading{.threads = 1})
        : m_a(a), m_b(b), m_workRemaining(workLimit), m_stepCap(stepCap), m_threading(threading) {}

    void run(std::int64_t aLow, std::int64_t aHigh, std::int64_t bLow, std::int64_t bHigh, int forkDepth);
    void solveHalves(std::int64_t aLow, std::int64_t aMid, std::int64_t aHigh, std::int64_t bLow, std::int64_t bMid,
                     std::int64_t bHigh, int forkDepth);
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
    Threading m_threading;   // threads already resolved to a count
    // Furthest-reaching vectors, shared by every bisection of the run and grown only when needed.
    std::unique_ptr<std::int64_t[]> m_v1;
    std::unique_ptr<std::int64_t[]> m_v2;
    std::int64_t m_vCapacity = 0;
};

}  // namespace brindleaf
