// Helpers for the files that build a board's double route for one vector unit: widening
// floats to doubles and back, and the lanes at a vector's ends. Everything here is local
// to the including file, so that no function built for one instruction set can stand in
// for another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#if defined(__AVX__)
#include <immintrin.h>
#endif

#include "common/kernels.h"

namespace common {
namespace {

#if CELLS_KERNEL_VECTORS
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
#endif


}  // namespace
}  // namespace common
