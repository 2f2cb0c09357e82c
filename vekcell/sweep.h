// The builds of the two-component board's double route, one for each vector unit
// (board.cpp says how the route works, sweep_kernel.h holds it): each sweeps the board
// once, taking the sums in sums (l and d of each row in turn) for the cells marked in need.
#pragma once

#include <cstdint>

#include "vekcell/board.h"

namespace vek {

// The tests of the projection's census, ((l - d) + 1) / 2 being 1, 0 and at least 0.5,
// in float operations alone, as a vector of lanes or single floats. For exact degrees
// (common::exactInDouble) they are exact: l - d is 1 exactly when s = d + 1 equals l and
// s - 1 gives d back (then d + 1 was exact, as it always is for d <= -0.5, and for d above
// -0.5 s - 1 is exact and differs from d otherwise); -1 likewise with l and d swapped; and
// l - d is at least 0 when l >= d. For inexact degrees they may disagree with projl, and
// trans counts such a cell through projl, taking off what these gave.
template <typename F, typename M>
inline void projectionTests(const F& l, const F& d, M& one, M& zero, M& half) {
  const F unit = F{} + 1.0f;
  const F s = d + unit, t = l + unit;
  one = (l == s) & ((s - unit) == d);
  zero = (d == t) & ((t - unit) == l);
  half = l >= d;
}

// The same tests where both degrees are common::exactInFixed: l - d is then a multiple
// of 2^-23, which float holds exactly below 2 in magnitude, and from 2 on its rounded value
// stays at least 2; so the float difference is 1 (or -1) exactly when l - d is. The
// projection is at least 0.5 exactly when l >= d.
template <typename F, typename M>
inline void fixedProjectionTests(const F& l, const F& d, M& one, M& zero, M& half) {
  const F unit = F{} + 1.0f;
  const F difference = l - d;
  one = difference == unit;
  zero = difference == -unit;
  half = l >= d;
}

// A sweep adds in fixed point (fixed; the board's cells outside need must then be
// common::exactInFixed, and fixedProjectionTests counts the projection) or in double
// (common::exactInDouble, projectionTests; the sweep then marks the unfixed cells of the
// new board in unfixed afresh).
using Sweep = void (*)(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
#if CELLS_X86_KERNELS
void sweepAvx512(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
void sweepAvx2(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
#endif
void sweepPortable(bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);

}  // namespace vek
