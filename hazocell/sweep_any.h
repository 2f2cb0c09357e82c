// The step of a board of any size under any rule of the family, one band of columns at a
// time, written once in loops that the compiler turns into the vector unit's lanes and
// built for each vector unit: sweep_avx512.cpp, sweep_avx2.cpp and sweep_portable.cpp
// include it (board.cpp says why its sums give the defined bits). Everything here is
// local to the including file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "common/band_sums.h"
#include "common/bit_cast.h"
#include "common/extended.h"
#include "common/graded_rule.h"
#include "common/kernel_vectors.h"
#include "hazocell/sweep.h"

namespace hazo {
namespace {

using common::degreeClass;
#if CELLS_KERNEL_VECTORS
using common::degreeClassLanes;
using common::lowBytes;
#endif

// One column's old degrees and classes with a row above the first and below the last
// (across the edge with wrap, else 0): index y + 1 for row y.
struct OldColumn {
  std::vector<float> v;
  std::vector<std::uint8_t> c;
};

void takeColumn(const float* from, const std::uint8_t* classes, int h, bool wrap, OldColumn& to) {
  if (from == nullptr) {
    std::fill(to.v.begin(), to.v.end(), 0.0f);
    std::fill(to.c.begin(), to.c.end(), std::uint8_t{0});
    return;
  }
  std::memcpy(to.v.data() + 1, from, sizeof(float) * static_cast<std::size_t>(h));
  std::memcpy(to.c.data() + 1, classes, static_cast<std::size_t>(h));
  to.v[0] = wrap ? from[h - 1] : 0.0f;
  to.v[h + 1] = wrap ? from[0] : 0.0f;
  to.c[0] = wrap ? classes[h - 1] : 0;
  to.c[h + 1] = wrap ? classes[0] : 0;
}

// A column's pairs, triples and sums (common/band_sums.h), one degree a row; the clamp
// lets a column whose few unfixed cells take their sums one by one be scaled too.
template <typename E>
void pairsAndTriples(const float* v, int h, bool wrap, std::vector<E>& scaled, std::vector<E>& p, std::vector<E>& t) {
  common::pairsAndTriples<E, 1, true>(v, h, wrap, scaled, p, t);
}
using common::sumsOf;

// The defined sum of row y of the column between l and r, as around adds it: the fixed
// order, a 64-bit significand, one rounding.
float definedSum(const OldColumn& l, const OldColumn& c, const OldColumn& r, int y) {
  const float* a = l.v.data() + y;
  const float* b = c.v.data() + y;
  const float* d = r.v.data() + y;
  common::Extended t = a[0];
  t += a[1];
  t += a[2];
  t += b[0];
  t += b[2];
  t += d[0];
  t += d[1];
  t += d[2];
  return static_cast<float>(t);
}


// The sum of row y of the column between l and r in double, for a neighbourhood of exact
// degrees (whose partial sums are all exact, in any order).
float doubleSumAt(const OldColumn& l, const OldColumn& c, const OldColumn& r, int y) {
  const float* a = l.v.data() + y;
  const float* b = c.v.data() + y;
  const float* d = r.v.data() + y;
  const double t = (static_cast<double>(a[0]) + a[1] + a[2]) + (static_cast<double>(b[0]) + b[2]) +
                   (static_cast<double>(d[0]) + d[1] + d[2]);
  return static_cast<float>(t);
}

// need[y] for each row of the column between l and r: the highest class in the
// neighbourhood of (c, y).
void neighbourhoodClasses(const OldColumn& l, const OldColumn& c, const OldColumn& r, int h, std::uint8_t* rowMax,
                          std::uint8_t* need) {
  const std::uint8_t* a = l.c.data();
  const std::uint8_t* b = c.c.data();
  const std::uint8_t* d = r.c.data();
  for (int y = 0; y < h + 2; y++) rowMax[y] = std::max(std::max(a[y], b[y]), d[y]);
  for (int y = 0; y < h; y++) need[y] = std::max(std::max(rowMax[y], rowMax[y + 1]), rowMax[y + 2]);
}


// The rule, census and classes of one column from its sums: out gets the new degrees.
// N lanes at a time (N = 1: one cell at a time), the rows past the last whole vector one
// by one.
//
// kAssignsFixed (common::Breakpoints::assignsFixed): every degree the rule assigns is of
// class 0, so a cell keeps its old class (oldClasses) unless the rule assigned it, and a
// column whose cells were all fixed (wasFixed) stays so without a look at its degrees.
template <int N, bool kMayBeNaN, bool kUnitWidths, bool kAssignsFixed>
void ruleColumn(const Rule& rule, const float* sums, const float* old, const std::uint8_t* oldClasses, bool wasFixed,
                int h, float* out, std::uint8_t* classes, std::uint8_t& columnClass, std::int32_t& columnUnfixed,
                Census& census) {
  std::int64_t ones = 0, zeros = 0, halves = 0, unfixed = 0;
  std::uint8_t highest = 0;
  int y = 0;
#if CELLS_KERNEL_VECTORS
  if constexpr (N > 1) {
    using L = common::Lanes<N>;
    using F = typename L::F;
    using I = typename L::I;
    const common::RuleLanes<F> lanes(rule.breaks);
    const F live = F{} + rule.live;
    I tally[4] = {}, top = {};
    for (; y + N <= h; y += N) {
      F v, x;
      std::memcpy(&v, sums + y, sizeof v);
      std::memcpy(&x, old + y, sizeof x);
      F r;
      I assigns;
      common::lifeShaped<kMayBeNaN, kUnitWidths, !kUnitWidths>(lanes, (I)(x >= live), v, x, r, assigns);
      std::memcpy(out + y, &r, sizeof r);
      common::countWhere<common::Test::equal>(tally[0], r, 1.0f);
      common::countWhere<common::Test::equal>(tally[1], r, 0.0f);
      common::countWhere<common::Test::atLeast>(tally[2], r, 0.5f);
      if constexpr (kAssignsFixed) {
        if (wasFixed) continue;
        const std::uint32_t assigned = common::laneBits<N>(assigns);
        for (int j = 0; j < N; j++) {
          const std::uint8_t k = assigned >> j & 1 ? 0 : oldClasses[y + j];
          classes[y + j] = k;
          highest = std::max(highest, k);
          unfixed += k != 0;
        }
      } else {
        const I k = degreeClassLanes<N>(r);
        top = k > top ? k : top;
        tally[3] -= k != 0;
        const typename L::B packed = lowBytes<N>(k, std::make_index_sequence<N>{});
        std::memcpy(classes + y, &packed, sizeof packed);
      }
    }
    for (int j = 0; j < N; j++) {
      ones += tally[0][j];
      zeros += tally[1][j];
      halves += tally[2][j];
      unfixed += tally[3][j];
      highest = std::max(highest, static_cast<std::uint8_t>(top[j]));
    }
  }
#endif
  const common::RuleLanes<float> lanes(rule.breaks);
  for (; y < h; y++) {
    const float x = old[y];
    float r;
    bool assigns;
    common::lifeShaped<kMayBeNaN, kUnitWidths, !kUnitWidths>(lanes, x >= rule.live, sums[y], x, r, assigns);
    out[y] = r;
    ones += r == 1.0f;
    zeros += r == 0.0f;
    halves += r >= 0.5f;
    if (kAssignsFixed && wasFixed) continue;
    const std::uint8_t k = kAssignsFixed ? (assigns ? 0 : oldClasses[y]) : degreeClass(r);
    classes[y] = k;
    highest = std::max(highest, k);
    unfixed += k != 0;
  }
  // (A column that was fixed has every class 0 already: its class is at least its cells'.)
  columnClass = highest;
  columnUnfixed = static_cast<std::int32_t>(unfixed);
  census.s1 += ones;
  census.s2 += zeros;
  census.s3 += halves - ones;
  census.s4 += h - zeros - halves;
}

// The build of ruleColumn for a route and rule.
using RuleColumn = void (*)(const Rule&, const float*, const float*, const std::uint8_t*, bool, int, float*,
                            std::uint8_t*, std::uint8_t&, std::int32_t&, Census&);
template <int N>
RuleColumn ruleColumnOf(bool mayBeNaN, bool unit, bool assignsFixed) {
  if (assignsFixed) return mayBeNaN ? ruleColumn<N, true, true, true> : ruleColumn<N, false, true, true>;
  if (unit) return mayBeNaN ? ruleColumn<N, true, true, false> : ruleColumn<N, false, true, false>;
  return mayBeNaN ? ruleColumn<N, true, false, false> : ruleColumn<N, false, false, false>;
}

// Scratch of one band's sweep, kept per thread between steps.
struct AnyScratch {
  OldColumn old[4];
  std::vector<std::int32_t> scaledI, pI[3], tI[3];
  std::vector<double> scaledD, pD[3], tD[3];
  std::vector<float> sums;
  std::vector<std::uint8_t> rowMax, need;
  void size(int h) {
    const std::size_t padded = static_cast<std::size_t>(h) + 2;
    for (auto& o : old) {
      o.v.resize(padded);
      o.c.resize(padded);
    }
    scaledI.resize(padded);
    scaledD.resize(padded);
    for (int k = 0; k < 3; k++) {
      pI[k].resize(static_cast<std::size_t>(h));
      tI[k].resize(static_cast<std::size_t>(h));
      pD[k].resize(static_cast<std::size_t>(h));
      tD[k].resize(static_cast<std::size_t>(h));
    }
    sums.resize(static_cast<std::size_t>(h));
    rowMax.resize(padded);
    need.resize(static_cast<std::size_t>(h));
  }
};

// The band's columns c0 .. c1-1, in place. A column's route comes from its neighbour
// columns' cells before the step: fixed point where all are fixed; fixed point too where
// only a few are not, with the sums of the cells beside those formed one by one (in
// double, or as defined beside a degree of class 2); else double, with the defined sums
// beside the degrees of class 2. The pairs and triples roll along in the format of the
// run of columns they serve, from the board's columns before they are overwritten, and are
// formed afresh where the format changes; the old degrees of a column are copied aside
// only where the next column needs them after the overwrite (a change of format, or sums
// one by one).
template <int N>
void anyStep(const AnySweep& b, const Band& band, Census& census) {
  thread_local AnyScratch s;
  const int h = b.h;
  s.size(h);
  const auto columnAt = [&](int c) -> const float* {
    if (c == band.c0 - 1) return band.left;
    if (c == band.c1) return band.right;
    return b.cells + static_cast<std::size_t>(c) * h;
  };
  const auto classesAt = [&](int c) -> const std::uint8_t* {
    if (c == band.c0 - 1) return band.leftClasses;
    if (c == band.c1) return band.rightClasses;
    return b.classes + static_cast<std::size_t>(c) * h;
  };
  // A column's old class and count of unfixed cells; 0 for the zeros past an edge.
  const auto wrapped = [&](int c) {
    if (c < 0) return b.wrap ? b.w - 1 : -1;
    if (c >= b.w) return b.wrap ? 0 : -1;
    return c;
  };
  const auto oldClassOf = [&](int c) -> int { return wrapped(c) < 0 ? 0 : b.oldColumnClass[wrapped(c)]; };
  const auto oldUnfixedOf = [&](int c) -> long { return wrapped(c) < 0 ? 0 : b.oldColumnUnfixed[wrapped(c)]; };
  struct Route {
    int highest;    // the highest class among the neighbour columns
    bool oneByOne;  // fixed point, with the sums beside the few others one by one
    int format;     // of the sums: 0 fixed point, 1 double
    bool needsOld() const { return highest > 0 && (oneByOne || highest == 2); }
  };
  const auto routeOf = [&](int c) {
    Route r;
    r.highest = std::max({oldClassOf(c - 1), oldClassOf(c), oldClassOf(c + 1)});
    // Each unfixed cell puts at most three cells of this column beside it.
    const long beside = 3 * (oldUnfixedOf(c - 1) + oldUnfixedOf(c) + oldUnfixedOf(c + 1));
    r.oneByOne = r.highest > 0 && beside * 8 <= h;
    r.format = r.highest == 0 || r.oneByOne ? 0 : 1;
    return r;
  };
  OldColumn& kept = s.old[0];  // the previous column as it was, where copied
  int prev = 0, here = 1, next = 2;  // slots of the rolling pairs and triples
  int format = -1;                   // of those of prev and here
  const bool unit = b.rule.breaks.unitWidths(), assignsFixed = b.rule.breaks.assignsFixed();
  Route route = routeOf(band.c0);
  for (int c = band.c0; c < band.c1; c++) {
    const float* column = b.cells + static_cast<std::size_t>(c) * h;
    const float* previous = c == band.c0 ? band.left : kept.v.data() + 1;
    const std::uint8_t* previousClasses = c == band.c0 ? band.leftClasses : kept.c.data() + 1;
    if (route.format == 0) {
      if (format != 0) {
        pairsAndTriples(previous, h, b.wrap, s.scaledI, s.pI[prev], s.tI[prev]);
        pairsAndTriples(column, h, b.wrap, s.scaledI, s.pI[here], s.tI[here]);
      }
      pairsAndTriples(columnAt(c + 1), h, b.wrap, s.scaledI, s.pI[next], s.tI[next]);
      sumsOf(s.tI[prev].data(), s.tI[next].data(), s.pI[here].data(), h, s.sums.data());
    } else {
      if (format != 1) {
        pairsAndTriples(previous, h, b.wrap, s.scaledD, s.pD[prev], s.tD[prev]);
        pairsAndTriples(column, h, b.wrap, s.scaledD, s.pD[here], s.tD[here]);
      }
      pairsAndTriples(columnAt(c + 1), h, b.wrap, s.scaledD, s.pD[next], s.tD[next]);
      sumsOf(s.tD[prev].data(), s.tD[next].data(), s.pD[here].data(), h, s.sums.data());
    }
    format = route.format;
    if (route.needsOld()) {
      OldColumn& l = s.old[1];
      OldColumn& m = s.old[2];
      OldColumn& r = s.old[3];
      takeColumn(previous, previousClasses, h, b.wrap, l);
      takeColumn(column, classesAt(c), h, b.wrap, m);
      takeColumn(columnAt(c + 1), classesAt(c + 1), h, b.wrap, r);
      neighbourhoodClasses(l, m, r, h, s.rowMax.data(), s.need.data());
      const int least = route.oneByOne ? 1 : 2;  // the class whose neighbourhoods the sweep's sums miss
      for (int y = 0; y < h; y++) {
        const int k = s.need[static_cast<std::size_t>(y)];
        if (k < least) continue;
        s.sums[static_cast<std::size_t>(y)] = k == 2 ? definedSum(l, m, r, y) : doubleSumAt(l, m, r, y);
      }
    }
    const Route coming = c + 1 < band.c1 ? routeOf(c + 1) : route;
    if (c + 1 < band.c1 && (coming.needsOld() || coming.format != route.format))
      takeColumn(column, classesAt(c), h, b.wrap, kept);
    float* out = b.cells + static_cast<std::size_t>(c) * h;
    std::uint8_t* classes = b.classes + static_cast<std::size_t>(c) * h;
    const bool wasFixed = oldClassOf(c) == 0;
    // The rule reads each old degree and class just before it writes the new one there.
    ruleColumnOf<N>(route.highest == 2, unit, assignsFixed)(b.rule, s.sums.data(), out, classes, wasFixed, h, out,
                                                            classes, b.columnClass[c], b.columnUnfixed[c], census);
    route = coming;
    const int spent = prev;
    prev = here;
    here = next;
    next = spent;
  }
}

}  // namespace
}  // namespace hazo
