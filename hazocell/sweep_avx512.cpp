// The graded board's double route built for AVX-512 (F, DQ, BW and VL), 16 lanes of floats: this file alone
// is compiled for that instruction set, and trans takes it only where the processor has it.
#include "hazocell/sweep.h"

#if CELLS_X86_KERNELS
#include "hazocell/sweep_kernel.h"

namespace hazo {

void sweepAvx512(bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) { sweep<16>(wrap, need, sums); }

}  // namespace hazo
#endif
