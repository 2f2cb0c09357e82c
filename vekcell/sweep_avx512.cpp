// The two-component board's double route built for AVX-512 (F, DQ, BW and VL), 16 cells at a time: this file
// alone is compiled for that instruction set, and trans takes it only where the processor
// has it.
#include "vekcell/sweep.h"

#if CELLS_X86_KERNELS
#include "vekcell/sweep_kernel.h"

namespace vek {

void sweepAvx512(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  sweep<16>(fixed, wrap, need, sums);
}

}  // namespace vek
#endif
