// Helpers for the files that build a board's double route for one vector unit: widening
// floats to doubles and back, and the sweep over the columns that both boards share. Everything here is local
// to the including file, so that no function built for one instruction set can stand in
// for another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "common/kernels.h"

namespace common {
namespace {

// a < b ? a : b and a > b ? a : b, lane by lane (so the second operand where either is
// NaN), in one instruction each: GCC leaves the conditionals as compares and blends.
template <typename F>
CELLS_INLINE F minOf(const F& a, const F& b) {
#if defined(__AVX512F__)
  if constexpr (sizeof(F) == 64) return _mm512_min_ps(a, b);
#endif
#if defined(__AVX__)
  if constexpr (sizeof(F) == 32) return _mm256_min_ps(a, b);
#endif
#if defined(__SSE__)
  if constexpr (sizeof(F) == 16) return _mm_min_ps(a, b);
#endif
  return a < b ? a : b;
}
template <typename F>
CELLS_INLINE F maxOf(const F& a, const F& b) {
#if defined(__AVX512F__)
  if constexpr (sizeof(F) == 64) return _mm512_max_ps(a, b);
#endif
#if defined(__AVX__)
  if constexpr (sizeof(F) == 32) return _mm256_max_ps(a, b);
#endif
#if defined(__SSE__)
  if constexpr (sizeof(F) == 16) return _mm_max_ps(a, b);
#endif
  return a > b ? a : b;
}

#if CELLS_KERNEL_VECTORS
// Counting where a test holds, lane by lane: tally grows by one in each lane where a == b
// (Test::equal), a >= b (atLeast) or a > b (above), for vectors of floats or of 16-bit
// integers, with a tally of as many lanes of 32 or 16 bits (never NaN-true: a NaN lane
// fails every test). Elsewhere the test's all-ones lanes are subtracted; with AVX-512 the
// test lands in a mask register and one masked subtract counts it, where the compiler
// would first make the mask a vector (a zero-masked move) and subtract that.
enum class Test { equal, atLeast, above };

template <Test kTest, typename T, typename V>
CELLS_INLINE void countWhere(T& tally, const V& a, const V& b) {
#if defined(__AVX512F__) && defined(__AVX512BW__)
  if constexpr (sizeof(V) == 64 && sizeof(T) == 64) {
    const __m512i minusOne = _mm512_set1_epi32(-1);
    constexpr bool kFloats = std::is_floating_point_v<std::remove_cvref_t<decltype(a[0])>>;
    if constexpr (kFloats && sizeof(a[0]) == 4) {
      constexpr int kPredicate = kTest == Test::equal ? _CMP_EQ_OQ : kTest == Test::atLeast ? _CMP_GE_OQ : _CMP_GT_OQ;
      const __mmask16 k = _mm512_cmp_ps_mask((__m512)a, (__m512)b, kPredicate);
      tally = (T)_mm512_mask_sub_epi32((__m512i)tally, k, (__m512i)tally, minusOne);
      return;
    } else if constexpr (!kFloats && sizeof(a[0]) == 2) {
      constexpr int kPredicate =
          kTest == Test::equal ? _MM_CMPINT_EQ : kTest == Test::atLeast ? _MM_CMPINT_NLT : _MM_CMPINT_NLE;
      const __mmask32 k = _mm512_cmp_epi16_mask((__m512i)a, (__m512i)b, kPredicate);
      tally = (T)_mm512_mask_sub_epi16((__m512i)tally, k, (__m512i)tally, minusOne);
      return;
    }
  }
#endif
  if constexpr (kTest == Test::equal)
    tally -= (T)(a == b);
  else if constexpr (kTest == Test::atLeast)
    tally -= (T)(a >= b);
  else
    tally -= (T)(a > b);
}
template <Test kTest, typename T, typename V, typename S>
CELLS_INLINE void countWhere(T& tally, const V& a, S b) {
  countWhere<kTest>(tally, a, V{} + b);
}

// The low and the high half of a float vector, each widened to double, and both rounded
// back to float (to nearest) and joined; the wide units take one instruction a half.
template <int N, std::size_t... K>
CELLS_INLINE void splitVector(const typename common::Lanes<N>::F& f, typename common::Lanes<N>::D& low,
                              typename common::Lanes<N>::D& high, std::index_sequence<K...>) {
  const typename common::Lanes<N>::H a = __builtin_shufflevector(f, f, K...);
  const typename common::Lanes<N>::H b = __builtin_shufflevector(f, f, (K + N / 2)...);
  low = __builtin_convertvector(a, typename common::Lanes<N>::D);
  high = __builtin_convertvector(b, typename common::Lanes<N>::D);
}
template <int N, std::size_t... K>
CELLS_INLINE void joinVector(const typename common::Lanes<N>::D& low, const typename common::Lanes<N>::D& high,
                             typename common::Lanes<N>::F& f, std::index_sequence<K...>) {
  const auto a = __builtin_convertvector(low, typename common::Lanes<N>::H);
  const auto b = __builtin_convertvector(high, typename common::Lanes<N>::H);
  f = __builtin_shufflevector(a, b, K...);
}
template <int N>
CELLS_INLINE void widen(const typename common::Lanes<N>::F& f, typename common::Lanes<N>::D& low,
                        typename common::Lanes<N>::D& high) {
#if defined(__AVX512F__)
  if constexpr (N == 16) {
    low = _mm512_cvtps_pd(_mm512_castps512_ps256(f));
    high = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(f), 1)));
    return;
  }
