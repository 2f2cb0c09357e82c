// The builds of the two-component board's double route, one for each vector unit
// (board.cpp says how the route works, sweep_kernel.h holds it): each sweeps the board
// once, taking the sums in sums (l and d of each row in turn) for the cells marked in need.
#pragma once

#include <cstdint>

#include "vekcell/board.h"

namespace vek {

using Sweep = void (*)(bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
#if CELLS_X86_KERNELS
void sweepAvx512(bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
void sweepAvx2(bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
#endif
void sweepPortable(bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);

}  // namespace vek
