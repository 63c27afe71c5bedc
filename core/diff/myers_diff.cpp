#include "core/diff/myers_diff.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/cancellation.h"
#include "core/base/task_group.h"

namespace brindleaf {

namespace {

struct Work {
    bool isEmit = false;
    std::int64_t aLow = 0, aHigh = 0, bLow = 0, bHigh = 0;
    MyersDiff::Op op;
};

// The number of bisection steps the budget pays for: step d costs 4d + 2, so steps 0 ..< t cost 2t²,
// and step d runs only while the budget stays positive after its charge. Answers the smallest d whose
// charge exhausts a budget of `work` (> 0), that is the smallest d with 2(d + 1)² >= work.
std::int64_t firstUnaffordableStep(std::int64_t work) {
    auto cost = [](std::int64_t t) { return static_cast<__int128>(2) * t * t; };
    auto t = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(work) / 2.0L));
    if (t < 1) t = 1;
    while (cost(t) < work) ++t;
    while (t > 1 && cost(t - 1) >= work) --t;
    return t - 1;
}

// Entries apart on a cache line of their own between the even and the odd diagonals.
constexpr std::int64_t kParityGap = 8;

// A furthest-reaching vector by diagonal index, stored as its even entries and then its odd ones.
struct Furthest {
    std::int64_t* halves[2];
    std::int64_t& operator[](std::int64_t i) const noexcept { return halves[i & 1][i >> 1]; }
    std::int64_t* parity(std::int64_t i) const noexcept { return halves[i & 1]; }
};

// What a step of a bisection reads, by value, so that the loop keeps it in registers.
struct Search {
    const std::int32_t* a;
    const std::int32_t* b;
    std::int64_t n, m, delta, offset, vLength;
    bool front;
    Furthest v1, v2;
};

// One direction's state across the steps of a bisection: the diagonals at each end that have left
// the grid, and for a capped bisection the furthest-reaching end so far (by x + y, as a point).
struct Frontier {
    std::int64_t start = 0, end = 0;
    std::int64_t best = -1, x = 0, y = 0;
};

using Split = std::optional<std::pair<std::int64_t, std::int64_t>>;

// Step d of one direction; answers where the two paths meet when they do.
template <bool kBounded, bool kReverse>
Split step(const Search s, std::int64_t d, Frontier& frontier) {
    const std::int64_t n = s.n, m = s.m, offset = s.offset, delta = s.delta, vLength = s.vLength;
    const Furthest& mine = kReverse ? s.v2 : s.v1;
    const Furthest& theirs = kReverse ? s.v1 : s.v2;
    std::int64_t* here = mine.parity(offset + d);
    const std::int64_t* there = mine.parity(offset + d + 1);
    const std::int64_t* meet = theirs.parity(offset + delta - d);
    // Only one direction looks for the meeting: forward with an odd delta, in reverse with an even one.
    const bool looks = kReverse ? !s.front : s.front;
    std::int64_t start = frontier.start, end = frontier.end;
    Split split;
    std::int64_t k = -d + start;
    // Entry k of this parity, and entry k - 1 of the other one (k + 1 is the next): both move by one
    // as k moves by two.
    std::int64_t* at = here + ((offset + k) >> 1);
    const std::int64_t* beside = there + ((offset + k - 1) >> 1);
    for (; k <= d - end; k += 2, ++at, ++beside) {
        const std::int64_t above = beside[1];
        std::int64_t x = (k == -d || (k != d && beside[0] < above)) ? above : beside[0] + 1;
        std::int64_t y = x - k;
        if constexpr (kReverse) {
            while (x < n && y < m && y >= 0 && s.a[n - x - 1] == s.b[m - y - 1]) {
                ++x;
                ++y;
            }
        } else {
            while (x < n && y < m && y >= 0 && s.a[x] == s.b[y]) {
                ++x;
                ++y;
            }
        }
        *at = x;
        if constexpr (kBounded) {
            if (x <= n && y <= m && x + y > frontier.best) {
                frontier.best = x + y;
                frontier.x = kReverse ? n - x : x;
                frontier.y = kReverse ? m - y : y;
            }
        }
        if (x > n) {
            end += 2;
        } else if (y > m) {
            start += 2;
        } else if (looks) {
            const std::int64_t j = offset + delta - k;
            if (j >= 0 && j < vLength && meet[j >> 1] != -1) {
                const std::int64_t other = meet[j >> 1];
                if (x >= n - other) {
                    // Forward, the meeting point is this path's end; in reverse, the forward path's.
                    split = kReverse ? std::pair{other, offset + other - j} : std::pair{x, y};
                    break;
                }
            }
        }
    }
    frontier.start = start;
    frontier.end = end;
    return split;
}

