// Two-component board: the neighbourhood sums, the projection, the halo clearing and one
// generation step of both rules with its census.
//
// One step, two routes. The reference is transExtended, the step as defined: sums adds
// each component of the eight neighbours in their fixed order with a 64-bit significand
// (common::Extended: the x87's long double, or its portable form) and rounds once to
// float, and projl forms the projection so too. The fast route, trans, forms sums and
// projections in double wherever the degrees of a cell's neighbourhood make every partial
// sum exact in both formats, so that both give the same floats and the same census, and
// takes the defined sums for the few cells where they do not (the full argument follows,
// at "The double route"). tests/vekcell/fast_path_test.cpp proves it: both routes side by
// side over many steps of random and edge-of-range boards, m and all twelve counters bit
// for bit.
#include "vekcell/board.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/bit_cast.h"
#include "common/extended.h"
#include "common/kernels.h"
#include "common/run.h"
#include "vekcell/sweep.h"

namespace vek {

bdlv m[MAXX][MAXY];
bdlv n[MAXX + 1][MAXY + 1];

std::int16_t s1, s2, s3, s4;
std::int16_t s12, s22, s32, s42;
std::int16_t s13, s23, s33, s43;

namespace {

// The neighbour columns and rows of (x, y): across the edge with wrap-around, else the
// halo column MAXX or halo row MAXY.
struct Neighbours {
  int x1, x2, y1, y2;
};

Neighbours neighbours(int x, int y) {
  const bool wrap = common::cyclic != 0;
  Neighbours k;
  k.x1 = x - 1 < 0 ? (wrap ? MAXX - 1 : MAXX) : x - 1;
  k.x2 = x + 1 >= MAXX ? (wrap ? 0 : MAXX) : x + 1;
  k.y1 = y - 1 < 0 ? (wrap ? MAXY - 1 : MAXY) : y - 1;
  k.y2 = y + 1 >= MAXY ? (wrap ? 0 : MAXY) : y + 1;
  return k;
}

// The life and death sums of (x, y): each adds its field of the eight neighbours in the
// fixed order with a 64-bit significand (common::Extended) and is rounded once to float,
// because rounding after each add could change the census. The two chains are
// independent, so computing them side by side lets the additions overlap.
struct Sums {
  float v, w;
};

inline Sums sums(int x, int y) {
  const Neighbours k = neighbours(x, y);
  const bdlv* order[8] = {&n[k.x1][k.y1], &n[k.x1][y], &n[k.x1][k.y2], &n[x][k.y1],
                          &n[x][k.y2],    &n[k.x2][k.y1], &n[k.x2][y], &n[k.x2][k.y2]};
  common::Extended v = order[0]->l;
  common::Extended w = order[0]->d;
  for (int i = 1; i < 8; i++) {
    v += order[i]->l;
    w += order[i]->d;
  }
  return Sums{static_cast<float>(v), static_cast<float>(w)};
}

// c ? a : b without a branch, bit for bit: on a mixed board the rules' tests cannot be
// predicted, and the compiler turns the plain conditional back into jumps.
inline float pick(bool c, float a, float b) {
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(c);
  return common::bitCast<float>((common::bitCast<std::uint32_t>(a) & mask) |
                              (common::bitCast<std::uint32_t>(b) & ~mask));
}

// New life degree from the life sum v; a live cell (old l > 0) always gets one, another
// cell only when 2 < v < 4. The tests are made in this order and their intervals do not
// overlap; a NaN sum passes none and leaves l0.
inline float lifeRule(bool live, float v, float l0) {
  float live1 = l0;
  live1 = pick((v <= 1) | (v >= 4), 0.0f, live1);
  live1 = pick((1 < v) & (v < 2), v - 1, live1);
  live1 = pick((2 <= v) & (v <= 3), 1.0f, live1);
  live1 = pick((3 < v) & (v < 4), 4 - v, live1);
  float other = l0;
  other = pick((2 < v) & (v <= 3), v - 2, other);
  other = pick((3 < v) & (v < 4), 4 - v, other);
  return pick(live, live1, other);
}

// New death degree from the death sum w, the branch chosen by the old life degree.
inline float deathRule(bool live, float w, float d0) {
  float live1 = d0;
  live1 = pick((w <= 4) | (w >= 7), 1.0f, live1);
  live1 = pick((6 < w) & (w < 7), 7 - w, live1);
  live1 = pick((5 <= w) & (w <= 6), 0.0f, live1);
  live1 = pick((4 < w) & (w < 5), w - 4, live1);
  float other = d0;
  other = pick((5 <= w) & (w < 6), 6 - w, other);
  other = pick((4 < w) & (w < 5), w - 4, other);
  return pick(live, live1, other);
}

// A cell's census classes into tally: life, death, projection.
void tallyCell(const bdlv& c, int (&tally)[3][4]) {
  tally[0][censusClass(c.l)]++;
  tally[1][censusClass(c.d)]++;
  tally[2][censusClass(projl(c))]++;
}

// Both rules for column i from its sums: the new cells into m and their census classes
// into tally.
void updateColumn(int i, const Sums (&s)[MAXY], int (&tally)[3][4]) {
  for (int j = 0; j < MAXY; j++) {
    // Both rules branch on the old life degree, read from n: the new l never reaches the
    // death rule.
    const bdlv old = n[i][j];
    const bool live = old.l > 0;
    const bdlv c{lifeRule(live, s[j].v, old.l), deathRule(live, s[j].w, old.d)};
    m[i][j] = c;
    tallyCell(c, tally);
  }
}

}  // namespace

float aroundl(int x, int y) { return sums(x, y).v; }
float aroundd(int x, int y) { return sums(x, y).w; }

common::Extended projl(bdlv c) {
  common::Extended p = c.l;
  p -= c.d;
  p += 1.0f;
  return common::half(p);
}

void clearHalo() {
  for (int x = 0; x <= MAXX; x++) n[x][MAXY] = bdlv{0.0f, 0.0f};
  for (int y = 0; y <= MAXY; y++) n[MAXX][y] = bdlv{0.0f, 0.0f};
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
// The route is decided once. boardChanged marks the cells that are not exact and those
// that are not fixed; trans takes the integer sums for every cell whose 3 x 3
// neighbourhood is all fixed, double sums for one whose neighbourhood is all exact, and
// the definition's sums for the rest, each as its own neighbourhood allows. (While many
// cells are not fixed, as on a board just filled at random, the double sums come from the
// vector sweep in double, those of the fixed neighbourhoods among them.) A cell still
// marked after the step has its census classes taken as defined where the sweep's tests
// are not exact for it. The marks stay true from step to step without looking at the board
// again: every degree a rule assigns is 0, 1, or a difference of a float sum and a small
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
std::uint32_t inexact[MAXX];
std::uint32_t unfixed[MAXX];

bool fixedDegree(float v) {
  // At most 1.0f's bits, taken unsigned: +0 to 1, and no -0, negative or NaN.
  return common::bitCast<std::uint32_t>(v) <= 0x3f800000u && common::exactInFixed(v);
}

namespace {

bool exactCell(bdlv c) { return common::exactInDouble(c.l) && common::exactInDouble(c.d); }
bool fixedCell(bdlv c) { return fixedDegree(c.l) && fixedDegree(c.d); }

Sweep sweepOf(common::StepKernel kernel) {
#if CELLS_X86_KERNELS
  if (kernel == common::StepKernel::avx512) return sweepAvx512;
  if (kernel == common::StepKernel::avx2) return sweepAvx2;
#endif
  (void)kernel;
  return sweepPortable;
}

Sweep chosenSweep = sweepOf(common::fastestStepKernel());

// Up to this many cells take their sums one by one beside the fixed-point sweep; with
// more (a board just filled at random has nearly all) the sweep in double is faster.
constexpr int kOneByOneAtMost = 256;

// The sums of (x, y) in double from m, for a neighbourhood of exact cells (where the
// order of the additions does not matter); off a non-wrapping board a neighbour adds 0.
Sums doubleSums(int x, int y) {
  const Neighbours k = neighbours(x, y);
  const int columns[3] = {k.x1, x, k.x2}, rows[3] = {k.y1, y, k.y2};
  double v = 0, w = 0;
  for (int a : columns)
    for (int b : rows)
      if ((a != x || b != y) && a < MAXX && b < MAXY) {
        v += m[a][b].l;
        w += m[a][b].d;
      }
  return Sums{static_cast<float>(v), static_cast<float>(w)};
}

// A cell's class in a census row counted again: what the sweep added to the row's four
// counters (from the ones and zeros of its tests, those at least 0.5 that are not ones,
// and the rest) taken off, and the class defined added.
void recountCell(std::int16_t* const (&row)[4], int one, int zero, int half, int defined) {
  const int added[4] = {one, zero, half - one, 1 - zero - half};
  for (int k = 0; k < 4; k++) *row[k] = static_cast<std::int16_t>(*row[k] - added[k]);
  *row[defined] += 1;
}

}  // namespace

void boardChanged() {
  for (int x = 0; x < MAXX; x++) {
    std::uint32_t notExact = 0, notFixed = 0;
    for (int y = 0; y < MAXY; y++) {
      if (!exactCell(m[x][y])) notExact |= 1u << y;
      if (!fixedCell(m[x][y])) notFixed |= 1u << y;
    }
    inexact[x] = notExact;
    unfixed[x] = notFixed;
  }
}

void useStepKernel(common::StepKernel kernel) { chosenSweep = sweepOf(kernel); }

void trans() {
  std::uint32_t marked = 0;
  for (std::uint32_t marks : unfixed) marked |= marks;
  const bool wrap = common::cyclic != 0;
  if (marked == 0) {
    static const std::uint32_t none[MAXX] = {};
    chosenSweep(true, wrap, none, nullptr);
    return;
  }
  // The cells whose neighbourhood holds an unfixed cell, and those whose neighbourhood
  // holds an inexact one; the sums that the sweep does not form, in double or as defined
  // (from the copy in n that the definition's sums read).
  std::uint32_t needFixed[MAXX], needDefined[MAXX];
  common::markedNeighbourhoods(unfixed, MAXX, wrap, needFixed);
  common::markedNeighbourhoods(inexact, MAXX, wrap, needDefined);
  int oneByOne = 0;
  std::uint32_t defining = 0;
  for (int x = 0; x < MAXX; x++) {
    oneByOne += std::popcount(needFixed[x]);
    defining |= needDefined[x];
  }
  const bool fixed = oneByOne <= kOneByOneAtMost;
  const std::uint32_t* need = fixed ? needFixed : needDefined;
  static float given[MAXX][2 * MAXY];
  if (defining != 0)
    for (int i = 0; i < MAXX; i++) std::memcpy(n[i], m[i], sizeof m[i]);
  for (int x = 0; x < MAXX; x++)
    for (std::uint32_t rest = need[x]; rest != 0; rest &= rest - 1) {
      const int y = std::countr_zero(rest);
      const Sums s = (needDefined[x] >> y & 1) != 0 ? sums(x, y) : doubleSums(x, y);
      given[x][2 * y] = s.v;
      given[x][2 * y + 1] = s.w;
    }
  chosenSweep(fixed, wrap, need, given);
  // A marked cell that the rules made fixed (or exact) loses its marks (in double the
  // sweep marked the unfixed cells afresh). One that the sweep's tests do not count
  // exactly is counted again as defined: in fixed point an unfixed cell, its degrees and
  // its projection; in double an inexact one, its projection.
  std::int16_t* const life[4] = {&s1, &s2, &s3, &s4};
  std::int16_t* const death[4] = {&s12, &s22, &s32, &s42};
  std::int16_t* const projection[4] = {&s13, &s23, &s33, &s43};
  std::uint32_t* const marks = fixed ? unfixed : inexact;
  for (int x = 0; x < MAXX; x++)
    for (std::uint32_t rest = marks[x]; rest != 0; rest &= rest - 1) {
      const int y = std::countr_zero(rest);
      const std::uint32_t bit = 1u << y;
      const bdlv c = m[x][y];
      if (fixedCell(c)) {
        unfixed[x] &= ~bit;
        inexact[x] &= ~bit;
        continue;
      }
      const bool exact = exactCell(c);
      if (exact) inexact[x] &= ~bit;
      if (exact && !fixed) continue;
      int one = 0, zero = 0, half = 0;
      if (fixed) {
        fixedDegreeTests(upperHalf(c.l), one, zero, half);
        recountCell(life, one, zero, half, censusClass(c.l));
        fixedDegreeTests(upperHalf(c.d), one, zero, half);
        recountCell(death, one, zero, half, censusClass(c.d));
        fixedProjectionTests(upperHalf(c.l - c.d), one, zero, half);
      } else {
        projectionTests(c.l, c.d, one, zero, half);
      }
      recountCell(projection, one, zero, half, censusClass(projl(c)));
    }
}

void transExtended() {
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) n[i][j] = m[i][j];
  // Tallied in ints and stored in the 16-bit counters once.
  int tally[3][4] = {};
  for (int i = 0; i < MAXX; i++) {
    // A column's sums first, then its rules: each sum is a long chain of dependent
    // additions, and kept apart from the rules the chains of neighbouring cells overlap
    // (this halves the step).
    Sums s[MAXY];
    for (int j = 0; j < MAXY; j++) s[j] = sums(i, j);
    updateColumn(i, s, tally);
  }
  storeCensus(tally);
}

void recount() {
  int tally[3][4] = {};
  for (int i = 0; i < MAXX; i++) {
    for (int j = 0; j < MAXY; j++) tallyCell(m[i][j], tally);
  }
  storeCensus(tally);
}

}  // namespace vek
