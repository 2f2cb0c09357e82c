// The builds of the two-component board's fast routes, one for each vector unit
// (board.cpp says how the routes work, sweep_kernel.h and sweep_any.h hold them).
#pragma once

#include <cstdint>

#include "common/bands.h"

#include "common/bit_cast.h"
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

// The census class of a value: 0 for = 1, else 1 for = 0, else 2 for >= 0.5, else 3 (NaN
// included). Formed from the three tests without branches: = 1 implies >= 0.5, and = 0
// excludes both.
template <typename T>
inline int censusClass(T v) {
  return 3 - (v >= 0.5f) - 2 * (v == 1.0f) - 2 * (v == 0.0f);
}

// The tallies (life, death, projection; classes as censusClass numbers them) as a census.
inline Census censusOf(const std::int64_t (&tally)[3][4]) {
  return Census{tally[0][0], tally[0][1], tally[0][2], tally[0][3], tally[1][0], tally[1][1],
                tally[1][2], tally[1][3], tally[2][0], tally[2][1], tally[2][2], tally[2][3]};
}

// The upper 16 bits of a float (sign, exponent and 7 bits of significand), as a signed
// integer: the fixed-point sweep tests these, 16 lanes to a 32-byte vector.
inline std::int16_t upperHalf(float v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(common::bitCast<std::uint32_t>(v) >> 16));
}

// The census tests of a degree v, = 1, = 0 and >= 0.5, from h = upperHalf(v): h = 0x3f80,
// h = 0 and h > 0x3eff. For a fixed degree (fixedDegree) they are exact: +0 has h = 0;
// a multiple of 2^-23 in (0, 0.5) lies in [0x1p-23, 0x1.fffffep-2], h in [0x3400, 0x3eff];
// one in [0.5, 1) has h in [0x3f00, 0x3f7f]; 1 has 0x3f80. Of other values they miscount
// -0 (h = 0x8000), those in (1, 1 + 2^-16) (h = 0x3f80), the subnormals below 2^-133
// (h = 0) and a NaN of positive sign (h > 0x3eff), and trans counts every unfixed cell
// again as defined. (Scalar form of what the vector builds do lane by lane; the plain
// build and trans's recount use it, so all agree on what was counted.)
// The upper halves these tests and fixedProjectionTests compare with: of 1, of -1, and
// the largest of a float below 0.5.
constexpr std::int16_t kUpperOfOne = 0x3f80, kUpperOfMinusOne = static_cast<std::int16_t>(0xbf80),
                       kUpperBelowHalf = 0x3eff;

template <typename H, typename M>
inline void fixedDegreeTests(const H& h, M& one, M& zero, M& half) {
  one = h == kUpperOfOne;
  zero = h == 0;
  half = h > kUpperBelowHalf;
}

// The projection's tests, 1, 0 and at least 0.5, from h = upperHalf(l - d) in float:
// h = 0x3f80, h = (the bits of -1.0f's upper half) and h >= 0. For fixed degrees they are
// exact: l - d is a multiple of 2^-23 in [-1, 1], which float holds exactly (so 1 only
// when l - d is 1, and -1 likewise), and it is never -0 (l and d are not; x - x is +0), so
// its sign bit is clear exactly when l >= d, when the projection is at least 0.5. Within
// [-1, 1] no other value has the upper half of 1 or of -1.
template <typename H, typename M>
inline void fixedProjectionTests(const H& h, M& one, M& zero, M& half) {
  one = h == kUpperOfOne;
  zero = h == kUpperOfMinusOne;
  half = h > -1;  // (one comparison in vectors; h >= 0 takes two)
}

// The default board's route: 64 x 32 cells under the default rules, the marks a word a
// column. A sweep adds in fixed point (fixed; the board's cells outside need must then be
// fixedDegree, and fixedDegreeTests and fixedProjectionTests count them) or in double
// (common::exactInDouble, projectionTests; the sweep then marks the unfixed cells of the
// new board in unfixed afresh), takes the sums in sums (l and d of each row in turn) for
// the cells marked in need, and leaves the census of the new board in census.
struct CompactSweep {
  bdlv (*m)[MAXY];
  std::uint32_t* unfixed;
  Census census;
};
using Sweep = void (*)(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need,
                       const float (*sums)[2 * MAXY]);

// Any other board: the columns c0 .. c1-1 of a board of w x h cells swept in place. The
// columns beside the band (c0 - 1 and c1, across the edge with wrap) come as they were
// before the step from left and right, with their classes, or as null past a
// non-wrapping edge. classes and columnClass are the board's (the band's own entries of
// columnClass are rewritten from the new classes); the census of the band is added.
struct AnySweep {
  bdlv* cells;
  std::uint8_t* classes;
  std::uint8_t* columnClass;
  const std::uint8_t* oldColumnClass;  // the classes of every column before the step
  int w, h;
  bool wrap;
  Rule rule;
};
using Band = common::Band<bdlv>;
using AnyStep = void (*)(const AnySweep& b, const Band& band, Census& census);

#if CELLS_X86_KERNELS
void sweepAvx512(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
void sweepAvx2(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
void anyStepAvx512(const AnySweep& b, const Band& band, Census& census);
void anyStepAvx2(const AnySweep& b, const Band& band, Census& census);
#endif
void sweepPortable(CompactSweep& b, bool fixed, bool wrap, const std::uint32_t* need, const float (*sums)[2 * MAXY]);
void anyStepPortable(const AnySweep& b, const Band& band, Census& census);

}  // namespace vek
