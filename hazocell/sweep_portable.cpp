// The graded board's fast route for any processor and compiler: 16-byte vectors where
// the compiler has vector types, else cell by cell.
#include "hazocell/sweep.h"

#include "hazocell/sweep_any.h"
#include "hazocell/sweep_kernel.h"

namespace hazo {

#if CELLS_KERNEL_VECTORS
void sweepPortable(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  sweep<4>(b, fixed, wrap, need, sums);
}
#else
void sweepPortable(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  sweepCells(b, fixed, wrap, need, sums);
}
#endif

void anyStepPortable(const AnySweep& b, const Band& band, Census& census) {
#if CELLS_KERNEL_VECTORS
  anyStep<4>(b, band, census);
#else
  anyStep<1>(b, band, census);
#endif
}

}  // namespace hazo