void cpuRelax() noexcept {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Waits a little longer each time: spins first, then gives the processor away, so that a helper
// that waits for work on a busy machine does not keep the thread it waits for from running.
class Backoff {
public:
    void pause() noexcept {
        if (++m_spins < 4096) {
            cpuRelax();
        } else {
            std::this_thread::yield();
        }
    }
    void reset() noexcept { m_spins = 0; }

private:
    int m_spins = 0;
};

}  // namespace

// A second thread for the wide rounds of one bisection: the two directions of a round mostly do not
// read what the other writes, so one of them can be handed over. A job the partner has not taken
// by the time the caller wants it back is run by the caller, so nothing waits for a thread that
// the pool has not started.
class MyersDiff::Partner {
public:
    Partner() {
        m_group.run([this] { serve(); });
    }
    // A partner that has not started yet never does; a running one sees the state and returns.
    ~Partner() {
        m_state.store(kClosed, std::memory_order_release);
        m_state.notify_all();
    }
    Partner(const Partner&) = delete;
    Partner& operator=(const Partner&) = delete;

    template <typename Job>
    void post(Job& job) {
        m_context = &job;
        m_call = [](void* context) { (*static_cast<Job*>(context))(); };
        ++m_generation;
        m_state.store(m_generation << 2 | kPosted, std::memory_order_release);
        m_state.notify_one();
    }

    // Returns once the posted job is done, here or on the partner.
    void finish() {
        std::uint64_t expected = m_generation << 2 | kPosted;
        if (m_state.compare_exchange_strong(expected, m_generation << 2 | kTaken, std::memory_order_acq_rel)) {
            m_call(m_context);
            return;
        }
        Backoff backoff;
        while (m_state.load(std::memory_order_acquire) != (m_generation << 2 | kDone)) backoff.pause();
    }

private:
    static constexpr std::uint64_t kPosted = 1, kTaken = 2, kDone = 3, kClosed = ~std::uint64_t(0);
    static constexpr int kSpins = 4096;

    // Spins a little for the next job, then sleeps until one is posted: a partner that waits
    // through the narrow steps takes no processor from anyone.
    void serve() {
        int spins = 0;
        for (;;) {
            const std::uint64_t state = m_state.load(std::memory_order_acquire);
            if (state == kClosed) return;
            // The exchange gets a copy: on failure it writes the current state into it, and waiting
            // on that (the caller may have closed meanwhile) would wait for a change that never comes.
            std::uint64_t expected = state;
            if ((state & 3) == kPosted &&
                m_state.compare_exchange_strong(expected, (state & ~std::uint64_t(3)) | kTaken,
                                                std::memory_order_acq_rel)) {
                m_call(m_context);
                m_state.store((state & ~std::uint64_t(3)) | kDone, std::memory_order_release);
                spins = 0;
            } else if (++spins < kSpins) {
                cpuRelax();
            } else {
                m_state.wait(state, std::memory_order_acquire);
            }
        }
    }

    void* m_context = nullptr;
    void (*m_call)(void*) = nullptr;
    std::uint64_t m_generation = 0;
    std::atomic<std::uint64_t> m_state{0};  // the job's generation, then whether posted, taken or done
    TaskGroup m_group;                      // last: destroyed first, waiting for the partner while the rest still lives
};

MyersDiff::Result MyersDiff::diff(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                                  std::int64_t workLimit) {
    return diff(a, b, workLimit, Threading{});
}