#endif
#if defined(__AVX__)
  if constexpr (N == 8) {
    low = _mm256_cvtps_pd(_mm256_castps256_ps128(f));
    high = _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1));
    return;
  }
#endif
  splitVector<N>(f, low, high, std::make_index_sequence<N / 2>{});
}
template <int N>
CELLS_INLINE void narrow(const typename common::Lanes<N>::D& low, const typename common::Lanes<N>::D& high,
                         typename common::Lanes<N>::F& f) {
#if defined(__AVX512F__)
  if constexpr (N == 16) {
    f = _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(_mm512_cvtpd_ps(low))),
                                            _mm256_castps_pd(_mm512_cvtpd_ps(high)), 1));
    return;
  }
#endif
#if defined(__AVX__)
  if constexpr (N == 8) {
    f = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
    return;
  }
#endif
  joinVector<N>(low, high, f, std::make_index_sequence<N>{});
}
// The two number formats a sweep adds in. DoubleSums: each float widened to double, two
// doubles to a float's lane. FixedSums: each float times 2^23 as a 32-bit integer, exact
// for the degrees common::exactInFixed takes (of others it gives numbers that the step
// must not use: the sums wrap, and a float beyond the integers' range gives whatever the
// processor's conversion gives); a sum goes back to float rounded once, as an integer
// conversion rounds, then times 2^-23, which is exact. Each gives load (N floats into the
// format, in kPerLoad vectors of kLanes), and sumsAt (the sums left + right + pair of the
// N floats from at, each rounded once to float).
template <int N>
struct DoubleSums {
  using E = double;
  using V = typename Lanes<N>::D;
  using M = typename Lanes<N>::L;
  static constexpr int kLanes = N / 2;
  static constexpr int kPerLoad = 2;
  static constexpr bool kRowsInRegisters = false;
  CELLS_INLINE static void load(const float* from, V* to) {
    typename Lanes<N>::F f;
    std::memcpy(&f, from, sizeof f);
    widen<N>(f, to[0], to[1]);
  }
  CELLS_INLINE static void sumsAt(const E* left, const E* right, const E* pair, int at, typename Lanes<N>::F& v) {
    V a0, b0, c0, a1, b1, c1;
    std::memcpy(&a0, left + at, sizeof a0);
    std::memcpy(&b0, right + at, sizeof b0);
    std::memcpy(&c0, pair + at, sizeof c0);
    std::memcpy(&a1, left + at + kLanes, sizeof a1);
    std::memcpy(&b1, right + at + kLanes, sizeof b1);
    std::memcpy(&c1, pair + at + kLanes, sizeof c1);
    narrow<N>(a0 + b0 + c0, a1 + b1 + c1, v);
  }
};

