// The sweep over the graded board, in fixed point or in double, written once for vectors
// of N lanes and built for each vector unit: sweep_avx512.cpp, sweep_avx2.cpp and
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
#include "hazocell/sweep.h"

namespace hazo {
namespace {

// The new degree of one cell under the default rule (breakpoints 1, 2, 3, 4, widths 1,
// live at 0.5), v its sum and x its old degree, as a vector of lanes or one float:
// common::lifeShaped, with its constants in registers. assigns is set where the rule gave
// the cell a degree, which is then common::exactInFixed (board.cpp); elsewhere x stands.
// (Inlined wherever it is used, and its vectors passed by reference: the builds for
// different vector units pass a vector by value differently.)
template <bool mayBeNaN, typename F, typename M>
CELLS_INLINE void ruleOf(const F& v, const F& x, F& r, M& assigns) {
  static const common::Breakpoints kDefault{};
  const common::RuleLanes<F> rule(kDefault);
  const M alive = x >= F{} + 0.5f;
  common::lifeShaped<mayBeNaN, true, false>(rule, alive, v, x, r, assigns);
}

#if CELLS_KERNEL_VECTORS

// The new degrees and census of column c from the triples of its neighbour columns and
// its own pairs, in Format (common/kernel_vectors.h); the cells marked in need take the
// sums in sums instead (kGiven: need is not 0; a column that takes none has no NaN among
// its sums, every neighbourhood being fixed or, in double, exact). With kMarks, the
// column's marks in unfixed lose the cells the rule assigned (without, it has none).
template <int N, typename Format, bool kMarks, bool kGiven>
CELLS_INLINE void columnStepOf(float* column, const typename Format::E* left, const typename Format::E* right,
                               const typename Format::E* pair, std::uint32_t need, const float* sums,
                               typename common::Lanes<N>::I (&tally)[3], std::uint32_t& unfixedCells) {
  using L = common::Lanes<N>;
  using F = typename L::F;
  using I = typename L::I;
  std::uint32_t assignedCells = 0;  // bit y of each cell (c, y) that the rule assigned
  for (int y = 0; y < MAXY; y += N) {
    F v;
    Format::sumsAt(left, right, pair, y, v);
    F x;
    std::memcpy(&x, column + y, sizeof x);
    F r;
    I assigns;
    if constexpr (!kGiven) {
      ruleOf<false>(v, x, r, assigns);
    } else {
      I lane{};
      for (int k = 0; k < N; k++) lane[k] = k;
      F e;
      std::memcpy(&e, sums + y, sizeof e);
      const I given = ((I{} + static_cast<std::int32_t>(need >> y)) >> lane & 1) != 0;
      v = given ? e : v;
      ruleOf<true>(v, x, r, assigns);
    }
    std::memcpy(column + y, &r, sizeof r);
    common::countWhere<common::Test::equal>(tally[0], r, 1.0f);
    common::countWhere<common::Test::equal>(tally[1], r, 0.0f);
    common::countWhere<common::Test::atLeast>(tally[2], r, 0.5f);  // the ones too: taken off at the end
    if constexpr (kMarks) assignedCells |= common::laneBits<N>(assigns) << y;
  }
  if constexpr (kMarks) unfixedCells &= ~assignedCells;
}

template <int N, typename Format>
CELLS_INLINE void columnStep(float* column, const typename Format::E* left, const typename Format::E* right,
                             const typename Format::E* pair, std::uint32_t need, const float* sums,
                             typename common::Lanes<N>::I (&tally)[3], std::uint32_t& unfixedCells) {
  if (need != 0)
    columnStepOf<N, Format, true, true>(column, left, right, pair, need, sums, tally, unfixedCells);
  else if (unfixedCells != 0)
    columnStepOf<N, Format, true, false>(column, left, right, pair, need, sums, tally, unfixedCells);
  else
    columnStepOf<N, Format, false, false>(column, left, right, pair, need, sums, tally, unfixedCells);
}

// The whole sweep in N lanes (common::sweepColumnsIn), with the census tallied as it goes.
template <int N, typename Format>
struct Step {
  CompactSweep& b;
  const std::uint32_t* need;
  const float (*sums)[MAXY];
  typename common::Lanes<N>::I tally[3] = {};
  CELLS_INLINE void operator()(int c, const typename Format::E* left, const typename Format::E* right,
                               const typename Format::E* pair) {
    columnStep<N, Format>(b.m[c], left, right, pair, need[c], sums ? sums[c] : nullptr, tally, b.unfixed[c]);
  }
};

// s1..s4 from the lanes of the tallies.
template <int N>
CELLS_INLINE void storeCensus(CompactSweep& b, const typename common::Lanes<N>::I (&tally)[3]) {
  std::int32_t totals[3] = {};
  for (int k = 0; k < N; k++)
    for (int i = 0; i < 3; i++) totals[i] += tally[i][k];
  b.census = Census{totals[0], totals[1], totals[2] - totals[0], MAXX * MAXY - totals[1] - totals[2]};
}

template <int N, typename Format>
CELLS_INLINE void sweepIn(CompactSweep& b, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  Step<N, Format> step{b, need, sums, {}};
  common::sweepColumnsIn<N, Format, MAXX, MAXY, 1>(&b.m[0][0], wrap, step);
  storeCensus<N>(b, step.tally);
}

// The sweep of a board whose degrees are all fixed, as common::sweepColumnsIn goes in
// fixed point, with the triples of the column ahead and the partial sums of the column at
// hand held in registers (or where the compiler keeps them) instead of buffers: the route
// of nearly every step. The sum of (c, y) is w[c] + T[c + 1], w[c] = T[c - 1] + P[c]
// (integer sums, exact: board.cpp). With kGiven, the cells marked in need take the sums in
// sums instead, and a column that has marks loses those of the cells the rule assigned
// (every unfixed cell is in need, its own neighbourhood holding it); a column with none
// goes as without.
template <int N, bool kGiven>
CELLS_INLINE void sweepFixedBoard(CompactSweep& b, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  using L = common::Lanes<N>;
  using F = typename L::F;
  using I = typename L::I;
  using U = typename L::U;
  static constexpr int K = MAXY / N;  // vectors a column (static: clang 14 cannot capture it)
  const auto lanes = std::make_index_sequence<N>{};
  // The pairs and triples of column c as it stands.
  float (*const m)[MAXY] = b.m;
  const auto sumsOf = [m, wrap, lanes](int c, U (&t)[K], U (&p)[K]) {
    U x[K];
    for (int k = 0; k < K; k++) common::FixedSums<N>::load(m[c] + k * N, x + k);
    const U before = wrap ? x[K - 1] : U{}, after = wrap ? x[0] : U{};
    for (int k = 0; k < K; k++) {
      const U up = common::rowAbove<U, N, 1>(k > 0 ? x[k - 1] : before, x[k], lanes);
      const U down = common::rowBelow<U, N, 1>(x[k], k + 1 < K ? x[k + 1] : after, lanes);
      p[k] = up + down;
      t[k] = p[k] + x[k];
    }
  };
  U w[K], here[K], first[K];
  {
    U t[K], p[K];
    sumsOf(MAXX - 1, t, p);
    sumsOf(0, here, p);
    for (int k = 0; k < K; k++) {
      w[k] = (wrap ? t[k] : U{}) + p[k];
      first[k] = here[k];  // column 0's triples, for the last column
    }
  }
  I tally[3] = {};
  I lane{};
  for (int k = 0; k < N; k++) lane[k] = k;
  for (int c = 0; c < MAXX; c++) {
    U ahead[K], pair[K];
    if (c + 1 < MAXX) {
      sumsOf(c + 1, ahead, pair);
    } else {
      for (int k = 0; k < K; k++) ahead[k] = wrap ? first[k] : U{};
    }
    float* column = m[c];
    const auto columnOf = [&](auto given) {
      std::uint32_t assignedCells = 0;
      for (int k = 0; k < K; k++) {
        F v = __builtin_convertvector((I)(w[k] + ahead[k]), F) * 0x1p-23f;
        F x;
        std::memcpy(&x, column + k * N, sizeof x);
        F r;
        I assigns;
        const std::uint32_t needHere = kGiven ? need[c] >> (k * N) & ((1ull << N) - 1) : 0;
        if (decltype(given)::value && needHere != 0) {
          F e;
          std::memcpy(&e, sums[c] + k * N, sizeof e);
          const I taken = ((I{} + static_cast<std::int32_t>(needHere)) >> lane & 1) != 0;
          v = taken ? e : v;
          ruleOf<true>(v, x, r, assigns);
          assignedCells |= common::laneBits<N>(assigns) << (k * N);
        } else {  // no cell here is unfixed, so none loses a mark
          ruleOf<false>(v, x, r, assigns);
        }
        std::memcpy(column + k * N, &r, sizeof r);
        common::countWhere<common::Test::equal>(tally[0], r, 1.0f);
        common::countWhere<common::Test::equal>(tally[1], r, 0.0f);
        common::countWhere<common::Test::atLeast>(tally[2], r, 0.5f);  // the ones too: taken off at the end
        if (c + 1 < MAXX) {
          w[k] = here[k] + pair[k];
          here[k] = ahead[k];
        }
      }
      if constexpr (decltype(given)::value) b.unfixed[c] &= ~assignedCells;
    };
    if (kGiven && need[c] != 0)
      columnOf(std::true_type{});
    else
      columnOf(std::false_type{});
  }
  storeCensus<N>(b, tally);
}

template <int N>
CELLS_INLINE void sweep(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need,
                        const float (*sums)[MAXY]) {
  if (fixed && sums == nullptr)
    sweepFixedBoard<N, false>(b, wrap, need, sums);
  else if (fixed)
    sweepFixedBoard<N, true>(b, wrap, need, sums);
  else
    sweepIn<N, common::DoubleSums<N>>(b, wrap, need, sums);
}

#else  // no vector types: the same sweep cell by cell

// Sums in double whatever the route: they are exact for fixed degrees as well.
void sweepCells(CompactSweep& b, bool /*fixed*/, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  float (*const m)[MAXY] = b.m;
  thread_local double t[MAXX + 2][MAXY], p[MAXX][MAXY];  // each thread its own: boards may step at once
  for (int c = 0; c < MAXX; c++) {
    const float* column = m[c];
    for (int y = 0; y < MAXY; y++) {
      const double up = y > 0 ? column[y - 1] : wrap ? column[MAXY - 1] : 0.0;
      const double down = y + 1 < MAXY ? column[y + 1] : wrap ? column[0] : 0.0;
      p[c][y] = up + down;
      t[c + 1][y] = p[c][y] + static_cast<double>(column[y]);
    }
  }
  for (int y = 0; y < MAXY; y++) {
    t[0][y] = wrap ? t[MAXX][y] : 0.0;
    t[MAXX + 1][y] = wrap ? t[1][y] : 0.0;
  }
  b.census = Census{};
  std::int64_t* const counts[] = {&b.census.s1, &b.census.s2, &b.census.s3, &b.census.s4};
  for (int c = 0; c < MAXX; c++) {
    for (int y = 0; y < MAXY; y++) {
      float v = static_cast<float>(t[c][y] + t[c + 2][y] + p[c][y]);
      if (need[c] >> y & 1) v = sums[c][y];
      float r;
      bool assigns;
      ruleOf<true>(v, m[c][y], r, assigns);
      m[c][y] = r;
      if (assigns) b.unfixed[c] &= ~(1u << y);
      ++*counts[censusClass(m[c][y]) - 1];
    }
  }
}

#endif


}  // namespace
}  // namespace hazo
