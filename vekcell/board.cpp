// Two-component board: the neighbourhood sums, the projection and one generation step of
// both rules with its census.
//
// One step, two routes. The reference is transExtended, the step as defined: the sums add
// each component of the eight neighbours in their fixed order with a 64-bit significand
// (common::Extended: the x87's long double, or its portable form) and round once to
// float, and projl forms the projection so too. The fast route, trans, forms sums and
// projections in fixed point or in double wherever the degrees of a cell's neighbourhood
// make every partial sum exact in both formats, so that both give the same floats and the
// same census, and takes the defined sums for the few cells where they do not (the full
// argument follows, at "The fast routes"). tests/vekcell/fast_path_test.cpp and
// tests/vekcell/any_board_test.cpp prove it: both routes side by side over many steps of
// random and edge-of-range boards, of many sizes and rules, m and all twelve counters bit
// for bit.
#include "vekcell/board.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/bit_cast.h"
#include "common/extended.h"
#include "common/kernels.h"
#include "common/threads.h"
#include "tools.h"
#include "vekcell/sweep.h"

namespace vek {

Board board;

namespace {

// The new life and death degrees of one cell as the rules are defined: the one rule of
// each (common::lifeShaped, common::deathShaped) on one float, as every route takes them
// in its lanes; the branch chosen by the old life degree (live), a NaN sum keeping the
// degree.
float definedLife(const common::Breakpoints& b, bool live, float v, float l0) {
  const common::RuleLanes<float> lanes(b);
  float out;
  bool assigns;
  if (b.unitWidths())
    common::lifeShaped<true, true, false>(lanes, live, v, l0, out, assigns);
  else
    common::lifeShaped<true, false, true>(lanes, live, v, l0, out, assigns);
  return out;
}

float definedDeath(const common::Breakpoints& b, bool live, float w, float d0) {
  const common::RuleLanes<float> lanes(b);
  float out;
  bool assigns;
  if (b.unitWidths())
    common::deathShaped<true, true, false>(lanes, live, w, d0, out, assigns);
  else
    common::deathShaped<true, false, true>(lanes, live, w, d0, out, assigns);
  return out;
}

// The life and death sums of eight neighbours given in the fixed order: each adds its
// field with a 64-bit significand (common::Extended) and is rounded once to float,
// because rounding after each add could change the census. The two chains are
// independent, so the additions of one overlap those of the other.
struct PairOfSums {
  float v, w;
};
inline PairOfSums addedInOrder(const bdlv* const (&order)[8]) {
  common::Extended v = order[0]->l;
  for (int i = 1; i < 8; i++) v += order[i]->l;
  common::Extended w = order[0]->d;
  for (int i = 1; i < 8; i++) w += order[i]->d;
  return PairOfSums{static_cast<float>(v), static_cast<float>(w)};
}

// A cell's census classes into tally: life, death, projection.
void tallyCell(const bdlv& c, std::int64_t (&tally)[3][4]) {
  tally[0][censusClass(c.l)]++;
  tally[1][censusClass(c.d)]++;
  tally[2][censusClass(projl(c))]++;
}

}  // namespace

Board::Board(int width, int height, Rule rule) : kernel_(common::fastestStepKernel()) { reset(width, height, rule); }

Board& Board::operator=(const Board& o) {
  if (this == &o) return *this;
  wrap = o.wrap;
  census = o.census;
  w_ = o.w_;
  h_ = o.h_;
  rule_ = o.rule_;
  compact_ = o.compact_;
  threads_ = o.threads_;
  kernel_ = o.kernel_;
  cells_ = o.cells_;
  n_ = o.n_;
  std::copy(std::begin(o.inexact_), std::end(o.inexact_), inexact_);
  std::copy(std::begin(o.unfixed_), std::end(o.unfixed_), unfixed_);
  classes_ = o.classes_;
  columnClass_ = o.columnClass_;
  if (route_) route_->marks.valid = false;
  return *this;
}

void Board::reset(int width, int height, Rule rule) {
  w_ = width;
  h_ = height;
  rule_ = rule;
  compact_ = w_ == MAXX && h_ == MAXY && rule_.isDefault();
  const std::size_t cells = static_cast<std::size_t>(w_) * h_;
  cells_.assign(cells, bdlv{0.0f, 0.0f});
  n_.clear();
  if (compact_) {
    classes_.clear();
    columnClass_.clear();
  } else {
    classes_.assign(cells, 0);
    columnClass_.assign(static_cast<std::size_t>(w_), 0);
  }
  census = Census{};
  markAll();
}

// The life and death sums of (x, y) from n (addedInOrder). Off a non-wrapping board the
// neighbours are read from the halo, (0, 0).
Board::Sums Board::sums(int x, int y) const {
  int x1, x2, y1, y2;
  if (wrap) {
    x1 = x - 1 < 0 ? w_ - 1 : x - 1;
    x2 = x + 1 >= w_ ? 0 : x + 1;
    y1 = y - 1 < 0 ? h_ - 1 : y - 1;
    y2 = y + 1 >= h_ ? 0 : y + 1;
  } else {
    x1 = x - 1 < 0 ? w_ : x - 1;
    x2 = x + 1 >= w_ ? w_ : x + 1;
    y1 = y - 1 < 0 ? h_ : y - 1;
    y2 = y + 1 >= h_ ? h_ : y + 1;
  }
  const auto at = [&](int a, int b) { return &n_[static_cast<std::size_t>(a) * (h_ + 1) + b]; };
  const bdlv* const order[8] = {at(x1, y1), at(x1, y), at(x1, y2), at(x, y1),
                                at(x, y2),  at(x2, y1), at(x2, y), at(x2, y2)};
  const PairOfSums s = addedInOrder(order);
  return Sums{s.v, s.w};
}

float Board::aroundl(int x, int y) const { return sums(x, y).v; }
float Board::aroundd(int x, int y) const { return sums(x, y).w; }

common::Extended projl(bdlv c) {
  common::Extended p = c.l;
  p -= c.d;
  p += 1.0f;
  return common::half(p);
}

// The fast routes, and why they give the same bits.
//
// Exact sums. Call a degree exact when it is 0, or finite, a whole multiple of 2^-45 and
// below 256/9 in magnitude (common::exactInDouble), and a cell exact when both its degrees
// are. Every partial sum of up to nine exact degrees of one component is then a multiple
// of 2^-45 below 2^8 in magnitude: it needs at most 53 bits and is exact in double, as it
// is with the 64-bit significand of the definition's sums. Both are then the exact real
// sum, and rounding that once to float gives the same float (only the sign of a zero sum
// can differ, and a zero sum reaches nothing but the rules' comparisons). The order of
// the additions no longer matters either, so the sums are formed separably: column c
// gives P = n[c][y-1] + n[c][y+1] and T = P + n[c][y] for both components, and the sums
// of (c, y) are T[c-1] + T[c+1] + P[c]. For an exact cell, l - d is a multiple of 2^-45
// below 57 in magnitude, so ((l - d) + 1) / 2 is exact with 64 bits, and its classes are
// those of l - d (1, -1, at least 0), which projectionTests (sweep.h) finds exactly in
// float.
//
// Fixed point. A cell is fixed when both degrees are +0 or whole multiples of 2^-23 in
// (0, 1] (fixedDegree; so common::exactInFixed, and every fixed cell is exact). Then every
// partial sum of nine counts a whole number of 2^-23 below 2^31, exact in 32-bit integers,
// and the integer sum converted to float (rounded once, to nearest) and scaled by 2^-23 is
// the exact sum rounded once: the defined float again, from integer vectors twice as wide
// as double ones. The census of a fixed cell comes from the upper 16 bits of its degrees
// and of the float l - d, 16 lanes to a 32-byte vector (fixedDegreeTests and
// fixedProjectionTests, sweep.h, say why that is exact; it is not for the values that the
// wider fixed-point sums would also take, such as -0 or 1 + 2^-23, and those are unfixed).
// This is the route of nearly every step: the rules only ever assign fixed degrees
// (below), so a random board is all fixed after a generation or two, once its live cells
// have been assigned.
//
// The route is decided once. The mutators mark the cells that are not exact and those
// that are not fixed; trans takes the integer sums for every cell whose 3 x 3
// neighbourhood is all fixed, double sums for one whose neighbourhood is all exact, and
// the definition's sums for the rest, each as its own neighbourhood allows. (While many
// cells are not fixed, as on a board just filled at random, the double sums come from the
// vector sweep in double, those of the fixed neighbourhoods among them.) A cell still
// marked after the step has its census classes taken as defined where the sweep's tests
// are not exact for it. The marks stay true from step to step without looking at the board
// again: every degree the default rules assign is 0, 1, or a difference of a float sum and a small
// integer in (0, 1): v - 1 for a sum in (1, 2), v - 2 or 4 - v in [2, 4), w - 4, 6 - w or
// 7 - w in [4, 8); each is a multiple of its sum's unit, at least 2^-23, held to at most
// 1, and so fixed (the 0 assigned is +0); a degree a rule leaves alone keeps its marks. So
// a fixed degree never loses that, and an unfixed one gains it only by being assigned,
// which trans looks for among the marked cells alone. tests/vekcell/fast_path_test.cpp
// holds every build of every route to the definition, bit for bit and all twelve counters,
// on boards at each edge of the ranges and on boards whose degrees leave them part way
// through a run, and checks the marks at every step.
//
// The pass. One sweep over the columns computes P and T of the column ahead, then the new
// cells of the column at hand from the old board, which the sweep has not yet overwritten
// there; nothing is copied into n. The rules and the census go without a branch, several
// cells at a time, in the lanes of the widest vectors this processor has (sweep_kernel.h).
//
// Any other board (another size, or other rules) takes the band route (sweep_any.h): the
// same three sums, chosen per column from the classes of its cells' neighbour columns
// (common::degreeClass of each degree, the higher of a cell's two: fixed, exact in
// double, neither), with the defined sums for the cells whose neighbourhood holds a cell
// of neither. Fixed there means common::exactInFixed alone: the band's census compares
// the new floats themselves (= 1, = 0, >= 0.5: exact for any float) and takes the
// projection's classes from projectionTests for an exact cell, and from projl for any
// other, so it needs none of the conditions of the upper-half tests. Other rules assign
// degrees that need not be fixed (a quotient by a width other than 1, or a difference of
// tiny breakpoints, is a multiple of no 2^-23), so the band route recounts the classes
// from the new degrees at every step: a degree the fixed-point or the double sums cannot
// take makes its neighbours take the next route at the next step. The bands step in
// place, each with the columns beside it as they were before the step, on several
// threads for a large board: each cell's new degrees depend on the old board alone, and
// the bands' census counts add up exactly, so the bits do not depend on the threads.
bool fixedDegree(float v) {
  // At most 1.0f's bits, taken unsigned: +0 to 1, and no -0, negative or NaN.
  return common::bitCast<std::uint32_t>(v) <= 0x3f800000u && common::exactInFixed(v);
}

namespace {

bool exactCell(bdlv c) { return common::exactInDouble(c.l) && common::exactInDouble(c.d); }
bool fixedCell(bdlv c) { return fixedDegree(c.l) && fixedDegree(c.d); }
std::uint8_t cellClass(bdlv c) { return std::max(common::degreeClass(c.l), common::degreeClass(c.d)); }

Sweep sweepOf(common::StepKernel kernel) {
#if CELLS_X86_KERNELS
  if (kernel == common::StepKernel::avx512) return sweepAvx512;
  if (kernel == common::StepKernel::avx2) return sweepAvx2;
#endif
  (void)kernel;
  return sweepPortable;
}

AnyStep anyStepOf(common::StepKernel kernel) {
#if CELLS_X86_KERNELS
  if (kernel == common::StepKernel::avx512) return anyStepAvx512;
  if (kernel == common::StepKernel::avx2) return anyStepAvx2;
#endif
  (void)kernel;
  return anyStepPortable;
}

// Up to this many cells take their sums one by one beside the fixed-point sweep; with
// more (a board just filled at random has nearly all) the sweep in double is faster.
constexpr int kOneByOneAtMost = 256;

// A board of at least this many cells (twice as many degrees) steps on several threads,
// each a band of columns.
constexpr std::size_t kThreadsFrom = 1 << 15;

// A cell's class in a census row counted again: what the sweep added to the row's four
// counters (from the ones and zeros of its tests, those at least 0.5 that are not ones,
// and the rest) taken off, and the class defined added.
void recountCell(std::int16_t* row, int one, int zero, int half, int defined) {
  const int added[4] = {one, zero, half - one, 1 - zero - half};
  for (int k = 0; k < 4; k++) row[k] = static_cast<std::int16_t>(row[k] - added[k]);
  row[defined]++;
}

}  // namespace

void Board::markAll() {
  if (compact_) {
    for (int x = 0; x < MAXX; x++) {
      std::uint32_t notExact = 0, notFixed = 0;
      for (int y = 0; y < MAXY; y++) {
        if (!exactCell(at(x, y))) notExact |= 1u << y;
        if (!fixedCell(at(x, y))) notFixed |= 1u << y;
      }
      inexact_[x] = notExact;
      unfixed_[x] = notFixed;
    }
    return;
  }
  for (int x = 0; x < w_; x++) {
    std::uint8_t highest = 0;
    for (int y = 0; y < h_; y++) {
      const std::uint8_t k = cellClass(at(x, y));
      classes_[index(x, y)] = k;
      highest = std::max(highest, k);
    }
    columnClass_[static_cast<std::size_t>(x)] = highest;
  }
}

void Board::markCell(int x, int y) {
  const bdlv c = at(x, y);
  if (compact_) {
    const std::uint32_t bit = 1u << y;
    inexact_[x] = exactCell(c) ? inexact_[x] & ~bit : inexact_[x] | bit;
    unfixed_[x] = fixedCell(c) ? unfixed_[x] & ~bit : unfixed_[x] | bit;
    return;
  }
  const std::uint8_t k = cellClass(c);
  classes_[index(x, y)] = k;
  columnClass_[static_cast<std::size_t>(x)] = std::max(columnClass_[static_cast<std::size_t>(x)], k);
}

bool Board::markedUnfixed(int x, int y) const {
  return compact_ ? (unfixed_[x] >> y & 1) != 0 : classes_[index(x, y)] != 0;
}
bool Board::markedInexact(int x, int y) const {
  return compact_ ? (inexact_[x] >> y & 1) != 0 : classes_[index(x, y)] == 2;
}

void Board::set(int x, int y, bdlv c) {
  cells_[index(x, y)] = c;
  markCell(x, y);
}

void Board::clear(bdlv c) {
  std::fill(cells_.begin(), cells_.end(), c);
  markAll();
}

void Board::assign(const bdlv* cells) {
  std::copy(cells, cells + cells_.size(), cells_.begin());
  markAll();
}

void Board::fill(int pct, int pct1) {
  for (bdlv& c : cells_) {
    if (tools::random(100) < pct) {
      if (tools::random(100) < pct1) {
        c = bdlv{1.0f, 0.0f};
      } else {
        // Two statements: the life draw comes before the death draw.
        c.l = static_cast<float>(tools::random(101) * 0.01);
        c.d = static_cast<float>(tools::random(101) * 0.01);
      }
    } else {
      c = bdlv{0.0f, 1.0f};
    }
  }
  markAll();
}

void Board::useStepKernel(common::StepKernel kernel) { kernel_ = kernel; }

void Board::trans() {
  if (compact_)
    transCompact();
  else
    transAny();
}

namespace {

// The sums of the cell at p as defined (those of sums), read from the route's copy of
// the board with its halo (column stride MAXY + 2), where off a non-wrapping board a
// neighbour reads (0, 0) as from n's halo; and in double, for a neighbourhood of exact
// cells (where the order of the additions does not matter).
constexpr int kStride = MAXY + 2;
inline PairOfSums definedSums(const bdlv* p) {
  const bdlv* const order[8] = {p - kStride - 1, p - kStride, p - kStride + 1, p - 1,
                                p + 1,           p + kStride - 1, p + kStride, p + kStride + 1};
  return addedInOrder(order);
}
PairOfSums doubleSums(const bdlv* p) {
  double v = 0, w = 0;
  for (int a : {-kStride, 0, kStride})
    for (int b : {-1, 0, 1})
      if (a != 0 || b != 0) {
        v += p[a + b].l;
        w += p[a + b].d;
      }
  return PairOfSums{static_cast<float>(v), static_cast<float>(w)};
}

std::uint64_t bitsOf(const bdlv& c) {
  std::uint64_t bits;
  std::memcpy(&bits, &c, sizeof bits);
  return bits;
}

}  // namespace

// Makes the halo of the route's copy of column x: its halo rows, and the halo column
// across the edge that it stands for with wrap.
void Board::CompactRoute::haloOf(int x) {
  const bool wrap = marks.wrap;
  bdlv* to = read[x + 1];
  to[0] = wrap ? to[MAXY] : bdlv{0.0f, 0.0f};
  to[MAXY + 1] = wrap ? to[1] : bdlv{0.0f, 0.0f};
  if (wrap && x == 0) std::memcpy(read[MAXX + 1], to, sizeof read[0]);
  if (wrap && x == MAXX - 1) std::memcpy(read[0], to, sizeof read[0]);
}

// Counts a marked cell again for its new degrees c (transCompact).
void Board::CompactRoute::Recount::count(bdlv c, bool fixedSweep) {
  known = true;
  was = c;
  fixed = fixedCell(c);
  exact = exactCell(c);
  std::fill(std::begin(add), std::end(add), std::int16_t{0});
  if (fixed || (exact && !fixedSweep)) return;
  int one = 0, zero = 0, half = 0;
  if (fixedSweep) {
    fixedDegreeTests(upperHalf(c.l), one, zero, half);
    recountCell(add, one, zero, half, censusClass(c.l));
    fixedDegreeTests(upperHalf(c.d), one, zero, half);
    recountCell(add + 4, one, zero, half, censusClass(c.d));
    fixedProjectionTests(upperHalf(c.l - c.d), one, zero, half);
  } else {
    projectionTests(c.l, c.d, one, zero, half);
  }
  recountCell(add + 8, one, zero, half, censusClass(projl(c)));
}

static_assert(MAXX == common::RouteMarks::kColumns, "the route keeps the default board's marks");

// Brings the kept route to the board at hand. The cells whose neighbourhood holds an
// unfixed cell, and those whose neighbourhood holds an inexact one, are found again when
// the marks or the wrap flag changed; with no more of the first than kOneByOneAtMost the
// sweep adds in fixed point and they take their sums one by one (in double, or as defined
// for the second), else it adds in double and only the second take theirs. Then each of
// those sums is formed again where one of the cells it reads changed since it was formed
// (every one of them when the neighbourhoods were found again): a board whose few
// out-of-range degrees persist forms only the sums beside the cells that moved.
void Board::keepRoute() {
  if (!route_) route_ = std::make_unique<CompactRoute>();
  CompactRoute& r = *route_;
  const bdlv(*const m)[MAXY] = reinterpret_cast<const bdlv(*)[MAXY]>(cells_.data());
  std::uint32_t stale[MAXX];
  if (r.marks.renew(unfixed_, inexact_, wrap)) {
    // (A board just filled at random has many unfixed cells and no inexact one: it
    // forms its route at nearly every step and gives no sums.)
    const auto anyOf = [](const std::uint32_t* marks) {
      std::uint32_t any = 0;
      for (int x = 0; x < MAXX; x++) any |= marks[x];
      return any != 0;
    };
    std::uint32_t needFixed[MAXX];
    common::markedNeighbourhoods(unfixed_, MAXX, wrap, needFixed);
    std::memset(r.needDefined, 0, sizeof r.needDefined);
    if (anyOf(inexact_)) common::markedNeighbourhoods(inexact_, MAXX, wrap, r.needDefined);
    int oneByOne = 0;
    for (std::uint32_t marks : needFixed) oneByOne += std::popcount(marks);
    r.fixed = oneByOne <= kOneByOneAtMost;
    std::memcpy(r.need, r.fixed ? needFixed : r.needDefined, sizeof r.need);
    if (!wrap) {
      std::fill(std::begin(r.read[0]), std::end(r.read[0]), bdlv{0.0f, 0.0f});
      std::fill(std::begin(r.read[MAXX + 1]), std::end(r.read[MAXX + 1]), bdlv{0.0f, 0.0f});
    }
    std::memset(r.reads, 0, sizeof r.reads);
    if (anyOf(r.need)) common::markedNeighbourhoods(r.need, MAXX, wrap, r.reads);
    for (int x = 0; x < MAXX; x++)
      if (r.reads[x] != 0) {
        std::memcpy(r.read[x + 1] + 1, m[x], sizeof m[x]);
        r.haloOf(x);
      }
    std::memcpy(stale, r.need, sizeof stale);
    r.recounts.clear();
    const std::uint32_t* const marks = r.fixed ? unfixed_ : inexact_;
    for (int x = 0; x < MAXX; x++)
      for (std::uint32_t rest = marks[x]; rest != 0; rest &= rest - 1)
        r.recounts.push_back(CompactRoute::Recount{static_cast<std::uint16_t>(x),
                                                   static_cast<std::uint16_t>(std::countr_zero(rest)), false, false,
                                                   false, {}, {}});
  } else {
    std::uint32_t changed[MAXX];
    for (int x = 0; x < MAXX; x++) {
      bdlv* was = r.read[x + 1] + 1;
      std::uint32_t differ = 0;
      for (std::uint32_t rest = r.reads[x]; rest != 0; rest &= rest - 1) {
        const int y = std::countr_zero(rest);
        const bdlv c = m[x][y];
        differ |= static_cast<std::uint32_t>(bitsOf(was[y]) != bitsOf(c)) << y;
        was[y] = c;
      }
      changed[x] = differ;
      if (differ != 0) r.haloOf(x);
    }
    // The cells of need beside a changed one (common::markedNeighbourhoods, for the
    // columns of need alone).
    for (int x = 0; x < MAXX; x++) {
      stale[x] = 0;
      if (r.need[x] == 0) continue;
      std::uint32_t near = changed[x];
      if (x > 0 || wrap) near |= changed[x > 0 ? x - 1 : MAXX - 1];
      if (x + 1 < MAXX || wrap) near |= changed[x + 1 < MAXX ? x + 1 : 0];
      near |= near << 1 | near >> 1 | (wrap ? near >> 31 | near << 31 : 0);
      stale[x] = near & r.need[x];
    }
  }
  // (Two loops: as one, the compiler loads the neighbours for both kinds of sum into
  // vector registers first, and the x87 then takes them through memory.)
  for (int x = 0; x < MAXX; x++)
    for (std::uint32_t rest = stale[x] & r.needDefined[x]; rest != 0; rest &= rest - 1) {
      const int y = std::countr_zero(rest);
      const PairOfSums s = definedSums(&r.read[x + 1][y + 1]);
      std::memcpy(&r.sums[x][2 * y], &s, sizeof s);
    }
  for (int x = 0; x < MAXX; x++)
    for (std::uint32_t rest = stale[x] & ~r.needDefined[x]; rest != 0; rest &= rest - 1) {
      const int y = std::countr_zero(rest);
      const PairOfSums s = doubleSums(&r.read[x + 1][y + 1]);
      r.sums[x][2 * y] = s.v;
      r.sums[x][2 * y + 1] = s.w;
    }
}

void Board::transCompact() {
  const Sweep chosenSweep = sweepOf(kernel_);
  bdlv(*const m)[MAXY] = reinterpret_cast<bdlv(*)[MAXY]>(cells_.data());
  CompactSweep sweep{m, unfixed_, {}};
  std::uint32_t marked = 0;
  for (std::uint32_t marks : unfixed_) marked |= marks;
  if (marked == 0) {
    static const std::uint32_t none[MAXX] = {};
    chosenSweep(sweep, true, wrap, none, nullptr);
    census = sweep.census;
    return;
  }
  // The sums that the sweep does not form, in double or as defined, kept from the last
  // step where they still hold.
  keepRoute();
  CompactRoute& r = *route_;
  chosenSweep(sweep, r.fixed, wrap, r.need, r.sums);
  census = sweep.census;
  // A marked cell that the rules made fixed (or exact) loses its marks (in double the
  // sweep marked the unfixed cells afresh). One that the sweep's tests do not count
  // exactly is counted again as defined: in fixed point an unfixed cell, its degrees and
  // its projection; in double an inexact one, its projection. A cell whose new degrees
  // are those it was last counted for adds what it added then.
  alignas(32) std::int16_t add[16] = {};
  for (CompactRoute::Recount& e : r.recounts) {
    const bdlv c = m[e.x][e.y];
    if (!e.known || bitsOf(c) != bitsOf(e.was)) e.count(c, r.fixed);
    const std::uint32_t bit = 1u << e.y;
    if (e.fixed) unfixed_[e.x] &= ~bit;
    if (e.fixed || e.exact) inexact_[e.x] &= ~bit;
    for (int k = 0; k < 16; k++) add[k] = static_cast<std::int16_t>(add[k] + e.add[k]);
  }
  std::int64_t* const to[12] = {&census.s1,  &census.s2,  &census.s3,  &census.s4,  &census.s12, &census.s22,
                                &census.s32, &census.s42, &census.s13, &census.s23, &census.s33, &census.s43};
  for (int k = 0; k < 12; k++) *to[k] += add[k];
}

void Board::transAny() {
  const AnyStep step = anyStepOf(kernel_);
  const std::vector<std::uint8_t> oldColumnClass = columnClass_;
  AnySweep sweep{cells_.data(), classes_.data(), columnClass_.data(), oldColumnClass.data(), w_, h_, wrap, rule_};
  const std::size_t cells = cells_.size();
  const int bands = cells >= kThreadsFrom && threads_ > 1 ? std::min(threads_ * 2, w_) : 1;
  const common::Bands<bdlv> split(bands, w_, h_, wrap, cells_.data(), classes_.data());
  std::vector<Census> counts(static_cast<std::size_t>(bands));
  common::runParts(bands, threads_, [&](int k) {
    step(sweep, split.parts[static_cast<std::size_t>(k)], counts[static_cast<std::size_t>(k)]);
  });
  census = Census{};
  for (const Census& c : counts) {
    std::int64_t* const to[12] = {&census.s1,  &census.s2,  &census.s3,  &census.s4,  &census.s12, &census.s22,
                                  &census.s32, &census.s42, &census.s13, &census.s23, &census.s33, &census.s43};
    const std::int64_t from[12] = {c.s1, c.s2, c.s3, c.s4, c.s12, c.s22, c.s32, c.s42, c.s13, c.s23, c.s33, c.s43};
    for (int i = 0; i < 12; i++) *to[i] += from[i];
  }
}

void Board::copyToN() {
  const std::size_t h = static_cast<std::size_t>(h_);
  n_.assign(static_cast<std::size_t>(w_ + 1) * (h + 1), bdlv{0.0f, 0.0f});
  for (int x = 0; x < w_; x++) std::copy_n(column(x), h, n_.data() + static_cast<std::size_t>(x) * (h + 1));
}

void Board::transExtended() {
  copyToN();
  std::int64_t tally[3][4] = {};
  std::vector<Sums> s(static_cast<std::size_t>(h_));
  for (int i = 0; i < w_; i++) {
    // A column's sums first, then its rules: each sum is a long chain of dependent
    // additions, and kept apart from the rules the chains of neighbouring cells overlap
    // (this halves the step).
    for (int j = 0; j < h_; j++) s[static_cast<std::size_t>(j)] = sums(i, j);
    for (int j = 0; j < h_; j++) {
      // Both rules branch on the old life degree, read from n: the new l never reaches
      // the death rule.
      const bdlv old = nAt(i, j);
      const bool live = old.l > rule_.live;
      const Sums& sum = s[static_cast<std::size_t>(j)];
      const bdlv c{definedLife(rule_.life, live, sum.v, old.l), definedDeath(rule_.death, live, sum.w, old.d)};
      cells_[index(i, j)] = c;
      tallyCell(c, tally);
    }
  }
  census = censusOf(tally);
  markAll();
}

void Board::recount() {
  std::int64_t tally[3][4] = {};
  for (const bdlv& c : cells_) tallyCell(c, tally);
  census = censusOf(tally);
}

}  // namespace vek
