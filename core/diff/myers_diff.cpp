#include "core/diff/myers_diff.h"

#include <algorithm>
#include <cmath>

#include "core/base/cancellation.h"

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

}  // namespace

MyersDiff::Result MyersDiff::diff(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                                  std::int64_t workLimit) {
    MyersDiff state(a, b, workLimit);
    state.run();
    return Result{std::move(state.m_ops), state.m_isApproximate};
}

MyersDiff::Result MyersDiff::diffBounded(std::span<const std::int32_t> a, std::span<const std::int32_t> b,
                                         std::int64_t& work, std::int64_t stepCap) {
    MyersDiff state(a, b, work, std::max<std::int64_t>(stepCap, 2));
    state.run();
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

void MyersDiff::run() {
    std::vector<Work> stack;
    stack.push_back(
        Work{false, 0, static_cast<std::int64_t>(m_a.size()), 0, static_cast<std::int64_t>(m_b.size()), {}});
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
        stack.push_back(Work{false, aLow + x, aHigh, bLow + y, bHigh, {}});
        stack.push_back(Work{false, aLow, aLow + x, bLow, bLow + y, {}});
    }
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
    if (static_cast<std::int64_t>(m_v1.size()) < vLength) {
        m_v1.assign(static_cast<std::size_t>(vLength), -1);
        m_v2.assign(static_cast<std::size_t>(vLength), -1);
    } else {
        std::fill_n(m_v1.begin(), vLength, -1);
        std::fill_n(m_v2.begin(), vLength, -1);
    }
    std::int64_t* v1 = m_v1.data();
    std::int64_t* v2 = m_v2.data();
    v1[offset + 1] = 0;
    v2[offset + 1] = 0;

    const std::int32_t* a = m_a.data() + aLow;
    const std::int32_t* b = m_b.data() + bLow;
    const std::int64_t delta = n - m;
    const bool front = delta % 2 != 0;
    std::int64_t k1start = 0, k1end = 0, k2start = 0, k2end = 0;
    // The furthest-reaching ends so far (by x + y), forward and in reverse, for a capped bisection.
    std::int64_t bestForward = -1, forwardX = 0, forwardY = 0, bestReverse = -1, reverseX = 0, reverseY = 0;

    for (std::int64_t d = 0; d < loopEnd; ++d) {
        if (d % 64 == 0) checkCancellation();
        m_workRemaining -= 4 * d + 2;
        if (m_workRemaining <= 0) {
            m_isApproximate = true;
            return std::nullopt;
        }
        for (std::int64_t k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
            const std::int64_t i = offset + k1;
            std::int64_t x1 = (k1 == -d || (k1 != d && v1[i - 1] < v1[i + 1])) ? v1[i + 1] : v1[i - 1] + 1;
            std::int64_t y1 = x1 - k1;
            while (x1 < n && y1 < m && y1 >= 0 && a[x1] == b[y1]) {
                ++x1;
                ++y1;
            }
            v1[i] = x1;
            if constexpr (kBounded) {
                if (x1 <= n && y1 <= m && x1 + y1 > bestForward) {
                    bestForward = x1 + y1;
                    forwardX = x1;
                    forwardY = y1;
                }
            }
            if (x1 > n) {
                k1end += 2;
            } else if (y1 > m) {
                k1start += 2;
            } else if (front) {
                const std::int64_t j = offset + delta - k1;
                if (j >= 0 && j < vLength && v2[j] != -1 && x1 >= n - v2[j]) return std::pair{x1, y1};
            }
        }
        for (std::int64_t k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
            const std::int64_t i = offset + k2;
            std::int64_t x2 = (k2 == -d || (k2 != d && v2[i - 1] < v2[i + 1])) ? v2[i + 1] : v2[i - 1] + 1;
            std::int64_t y2 = x2 - k2;
            while (x2 < n && y2 < m && y2 >= 0 && a[n - x2 - 1] == b[m - y2 - 1]) {
                ++x2;
                ++y2;
            }
            v2[i] = x2;
            if constexpr (kBounded) {
                if (x2 <= n && y2 <= m && x2 + y2 > bestReverse) {
                    bestReverse = x2 + y2;
                    reverseX = n - x2;
                    reverseY = m - y2;
                }
            }
            if (x2 > n) {
                k2end += 2;
            } else if (y2 > m) {
                k2start += 2;
            } else if (!front) {
                const std::int64_t j = offset + delta - k2;
                if (j >= 0 && j < vLength && v1[j] != -1) {
                    const std::int64_t x1 = v1[j];
                    const std::int64_t y1 = offset + x1 - j;
                    if (x1 >= n - x2) return std::pair{x1, y1};
                }
            }
        }
    }
    if (capped) {
        // Out of steps, not of budget: split where the search got furthest. The part that path
        // covered is solved again from the split, cheaply, since its distance is at most the cap.
        if (bestForward >= bestReverse) return std::pair{forwardX, forwardY};
        return std::pair{reverseX, reverseY};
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
