// Graded board: m, its scratch copy n with a zero halo, the neighbourhood sum, and one
// generation step with its census.
//
// One step, two routes. The reference is transExtended, the step as defined: around adds
// the eight neighbours in their fixed order with a 64-bit significand (common::Extended:
// the x87's long double, or its portable form) and rounds once to float, cell by cell.
// The fast route, trans, forms each sum in 32-bit fixed point or in double where every
// degree of the cell's neighbourhood lets every partial sum be exact in that format and
// in the definition's, so that both round the same exact real sum to the same float, and
// takes the defined sum from around for the few cells where neither does (the full
// argument follows, at "The fast routes"). tests/hazocell/fast_path_test.cpp proves it:
// both routes side by side over many steps of random and edge-of-range boards, m and
// census bit for bit.
#include "hazocell/board.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "common/extended.h"
#include "common/kernels.h"
#include "common/threads.h"
#include "hazocell/sweep.h"
#include "tools.h"

namespace hazo {

Board board;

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
  columnUnfixed_ = o.columnUnfixed_;
  route_ = o.route_;
  return *this;
}

void Board::reset(int width, int height, Rule rule) {
  w_ = width;
  h_ = height;
  rule_ = rule;
  compact_ = w_ == MAXX && h_ == MAXY && rule_.isDefault();
  const std::size_t cells = static_cast<std::size_t>(w_) * h_;
  cells_.assign(cells, 0.0f);
  n_.clear();
  if (compact_) {
    classes_.clear();
    columnClass_.clear();
    columnUnfixed_.clear();
  } else {
    classes_.assign(cells, 0);
    columnClass_.assign(static_cast<std::size_t>(w_), 0);
    columnUnfixed_.assign(static_cast<std::size_t>(w_), 0);
  }
  census = Census{};
  markAll();
}