MyersDiff::Result MyersDiff::diff(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                                  std::int64_t workLimit, const Threading& threading) {
    Threading resolved = threading;
    resolved.minRoundWidth = std::max<std::int64_t>(resolved.minRoundWidth, 2);
    // Inputs too short for a wide step or a fork never ask the pool.
    const auto lines = static_cast<std::int64_t>(a.size() + b.size());
    if (resolved.threads <= 0)
        resolved.threads =
            lines >= std::min(2 * resolved.minRoundWidth, resolved.minForkLines) ? TaskGroup::concurrency() : 1;
    MyersDiff state(a, b, workLimit, 0, resolved);
    state.run(0, static_cast<std::int64_t>(a.size()), 0, static_cast<std::int64_t>(b.size()),
              resolved.threads > 1 ? resolved.maxForkDepth : 0);
    return Result{std::move(state.m_ops), state.m_isApproximate};
}

MyersDiff::Result MyersDiff::diffBounded(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                                         std::int64_t& work, std::int64_t stepCap) {
    MyersDiff state(a, b, work, std::max<std::int64_t>(stepCap, 2));
    state.run(0, static_cast<std::int64_t>(a.size()), 0, static_cast<std::int64_t>(b.size()), 0);
    work = state.m_workRemaining;
    return Result{std::move(state.m_ops), true};
}

void MyersDiff::append(const Op& op) {
    if (op.a.isEmpty() && op.b.isEmpty()) return;
    if (!m_ops.empty()) {
        Op& last = m_ops.back();
        if (last.kind == op.kind && last.a.upperBound == op.a.lowerBound && last.b.upperBound == op.b.lowerBound) {
            last.a.upperBound = op.a.upperBound;
            last.b.upperBound = op.b.upperBound;
            return;
        }
    }
    m_ops.push_back(op);
}

void MyersDiff::run(std::int64_t aLow0, std::int64_t aHigh0, std::int64_t bLow0, std::int64_t bHigh0, int forkDepth) {
    std::vector<Work> stack;
    stack.push_back(Work{false, aLow0, aHigh0, bLow0, bHigh0, {}});
    while (!stack.empty()) {
        Work work = stack.back();
        stack.pop_back();
        if (work.isEmit) {
            append(work.op);
            continue;
        }
        std::int64_t aLow = work.aLow, aHigh = work.aHigh, bLow = work.bLow, bHigh = work.bHigh;

        std::int64_t p = 0;
        while (aLow + p < aHigh && bLow + p < bHigh && m_a[aLow + p] == m_b[bLow + p]) ++p;
        if (p > 0) {
            append(Op{OpKind::equal, {aLow, aLow + p}, {bLow, bLow + p}});
            aLow += p;
            bLow += p;
        }
        std::int64_t s = 0;
        while (aHigh - s > aLow && bHigh - s > bLow && m_a[aHigh - 1 - s] == m_b[bHigh - 1 - s]) ++s;
        if (s > 0) {
            Work emit;
            emit.isEmit = true;
            emit.op = Op{OpKind::equal, {aHigh - s, aHigh}, {bHigh - s, bHigh}};
            stack.push_back(emit);
            aHigh -= s;
            bHigh -= s;
        }

        std::int64_t n = aHigh - aLow;
        std::int64_t m = bHigh - bLow;
        if (n == 0 && m == 0) continue;
        if (n == 0) {
            append(Op{OpKind::insert, {aLow, aLow}, {bLow, bHigh}});
            continue;
        }
        if (m == 0) {
            append(Op{OpKind::remove, {aLow, aHigh}, {bLow, bLow}});
            continue;
        }
        auto split = m_stepCap > 0 ? bisect<true>(aLow, n, bLow, m) : bisect<false>(aLow, n, bLow, m);
        if (!split || (split->first == 0 && split->second == 0) || (split->first == n && split->second == m)) {
            append(Op{OpKind::remove, {aLow, aHigh}, {bLow, bLow}});
            append(Op{OpKind::insert, {aHigh, aHigh}, {bLow, bHigh}});
            continue;
        }
        auto [x, y] = *split;
        if (forkDepth > 0 && n + m >= m_threading.minForkLines) {
            // Regions only get smaller from here: this is the one split of the run worth forking.
            solveHalves(aLow, aLow + x, aHigh, bLow, bLow + y, bHigh, forkDepth);
            forkDepth = 0;
            continue;
        }
        stack.push_back(Work{false, aLow + x, aHigh, bLow + y, bHigh, {}});
        stack.push_back(Work{false, aLow, aLow + x, bLow, bLow + y, {}});
    }
}

