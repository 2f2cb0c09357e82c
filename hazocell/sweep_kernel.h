// The double route's sweep over the graded board, written once for vectors of N lanes
// and built for each vector unit: sweep_avx512.cpp, sweep_avx2.cpp and sweep_portable.cpp
// include it, each compiled for its own instruction set (board.cpp says how it works and
// why it gives the defined bits). Everything here is local to the including file, so that
// no function built for one instruction set can stand in for another's.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/kernel_vectors.h"
#include "hazocell/board.h"

namespace hazo {
namespace {


// A column of m in double: its 32 degrees after 8 spare places, so that the rows above and
// below a vector of the column load as they lie.
constexpr int kWideTop = 8;
using WideColumn = double[kWideTop + MAXY + 8];

// The new degree of one cell, v its sum and x its old degree, as a vector of lanes or one
// float: the definition's tests in the form that needs no branch, minima and maxima of
// the rule's differences (as the comparisons give them, so that each is one instruction).
// With mayBeNaN, a NaN sum, which only an inexact neighbourhood gives, leaves the degree
// as it is. (Inlined wherever it is used, and its vectors passed by reference: the builds
// for different vector units pass a vector by value differently.)
template <bool mayBeNaN, typename F>
CELLS_INLINE void ruleOf(const F& v, const F& x, F& r) {
  const F zero = F{} + 0.0f, half = F{} + 0.5f, one = F{} + 1.0f, two = F{} + 2.0f, four = F{} + 4.0f;
  const F rise = v - one, fall = four - v, birth = v - two;
  const F peak = rise < fall ? rise : fall;
  const F floor = peak > zero ? peak : zero;
  const F live = floor < one ? floor : one;
  const F dmin = birth < fall ? birth : fall;
  const F dead = dmin > zero ? dmin : x;
  if constexpr (mayBeNaN) {
    r = (x >= half) & (v == v) ? live : dead;
  } else {
    r = x >= half ? live : dead;
  }
}

#if CELLS_KERNEL_VECTORS

// The lanes of a vector of doubles that hold its first and its last element.
template <int N>
CELLS_INLINE void edgeLanes(typename common::Lanes<N>::L& first, typename common::Lanes<N>::L& last) {
  first = typename common::Lanes<N>::L{};
  last = first;
  first[0] = -1;
  last[N / 2 - 1] = -1;
}

// One column's P and T from its old degrees in double (see "The pass"); the rows above
// 0 and below 31 come across the edge, or from the zero halo row.
template <int N>
CELLS_INLINE void columnSums(const double* column, bool wrap, double* p, double* t) {
  using L = common::Lanes<N>;
  constexpr int kD = N / 2;
  typename L::L first, last;
  edgeLanes<N>(first, last);
  const typename L::D above = typename L::D{} + (wrap ? column[MAXY - 1] : 0.0);
  const typename L::D below = typename L::D{} + (wrap ? column[0] : 0.0);
  for (int y = 0; y < MAXY; y += kD) {
    typename L::D up, centre, down;
    std::memcpy(&up, column + y - 1, sizeof up);
    std::memcpy(&centre, column + y, sizeof centre);
    std::memcpy(&down, column + y + 1, sizeof down);
    if (y == 0) up = first ? above : up;
    if (y + kD == MAXY) down = last ? below : down;
    const typename L::D pair = up + down, triple = pair + centre;
    std::memcpy(p + y, &pair, sizeof pair);
    std::memcpy(t + y, &triple, sizeof triple);
  }
}

// Converts a column of m into double.
template <int N>
CELLS_INLINE void widenColumn(const float* column, WideColumn& wide) {
  using L = common::Lanes<N>;
  for (int y = 0; y < MAXY; y += N) {
    typename L::F f;
    std::memcpy(&f, column + y, sizeof f);
    typename L::D low, high;
    common::widen<N>(f, low, high);
    std::memcpy(wide + kWideTop + y, &low, sizeof low);
    std::memcpy(wide + kWideTop + y + N / 2, &high, sizeof high);
  }
}

// The new degrees and census of column c from the triples of its neighbour columns and
// its own pairs; the cells marked in need take the sums in sums instead.
template <int N>
CELLS_INLINE void columnStep(float* column, const double* left, const double* right,
                             const double* pair, std::uint32_t need, const float* sums,
                             typename common::Lanes<N>::I (&tally)[3]) {
  using L = common::Lanes<N>;
  using F = typename L::F;
  using I = typename L::I;
  constexpr int kD = N / 2;
  for (int y = 0; y < MAXY; y += N) {
    typename L::D a0, b0, c0, a1, b1, c1;
    std::memcpy(&a0, left + y, sizeof a0);
    std::memcpy(&b0, right + y, sizeof b0);
    std::memcpy(&c0, pair + y, sizeof c0);
    std::memcpy(&a1, left + y + kD, sizeof a1);
    std::memcpy(&b1, right + y + kD, sizeof b1);
    std::memcpy(&c1, pair + y + kD, sizeof c1);
    F v;
    common::narrow<N>(a0 + b0 + c0, a1 + b1 + c1, v);
    F x;
    std::memcpy(&x, column + y, sizeof x);
    F r;
    if (need == 0) {
      ruleOf<false>(v, x, r);
    } else {
      I lane{};
      for (int k = 0; k < N; k++) lane[k] = k;
      F e;
      std::memcpy(&e, sums + y, sizeof e);
      const I marked = ((I{} + static_cast<std::int32_t>(need >> y)) >> lane & 1) != 0;
      v = marked ? e : v;
      ruleOf<true>(v, x, r);
    }
    std::memcpy(column + y, &r, sizeof r);
    tally[0] -= r == 1.0f;
    tally[1] -= r == 0.0f;
    tally[2] -= r >= 0.5f;  // the ones too: taken off at the end
  }
}

// The whole sweep in N lanes. A column is converted to double three columns ahead of its
// use, so that its vectors load from memory written well before: a load that straddles
// writes still on their way to the cache waits for them.
template <int N>
CELLS_INLINE void sweep(bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  using I = typename common::Lanes<N>::I;
  constexpr int kAhead = 3;
  alignas(64) WideColumn wide[kAhead + 1], last;
  alignas(64) double t[3][MAXY], p[2][MAXY], t0[MAXY], zeros[MAXY] = {};
  double *tLeft = t[0], *tHere = t[1], *tAhead = t[2], *pHere = p[0], *pAhead = p[1];
  // Column 0's left neighbour is column 63, or the halo; column 63's right one is
  // column 0 as it was.
  widenColumn<N>(m[MAXX - 1], last);
  for (int c = 0; c < kAhead; c++) widenColumn<N>(m[c], wide[c]);
  columnSums<N>(last + kWideTop, wrap, pAhead, tLeft);
  if (!wrap) tLeft = zeros;
  columnSums<N>(wide[0] + kWideTop, wrap, pHere, tHere);
  std::memcpy(t0, tHere, sizeof t0);
  I tally[3] = {};
  for (int c = 0; c < MAXX; c++) {
    if (c + kAhead < MAXX) widenColumn<N>(m[c + kAhead], wide[(c + kAhead) % (kAhead + 1)]);
    if (c + 1 < MAXX) {
      columnSums<N>(wide[(c + 1) % (kAhead + 1)] + kWideTop, wrap, pAhead, tAhead);
    } else {
      tAhead = wrap ? t0 : zeros;
    }
    columnStep<N>(m[c], tLeft, tAhead, pHere, need[c], sums ? sums[c] : nullptr, tally);
    // The triples move one column left; the spent buffer takes the next column (t[0]
    // when the halo stood in for column 63).
    double* spent = tLeft == zeros ? t[0] : tLeft;
    tLeft = tHere;
    tHere = tAhead;
    tAhead = spent;
    double* const pSpent = pHere;  // (std::swap would be one more function built for each unit)
    pHere = pAhead;
    pAhead = pSpent;
  }
  std::int32_t totals[3] = {};
  for (int k = 0; k < N; k++)
    for (int i = 0; i < 3; i++) totals[i] += tally[i][k];
  s1 = static_cast<std::int16_t>(totals[0]);
  s2 = static_cast<std::int16_t>(totals[1]);
  s3 = static_cast<std::int16_t>(totals[2] - totals[0]);
  s4 = static_cast<std::int16_t>(MAXX * MAXY - totals[1] - totals[2]);
}

#else  // no vector types: the same sweep cell by cell

void sweepCells(bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  static double t[MAXX + 2][MAXY], p[MAXX][MAXY];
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
  s4 = s3 = s2 = s1 = 0;
  for (int c = 0; c < MAXX; c++) {
    for (int y = 0; y < MAXY; y++) {
      float v = static_cast<float>(t[c][y] + t[c + 2][y] + p[c][y]);
      if (need[c] >> y & 1) v = sums[c][y];
      float r;
      ruleOf<true>(v, m[c][y], r);
      m[c][y] = r;
      countCell(m[c][y]);
    }
  }
}

#endif


}  // namespace
}  // namespace hazo
