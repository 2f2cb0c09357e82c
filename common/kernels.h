// The builds of the boards' double route for the processor's vector units: AVX-512 and
// AVX2 beside a portable one, the fastest that this processor runs chosen at start-up,
// and the vector types they are written in.
#pragma once

#include <cstdint>

// CELLS_KERNEL_VECTORS, CELLS_X86_KERNELS and CELLS_INLINE: see capabilities.h.
#include "tools.h"  // CELLS_... of capabilities.h

namespace common {

// The builds of a double route, fastest first.
enum class StepKernel { avx512, avx2, portable };
inline constexpr StepKernel kStepKernels[] = {StepKernel::avx512, StepKernel::avx2, StepKernel::portable};
const char* stepKernelName(StepKernel kernel);  // "avx512", "avx2", "portable"
// Whether this build has the kernel and this processor runs it (portable: always).
bool stepKernelRuns(StepKernel kernel);
// The fastest kernel that runs here.
StepKernel fastestStepKernel();

// Whether a degree can take part in a double route's sums: 0, or finite, a whole multiple
// of 2^-45 and below 256/9 in magnitude, so that every partial sum of nine such degrees is
// a multiple of 2^-45 below 2^8 and exact in double.
bool exactInDouble(float v);
// Whether a degree can take part in a fixed-point route's sums: 0, or finite, a whole
// multiple of 2^-23 and below 256/9 in magnitude, so that every partial sum of nine such
// degrees counts a whole number of 2^-23 below 2^31 and is exact in 32-bit integers. Every
// such degree is exactInDouble too.
bool exactInFixed(float v);

// need gets, for a board of `columns` columns of 32 rows, bit y of column x set where the
// 3 x 3 neighbourhood of (x, y) holds a cell set in marks: across the edges with wrap,
// else not past them.
void markedNeighbourhoods(const std::uint32_t* marks, int columns, bool wrap, std::uint32_t* need);

// The marks (bit y of word x: the unfixed degrees and the inexact ones) and the wrap flag
// of a default board that a route kept from step to step was found for.
struct RouteMarks {
  static constexpr int kColumns = 64;
  bool valid = false, wrap = false;
  std::uint32_t unfixed[kColumns] = {}, inexact[kColumns] = {};
  // Whether the marks or the wrap flag differ from those kept (or none are); if so they
  // are kept now, and the route must be found again.
  bool renew(const std::uint32_t* unfixedNow, const std::uint32_t* inexactNow, bool wrapNow);
};

#if CELLS_KERNEL_VECTORS
// A vector unit's registers as N lanes of floats (F), or half as many floats (H),
// doubles (D) or 64-bit masks (L), N 32-bit masks (I) or unsigned integers (U, whose
// sums wrap), 2N 16-bit integers (W), N bytes (B) and the 4N bytes of a vector (Q); a comparison gives -1 where it holds. (Spelled out for each N: GCC drops a vector size that depends on N.)
template <int N>
struct Lanes;
#define CELLS_LANES(N)                                           \
  template <>                                                    \
  struct Lanes<N> {                                              \
    using F = float __attribute__((vector_size(4 * N)));         \
    using H = float __attribute__((vector_size(2 * N)));         \
    using D = double __attribute__((vector_size(4 * N)));        \
    using I = std::int32_t __attribute__((vector_size(4 * N)));  \
    using L = long long __attribute__((vector_size(4 * N)));     \
    using U = std::uint32_t __attribute__((vector_size(4 * N))); \
    using W = std::int16_t __attribute__((vector_size(4 * N)));  \
    using B = std::uint8_t __attribute__((vector_size(N)));      \
    using Q = std::uint8_t __attribute__((vector_size(4 * N)));  \
  };
CELLS_LANES(4)
CELLS_LANES(8)
CELLS_LANES(16)
#undef CELLS_LANES

#endif

}  // namespace common
