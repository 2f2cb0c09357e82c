// The two-component board's double route for any processor and compiler: 16-byte vectors
// where the compiler has vector types, else cell by cell.
#include "vekcell/sweep.h"

#include "vekcell/sweep_kernel.h"

namespace vek {

#if CELLS_KERNEL_VECTORS
void sweepPortable(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  sweep<4>(fixed, wrap, need, sums);
}
#else
void sweepPortable(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]) {
  sweepCells(fixed, wrap, need, sums);
}
#endif

}  // namespace vek
