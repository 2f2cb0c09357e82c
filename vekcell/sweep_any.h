// The step of a two-component board of any size under any rules of the family, one band
// of columns at a time, written once in loops that the compiler turns into the vector
// unit's lanes and built for each vector unit: sweep_avx512.cpp, sweep_avx2.cpp and
// sweep_portable.cpp include it (board.cpp says why its sums and census give the defined
// bits). Everything here is local to the including file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "common/band_sums.h"
#include "common/extended.h"
#include "common/graded_rule.h"
#include "vekcell/sweep.h"

namespace vek {
namespace {

// One column's old cells and classes with a cell above the first and below the last
// (across the edge with wrap, else (0, 0)): the floats l, d of row y at 2y + 2 and 2y + 3,
// the class of row y at y + 1.
struct OldColumn {
  std::vector<float> v;
  std::vector<std::uint8_t> c;
};

void takeColumn(const bdlv* from, const std::uint8_t* classes, int h, bool wrap, OldColumn& to) {
  if (from == nullptr) {
    std::fill(to.v.begin(), to.v.end(), 0.0f);
    std::fill(to.c.begin(), to.c.end(), std::uint8_t{0});
    return;
  }
  const std::size_t rows = static_cast<std::size_t>(h);
  std::memcpy(to.v.data() + 2, from, sizeof(bdlv) * rows);
  std::memcpy(to.c.data() + 1, classes, rows);
  const bdlv above = wrap ? from[h - 1] : bdlv{0.0f, 0.0f}, below = wrap ? from[0] : bdlv{0.0f, 0.0f};
  to.v[0] = above.l;
  to.v[1] = above.d;
  to.v[2 * rows + 2] = below.l;
  to.v[2 * rows + 3] = below.d;
  to.c[0] = wrap ? classes[h - 1] : 0;
  to.c[rows + 1] = wrap ? classes[0] : 0;
}

// A column's pairs, triples and sums (common/band_sums.h), life and death of each row in
// turn; a column in fixed point holds fixed cells only, so it is scaled unclamped.
template <typename E>
void pairsAndTriples(const bdlv* cells, int h, bool wrap, std::vector<E>& scaled, std::vector<E>& p,
                     std::vector<E>& t) {
  common::pairsAndTriples<E, 2, false>(reinterpret_cast<const float*>(cells), h, wrap, scaled, p, t);
}
using common::sumsOf;

// The defined sum of component k (0 life, 1 death) of row y of the column between l and
// r, as the board's aroundl and aroundd add it: the fixed order, a 64-bit significand,
// one rounding.
float definedSum(const OldColumn& l, const OldColumn& c, const OldColumn& r, int y, int k) {
  const float* a = l.v.data() + 2 * y + k;
  const float* b = c.v.data() + 2 * y + k;
  const float* d = r.v.data() + 2 * y + k;
  common::Extended t = a[0];
  t += a[2];
  t += a[4];
  t += b[0];
  t += b[4];
  t += d[0];
  t += d[2];
  t += d[4];
  return static_cast<float>(t);
}

#if CELLS_KERNEL_VECTORS
// The even and the odd floats of two vectors in memory order (l and d of N cells), apart
// in cell order, and back.
template <int N, std::size_t... K>
CELLS_INLINE void apart(const typename common::Lanes<N>::F& a, const typename common::Lanes<N>::F& b,
                        typename common::Lanes<N>::F& l, typename common::Lanes<N>::F& d, std::index_sequence<K...>) {
  l = __builtin_shufflevector(a, b, (2 * K)...);
  d = __builtin_shufflevector(a, b, (2 * K + 1)...);
}
template <int N, std::size_t... K>
CELLS_INLINE void together(const typename common::Lanes<N>::F& l, const typename common::Lanes<N>::F& d,
                           typename common::Lanes<N>::F& a, typename common::Lanes<N>::F& b,
                           std::index_sequence<K...>) {
  a = __builtin_shufflevector(l, d, (K % 2 == 0 ? K / 2 : N + K / 2)...);
  b = __builtin_shufflevector(l, d, (K % 2 == 0 ? N / 2 + K / 2 : N + N / 2 + K / 2)...);
}
#endif

// Both rules, the census and the classes of one column from its sums: out gets the new
// cells. N cells at a time in the lanes of the vector unit (N = 1: one cell at a time), the
// rows past the last whole vector one by one. The projection's classes come from
// projectionTests (sweep.h), exact for a cell of exact degrees; a cell of class 2 has them
// counted again from projl.
//
// kAssignsFixed (common::Breakpoints::assignsFixed of both rules): every degree the rules
// assign is of class 0, so a column whose cells were all fixed (wasFixed) stays so, its
// classes all 0 as they were, without a look at its degrees.
template <int N, bool kMayBeNaN, bool kUnitLife, bool kUnitDeath, bool kAssignsFixed>
void ruleColumn(const Rule& rule, const float* sums, const float* old, bool wasFixed, int h, float* out,
                std::uint8_t* classes, std::uint8_t& columnClass, Census& census) {
  std::int64_t ones[3] = {}, zeros[3] = {}, halves[3] = {};
  std::uint8_t highest = 0;
  int y = 0;
#if CELLS_KERNEL_VECTORS
  if constexpr (N > 1) {
    using L = common::Lanes<N>;
    using F = typename L::F;
    using I = typename L::I;
    const common::RuleLanes<F> life(rule.life), death(rule.death);
    const F live = F{} + rule.live;
    const auto lanes = std::make_index_sequence<N>{};
    I degrees[3] = {}, projection[3] = {}, top = {};
    for (; y + N <= h; y += N) {
      F s0, s1, o0, o1;
      std::memcpy(&s0, sums + 2 * y, sizeof s0);
      std::memcpy(&s1, sums + 2 * y + N, sizeof s1);
      std::memcpy(&o0, old + 2 * y, sizeof o0);
      std::memcpy(&o1, old + 2 * y + N, sizeof o1);
      F v, w, l0, d0;
      apart<N>(s0, s1, v, w, lanes);
      apart<N>(o0, o1, l0, d0, lanes);
      const I alive = (I)(l0 > live);
      F l, d;
      I assigns;
      common::lifeShaped<kMayBeNaN, kUnitLife, !kUnitLife>(life, alive, v, l0, l, assigns);
      common::deathShaped<kMayBeNaN, kUnitDeath, !kUnitDeath>(death, alive, w, d0, d, assigns);
      F r0, r1;
      together<N>(l, d, r0, r1, lanes);
      std::memcpy(out + 2 * y, &r0, sizeof r0);
      std::memcpy(out + 2 * y + N, &r1, sizeof r1);
      // Both degrees counted in the lanes where they lie in memory (life in the even
      // ones): three tallies instead of six beside the rules' constants.
      common::countWhere<common::Test::equal>(degrees[0], r0, 1.0f);
      common::countWhere<common::Test::equal>(degrees[1], r0, 0.0f);
      common::countWhere<common::Test::atLeast>(degrees[2], r0, 0.5f);
      common::countWhere<common::Test::equal>(degrees[0], r1, 1.0f);
      common::countWhere<common::Test::equal>(degrees[1], r1, 0.0f);
      common::countWhere<common::Test::atLeast>(degrees[2], r1, 0.5f);
      I one, zero, half;
      projectionTests(l, d, one, zero, half);
      projection[0] -= one;
      projection[1] -= zero;
      projection[2] -= half;
      if (kAssignsFixed && wasFixed) continue;
      const I kl = common::degreeClassLanes<N>(l), kd = common::degreeClassLanes<N>(d);
      const I k = kl > kd ? kl : kd;
      top = k > top ? k : top;
      const typename L::B packed = common::lowBytes<N>(k, lanes);
      std::memcpy(classes + y, &packed, sizeof packed);
    }
    for (int j = 0; j < N; j++) {
      ones[j % 2] += degrees[0][j];
      zeros[j % 2] += degrees[1][j];
      halves[j % 2] += degrees[2][j];
      ones[2] += projection[0][j];
      zeros[2] += projection[1][j];
      halves[2] += projection[2][j];
      highest = std::max(highest, static_cast<std::uint8_t>(top[j]));
    }
  }
#endif
  const common::RuleLanes<float> life(rule.life), death(rule.death);
  for (; y < h; y++) {
    const float l0 = old[2 * y], d0 = old[2 * y + 1];
    const bool alive = l0 > rule.live;
    float l, d;
    bool assigns;
    common::lifeShaped<kMayBeNaN, kUnitLife, !kUnitLife>(life, alive, sums[2 * y], l0, l, assigns);
    common::deathShaped<kMayBeNaN, kUnitDeath, !kUnitDeath>(death, alive, sums[2 * y + 1], d0, d, assigns);
    out[2 * y] = l;
    out[2 * y + 1] = d;
    ones[0] += l == 1.0f;
    zeros[0] += l == 0.0f;
    halves[0] += l >= 0.5f;
    ones[1] += d == 1.0f;
    zeros[1] += d == 0.0f;
    halves[1] += d >= 0.5f;
    bool one, zero, half;
    projectionTests(l, d, one, zero, half);
    ones[2] += one;
    zeros[2] += zero;
    halves[2] += half;
    if (kAssignsFixed && wasFixed) continue;
    const std::uint8_t k = std::max(common::degreeClass(l), common::degreeClass(d));
    classes[y] = k;
    highest = std::max(highest, k);
  }
  columnClass = highest;
  if (highest == 2)
    for (y = 0; y < h; y++) {
      if (classes[y] != 2) continue;
      const bdlv c{out[2 * y], out[2 * y + 1]};
      bool one, zero, half;
      projectionTests(c.l, c.d, one, zero, half);
      ones[2] -= one;
      zeros[2] -= zero;
      halves[2] -= half;
      const common::Extended p = projl(c);
      ones[2] += p == 1.0f;
      zeros[2] += p == 0.0f;
      halves[2] += p >= 0.5f;
    }
  std::int64_t* const rows[3][4] = {{&census.s1, &census.s2, &census.s3, &census.s4},
                                    {&census.s12, &census.s22, &census.s32, &census.s42},
                                    {&census.s13, &census.s23, &census.s33, &census.s43}};
  for (int r = 0; r < 3; r++) {
    *rows[r][0] += ones[r];
    *rows[r][1] += zeros[r];
    *rows[r][2] += halves[r] - ones[r];
    *rows[r][3] += h - zeros[r] - halves[r];
  }
}

// The build of ruleColumn for a route and rules.
using RuleColumn = void (*)(const Rule&, const float*, const float*, bool, int, float*, std::uint8_t*, std::uint8_t&,
                            Census&);
template <int N, bool kMayBeNaN>
RuleColumn ruleColumnOf(bool unitLife, bool unitDeath, bool assignsFixed) {
  if (assignsFixed) return ruleColumn<N, kMayBeNaN, true, true, true>;
  if (unitLife)
    return unitDeath ? ruleColumn<N, kMayBeNaN, true, true, false> : ruleColumn<N, kMayBeNaN, true, false, false>;
  return unitDeath ? ruleColumn<N, kMayBeNaN, false, true, false> : ruleColumn<N, kMayBeNaN, false, false, false>;
}

// Scratch of one band's sweep, kept per thread between steps.
struct AnyScratch {
  OldColumn old[3];
  std::vector<bdlv> keptCells;  // the previous column as it was, where copied
  std::vector<std::uint8_t> keptClasses;
  std::vector<std::int32_t> scaledI, pI[3], tI[3];
  std::vector<double> scaledD, pD[3], tD[3];
  std::vector<float> sums;
  void size(int h) {
    const std::size_t n = 2 * static_cast<std::size_t>(h), padded = n + 4;
    for (auto& o : old) {
      o.v.resize(padded);
      o.c.resize(static_cast<std::size_t>(h) + 2);
    }
    keptCells.resize(static_cast<std::size_t>(h));
    keptClasses.resize(static_cast<std::size_t>(h));
    scaledI.resize(padded);
    scaledD.resize(padded);
    for (int k = 0; k < 3; k++) {
      pI[k].resize(n);
      tI[k].resize(n);
      pD[k].resize(n);
      tD[k].resize(n);
    }
    sums.resize(n);
  }
};

// The band's columns c0 .. c1-1, in place. A column's format is the highest class among
// its neighbour columns' cells before the step: fixed point where all are fixed, double
// else, and with class 2 the defined sums for the cells whose neighbourhood holds one. The
// pairs and triples roll along in the format of the run of columns they serve, from the
// board's columns before they are overwritten, and are formed afresh where the format
// changes; the old cells of a column are copied aside only where the next column needs
// them after the overwrite (a change of format, or defined sums).
template <int N>
void anyStep(const AnySweep& b, const Band& band, Census& census) {
  thread_local AnyScratch s;
  const int h = b.h;
  s.size(h);
  const auto columnAt = [&](int c) -> const bdlv* {
    if (c == band.c0 - 1) return band.left;
    if (c == band.c1) return band.right;
    return b.cells + static_cast<std::size_t>(c) * h;
  };
  const auto classesAt = [&](int c) -> const std::uint8_t* {
    if (c == band.c0 - 1) return band.leftClasses;
    if (c == band.c1) return band.rightClasses;
    return b.classes + static_cast<std::size_t>(c) * h;
  };
  const auto oldClassOf = [&](int c) -> int {
    if (c < 0) c = b.wrap ? b.w - 1 : -1;
    if (c >= b.w) c = b.wrap ? 0 : -1;
    return c < 0 ? 0 : b.oldColumnClass[c];
  };
  const auto routeOf = [&](int c) { return std::max({oldClassOf(c - 1), oldClassOf(c), oldClassOf(c + 1)}); };
  int prev = 0, here = 1, next = 2;  // slots of the rolling pairs and triples
  int format = -1;                   // of those of prev and here: 0 fixed, 1 double
  const bool unitLife = b.rule.life.unitWidths(), unitDeath = b.rule.death.unitWidths();
  const bool assignsFixed = b.rule.life.assignsFixed() && b.rule.death.assignsFixed();
  const RuleColumn exact = ruleColumnOf<N, false>(unitLife, unitDeath, assignsFixed);
  const RuleColumn mixed = ruleColumnOf<N, true>(unitLife, unitDeath, assignsFixed);
  int route = routeOf(band.c0);
  for (int c = band.c0; c < band.c1; c++) {
    bdlv* column = b.cells + static_cast<std::size_t>(c) * h;
    std::uint8_t* classes = b.classes + static_cast<std::size_t>(c) * h;
    const bdlv* previous = c == band.c0 ? band.left : s.keptCells.data();
    const std::uint8_t* previousClasses = c == band.c0 ? band.leftClasses : s.keptClasses.data();
    const int want = route == 0 ? 0 : 1;
    if (want == 0) {
      if (format != 0) {
        pairsAndTriples(previous, h, b.wrap, s.scaledI, s.pI[prev], s.tI[prev]);
        pairsAndTriples(column, h, b.wrap, s.scaledI, s.pI[here], s.tI[here]);
      }
      pairsAndTriples(columnAt(c + 1), h, b.wrap, s.scaledI, s.pI[next], s.tI[next]);
      sumsOf(s.tI[prev].data(), s.tI[next].data(), s.pI[here].data(), 2 * h, s.sums.data());
    } else {
      if (format != 1) {
        pairsAndTriples(previous, h, b.wrap, s.scaledD, s.pD[prev], s.tD[prev]);
        pairsAndTriples(column, h, b.wrap, s.scaledD, s.pD[here], s.tD[here]);
      }
      pairsAndTriples(columnAt(c + 1), h, b.wrap, s.scaledD, s.pD[next], s.tD[next]);
      sumsOf(s.tD[prev].data(), s.tD[next].data(), s.pD[here].data(), 2 * h, s.sums.data());
    }
    format = want;
    if (route == 2) {
      OldColumn& lo = s.old[0];
      OldColumn& mo = s.old[1];
      OldColumn& ro = s.old[2];
      takeColumn(previous, previousClasses, h, b.wrap, lo);
      takeColumn(column, classes, h, b.wrap, mo);
      takeColumn(columnAt(c + 1), classesAt(c + 1), h, b.wrap, ro);
      const std::uint8_t* l = lo.c.data();
      const std::uint8_t* m = mo.c.data();
      const std::uint8_t* r = ro.c.data();
      for (int y = 0; y < h; y++) {
        const int k = std::max({l[y], l[y + 1], l[y + 2], m[y], m[y + 1], m[y + 2], r[y], r[y + 1], r[y + 2]});
        if (k != 2) continue;
        s.sums[2 * static_cast<std::size_t>(y)] = definedSum(lo, mo, ro, y, 0);
        s.sums[2 * static_cast<std::size_t>(y) + 1] = definedSum(lo, mo, ro, y, 1);
      }
    }
    const int coming = c + 1 < band.c1 ? routeOf(c + 1) : route;
    if (c + 1 < band.c1 && (coming == 2 || (coming == 0) != (route == 0))) {
      std::memcpy(s.keptCells.data(), column, sizeof(bdlv) * static_cast<std::size_t>(h));
      std::memcpy(s.keptClasses.data(), classes, static_cast<std::size_t>(h));
    }
    // The rules read each old cell just before they write the new one there.
    float* out = reinterpret_cast<float*>(column);
    const bool wasFixed = oldClassOf(c) == 0;
    (route == 2 ? mixed : exact)(b.rule, s.sums.data(), out, wasFixed, h, out, classes, b.columnClass[c], census);
    route = coming;
    const int spent = prev;
    prev = here;
    here = next;
    next = spent;
  }
}

}  // namespace
}  // namespace vek
