// The graded board's fast route built for AVX2, 8 lanes of floats: this file alone
// is compiled for that instruction set, and trans takes it only where the processor has it.
#include "hazocell/sweep.h"

#if CELLS_X86_KERNELS
#include "hazocell/sweep_any.h"
#include "hazocell/sweep_kernel.h"

namespace hazo {

void sweepAvx2(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  sweep<8>(b, fixed, wrap, need, sums);
}

void anyStepAvx2(const AnySweep& b, const Band& band, Census& census) { anyStep<8>(b, band, census); }

}  // namespace hazo
#endif