// The halves of a split, solved side by side, each first with the whole budget that is left. Run
// one after the other, the second would get what the first leaves: when the two together cost
// that much or more (or either ran out), the second is solved again with exactly that, so the
// result and the charges are those of solving them in turn.
void MyersDiff::solveHalves(std::int64_t aLow, std::int64_t aMid, std::int64_t aHigh, std::int64_t bLow,
                            std::int64_t bMid, std::int64_t bHigh, int forkDepth) {
    const std::int64_t budget = m_workRemaining;
    MyersDiff first(m_a, m_b, budget, 0, m_threading);
    MyersDiff second(m_a, m_b, budget, 0, m_threading);
    {
        TaskGroup group;
        group.run([&] { first.run(aLow, aMid, bLow, bMid, forkDepth - 1); });
        second.run(aMid, aHigh, bMid, bHigh, forkDepth - 1);
        group.wait();
    }
    const std::int64_t firstCost = budget - first.m_workRemaining;
    const std::int64_t secondCost = budget - second.m_workRemaining;
    if (first.m_isApproximate || second.m_isApproximate || budget - firstCost - secondCost <= 0) {
        second = MyersDiff(m_a, m_b, budget - firstCost, 0, m_threading);
        second.run(aMid, aHigh, bMid, bHigh, forkDepth - 1);
    } else {
        second.m_workRemaining = budget - firstCost - secondCost;
    }
    for (const Op& op : first.m_ops) append(op);
    for (const Op& op : second.m_ops) append(op);
    m_isApproximate = m_isApproximate || first.m_isApproximate || second.m_isApproximate;
    m_workRemaining = second.m_workRemaining;
}

