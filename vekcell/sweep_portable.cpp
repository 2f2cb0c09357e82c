// The two-component board's fast routes for any processor and compiler: 16-byte vectors
// where the compiler has vector types, else cell by cell.
#include "vekcell/sweep.h"

#include "vekcell/sweep_any.h"
#include "vekcell/sweep_kernel.h"

namespace vek {

#if CELLS_KERNEL_VECTORS
void sweepPortable(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  sweep<4>(b, fixed, wrap, need, sums);
}
#else
void sweepPortable(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  sweepCells(b, fixed, wrap, need, sums);
}
#endif

#if CELLS_KERNEL_VECTORS
void anyStepPortable(const AnySweep& b, const Band& band, Census& census) { anyStep<4>(b, band, census); }
#else
void anyStepPortable(const AnySweep& b, const Band& band, Census& census) { anyStep<1>(b, band, census); }
#endif

}  // namespace vek
