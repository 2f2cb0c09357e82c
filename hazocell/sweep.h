// The builds of the graded board's double route, one for each vector unit (board.cpp
// says how the route works, sweep_kernel.h holds it): each sweeps the board once, taking
// the sums in sums for the cells marked in need.
#pragma once

#include <cstdint>

#include "hazocell/board.h"

namespace hazo {

using Sweep = void (*)(bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
#if CELLS_X86_KERNELS
void sweepAvx512(bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
void sweepAvx2(bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
#endif
void sweepPortable(bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);

}  // namespace hazo