template <int N>
struct FixedSums {
  using E = std::uint32_t;
  using V = typename Lanes<N>::U;
  using M = typename Lanes<N>::I;
  static constexpr int kLanes = N;
  // 2^23 times each float, as an integer.
  CELLS_INLINE static V scaled(typename Lanes<N>::F f) {
    f *= 0x1p23f;
    V u;
    if constexpr (false) {
#if defined(__AVX512F__)
    } else if constexpr (N == 16) {
      u = (V)_mm512_cvttps_epi32(f);
#endif
#if defined(__AVX__)
    } else if constexpr (N == 8) {
      u = (V)_mm256_cvttps_epi32(f);
#endif
#if defined(__SSE2__)
    } else if constexpr (N == 4) {
      u = (V)_mm_cvttps_epi32(f);
#endif
    } else {
      // Held to the integers' range first: a conversion from beyond it is undefined here.
      const auto bound = typename Lanes<N>::F{} + 0x1p30f;
      f = minOf(maxOf(f, -bound), bound);
      u = (V)__builtin_convertvector(f, M);
    }
    return u;
  }
  static constexpr int kPerLoad = 1;
  static constexpr bool kRowsInRegisters = true;
  CELLS_INLINE static void load(const float* from, V* to) {
    typename Lanes<N>::F f;
    std::memcpy(&f, from, sizeof f);
    to[0] = scaled(f);
  }
  CELLS_INLINE static void sumsAt(const E* left, const E* right, const E* pair, int at, typename Lanes<N>::F& v) {
    V a, b, c;
    std::memcpy(&a, left + at, sizeof a);
    std::memcpy(&b, right + at, sizeof b);
    std::memcpy(&c, pair + at, sizeof c);
    v = __builtin_convertvector((M)(a + b + c), typename Lanes<N>::F) * 0x1p-23f;
  }
};

// Bit k set where lane k of a mask (-1 or 0 in each lane) is set; one instruction on the
// x86 vector units.
template <int N>
CELLS_INLINE std::uint32_t laneBits(const typename Lanes<N>::I& mask) {
#if defined(__AVX512DQ__)
  if constexpr (N == 16) return _mm512_movepi32_mask((__m512i)mask);
#endif
#if defined(__AVX__)
  if constexpr (N == 8) return static_cast<std::uint32_t>(_mm256_movemask_ps((__m256)mask));
#endif
#if defined(__SSE__)
  if constexpr (N == 4) return static_cast<std::uint32_t>(_mm_movemask_ps((__m128)mask));
#endif
  std::uint32_t bits = 0;
  for (int k = 0; k < N; k++) bits |= (mask[k] != 0 ? 1u : 0u) << k;
  return bits;
}

// A sweep over a board of kColumns columns of kFloats floats each (one degree a row, or
// kStride interleaved components a row), as both programs run it, its sums in Format. It
// forms each column's pairs P = n[y-1] + n[y+1] and triples T = P + n[y] in Format (the
// rows above the first and below the last across the edge with wrap, else zero) and hands
// each column in turn to step(c, left, right, pair), with the triples of its neighbour
// columns (zero past a non-wrapping edge) and its own pairs, formed before the step
// overwrites anything there. The sums of the column's cells are then left + right + pair
// (Format::sumsAt).
//
// Where Format::kRowsInRegisters, a column is converted in registers and its neighbour
// rows are its vectors shifted by a row (the vector before the first being the last one,
// or zero): for 32-bit lanes that is fewer operations than reloading. Else each column is
// converted into memory three columns ahead of its use and the rows are loaded from there
// one row apart, so that those loads read memory written well before (a load that
// straddles writes still on their way to the cache waits for them).
constexpr int kWideTop = 16;
template <typename E, int kFloats>
using WideColumn = E[kWideTop + kFloats + 16];

template <int N, typename Format, int kFloats>
CELLS_INLINE void loadColumn(const float* column, WideColumn<typename Format::E, kFloats>& wide) {
  for (int k = 0; k < kFloats; k += N) {
    typename Format::V v[Format::kPerLoad];
    Format::load(column + k, v);
    std::memcpy(wide + kWideTop + k, v, sizeof v);
  }
}

template <typename Format, int kFloats, int kStride>
CELLS_INLINE void columnSums(const typename Format::E* column, bool wrap, typename Format::E* p,
                             typename Format::E* t) {
  using E = typename Format::E;
  using V = typename Format::V;
  constexpr int kD = Format::kLanes;
  // The lanes of the first row and of the last, and those rows' neighbours repeated.
  typename Format::M first{}, last{};
  V above{}, below{};
  for (int k = 0; k < kStride; k++) {
    first[k] = last[kD - kStride + k] = -1;
    for (int j = k; j < kD; j += kStride) {
      above[j] = wrap ? column[kFloats - kStride + k] : E{};
      below[j] = wrap ? column[k] : E{};
    }
  }
  for (int k = 0; k < kFloats; k += kD) {
    V up, centre, down;
    std::memcpy(&up, column + k - kStride, sizeof up);
    std::memcpy(&centre, column + k, sizeof centre);
    std::memcpy(&down, column + k + kStride, sizeof down);
    if (k == 0) up = first ? above : up;
    if (k + kD == kFloats) down = last ? below : down;
    const V pair = up + down, triple = pair + centre;
    std::memcpy(p + k, &pair, sizeof pair);
    std::memcpy(t + k, &triple, sizeof triple);
  }
}

