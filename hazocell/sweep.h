// The builds of the graded board's fast routes, one for each vector unit (board.cpp says
// how the routes work, sweep_kernel.h and sweep_any.h hold them).
#pragma once

#include <cstdint>

#include "common/bands.h"

#include "hazocell/board.h"

namespace hazo {

// The default board's route: 64 x 32 cells under the default rule, the marks a word a
// column. A sweep adds in fixed point (fixed; the board's degrees outside the
// neighbourhoods in need must then be common::exactInFixed) or in double
// (common::exactInDouble), takes the sums in sums for the cells marked in need, and takes
// the cells the rule assigns off unfixed.
struct CompactSweep {
  float (*m)[MAXY];
  std::uint32_t* unfixed;
  Census census;
};
using Sweep = void (*)(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need,
                       const float (*sums)[MAXY]);

// Any other board: the columns c0 .. c1-1 of a board of w x h cells swept in place. The
// columns beside the band (c0 - 1 and c1, across the edge with wrap) come as they were
// before the step from left and right, with their classes, or as null past a
// non-wrapping edge. classes and columnClass are the board's (columnClass the band's
// own entries are rewritten from the new classes); the census of the band is added.
struct AnySweep {
  float* cells;
  std::uint8_t* classes;
  std::uint8_t* columnClass;
  const std::uint8_t* oldColumnClass;  // the classes of every column before the step
  std::int32_t* columnUnfixed;         // the cells of each column whose class is not 0
  const std::int32_t* oldColumnUnfixed;
  int w, h;
  bool wrap;
  Rule rule;
};
using Band = common::Band<float>;
using AnyStep = void (*)(const AnySweep& b, const Band& band, Census& census);

#if CELLS_X86_KERNELS
void sweepAvx512(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
void sweepAvx2(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
void anyStepAvx512(const AnySweep& b, const Band& band, Census& census);
void anyStepAvx2(const AnySweep& b, const Band& band, Census& census);
#endif
void sweepPortable(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[MAXY]);
void anyStepPortable(const AnySweep& b, const Band& band, Census& census);

}  // namespace hazo