template <bool kBounded>
std::optional<std::pair<std::int64_t, std::int64_t>> MyersDiff::bisect(std::int64_t aLow, std::int64_t n,
                                                                       std::int64_t bLow, std::int64_t m) {
    if (m_workRemaining <= 0) {
        m_isApproximate = true;
        return std::nullopt;
    }
    const std::int64_t maxD = (n + m + 1) / 2;
    // The vectors only need room for the steps the budget can pay for; the step that exhausts it is
    // charged below without running, so the outcome is the same as with vectors sized by maxD.
    const std::int64_t affordable = std::min(maxD, firstUnaffordableStep(m_workRemaining));
    const bool capped = kBounded && m_stepCap < affordable;
    const std::int64_t loopEnd = capped ? m_stepCap : affordable;
    const std::int64_t offset = loopEnd;
    const std::int64_t vLength = 2 * loopEnd + 2;
    // Each vector keeps its even and its odd diagonals apart, a cache line between them: a step
    // writes one parity and reads the other, so two threads on the two directions of a step never
    // write into a line that the other reads.
    const std::int64_t half = loopEnd + 1;
    const std::int64_t stride = half + kParityGap;
    if (m_vCapacity < 2 * stride) {
        m_v1 = std::make_unique_for_overwrite<std::int64_t[]>(static_cast<std::size_t>(2 * stride));
        m_v2 = std::make_unique_for_overwrite<std::int64_t[]>(static_cast<std::size_t>(2 * stride));
        m_vCapacity = 2 * stride;
    }
    const Furthest v1{{m_v1.get(), m_v1.get() + stride}};
    const Furthest v2{{m_v2.get(), m_v2.get() + stride}};
    const std::int64_t delta = n - m;
    // The entries are made "not reached" (-1) as the steps come to them rather than all at once:
    // step d reads as far as d + 1 diagonals from the middle, and d + |delta| for the meeting.
    // Searches that meet early touch only that much of vectors sized by the budget.
    std::int64_t filled = -1;
    auto reach = [&](std::int64_t d) {
        const std::int64_t wanted = std::min(loopEnd + 1, d + 1 + (delta < 0 ? -delta : delta));
        for (std::int64_t r = filled + 1; r <= wanted; ++r) {
            for (const std::int64_t i : {offset - r, offset + r}) {
                if (i < 0 || i >= vLength) continue;
                v1[i] = -1;
                v2[i] = -1;
            }
        }
        filled = std::max(filled, wanted);
    };
    reach(0);
    v1[offset + 1] = 0;
    v2[offset + 1] = 0;

    const std::int32_t* a = m_a.data() + aLow;
    const std::int32_t* b = m_b.data() + bLow;
    const bool front = delta % 2 != 0;

    const Search search{a, b, n, m, delta, offset, vLength, front, v1, v2};
    // Step d forward writes v1 on the diagonals of d's parity; with an odd delta it reads v2 of
    // step d - 1 to find the paths meeting. Step d in reverse writes v2 on the diagonals of d's
    // parity; with an even delta it reads v1 of step d.
    Frontier forwardFrontier, reverseFrontier;
    auto forward = [&](std::int64_t d) { return step<kBounded, false>(search, d, forwardFrontier); };
    auto reverse = [&](std::int64_t d) { return step<kBounded, true>(search, d, reverseFrontier); };
    // Charges step d; false when the budget is spent.
    auto charge = [&](std::int64_t d) {
        m_workRemaining -= 4 * d + 2;
        if (m_workRemaining > 0) return true;
        m_isApproximate = true;
        return false;
    };

    // Wide steps run their two directions side by side, which touch disjoint parities: with an odd
    // delta, step d forward beside step d in reverse (only the forward one looks for the meeting,
    // in v2 of step d - 1); with an even delta, step d forward beside step d - 1 in reverse (only
    // the reverse one looks, in v1 of step d - 1). The results are taken in the order of the plain
    // loop, so a meeting or the end of the budget there discards what the other direction did.
    std::optional<Partner> partner;
    const bool mayPair = !kBounded && m_threading.threads > 1 && loopEnd >= m_threading.minRoundWidth;
    auto wide = [&](std::int64_t d) { return mayPair && d >= m_threading.minRoundWidth; };
    bool reversePending = false;  // an even delta: step d - 1 in reverse still to run
    Split reverseSplit;
    std::int64_t reverseStep = 0;
    auto reverseJob = [&] { reverseSplit = reverse(reverseStep); };

    for (std::int64_t d = 0; d < loopEnd; ++d) {
        if (d % 64 == 0) checkCancellation();
        reach(d);
        if (front) {
            if (!charge(d)) return std::nullopt;
            if (wide(d)) {
                if (!partner) partner.emplace();
                reverseStep = d;
                partner->post(reverseJob);
                const Split split = forward(d);
                partner->finish();
                if (split) return split;
                continue;
            }
            if (Split split = forward(d)) return split;
            if (Split split = reverse(d)) return split;
            continue;
        }
        if (reversePending) {
            if (wide(d)) {
                if (!partner) partner.emplace();
                reverseStep = d - 1;
                partner->post(reverseJob);
                // Step d forward finds no meeting with an even delta: it only extends.
                forward(d);
                partner->finish();
                if (reverseSplit) return reverseSplit;
                if (!charge(d)) return std::nullopt;
                continue;
            }
            reversePending = false;
            if (Split split = reverse(d - 1)) return split;
        }
        if (!charge(d)) return std::nullopt;
        if (Split split = forward(d)) return split;
        if (wide(d + 1) && d + 1 < loopEnd) {
            reversePending = true;
            continue;
        }
        if (Split split = reverse(d)) return split;
    }
    if (reversePending) {
        if (Split split = reverse(loopEnd - 1)) return split;
    }
    if (capped) {
        // Out of steps, not of budget: split where the search got furthest. The part that path
        // covered is solved again from the split, cheaply, since its distance is at most the cap.
        if (forwardFrontier.best >= reverseFrontier.best) return std::pair{forwardFrontier.x, forwardFrontier.y};
        return std::pair{reverseFrontier.x, reverseFrontier.y};
    }
    if (loopEnd < maxD) {
        // The step that the budget cannot pay for.
        if (loopEnd % 64 == 0) checkCancellation();
        m_workRemaining -= 4 * loopEnd + 2;
        m_isApproximate = true;
    }
    return std::nullopt;
}

}  // namespace brindleaf
