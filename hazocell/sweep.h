// The builds of the graded board's fast route, one for each vector unit (board.cpp says
// how the route works, sweep_kernel.h holds it): each sweeps the board once, taking the
// sums in sums for the cells marked in need.
#pragma once

#include <cstdint>

#include "hazocell/board.h"

namespace hazo {

// A sweep adds in fixed point (fixed; the board's degrees outside the neighbourhoods in
// need must then be common::exactInFixed) or in double (common::exactInDouble), and takes
// the cells the rule assigns off unfixed.
using Sweep = void (*)(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
#if CELLS_X86_KERNELS
void sweepAvx512(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
void sweepAvx2(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
#endif
void sweepPortable(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);

}  // namespace hazo