float Board::around(int x, int y) const {
  const bool cyclic = wrap;
  int x1, x2, y1, y2;
  if (cyclic) {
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
  // Sum with a 64-bit significand, in this order, and round to float once; rounding after
  // each add (or summing in double, or in a 113-bit long double) can change the census.
  common::Extended t = nAt(x1, y1);
  t += nAt(x1, y);
  t += nAt(x1, y2);
  t += nAt(x, y1);
  t += nAt(x, y2);
  t += nAt(x2, y1);
  t += nAt(x2, y);
  t += nAt(x2, y2);
  float v = static_cast<float>(t);
  return v;
}

namespace {

// The new degree of a cell from its sum v and old degree x: the one rule
// (common::lifeShaped) on one float, as every route takes it in its lanes; the live
// column when x >= live, else the dead one, and a NaN sum keeps x.
float definedRule(const Rule& r, float v, float x) {
  const common::RuleLanes<float> lanes(r.breaks);
  float out;
  bool assigns;
  if (r.breaks.unitWidths())
    common::lifeShaped<true, true, false>(lanes, x >= r.live, v, x, out, assigns);
  else
    common::lifeShaped<true, false, true>(lanes, x >= r.live, v, x, out, assigns);
  return out;
}

void count(Census& census, float v) {
  switch (censusClass(v)) {
    case 1: census.s1++; break;
    case 2: census.s2++; break;
    case 3: census.s3++; break;
    default: census.s4++; break;
  }
}

using common::StepKernel;
Sweep sweepOf(StepKernel kernel) {
#if CELLS_X86_KERNELS
  if (kernel == StepKernel::avx512) return sweepAvx512;
  if (kernel == StepKernel::avx2) return sweepAvx2;
#endif
  (void)kernel;
  return sweepPortable;
}

AnyStep anyStepOf(StepKernel kernel) {
#if CELLS_X86_KERNELS
  if (kernel == StepKernel::avx512) return anyStepAvx512;
  if (kernel == StepKernel::avx2) return anyStepAvx2;
#endif
  (void)kernel;
  return anyStepPortable;
}

// Up to this many cells take their sums one by one beside the fixed-point sweep; with
// more (a board just filled at random has nearly all) the sweep in double is faster.
constexpr int kOneByOneAtMost = 256;

// The number of bits set, without a call (the build for any x86-64 has no instruction
// for it).
int bitsSet(std::uint32_t v) {
  v -= v >> 1 & 0x55555555u;
  v = (v & 0x33333333u) + (v >> 2 & 0x33333333u);
  v = (v + (v >> 4)) & 0x0f0f0f0fu;
  return static_cast<int>(v * 0x01010101u >> 24);
}

// The sum of (x, y) in double from m, for a neighbourhood of exact degrees (where the
// order of the additions does not matter); off a non-wrapping board a neighbour adds 0.
float doubleSum(const std::vector<float>& m, int x, int y, bool wrap) {
  const int columns[3] = {x > 0 ? x - 1 : wrap ? MAXX - 1 : MAXX, x, x + 1 < MAXX ? x + 1 : wrap ? 0 : MAXX};
  const int rows[3] = {y > 0 ? y - 1 : wrap ? MAXY - 1 : MAXY, y, y + 1 < MAXY ? y + 1 : wrap ? 0 : MAXY};
  double v = 0;
  for (int a : columns)
    for (int b : rows)
      if ((a != x || b != y) && a < MAXX && b < MAXY) v += m[static_cast<std::size_t>(a) * MAXY + b];
  return static_cast<float>(v);
}


// A degree's class for the marks of any board but the default one: 0 when the
// fixed-point sums take it, 1 when only the double ones do, else 2.
std::uint8_t degreeClassOf(float v) { return common::exactInFixed(v) ? 0 : common::exactInDouble(v) ? 1 : 2; }

// A board of at least this many cells steps on several threads, each a band of columns.
constexpr std::size_t kThreadsFrom = 1 << 16;

}  // namespace

// The fast routes, and why they give the same bits.
//
// Exact sums. Call a degree exact when it is 0, or finite, a whole multiple of 2^-45 and
// below 256/9 in magnitude (common::exactInDouble). Every partial sum of up to nine exact
// degrees is then a multiple of 2^-45 below 2^8 in magnitude: it needs at most 53 bits and
// is exact in double, as it is in the 64-bit significand of around. Both are then the
// exact real sum, and rounding that once to float gives the same float (only the sign of
// a zero sum can differ, and a zero sum reaches nothing but the rule's comparisons). With
// every partial sum exact, the order of the additions no longer matters either: the sums
// are formed separably. Column c gives P = n[c][y-1] + n[c][y+1] and T = P + n[c][y], and
// the sum of (c, y) is T[c-1] + T[c+1] + P[c], all of degrees of its 3 x 3 neighbourhood.
//
// Fixed point. Call a degree fixed when it is 0, or finite, a whole multiple of 2^-23 and
// below 256/9 in magnitude (common::exactInFixed; every fixed degree is exact). 2^23 times
// a fixed degree is a whole number below 2^31 / 9 in magnitude, so each partial sum of the
// eight (P, T and the sum) counts a whole number of 2^-23 below 2^31 in magnitude, exact
// in a 32-bit integer; the defined partial sums are the same multiples of 2^-23 below 2^8,
// exact with 64 bits. The integer sum converted to float rounds that exact number once to
// the nearest float (ties to even, as the conversion rounds and as the definition's final
// rounding does), and multiplying by 2^-23 is exact (a power of two; the smallest non-zero
// result, 2^-23, is a normal float): the float is the defined sum, but where the
// definition's is -0.0 and the integer one +0.0, which the rule does not tell apart. The
// integers are twice as many lanes as doubles, and the column's neighbour rows are its
// vectors shifted in registers. This is the route of nearly every step: the rule only
// assigns fixed degrees (below), so a random board is all fixed once its cells that keep
// a degree from the filler have all been assigned (about a hundred generations); until
// then the degrees 0.01 .. 0.99 of the filler that are not multiples of 2^-23 are unfixed.
//
// The route is decided once. boardChanged marks the degrees that are not exact (inexact)
// and those not fixed (unfixed). trans takes the integer sums for every cell whose 3 x 3
// neighbourhood is all fixed, the double sum for one whose neighbourhood is all exact, and
// the defined sum for the rest, each as its own neighbourhood allows; while many cells
// have an unfixed neighbour (on a board just filled at random, most of them) the whole
// sweep adds in double instead, with the defined sums for the inexact neighbourhoods
// alone. The marks stay true from step to step without looking at the board again:
// every degree the rule assigns is 0, 1, or v - 1, v - 2 or 4 - v for a float v in
// (1, 4), whose unit in the last place is at least 2^-23 there, a multiple of 2^-23 in
// [0, 1] and so fixed; a degree the rule leaves alone keeps its marks. So a fixed degree
// never becomes unfixed, and an unfixed one becomes fixed only by being assigned: the
// sweep takes the cells it assigns off the marks, from the rule's own masks.
// tests/hazocell/fast_path_test.cpp holds every build of every route to the definition,
// bit for bit, on boards at each edge of the ranges and on boards whose degrees leave or
// enter them part way through a run, and checks the marks against the board at every
// step.
//
// The pass. One sweep over the columns computes P and T of the column ahead, then the new
// degrees of the column at hand from the old board, which the sweep has not yet
// overwritten there; nothing is copied into n. The rule and the census go without a
// branch, several cells at a time, in the lanes of the widest vectors this processor
// has: the rule as minima of its differences (sweep_kernel.h), the census by subtracting
// comparison masks.
void Board::markAll() {
  if (compact_) {
    for (int x = 0; x < MAXX; x++) {
      std::uint32_t notExact = 0, notFixed = 0;
      for (int y = 0; y < MAXY; y++) {
        if (!common::exactInDouble(at(x, y))) notExact |= 1u << y;
        if (!common::exactInFixed(at(x, y))) notFixed |= 1u << y;
      }
      inexact_[x] = notExact;
      unfixed_[x] = notFixed;
    }
    return;
  }
  for (int x = 0; x < w_; x++) {
    std::uint8_t highest = 0;
    std::int32_t unfixed = 0;
    for (int y = 0; y < h_; y++) {
      const std::uint8_t k = degreeClassOf(at(x, y));
      classes_[index(x, y)] = k;
      highest = std::max(highest, k);
      unfixed += k != 0;
    }
    columnClass_[static_cast<std::size_t>(x)] = highest;
    columnUnfixed_[static_cast<std::size_t>(x)] = unfixed;
  }
}

void Board::markCell(int x, int y) {
  const float v = at(x, y);
  if (compact_) {
    const std::uint32_t bit = 1u << y;
    inexact_[x] = common::exactInDouble(v) ? inexact_[x] & ~bit : inexact_[x] | bit;
    unfixed_[x] = common::exactInFixed(v) ? unfixed_[x] & ~bit : unfixed_[x] | bit;
    return;
  }
  const std::uint8_t k = degreeClassOf(v);
  std::uint8_t& was = classes_[index(x, y)];
  columnUnfixed_[static_cast<std::size_t>(x)] += (k != 0) - (was != 0);
  was = k;
  columnClass_[static_cast<std::size_t>(x)] = std::max(columnClass_[static_cast<std::size_t>(x)], k);
}

bool Board::markedUnfixed(int x, int y) const {
  return compact_ ? (unfixed_[x] >> y & 1) != 0 : classes_[index(x, y)] != 0;
}
bool Board::markedInexact(int x, int y) const {
  return compact_ ? (inexact_[x] >> y & 1) != 0 : classes_[index(x, y)] == 2;
}

void Board::set(int x, int y, float v) {
  cells_[index(x, y)] = v;
  markCell(x, y);
}

void Board::clear() {
  std::fill(cells_.begin(), cells_.end(), 0.0f);
  markAll();
}

void Board::assign(const float* degrees) {
  std::copy(degrees, degrees + cells_.size(), cells_.begin());
  markAll();
}

void Board::fill(int pct, int pct1) {
  for (float& v : cells_) {
    if (tools::random(100) < pct) {
      if (tools::random(100) < pct1)
        v = 1.0f;
      else
        v = static_cast<float>(tools::random(101) * 0.01);
    } else {
      v = 0.0f;
    }
  }
  markAll();
}

void Board::useStepKernel(StepKernel kernel) { kernel_ = kernel; }

void Board::trans() {
  if (compact_)
    transCompact();
  else
    transAny();
}

// Where the sum of (x, y) as around adds it reads its neighbours, in its order, on the
// default board: off a non-wrapping board a neighbour reads 0, as from n's halo. The step
// reads them from the board itself before the sweep writes it.
Board::CompactRoute::DefinedSum Board::definedSumOf(int x, int y, bool wrap) {
  using DefinedSum = CompactRoute::DefinedSum;
  const auto at = [&](int a, int b) -> std::uint16_t {
    if (a < 0 || a >= MAXX) {
      if (!wrap) return DefinedSum::kOffBoard;
      a = (a + MAXX) % MAXX;
    }
    if (b < 0 || b >= MAXY) {
      if (!wrap) return DefinedSum::kOffBoard;
      b = (b + MAXY) % MAXY;
    }
    return static_cast<std::uint16_t>(a * MAXY + b);
  };
  return DefinedSum{static_cast<std::uint16_t>(x * MAXY + y),
                    {at(x - 1, y - 1), at(x - 1, y), at(x - 1, y + 1), at(x, y - 1), at(x, y + 1), at(x + 1, y - 1),
                     at(x + 1, y), at(x + 1, y + 1)}};
}

static_assert(MAXX == common::RouteMarks::kColumns, "the route keeps the default board's marks");

void Board::transCompact() {
  const Sweep chosenSweep = sweepOf(kernel_);
  float(*const m)[MAXY] = reinterpret_cast<float(*)[MAXY]>(cells_.data());
  CompactSweep sweep{m, unfixed_, {}};
  std::uint32_t marked = 0;
  for (std::uint32_t marks : unfixed_) marked |= marks;
  if (marked == 0) {
    static const std::uint32_t none[MAXX] = {};
    chosenSweep(sweep, true, wrap, none, nullptr);
    census = sweep.census;
    return;
  }
  // The cells whose neighbourhood holds an unfixed degree, and those whose neighbourhood
  // holds an inexact one; the sums that the sweep does not form, in double or as defined.
  // Every unfixed degree lies in a neighbourhood of its own: with more of them than the
  // fixed-point sweep takes one by one, the sweep adds in double without counting the
  // neighbourhoods. The neighbourhoods are kept from the last step while the marks and the
  // wrap flag stay as they were (a board whose few out-of-range degrees persist).
  CompactRoute& r = route_;
  if (r.marks.renew(unfixed_, inexact_, wrap)) {
    int unfixedCells = 0;
    r.defining = false;
    for (int x = 0; x < MAXX; x++) r.defining = r.defining || inexact_[x] != 0;
    for (int x = 0; x < MAXX && unfixedCells <= kOneByOneAtMost; x++) unfixedCells += bitsSet(unfixed_[x]);
    std::memset(r.needDefined, 0, sizeof r.needDefined);
    r.fixed = false;
    if (unfixedCells <= kOneByOneAtMost) {
      common::markedNeighbourhoods(unfixed_, MAXX, wrap, r.needFixed);
      int oneByOne = 0;
      for (std::uint32_t marks : r.needFixed) oneByOne += bitsSet(marks);
      r.fixed = oneByOne <= kOneByOneAtMost;
    }
    r.defined.clear();
    if (r.defining) {
      common::markedNeighbourhoods(inexact_, MAXX, wrap, r.needDefined);
      for (int x = 0; x < MAXX; x++)
        for (std::uint32_t rest = r.needDefined[x]; rest != 0; rest &= rest - 1)
          r.defined.push_back(definedSumOf(x, std::countr_zero(rest), wrap));
    }
  }
  const bool fixed = r.fixed, defining = r.defining;
  const std::uint32_t* needDefined = r.needDefined;
  const std::uint32_t* need = fixed ? r.needFixed : needDefined;
  sums_.resize(static_cast<std::size_t>(MAXX) * MAXY);
  float(*const sums)[MAXY] = reinterpret_cast<float(*)[MAXY]>(sums_.data());
  static const float offBoard = 0.0f;
  for (const CompactRoute::DefinedSum& d : r.defined) {
    const float* from[8];
    for (int k = 0; k < 8; k++)
      from[k] = d.at[k] == CompactRoute::DefinedSum::kOffBoard ? &offBoard : &cells_[d.at[k]];
    common::Extended t = *from[0];
    for (int k = 1; k < 8; k++) t += *from[k];
    sums_[d.cell] = static_cast<float>(t);
  }
  if (fixed)
    for (int x = 0; x < MAXX; x++)
      for (std::uint32_t rest = r.needFixed[x] & ~needDefined[x]; rest != 0; rest &= rest - 1) {
        const int y = std::countr_zero(rest);
        sums[x][y] = doubleSum(cells_, x, y, wrap);
      }
  chosenSweep(sweep, fixed, wrap, need, sums);
  census = sweep.census;
  // The sweep took the cells the rule assigned off unfixed; every inexact degree is
  // unfixed, and one that was assigned is neither now.
  if (defining)
    for (int x = 0; x < MAXX; x++) inexact_[x] &= unfixed_[x];
}

void Board::transAny() {
  const AnyStep step = anyStepOf(kernel_);
  const std::vector<std::uint8_t> oldColumnClass = columnClass_;
  const std::vector<std::int32_t> oldColumnUnfixed = columnUnfixed_;
  AnySweep sweep{cells_.data(),
                 classes_.data(),
                 columnClass_.data(),
                 oldColumnClass.data(),
                 columnUnfixed_.data(),
                 oldColumnUnfixed.data(),
                 w_,
                 h_,
                 wrap,
                 rule_};
  const std::size_t cells = cells_.size();
  const int bands = cells >= kThreadsFrom && threads_ > 1 ? std::min(threads_ * 2, w_) : 1;
  const common::Bands<float> split(bands, w_, h_, wrap, cells_.data(), classes_.data());
  std::vector<Census> counts(static_cast<std::size_t>(bands));
  common::runParts(bands, threads_, [&](int k) {
    step(sweep, split.parts[static_cast<std::size_t>(k)], counts[static_cast<std::size_t>(k)]);
  });
  census = Census{};
  for (const Census& c : counts) {
    census.s1 += c.s1;
    census.s2 += c.s2;
    census.s3 += c.s3;
    census.s4 += c.s4;
  }
}

void Board::copyToN() {
  const std::size_t h = static_cast<std::size_t>(h_);
  n_.assign(static_cast<std::size_t>(w_ + 1) * (h + 1), 0.0f);
  for (int x = 0; x < w_; x++) std::copy_n(column(x), h, n_.data() + static_cast<std::size_t>(x) * (h + 1));
}

void Board::transExtended() {
  copyToN();
  census = Census{};
  for (int i = 0; i < w_; i++) {
    for (int j = 0; j < h_; j++) {
      float v = around(i, j);
      float x = nAt(i, j);
      cells_[index(i, j)] = definedRule(rule_, v, x);
      count(census, cells_[index(i, j)]);
    }
  }
  markAll();
}

void Board::recount() {
  census = Census{};
  for (float v : cells_) count(census, v);
}

}  // namespace hazo
