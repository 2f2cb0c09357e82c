// The graded board's fast route built for AVX-512 (F, DQ, BW and VL), 16 lanes of floats: this file alone
// is compiled for that instruction set, and trans takes it only where the processor has it.
#include "hazocell/sweep.h"

#if CELLS_X86_KERNELS
#include "hazocell/sweep_kernel.h"

namespace hazo {

void sweepAvx512(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  sweep<16>(fixed, wrap, need, sums);
}

}  // namespace hazo
#endif
