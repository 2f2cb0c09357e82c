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

#include <bit>
#include <cstring>

#include "common/extended.h"
#include "common/kernels.h"
#include "common/run.h"
#include "hazocell/sweep.h"

namespace hazo {

float m[MAXX][MAXY];
float n[MAXX + 1][MAXY + 1];
std::int16_t s1, s2, s3, s4;

float around(int x, int y) {
  int x1, x2, y1, y2;
  if (common::cyclic) {
    x1 = x - 1 < 0 ? MAXX - 1 : x - 1;
    x2 = x + 1 >= MAXX ? 0 : x + 1;
    y1 = y - 1 < 0 ? MAXY - 1 : y - 1;
    y2 = y + 1 >= MAXY ? 0 : y + 1;
  } else {
    x1 = x - 1 < 0 ? MAXX : x - 1;
    x2 = x + 1 >= MAXX ? MAXX : x + 1;
    y1 = y - 1 < 0 ? MAXY : y - 1;
    y2 = y + 1 >= MAXY ? MAXY : y + 1;
  }
  // Sum with a 64-bit significand, in this order, and round to float once; rounding after
  // each add (or summing in double, or in a 113-bit long double) can change the census.
  common::Extended t = n[x1][y1];
  t += n[x1][y];
  t += n[x1][y2];
  t += n[x][y1];
  t += n[x][y2];
  t += n[x2][y1];
  t += n[x2][y];
  t += n[x2][y2];
  float v = static_cast<float>(t);
  return v;
}

namespace {

// The new degree of a cell from its sum v and old degree x: the live column of the rule
// when x >= 0.5, else the dead one. The tests run in this order, and a dead cell whose
// sum is in none of them keeps x.
float rule(float v, float x) {
  if (x >= 0.5f) {
    if (v <= 1.0f || v >= 4.0f) return 0.0f;
    if (v > 1.0f && v < 2.0f) return v - 1.0f;
    if (v >= 2.0f && v <= 3.0f) return 1.0f;
    if (v > 3.0f && v < 4.0f) return 4.0f - v;
    return x;  // a NaN sum
  }
  if (v > 2.0f && v <= 3.0f) return v - 2.0f;
  if (v > 3.0f && v < 4.0f) return 4.0f - v;
  return x;
}

}  // namespace

void countCell(float v) {
  if (v == 1.0f)
    common::bump(s1);
  else if (v == 0.0f)  // -0.0 too
    common::bump(s2);
  else if (v >= 0.5f)
    common::bump(s3);
  else
    common::bump(s4);
}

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
std::uint32_t inexact[MAXX];
std::uint32_t unfixed[MAXX];

namespace {

using common::StepKernel;
Sweep sweepOf(StepKernel kernel) {
#if CELLS_X86_KERNELS
  if (kernel == StepKernel::avx512) return sweepAvx512;
  if (kernel == StepKernel::avx2) return sweepAvx2;
#endif
  (void)kernel;
  return sweepPortable;
}

Sweep chosenSweep = sweepOf(common::fastestStepKernel());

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
float doubleSum(int x, int y, bool wrap) {
  const int columns[3] = {x > 0 ? x - 1 : wrap ? MAXX - 1 : MAXX, x, x + 1 < MAXX ? x + 1 : wrap ? 0 : MAXX};
  const int rows[3] = {y > 0 ? y - 1 : wrap ? MAXY - 1 : MAXY, y, y + 1 < MAXY ? y + 1 : wrap ? 0 : MAXY};
  double v = 0;
  for (int a : columns)
    for (int b : rows)
      if ((a != x || b != y) && a < MAXX && b < MAXY) v += m[a][b];
  return static_cast<float>(v);
}

}  // namespace

void boardChanged() {
  for (int x = 0; x < MAXX; x++) {
    std::uint32_t notExact = 0, notFixed = 0;
    for (int y = 0; y < MAXY; y++) {
      if (!common::exactInDouble(m[x][y])) notExact |= 1u << y;
      if (!common::exactInFixed(m[x][y])) notFixed |= 1u << y;
    }
    inexact[x] = notExact;
    unfixed[x] = notFixed;
  }
}

void useStepKernel(StepKernel kernel) { chosenSweep = sweepOf(kernel); }

void trans() {
  std::uint32_t marked = 0;
  for (std::uint32_t marks : unfixed) marked |= marks;
  const bool wrap = common::cyclic != 0;
  if (marked == 0) {
    static const std::uint32_t none[MAXX] = {};
    chosenSweep(true, wrap, none, nullptr);
    return;
  }
  // The cells whose neighbourhood holds an unfixed degree, and those whose neighbourhood
  // holds an inexact one; the sums that the sweep does not form, in double or as defined
  // (from the copy in n that around reads). Every unfixed degree lies in a neighbourhood
  // of its own: with more of them than the fixed-point sweep takes one by one, the sweep
  // adds in double without counting the neighbourhoods.
  int unfixedCells = 0;
  std::uint32_t defining = 0;
  for (int x = 0; x < MAXX; x++) defining |= inexact[x];
  for (int x = 0; x < MAXX && unfixedCells <= kOneByOneAtMost; x++) unfixedCells += bitsSet(unfixed[x]);
  std::uint32_t needFixed[MAXX], needDefined[MAXX] = {};
  bool fixed = false;
  if (unfixedCells <= kOneByOneAtMost) {
    common::markedNeighbourhoods(unfixed, MAXX, wrap, needFixed);
    int oneByOne = 0;
    for (std::uint32_t marks : needFixed) oneByOne += bitsSet(marks);
    fixed = oneByOne <= kOneByOneAtMost;
  }
  const std::uint32_t* need = fixed ? needFixed : needDefined;
  static float sums[MAXX][MAXY];
  if (defining != 0) {
    common::markedNeighbourhoods(inexact, MAXX, wrap, needDefined);
    for (int i = 0; i < MAXX; i++) std::memcpy(n[i], m[i], sizeof m[i]);
    for (int x = 0; x < MAXX; x++)
      for (std::uint32_t rest = needDefined[x]; rest != 0; rest &= rest - 1) {
        const int y = std::countr_zero(rest);
        sums[x][y] = around(x, y);
      }
  }
  if (fixed)
    for (int x = 0; x < MAXX; x++)
      for (std::uint32_t rest = needFixed[x] & ~needDefined[x]; rest != 0; rest &= rest - 1) {
        const int y = std::countr_zero(rest);
        sums[x][y] = doubleSum(x, y, wrap);
      }
  chosenSweep(fixed, wrap, need, sums);
  // The sweep took the cells the rule assigned off unfixed; every inexact degree is
  // unfixed, and one that was assigned is neither now.
  if (defining != 0)
    for (int x = 0; x < MAXX; x++) inexact[x] &= unfixed[x];
}

void transExtended() {
  s4 = s3 = s2 = s1 = 0;
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) n[i][j] = m[i][j];
  for (int i = 0; i < MAXX; i++) {
    for (int j = 0; j < MAXY; j++) {
      float v = around(i, j);
      float x = n[i][j];
      m[i][j] = rule(v, x);
      countCell(m[i][j]);
    }
  }
}

void clearHalo() {
  for (int x = 0; x <= MAXX; x++) n[x][MAXY] = 0.0f;
  for (int y = 0; y <= MAXY; y++) n[MAXX][y] = 0.0f;
}

void recount() {
  s4 = s3 = s2 = s1 = 0;
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) countCell(m[i][j]);
}

}  // namespace hazo