template <typename V, int kLanes, int kStride, std::size_t... K>
CELLS_INLINE V rowAbove(const V& before, const V& at, std::index_sequence<K...>) {
  return __builtin_shufflevector(before, at, (K + kLanes - kStride)...);
}
template <typename V, int kLanes, int kStride, std::size_t... K>
CELLS_INLINE V rowBelow(const V& at, const V& after, std::index_sequence<K...>) {
  return __builtin_shufflevector(at, after, (K + kStride)...);
}

template <typename Format, int kFloats, int kStride>
CELLS_INLINE void columnSumsInRegisters(const float* column, bool wrap, typename Format::E* p,
                                        typename Format::E* t) {
  using V = typename Format::V;
  constexpr int kD = Format::kLanes, kVectors = kFloats / kD;
  V x[kVectors];
  for (int k = 0; k < kVectors; k += Format::kPerLoad) Format::load(column + k * kD, x + k);
  const V before = wrap ? x[kVectors - 1] : V{}, after = wrap ? x[0] : V{};
  for (int k = 0; k < kVectors; k++) {
    const auto lanes = std::make_index_sequence<kD>{};
    const V up = rowAbove<V, kD, kStride>(k > 0 ? x[k - 1] : before, x[k], lanes);
    const V down = rowBelow<V, kD, kStride>(x[k], k + 1 < kVectors ? x[k + 1] : after, lanes);
    const V pair = up + down, triple = pair + x[k];
    std::memcpy(p + k * kD, &pair, sizeof pair);
    std::memcpy(t + k * kD, &triple, sizeof triple);
  }
}

template <int N, typename Format, int kColumns, int kFloats, int kStride, typename Step>
CELLS_INLINE void sweepColumnsIn(const float* board, bool wrap, Step& step) {
  using E = typename Format::E;
  constexpr bool kInRegisters = Format::kRowsInRegisters;
  constexpr int kAhead = kInRegisters ? 0 : 3;
  alignas(64) WideColumn<E, kFloats> wide[kAhead + 1], last;
  alignas(64) E t[3][kFloats], p[2][kFloats], t0[kFloats], zeros[kFloats] = {};
  E *tLeft = t[0], *tHere = t[1], *tAhead = t[2], *pHere = p[0], *pAhead = p[1];
  const auto column = [board](int c) { return board + c * kFloats; };
  // Column 0's left neighbour is the last column, or the halo; the last one's right
  // neighbour is column 0 as it was.
  if constexpr (kInRegisters) {
    columnSumsInRegisters<Format, kFloats, kStride>(column(kColumns - 1), wrap, pAhead, tLeft);
    columnSumsInRegisters<Format, kFloats, kStride>(column(0), wrap, pHere, tHere);
  } else {
    loadColumn<N, Format, kFloats>(column(kColumns - 1), last);
    for (int c = 0; c < kAhead; c++) loadColumn<N, Format, kFloats>(column(c), wide[c]);
    columnSums<Format, kFloats, kStride>(last + kWideTop, wrap, pAhead, tLeft);
    columnSums<Format, kFloats, kStride>(wide[0] + kWideTop, wrap, pHere, tHere);
  }
  if (!wrap) tLeft = zeros;
  std::memcpy(t0, tHere, sizeof t0);
  for (int c = 0; c < kColumns; c++) {
    if constexpr (!kInRegisters) {
      if (c + kAhead < kColumns) loadColumn<N, Format, kFloats>(column(c + kAhead), wide[(c + kAhead) % (kAhead + 1)]);
    }
    if (c + 1 < kColumns) {
      if constexpr (kInRegisters)
        columnSumsInRegisters<Format, kFloats, kStride>(column(c + 1), wrap, pAhead, tAhead);
      else
        columnSums<Format, kFloats, kStride>(wide[(c + 1) % (kAhead + 1)] + kWideTop, wrap, pAhead, tAhead);
    } else {
      tAhead = wrap ? t0 : zeros;
    }
    step(c, tLeft, tAhead, pHere);
    // The triples move one column left; the spent buffer takes the next column (t[0]
    // when the halo stood in for the last column). (No std::swap: it would be one more
    // function built for each vector unit.)
    E* spent = tLeft == zeros ? t[0] : tLeft;
    tLeft = tHere;
    tHere = tAhead;
    tAhead = spent;
    E* const pSpent = pHere;
    pHere = pAhead;
    pAhead = pSpent;
  }
}
#endif

}  // namespace
}  // namespace common
