// The graded rules' breakpoints and the rising and falling pieces between them, written
// once for any lane type: a float with bool masks (the definition, cell by cell) or the
// vector types of common/kernels.h (the fast routes, one build for each vector unit).
#pragma once

#include <cmath>

#include "common/kernel_vectors.h"
#include "common/kernels.h"

namespace common {

// Four breakpoints of one piecewise-linear rule, strictly increasing and finite, and the
// widths of the three pieces between them, each the difference rounded to float once.
struct Breakpoints {
  float b1 = 1, b2 = 2, b3 = 3, b4 = 4;

  float w1() const { return b2 - b1; }
  float w2() const { return b3 - b2; }
  float w3() const { return b4 - b3; }
  // Every width exactly 1: a piece is then its difference alone, with no quotient (and
  // the difference of two distinct floats is never 0, so no piece underflows).
  bool unitWidths() const { return w1() == 1.0f && w2() == 1.0f && w3() == 1.0f; }
  // Whether every degree the rule assigns is 0, 1 or a difference v - k or k - v of a
  // float sum v and a whole number k in [1, 28], v inside a piece of width 1: such a
  // difference lies in (0, 1) and is a multiple of v's unit, at least 2^-23 since v >= 1,
  // so it is a whole multiple of 2^-23 below 256/9, which the fixed-point sums take.
  bool assignsFixed() const {
    const auto whole = [](float b) { return b == std::floor(b); };
    return unitWidths() && whole(b1) && b1 >= 1 && b4 <= 28;
  }
  // Finite and strictly increasing.
  bool valid() const {
    return std::isfinite(b1) && std::isfinite(b4) && b1 < b2 && b2 < b3 && b3 < b4;
  }
  bool operator==(const Breakpoints&) const = default;
};

// The breakpoints and widths of a rule spread over the lanes of F (F = float: one cell).
template <typename F>
struct RuleLanes {
  F b1, b2, b3, b4, w1, w2, w3;
  explicit RuleLanes(const Breakpoints& r)
      : b1(F{} + r.b1), b2(F{} + r.b2), b3(F{} + r.b3), b4(F{} + r.b4), w1(F{} + r.w1()),
        w2(F{} + r.w2()), w3(F{} + r.w3()) {}
};

// A select that reads the same for masks of lanes and for bool.
template <typename M, typename F>
CELLS_INLINE F pickOf(const M& c, const F& a, const F& b) {
  return c ? a : b;
}

// The life-shaped rule on one cell or a vector of cells, from its sum v and old degree x:
// a live cell (alive) takes 0 for v <= b1 or v >= b4, (v - b1) / w1 on (b1, b2), 1 on
// [b2, b3] and (b4 - v) / w3 on (b3, b4); another takes (v - b2) / w2 on (b2, b3] and
// (b4 - v) / w3 on (b3, b4) and keeps x elsewhere. Each piece is its difference rounded to
// float, divided by its width and rounded again, so that unit widths give the differences
// themselves, bit for bit.
//
// Branch-free, as minima: with up the rising piece of the cell's branch (from b1 live,
// from b2 not) and down the falling one, u = min(1, min(up, down)) is the piece of the
// interval v lies in. Rounding is monotonic, so on a rising interval down rounds to at
// least 1 and up to at most 1, and the other way round on the falling one, and both are
// at least 1 on [b2, b3]; at or beyond the outer breakpoints of its branch one of them is
// at most 0. A live cell takes u where u > 0, else 0; another takes u where u > 0, or
// where v lies inside (b2, b4) (kMayUnderflow: a quotient of a tiny difference by a wide
// width may round to 0, which is then the piece's value), else keeps x. With mayBeNaN a
// NaN sum keeps x for every cell: minOf gives its second operand where either is NaN, so
// u is NaN, and no comparison holds for it. assigns is set where the rule gave the cell a
// degree; elsewhere x stands.
template <bool mayBeNaN, bool kUnitWidths, bool kMayUnderflow, typename F, typename M>
CELLS_INLINE void lifeShaped(const RuleLanes<F>& r, M alive, const F& v, const F& x, F& out, M& assigns) {
  const F zero = F{} + 0.0f, one = F{} + 1.0f;
  if constexpr (mayBeNaN) alive = alive & (v == v);
  F up = v - pickOf(alive, r.b1, r.b2);
  F down = r.b4 - v;
  if constexpr (!kUnitWidths) {
    up = up / pickOf(alive, r.w1, r.w2);
    down = down / r.w3;
  }
  // minOf gives its second operand where either is NaN: u is NaN where v is.
  const F u = minOf(one, minOf(up, down));
  M positive = u > zero;
  if constexpr (kMayUnderflow) positive = positive | ((v > r.b2) & (v < r.b4));
  out = pickOf(positive, u, pickOf(alive, zero, x));
  assigns = positive | alive;
}

}  // namespace common
