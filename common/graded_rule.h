// The graded rules' breakpoints and the rising and falling pieces between them, written
// once for any lane type: a float with bool masks (the definition, cell by cell) or the
// vector types of common/kernels.h (the fast routes, one build for each vector unit).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/bit_cast.h"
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

// The death-shaped rule on one cell or a vector of cells, from its sum w and old degree x:
// a live cell (alive) takes 1 for w <= b1 or w >= b4, (w - b1) / w1 on (b1, b2), 0 on
// [b2, b3] and (b4 - w) / w3 on (b3, b4); another takes (w - b1) / w1 on (b1, b2) and
// (b3 - w) / w2 on [b2, b3) and keeps x elsewhere. Each piece is its difference rounded to
// float, divided by its width and rounded again (unit widths: the difference alone).
//
// Branch-free, as the minimum u = min(up, down) of the rising piece (from b1) and the
// falling one of the cell's branch (to end = b4 live, b3 not). Rounding is monotonic and
// the widths are the rounded differences of the breakpoints, so on (b1, b2) up rounds to
// at most 1 and down to at least 1 (end - w exceeds end - b2, whose rounding divided by
// its width is at least 1), and the other way round on the falling interval; so u is the
// piece of the interval w lies in. u can round to exactly 1 just inside b2 or b3, so the
// live cell's 0 on [b2, b3] is found by its comparisons, not from u. At or beyond b1 and
// end one of the differences is at most 0 (the difference of distinct floats is never 0,
// so inside (b1, end) both are above 0, unless a quotient underflows: kMayUnderflow then
// takes the interval's comparisons, and the piece's value is the rounded 0). A live cell
// takes 1 where u is not above 0; another keeps x there. With mayBeNaN a NaN sum keeps x
// for every cell: u is NaN (minOf gives its second operand where either is NaN) and no
// comparison holds for it. assigns is set where the rule gave the cell a degree.
//
// With the breakpoints 4, 5, 6, 7 every width is 1 and every difference of a sum in
// (4, 7) and a breakpoint is exact (Sterbenz: the sum lies within a factor 2 of each), so
// the pieces are w - 4, 7 - w and 6 - w, bit for bit. kExactPieces says so of the
// breakpoints (unit widths, and every difference of a sum inside (b1, b4) and a breakpoint
// exact): then u is below 1 on the rising and falling intervals and at least 1 on
// [b2, b3] exactly, and the live cell's middle is u >= 1, one comparison.
template <bool mayBeNaN, bool kUnitWidths, bool kMayUnderflow, bool kExactPieces = false, typename F, typename M>
CELLS_INLINE void deathShaped(const RuleLanes<F>& r, M alive, const F& w, const F& x, F& out, M& assigns) {
  static_assert(!kExactPieces || kUnitWidths, "exact pieces have unit widths");
  const F zero = F{} + 0.0f, one = F{} + 1.0f;
  if constexpr (mayBeNaN) alive = alive & (w == w);
  const F end = pickOf(alive, r.b4, r.b3);
  F up = w - r.b1;
  F down = end - w;
  if constexpr (!kUnitWidths) {
    up = up / r.w1;
    down = down / pickOf(alive, r.w3, r.w2);
  }
  // minOf gives its second operand where either is NaN: u is NaN where w is.
  const F u = minOf(up, down);
  M positive = u > zero;
  if constexpr (kMayUnderflow) positive = positive | ((w > r.b1) & (w < end));
  M middle;
  if constexpr (kExactPieces)
    middle = alive & (u >= one);
  else
    middle = alive & (w >= r.b2) & (w <= r.b3);
  out = pickOf(positive, pickOf(middle, zero, u), pickOf(alive, one, x));
  assigns = positive | alive;
}

// The largest float below 256/9: 9 times a degree of at most this magnitude is below 256.
constexpr std::uint32_t kBelowExactBoundBits = 0x41E38E38u;

// A degree's class for the routes of a board's step: 0 when common::exactInFixed takes it
// (0, or finite, below 256/9 in magnitude and a whole multiple of 2^-23), 1 when only
// common::exactInDouble does (a multiple of 2^-45), else 2; from its bits, without a
// branch. A normal float is its 24-bit significand times 2^(e - 150) for the biased
// exponent e (a subnormal: times 2^-149), so it is a multiple of 2^-k when the
// significand's low 150 - k - e bits are 0.
CELLS_INLINE std::uint8_t degreeClass(float v) {
  const std::uint32_t a = bitCast<std::uint32_t>(v) & 0x7fffffffu;
  const std::int32_t e = static_cast<std::int32_t>(a >> 23);
  const std::uint32_t significand = (a & 0x7fffffu) | (e != 0 ? 0x800000u : 0u);
  const std::int32_t eb = e < 1 ? 1 : e;
  const std::int32_t fixedShift = std::min(std::max(127 - eb, 0), 31);
  const std::int32_t exactShift = std::min(std::max(105 - eb, 0), 31);
  const bool bounded = a <= kBelowExactBoundBits;
  const bool fixed = a == 0 || (bounded && (significand & ((1u << fixedShift) - 1u)) == 0);
  const bool exact = a == 0 || (bounded && (significand & ((1u << exactShift) - 1u)) == 0);
  return static_cast<std::uint8_t>(2 - fixed - exact);
}

#if CELLS_KERNEL_VECTORS
// degreeClass on N lanes at once, the same bits: the shifts are the lanes' own.
template <int N>
CELLS_INLINE typename common::Lanes<N>::I degreeClassLanes(const typename common::Lanes<N>::F& v) {
  using L = common::Lanes<N>;
  using U = typename L::U;
  using I = typename L::I;
  U bits;
  std::memcpy(&bits, &v, sizeof bits);
  const U a = bits & 0x7fffffffu;
  const I e = (I)(a >> 23);
  const U significand = (a & 0x7fffffu) | ((U)(e != 0) & 0x800000u);
  const I eb = e < 1 ? I{} + 1 : e;
  I fixedShift = 127 - eb, exactShift = 105 - eb;
  fixedShift = fixedShift < 0 ? I{} : fixedShift > 31 ? I{} + 31 : fixedShift;
  exactShift = exactShift < 0 ? I{} : exactShift > 31 ? I{} + 31 : exactShift;
  const I zero = (I)(a == 0u);
  const I bounded = (I)(a <= common::kBelowExactBoundBits);
  const U one = U{} + 1u;
  const I fixed = zero | (bounded & (I)((significand & ((one << (U)fixedShift) - one)) == 0u));
  const I exact = zero | (bounded & (I)((significand & ((one << (U)exactShift) - one)) == 0u));
  return 2 + fixed + exact;  // the masks are -1 where they hold
}

// The low byte of each 32-bit lane (classes 0..2), one shuffle of the vector's bytes.
template <int N, std::size_t... K>
CELLS_INLINE typename common::Lanes<N>::B lowBytes(const typename common::Lanes<N>::I& k, std::index_sequence<K...>) {
  typename common::Lanes<N>::Q q;
  std::memcpy(&q, &k, sizeof q);
  return __builtin_shufflevector(q, q, (4 * K)...);
}
#endif

}  // namespace common
