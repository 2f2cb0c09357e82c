// The fused peer's step for N float lanes, included by one file for each vector unit,
// each compiled for its own instruction set; everything here is local to that file.
//
// One pass over the columns. Each column is widened to double once, with its wrap rows
// (row 31 above row 0, row 0 below row 31), and kept while it is a neighbour column; the
// eight neighbours of N cells are added in double, in two vectors of N / 2, rounded to
// float once, and the rule and the census follow on the same registers. The step is in
// place: the old degrees of the column to the left and of column 0 live on in their
// widened copies.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "bench/fused_peer.h"

namespace peer {
namespace {

// N cells (F), N / 2 cells (H), N / 2 sums (D), N masks or counts (I). Spelled out for
// each N: GCC drops a vector size that depends on a template parameter.
template <int N>
struct PeerLanes;
template <>
struct PeerLanes<8> {
  using F = float __attribute__((vector_size(32)));
  using H = float __attribute__((vector_size(16)));
  using D = double __attribute__((vector_size(32)));
  using I = std::int32_t __attribute__((vector_size(32)));
};
template <>
struct PeerLanes<16> {
  using F = float __attribute__((vector_size(64)));
  using H = float __attribute__((vector_size(32)));
  using D = double __attribute__((vector_size(64)));
  using I = std::int32_t __attribute__((vector_size(64)));
};

// A column as doubles: [0] row 31, [1 .. 32] rows 0 .. 31, [33] row 0.
constexpr int kWide = kRows + 2;
struct alignas(64) WideColumn {
  double d[kWide];
};

template <int N>
[[gnu::always_inline]] inline void widen(const float* column, WideColumn& w) {
  using L = PeerLanes<N>;
  for (int y = 0; y < kRows; y += N / 2) {
    typename L::H h;
    std::memcpy(&h, column + y, sizeof h);
    const typename L::D d = __builtin_convertvector(h, typename L::D);
    std::memcpy(w.d + 1 + y, &d, sizeof d);
  }
  w.d[0] = column[kRows - 1];
  w.d[kRows + 1] = column[0];
}

template <int N>
[[gnu::always_inline]] inline typename PeerLanes<N>::D at(const WideColumn& w, int i) {
  typename PeerLanes<N>::D d;
  std::memcpy(&d, w.d + i, sizeof d);
  return d;
}

// The sums of the N / 2 cells from row y on, in double, in the order left column (above,
// beside, below), own column (above, below), right column (above, beside, below).
template <int N>
[[gnu::always_inline]] inline typename PeerLanes<N>::D sumsAt(const WideColumn& l, const WideColumn& c,
                                                              const WideColumn& r, int y) {
  typename PeerLanes<N>::D s = at<N>(l, y);
  s += at<N>(l, y + 1);
  s += at<N>(l, y + 2);
  s += at<N>(c, y);
  s += at<N>(c, y + 2);
  s += at<N>(r, y);
  s += at<N>(r, y + 1);
  s += at<N>(r, y + 2);
  return s;
}

template <int N, std::size_t... K>
[[gnu::always_inline]] inline typename PeerLanes<N>::F joined(const typename PeerLanes<N>::H& a,
                                                              const typename PeerLanes<N>::H& b,
                                                              std::index_sequence<K...>) {
  return __builtin_shufflevector(a, b, K...);
}

// The rule on N cells, sum v and old degree x, its tests as the table states them: a live
// cell (x >= 0.5) takes 0 for v <= 1 or v >= 4, v - 1 below 2, 1 up to 3 and 4 - v below
// 4; a dead one v - 2 on (2, 3] and 4 - v on (3, 4), else keeps x. Where no test holds (a
// NaN sum) the cell keeps x.
template <int N>
[[gnu::always_inline]] inline typename PeerLanes<N>::F ruleAt(const typename PeerLanes<N>::F& v,
                                                              const typename PeerLanes<N>::F& x) {
  using F = typename PeerLanes<N>::F;
  const F zero = F{}, one = zero + 1.0f, four = zero + 4.0f;
  const F falling = four - v;
  const F liveCell = (v <= 1.0f || v >= 4.0f) ? zero
                     : v < 2.0f               ? v - 1.0f
                     : v <= 3.0f              ? one
                     : v < 4.0f               ? falling
                                              : x;
  const F deadCell = (v > 2.0f && v <= 3.0f) ? v - 2.0f : (v > 3.0f && v < 4.0f) ? falling : x;
  return x >= 0.5f ? liveCell : deadCell;
}

template <int N>
PeerCensus fusedStep(float* cells) {
  using L = PeerLanes<N>;
  using F = typename L::F;
  using I = typename L::I;
  // Column c widened lies in ring[(c + 1) % 4], two columns ahead of the one at hand, so
  // that its stores are done before the sums read them a row apart; the old column 0, the
  // right neighbour of the last column, in first.
  WideColumn ring[4], first;
  widen<N>(cells + (kColumns - 1) * kRows, ring[0]);
  widen<N>(cells, ring[1]);
  widen<N>(cells, first);
  widen<N>(cells + kRows, ring[2]);
  I ones{}, zeros{}, halves{};
  for (int x = 0; x < kColumns; x++) {
    if (x + 2 < kColumns) widen<N>(cells + (x + 2) * kRows, ring[(x + 3) % 4]);
    const WideColumn& left = ring[x % 4];
    const WideColumn& here = ring[(x + 1) % 4];
    const WideColumn& right = x + 1 < kColumns ? ring[(x + 2) % 4] : first;
    float* column = cells + x * kRows;
    for (int y = 0; y < kRows; y += N) {
      const auto low = __builtin_convertvector(sumsAt<N>(left, here, right, y), typename L::H);
      const auto high = __builtin_convertvector(sumsAt<N>(left, here, right, y + N / 2), typename L::H);
      const F v = joined<N>(low, high, std::make_index_sequence<N>{});
      F old;
      std::memcpy(&old, column + y, sizeof old);
      const F r = ruleAt<N>(v, old);
      std::memcpy(column + y, &r, sizeof r);
      ones -= r == 1.0f;
      zeros -= r == 0.0f;
      halves -= r >= 0.5f;  // the ones too
    }
  }
  PeerCensus census;
  for (int k = 0; k < N; k++) {
    census.s1 += ones[k];
    census.s2 += zeros[k];
    census.s3 += halves[k];
  }
  census.s3 -= census.s1;
  census.s4 = kColumns * kRows - census.s1 - census.s2 - census.s3;
  return census;
}

}  // namespace
}  // namespace peer
