// The graded board's fast route for any processor and compiler: 16-byte vectors where
// the compiler has vector types, else cell by cell.
#include "hazocell/sweep.h"

#include "hazocell/sweep_kernel.h"

namespace hazo {

#if CELLS_KERNEL_VECTORS
void sweepPortable(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  sweep<4>(fixed, wrap, need, sums);
}
#else
void sweepPortable(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]) {
  sweepCells(fixed, wrap, need, sums);
}
#endif

}  // namespace hazo
