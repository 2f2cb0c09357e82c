// The two-component board's double route built for AVX-512 (F, DQ, BW and VL), 16 cells at a time: this file
// alone is compiled for that instruction set, and trans takes it only where the processor
// has it.
#include "vekcell/sweep.h"

#if CELLS_X86_KERNELS
#include "vekcell/sweep_any.h"
#include "vekcell/sweep_kernel.h"

namespace vek {

void sweepAvx512(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  sweep<16>(b, fixed, wrap, need, sums);
}

void anyStepAvx512(const AnySweep& b, const Band& band, Census& census) { anyStep<16>(b, band, census); }

}  // namespace vek
#endif
