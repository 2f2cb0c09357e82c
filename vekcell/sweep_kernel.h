// The double route's sweep over the two-component board, written once for vectors of N
// lanes and built for each vector unit: sweep_avx512.cpp, sweep_avx2.cpp and
// sweep_portable.cpp include it, each compiled for its own instruction set (board.cpp says
// how it works and why it gives the defined bits). Everything here is local to the
// including file, so that no function built for one instruction set can stand in for
// another's.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/kernel_vectors.h"
#include "common/graded_rule.h"
#include "vekcell/sweep.h"

namespace vek {
namespace {

// The new life and death degrees of a cell under the default rules (breakpoints 1, 2, 3,
// 4 and 4, 5, 6, 7, widths 1, live above 0) from its sums v and w and its old degrees, as
// vectors of lanes or single floats: common::lifeShaped and common::deathShaped, with
// their constants in registers; both branch on the old life degree. A NaN sum, which only
// an inexact neighbourhood gives, leaves its degree as it is (with mayBeNaN). Every
// degree they assign is fixedDegree (board.cpp). (Inlined wherever it is used, and its
// vectors passed by reference: the builds for different vector units pass a vector by
// value differently.)
template <bool mayBeNaN, typename F>
CELLS_INLINE void rulesOf(const F& v, const F& w, const F& l0, const F& d0, F& l, F& d) {
  static const Rule kDefault{};
  const common::RuleLanes<F> life(kDefault.life), death(kDefault.death);
  const auto live = l0 > F{} + 0.0f;
  auto assigns = live;
  common::lifeShaped<mayBeNaN, true, false>(life, live, v, l0, l, assigns);
  common::deathShaped<mayBeNaN, true, false, true>(death, live, w, d0, d, assigns);
}

#if CELLS_KERNEL_VECTORS

float* floats(bdlv* column) { return reinterpret_cast<float*>(column); }

// The l and the d of N cells held in two vectors as they lie in memory (l, d of each cell
// in turn), apart and back, within each group of four lanes (one instruction each on
// x86-64 and ARM): lanes 4q .. 4q + 3 of the apart vectors hold the cells 2q, 2q + 1,
// N / 2 + 2q and N / 2 + 2q + 1 of the N. The rules and the census go lane by lane, so
// the order does not matter to them; cellOfLane gives it to what does.
constexpr int cellOfLane(int n, int j) { return j % 4 < 2 ? 2 * (j / 4) + j % 4 : n / 2 + 2 * (j / 4) + j % 4 - 2; }
// Where lane j of two vectors in memory order is taken from (of the two apart ones side
// by side, l first): lane j of the first (second) of them holds a float of cell j / 2
// (N / 2 + j / 2).
constexpr int laneOfCell(int n, int cell, int component) {
  const int half = cell >= n / 2 ? 1 : 0, c = cell - half * (n / 2);
  return component * n + 4 * (c / 2) + 2 * half + c % 2;
}
template <int N, std::size_t... K>
CELLS_INLINE void split(const typename common::Lanes<N>::F& a, const typename common::Lanes<N>::F& b,
                        typename common::Lanes<N>::F& l, typename common::Lanes<N>::F& d,
                        std::index_sequence<K...>) {
  constexpr auto from = [](int j, int component) {
    const int cell = cellOfLane(N, j);
    return (cell >= N / 2 ? N : 0) + 2 * (cell % (N / 2)) + component;
  };
  l = __builtin_shufflevector(a, b, from(K, 0)...);
  d = __builtin_shufflevector(a, b, from(K, 1)...);
}
template <int N, std::size_t... K>
CELLS_INLINE void interleave(const typename common::Lanes<N>::F& l, const typename common::Lanes<N>::F& d,
                             typename common::Lanes<N>::F& a, typename common::Lanes<N>::F& b,
                             std::index_sequence<K...>) {
  a = __builtin_shufflevector(l, d, laneOfCell(N, K / 2, K % 2)...);
  b = __builtin_shufflevector(l, d, laneOfCell(N, N / 2 + K / 2, K % 2)...);
}

// -1 in the lanes where the degree is fixedDegree: its sign bit clear (no -0, negative
// or NaN of that sign), at most 1 (which excludes a NaN of the other sign), and 2^23 times
// it a whole number (which also excludes subnormals); that product converts to an integer
// and back unchanged exactly when it is whole and, as here, below 2^31 in magnitude.
template <int N>
CELLS_INLINE typename common::Lanes<N>::I fixedMask(const typename common::Lanes<N>::F& v) {
  using F = typename common::Lanes<N>::F;
  using I = typename common::Lanes<N>::I;
  const I whole = (I)common::FixedSums<N>::scaled(v);
  return ((I)v > -1) & (v <= 1.0f) & (__builtin_convertvector(whole, F) == v * 0x1p23f);
}

// The upper halves of the floats in a and b (upperHalf, sweep.h) in one vector of 16-bit
// lanes: lane j holds that of a[j / 2] for even j, of b[j / 2] for odd j.
template <int N, std::size_t... K>
CELLS_INLINE typename common::Lanes<N>::W upperHalves(const typename common::Lanes<N>::F& a,
                                                      const typename common::Lanes<N>::F& b,
                                                      std::index_sequence<K...>) {
  using W = typename common::Lanes<N>::W;
  using U = typename common::Lanes<N>::U;
  return __builtin_shufflevector((W)((U)a >> 16), (W)b, (K % 2 == 0 ? K : 2 * N + K)...);
}

// The sums of common::FixedSums<N>::sumsAt, but scaled by 2^-23 in the exponent (an
// integer subtraction, off the multipliers that the rules keep busy): exact for every
// sum from 1 on, as each whole number of 2^-23 that a sum of fixed degrees counts is, and
// a zero sum comes out as -2^106 instead, which every test of the rules takes as it
// takes 0: both lie at or below 1 (life) and 4 (death), where t and u are negative.
template <int N>
CELLS_INLINE void fixedSumsAt(const std::uint32_t* left, const std::uint32_t* right, const std::uint32_t* pair,
                              int at, typename common::Lanes<N>::F& v) {
  using U = typename common::Lanes<N>::U;
  using F = typename common::Lanes<N>::F;
  U a, b, c;
  std::memcpy(&a, left + at, sizeof a);
  std::memcpy(&b, right + at, sizeof b);
  std::memcpy(&c, pair + at, sizeof c);
  const F sum = __builtin_convertvector((typename common::Lanes<N>::I)(a + b + c), F);
  v = (F)((U)sum - (23u << 23));
}

// Census masks are -1 where they hold, so subtracting them counts; atLeastHalf counts
// the ones too, taken off at the end.
template <typename M>
struct Tally {
  M ones{}, zeros{}, atLeastHalf{};
};

// fixedDegreeTests and fixedProjectionTests (sweep.h) of the upper halves h, counted into
// a tally lane by lane (common::countWhere).
template <typename H, typename M>
CELLS_INLINE void countFixedDegreeTests(const H& h, Tally<M>& tally) {
  common::countWhere<common::Test::equal>(tally.ones, h, kUpperOfOne);
  common::countWhere<common::Test::equal>(tally.zeros, h, std::int16_t{0});
  common::countWhere<common::Test::above>(tally.atLeastHalf, h, kUpperBelowHalf);
}
template <typename H, typename M>
CELLS_INLINE void countFixedProjectionTests(const H& h, Tally<M>& tally) {
  common::countWhere<common::Test::equal>(tally.ones, h, kUpperOfOne);
  common::countWhere<common::Test::equal>(tally.zeros, h, kUpperOfMinusOne);
  common::countWhere<common::Test::above>(tally.atLeastHalf, h, std::int16_t{-1});
}

// Where a sweep tallies its census: in double, in 32-bit lanes, the degrees as they lie
// in memory (life in the even lanes); in fixed point, in the 16-bit lanes of upperHalves,
// a degree's component being (j / 2) % 2 in lane j. A 16-bit lane counts at most one
// degree of every N cells, 512 in a step at most.
template <int N, typename Format>
using TallyLanes = std::conditional_t<std::is_same_v<Format, common::FixedSums<N>>, typename common::Lanes<N>::W,
                                      typename common::Lanes<N>::I>;

// The new cells and census of column c from the triples of its neighbour columns and its
// own pairs, in Format (common/kernel_vectors.h); the cells marked in need take the sums
// in sums (l and d of each row in turn) instead. In double the census tests are the
// float comparisons and projectionTests, and the column's marks in unfixed are made
// afresh (the board's cells need not be fixed); in fixed point they are fixedDegreeTests
// and fixedProjectionTests (sweep.h), the projection's of two groups of N cells at once.
template <int N, typename Format>
CELLS_INLINE void columnStep(bdlv* cells, const typename Format::E* left, const typename Format::E* right,
                             const typename Format::E* pair, std::uint32_t need, const float* sums,
                             Tally<TallyLanes<N, Format>>& degrees, Tally<TallyLanes<N, Format>>& projection,
                             std::uint32_t& unfixedCells) {
  using L = common::Lanes<N>;
  using F = typename L::F;
  using I = typename L::I;
  using U = typename L::U;
  constexpr bool inDouble = !std::is_same_v<Format, common::FixedSums<N>>;
  float* column = floats(cells);
  U fixedCells{};  // bit y of each cell (x, y) whose new degrees are both fixed
  // In fixed point the census is taken after the rules, from the new column and its
  // l - d kept here: with the rules and the census in loops of their own, the tallies
  // and the rules' constants need not share the registers.
  alignas(64) float differences[MAXY];
  const auto group = [&](int k) CELLS_LAMBDA_INLINE {  // N cells from float k of the column
    F s[2];
    if constexpr (inDouble) {
      Format::sumsAt(left, right, pair, k, s[0]);
      Format::sumsAt(left, right, pair, k + N, s[1]);
    } else {
      fixedSumsAt<N>(left, right, pair, k, s[0]);
      fixedSumsAt<N>(left, right, pair, k + N, s[1]);
    }
    F o0, o1;
    std::memcpy(&o0, column + k, sizeof o0);
    std::memcpy(&o1, column + k + N, sizeof o1);
    F v, w, l0, d0, l, d;
    split<N>(s[0], s[1], v, w, std::make_index_sequence<N>{});
    split<N>(o0, o1, l0, d0, std::make_index_sequence<N>{});
    if (need == 0) {
      rulesOf<false>(v, w, l0, d0, l, d);
    } else {
      F e0, e1, ev, ew;
      std::memcpy(&e0, sums + k, sizeof e0);
      std::memcpy(&e1, sums + k + N, sizeof e1);
      split<N>(e0, e1, ev, ew, std::make_index_sequence<N>{});
      I cell{};
      for (int j = 0; j < N; j++) cell[j] = cellOfLane(N, j);
      const I marked = ((I{} + static_cast<std::int32_t>(need >> (k / 2))) >> cell & 1) != 0;
      v = marked ? ev : v;
      w = marked ? ew : w;
      rulesOf<true>(v, w, l0, d0, l, d);
    }
    F r0, r1;
    interleave<N>(l, d, r0, r1, std::make_index_sequence<N>{});
    std::memcpy(column + k, &r0, sizeof r0);
    std::memcpy(column + k + N, &r1, sizeof r1);
    if constexpr (inDouble) {
      // Both degrees in the lanes where they lie in memory: life in the even ones.
      common::countWhere<common::Test::equal>(degrees.ones, r0, 1.0f);
      common::countWhere<common::Test::equal>(degrees.zeros, r0, 0.0f);
      common::countWhere<common::Test::atLeast>(degrees.atLeastHalf, r0, 0.5f);
      common::countWhere<common::Test::equal>(degrees.ones, r1, 1.0f);
      common::countWhere<common::Test::equal>(degrees.zeros, r1, 0.0f);
      common::countWhere<common::Test::atLeast>(degrees.atLeastHalf, r1, 0.5f);
      I one, zero, half;
      projectionTests(l, d, one, zero, half);
      projection.ones -= one;
      projection.zeros -= zero;
      projection.atLeastHalf -= half;
      U bit;
      for (int j = 0; j < N; j++) bit[j] = 1u << (cellOfLane(N, j) + k / 2);
      fixedCells |= (U)(fixedMask<N>(l) & fixedMask<N>(d)) & bit;
    } else {
      const F difference = l - d;
      std::memcpy(differences + k / 2, &difference, sizeof difference);
    }
  };
  if constexpr (inDouble) {
    for (int k = 0; k < 2 * MAXY; k += 2 * N) group(k);
  } else {
    // (Unrolled in full: that pays in fixed point, not in double.)
#pragma GCC unroll 16
    for (int k = 0; k < 2 * MAXY; k += 2 * N) group(k);
  }
  if constexpr (!inDouble) {
    // Two groups of N cells at a time: their degrees in two vectors of upper halves, the
    // projections' in one.
#pragma GCC unroll 8
    for (int k = 0; k < 2 * MAXY; k += 4 * N) {
      const auto lanes = std::make_index_sequence<2 * N>{};
      for (int g = 0; g < 2; g++) {
        F r0, r1;
        std::memcpy(&r0, column + k + 2 * N * g, sizeof r0);
        std::memcpy(&r1, column + k + 2 * N * g + N, sizeof r1);
        countFixedDegreeTests(upperHalves<N>(r0, r1, lanes), degrees);
      }
      F a, b;
      std::memcpy(&a, differences + k / 2, sizeof a);
      std::memcpy(&b, differences + k / 2 + N, sizeof b);
      countFixedProjectionTests(upperHalves<N>(a, b, lanes), projection);
    }
  }
  if constexpr (inDouble) {
    std::uint32_t bits = 0;
    for (int j = 0; j < N; j++) bits |= fixedCells[j];
    unfixedCells = ~bits;
  }
}

// The counters of a row from the lanes k of a tally for which (k >> shift) % 2 is
// component, or from all of them when component is -1.
template <typename M>
CELLS_INLINE void store(const Tally<M>& tally, int shift, int component, std::int64_t& one, std::int64_t& zero,
                        std::int64_t& high, std::int64_t& rest) {
  long long ones = 0, zeros = 0, halves = 0;
  for (int k = 0; k < static_cast<int>(sizeof tally.ones / sizeof tally.ones[0]); k++) {
    if (component >= 0 && (k >> shift) % 2 != component) continue;
    ones += tally.ones[k];
    zeros += tally.zeros[k];
    halves += tally.atLeastHalf[k];
  }
  one = ones;
  zero = zeros;
  high = halves - ones;
  rest = MAXX * MAXY - zeros - halves;
}

// The whole sweep in N lanes (common::sweepColumnsIn, both components of a row side by
// side), with the census tallied as it goes.
template <int N, typename Format>
struct Step {
  CompactSweep& b;
  const std::uint32_t* need;
  const float (*sums)[2 * MAXY];
  Tally<TallyLanes<N, Format>> degrees{}, projection{};
  CELLS_INLINE void operator()(int c, const typename Format::E* left, const typename Format::E* right,
                               const typename Format::E* pair) {
    columnStep<N, Format>(b.m[c], left, right, pair, need[c], sums ? sums[c] : nullptr, degrees, projection,
                          b.unfixed[c]);
  }
};

template <int N, typename Format>
CELLS_INLINE void sweepIn(CompactSweep& b, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  Step<N, Format> step{b, need, sums, {}, {}};
  common::sweepColumnsIn<N, Format, MAXX, 2 * MAXY, 2>(floats(b.m[0]), wrap, step);
  constexpr int shift = std::is_same_v<Format, common::FixedSums<N>> ? 1 : 0;
  Census& c = b.census;
  store(step.degrees, shift, 0, c.s1, c.s2, c.s3, c.s4);
  store(step.degrees, shift, 1, c.s12, c.s22, c.s32, c.s42);
  store(step.projection, 0, -1, c.s13, c.s23, c.s33, c.s43);
}

template <int N>
CELLS_INLINE void sweep(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need,
                        const float (*sums)[2 * MAXY]) {
  if (fixed)
    sweepIn<N, common::FixedSums<N>>(b, wrap, need, sums);
  else
    sweepIn<N, common::DoubleSums<N>>(b, wrap, need, sums);
}

#else  // no vector types: the same sweep cell by cell

void sweepCells(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  bdlv (*const m)[MAXY] = b.m;
  std::uint32_t* const unfixed = b.unfixed;
  thread_local double t[MAXX + 2][2 * MAXY], p[MAXX][2 * MAXY];  // each thread its own: boards may step at once
  for (int c = 0; c < MAXX; c++) {
    const float* column = reinterpret_cast<const float*>(m[c]);
    for (int k = 0; k < 2 * MAXY; k++) {
      const double up = k >= 2 ? column[k - 2] : wrap ? column[k + 2 * MAXY - 2] : 0.0;
      const double down = k + 2 < 2 * MAXY ? column[k + 2] : wrap ? column[k + 2 - 2 * MAXY] : 0.0;
      p[c][k] = up + down;
      t[c + 1][k] = p[c][k] + static_cast<double>(column[k]);
    }
  }
  for (int k = 0; k < 2 * MAXY; k++) {
    t[0][k] = wrap ? t[MAXX][k] : 0.0;
    t[MAXX + 1][k] = wrap ? t[1][k] : 0.0;
  }
  std::int64_t tally[3][4] = {};
  std::int64_t projection[3] = {};  // the projection's tests, counted as the vector builds count them
  for (int c = 0; c < MAXX; c++) {
    for (int y = 0; y < MAXY; y++) {
      float v = static_cast<float>(t[c][2 * y] + t[c + 2][2 * y] + p[c][2 * y]);
      float w = static_cast<float>(t[c][2 * y + 1] + t[c + 2][2 * y + 1] + p[c][2 * y + 1]);
      if (need[c] >> y & 1) {
        v = sums[c][2 * y];
        w = sums[c][2 * y + 1];
      }
      bdlv& cell = m[c][y];
      float l, d;
      rulesOf<true>(v, w, cell.l, cell.d, l, d);
      cell = bdlv{l, d};
      if (!fixed) {
        const std::uint32_t bit = 1u << y;
        unfixed[c] = fixedDegree(l) && fixedDegree(d) ? unfixed[c] & ~bit : unfixed[c] | bit;
      }
      int one, zero, half;
      if (fixed) {
        const float degree[2] = {l, d};
        for (int row = 0; row < 2; row++) {
          fixedDegreeTests(upperHalf(degree[row]), one, zero, half);
          tally[row][0] += one;
          tally[row][1] += zero;
          tally[row][2] += half - one;
          tally[row][3] += 1 - zero - half;
        }
        fixedProjectionTests(upperHalf(l - d), one, zero, half);
      } else {
        tally[0][censusClass(l)]++;
        tally[1][censusClass(d)]++;
        projectionTests(l, d, one, zero, half);
      }
      projection[0] += one;
      projection[1] += zero;
      projection[2] += half;
    }
  }
  tally[2][0] = projection[0];
  tally[2][1] = projection[1];
  tally[2][2] = projection[2] - projection[0];
  tally[2][3] = MAXX * MAXY - projection[1] - projection[2];
  b.census = censusOf(tally);
}

#endif

}  // namespace
}  // namespace vek
