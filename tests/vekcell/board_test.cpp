// The two-component board: both rules at their breakpoints, the census, the halo, the
// neighbour reads, the projection and whole boards over several steps.
#include "vekcell/board.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/run.h"
#include "vekcell/screens.h"

namespace {

using vek::bdlv;
using vek::m;
using vek::MAXX;
using vek::MAXY;

// The twelve counters in their screen order.
using Census = std::array<std::int64_t, 12>;
Census census() {
  return {vek::s1,  vek::s2,  vek::s3,  vek::s4,  vek::s12, vek::s22,
          vek::s32, vek::s42, vek::s13, vek::s23, vek::s33, vek::s43};
}

void fillBoard(bdlv c) { vek::board.clear(c); }

class VekBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    common::cyclic = 1;
    fillBoard(bdlv{0, 0});
    vek::trans();  // all counters describe the empty board
  }
};

// Spreads sum over the eight neighbours of (x, y), at most 1 each, into one degree of m.
void setNeighbourSum(int x, int y, float sum, bool death) {
  for (int dx = -1; dx <= 1; dx++) {
    for (int dy = -1; dy <= 1; dy++) {
      if (dx == 0 && dy == 0) continue;
      const float part = sum > 1 ? 1.0f : sum;
      if (death)
        m[x + dx][y + dy].d = part;
      else
        m[x + dx][y + dy].l = part;
      sum -= part;
    }
  }
}

// One cell (10, 10) with old degrees (l0, d0) among neighbours whose life degrees add up
// to v and whose death degrees add up to w; the rest of the board is (0, 0).
TEST_F(VekBoard, RulesAtTheirBreakpoints) {
  struct Case {
    float l0, d0, v, w, l, d;
  };
  const Case cases[] = {
      // Life, live cell (death sum 0 gives d = 1).
      {1, 0, 0, 0, 0, 1},     {1, 0, 1, 0, 0, 1},     {1, 0, 1.5, 0, 0.5, 1},
      {1, 0, 2, 0, 1, 1},     {1, 0, 2.5, 0, 1, 1},   {1, 0, 3, 0, 1, 1},
      {1, 0, 3.5, 0, 0.5, 1}, {1, 0, 4, 0, 0, 1},     {1, 0, 6, 0, 0, 1},
      // Life, other cell (l0 = 0; death sum 0 leaves d0).
      {0, 0, 1.5, 0, 0, 0},   {0, 0, 2, 0, 0, 0},     {0, 0, 2.5, 0, 0.5, 0},
      {0, 0, 3, 0, 1, 0}, {0, 0, 3.5, 0, 0.5, 0}, {0, 0, 4, 0, 0, 0},
      // A tiny life degree is live; a negative one is not and keeps its value.
      {0.0001f, 0, 2.5, 0, 1, 1},
      {-0.5, 0, 2, 0, -0.5, 0},
      {-0.5, 0, 4, 0, -0.5, 0},
      {-0.5, 0, 2.5, 0, 0.5, 0},
      // Death, live cell.
      {1, 0, 2, 4, 1, 1},     {1, 0, 2, 4.25, 1, 0.25}, {1, 0, 2, 4.5, 1, 0.5},
      {1, 0, 2, 5, 1, 0},     {1, 0, 2, 5.5, 1, 0},     {1, 0, 2, 6, 1, 0},
      {1, 0, 2, 6.5, 1, 0.5}, {1, 0, 2, 7, 1, 1},       {1, 0, 2, 8, 1, 1},
      // Death, other cell with d0 = 1.
      {0, 1, 0, 4, 0, 1},     {0, 1, 0, 4.5, 0, 0.5},   {0, 1, 0, 5, 0, 1},
      {0, 1, 0, 5.5, 0, 0.5}, {0, 1, 0, 6, 0, 1},       {0, 0.5, 0, 6.5, 0, 0.5},
      // The death branch follows the old life degree, not the death degree.
      {0, 0.3f, 0, 5, 0, 1},  {0.3f, 0.3f, 0, 5, 0, 0},
      // A death degree of 2 stays while the cell is not live, and is rewritten once it is.
      {0, 2, 0, 3, 0, 2},     {0.5, 2, 2, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "l0 " << c.l0 << " d0 " << c.d0 << " v " << c.v
                                    << " w " << c.w);
    SetUp();
    setNeighbourSum(10, 10, c.v, false);
    setNeighbourSum(10, 10, c.w, true);
    m[10][10] = bdlv{c.l0, c.d0};
    vek::trans();
    const bdlv after = m[10][10];
    EXPECT_EQ(after.l, c.l);
    EXPECT_EQ(after.d, c.d);
  }
}

// A board whose cells are all alike stays alike; each row gives the cell before and after
// one step and the census class (0: = 1, 1: = 0, 2: >= 0.5, 3: rest) of l, d and projl.
TEST_F(VekBoard, CensusOfUniformBoards) {
  struct Case {
    bdlv before, after;
    int lifeClass, deathClass, projClass;
  };
  const Case cases[] = {
      {{0.25f, 0.625f}, {1, 0}, 0, 1, 0},           // life sum 2, death sum 5
      {{0, 1}, {0, 1}, 1, 0, 1},                    // not live, sums 0 and 8
      {{0.25f, 0.5f}, {1, 1}, 0, 0, 2},             // life sum 2, death sum 4
      {{0, 0}, {0, 0}, 1, 1, 2},
      {{0.15625f, 0.59375f}, {0.25f, 0.75f}, 3, 2, 3},  // sums 1.25 and 4.75
      {{-0.0f, -0.0f}, {-0.0f, -0.0f}, 1, 1, 2},    // negative zero counts as 0
      // projl is 0.5 - 2^-31: rounded to float it would be 0.5 and count as >= 0.5.
      {{0, 0x1p-30f}, {0, 0x1p-30f}, 1, 3, 3},
      {{-0.5f, 0}, {-0.5f, 0}, 3, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.before.l << ", " << c.before.d << ")");
    fillBoard(c.before);
    vek::trans();
    const bdlv after = m[20][7];
    EXPECT_EQ(after.l, c.after.l);
    EXPECT_EQ(after.d, c.after.d);
    EXPECT_EQ(std::signbit(after.l), std::signbit(c.after.l));
    Census expected{};
    expected[c.lifeClass] = 2048;
    expected[4 + c.deathClass] = 2048;
    expected[8 + c.projClass] = 2048;
    EXPECT_EQ(census(), expected);
  }
}

// The definition's copy n holds the board with a halo of (0, 0) in column 64 and row 32,
// the corner included, whatever the board holds, step after step.
TEST_F(VekBoard, HaloIsClearAndStaysClear) {
  common::cyclic = 0;
  fillBoard(bdlv{1, 1});
  for (int step = 0; step < 5; step++) {
    vek::transExtended();
    for (int x = 0; x <= MAXX; x++) EXPECT_EQ(vek::board.nAt(x, MAXY).l + vek::board.nAt(x, MAXY).d, 0) << x;
    for (int y = 0; y <= MAXY; y++) EXPECT_EQ(vek::board.nAt(MAXX, y).l + vek::board.nAt(MAXX, y).d, 0) << y;
  }
}

// Which cells the sums at (0, 0) read: each probed cell gets its own power of two, so the
// sum names the cells it added; without wrap the cells across the edges are the halo's.
TEST_F(VekBoard, NeighboursOfTheCornerWithAndWithoutWrap) {
  struct At {
    int x, y;
  };
  struct Case {
    int cyclic;
    std::vector<At> read;
  };
  const Case cases[] = {
      {1, {{63, 31}, {63, 0}, {63, 1}, {0, 31}, {0, 1}, {1, 31}, {1, 0}, {1, 1}}},
      {0, {{0, 1}, {1, 0}, {1, 1}}},
  };
  // Cells that either kind of edge could read, each with a distinct power of two.
  const At probes[] = {{63, 31}, {63, 0}, {63, 1}, {0, 31}, {0, 1}, {1, 31}, {1, 0}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cyclic);
    vek::board.wrap = c.cyclic != 0;
    fillBoard(bdlv{0, 0});
    float bit = 1;
    float expected = 0;
    for (At p : probes) {
      m[p.x][p.y] = bdlv{bit, 2 * bit};
      for (At r : c.read)
        if (r.x == p.x && r.y == p.y) expected += bit;
      bit *= 2;
    }
    vek::board.copyToN();
    EXPECT_EQ(vek::aroundl(0, 0), expected);
    EXPECT_EQ(vek::aroundd(0, 0), 2 * expected);
  }
  vek::board.wrap = true;
}

// The sum is rounded once: added in float, 1 + 2^-24 + 2^-24 would stay 1.
TEST_F(VekBoard, SumIsRoundedOnce) {
  m[9][9].l = 1;
  m[9][10].l = 0x1p-24f;
  m[9][11].l = 0x1p-24f;
  vek::board.copyToN();
  EXPECT_EQ(vek::aroundl(10, 10), 1 + 0x1p-23f);
}

TEST_F(VekBoard, ProjectionIsUnrounded) {
  struct Case {
    bdlv c;
    double p;  // each exact in double
  };
  const Case cases[] = {
      {{1, 0}, 1.0},         {{0, 1}, 0.0},           {{0.3f, 0.3f}, 0.5},
      {{0.7f, 0.7f}, 0.5},   {{0.25f, 0.75f}, 0.25},  {{1, 0x1p-30f}, 1.0 - 0x1p-31},
      {{2, 0}, 1.5},         {{0, 2}, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.c.l << ", " << c.c.d << ")");
    EXPECT_EQ(static_cast<double>(vek::projl(c.c)), c.p);
  }
}

// A whole board after each step: cells listed in `cells` hold their value, every other
// cell `rest`.
struct Expected {
  bdlv rest;
  std::vector<std::pair<std::array<int, 2>, bdlv>> cells;
  Census census;
};

void expectBoard(const Expected& e) {
  int wrong = 0;
  for (int x = 0; x < MAXX; x++) {
    for (int y = 0; y < MAXY; y++) {
      bdlv want = e.rest;
      for (const auto& [at, c] : e.cells)
        if (at[0] == x && at[1] == y) want = c;
      const bdlv c = m[x][y];
      if (c.l != want.l || c.d != want.d) {
        if (++wrong <= 5)
          ADD_FAILURE() << "cell " << x << "," << y << " is (" << c.l << ", " << c.d
                        << "), expected (" << want.l << ", " << want.d << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(census(), e.census);
}

TEST_F(VekBoard, BlinkerOverFourSteps) {
  fillBoard(bdlv{0, 1});
  for (int x : {10, 11, 12}) m[x][10] = bdlv{1, 0};
  const Expected vertical{{0, 1},
                          {{{11, 9}, {1, 1}}, {{11, 10}, {1, 0}}, {{11, 11}, {1, 1}}},
                          {3, 2045, 0, 0, 2047, 1, 0, 0, 1, 2045, 2, 0}};
  const Expected horizontal{{0, 1},
                            {{{10, 10}, {1, 1}}, {{11, 10}, {1, 1}}, {{12, 10}, {1, 1}}},
                            {3, 2045, 0, 0, 2048, 0, 0, 0, 0, 2045, 3, 0}};
  const Expected vertical2{{0, 1},
                           {{{11, 9}, {1, 1}}, {{11, 10}, {1, 1}}, {{11, 11}, {1, 1}}},
                           horizontal.census};
  const Expected* steps[] = {&vertical, &horizontal, &vertical2, &horizontal};
  for (int step = 0; step < 4; step++) {
    SCOPED_TRACE(step + 1);
    vek::trans();
    expectBoard(*steps[step]);
  }
}

// Uniform boards after one step, where edges and corners differ from the inside.
TEST_F(VekBoard, UniformBoardsAtTheEdges) {
  struct Case {
    const char* name;
    bdlv start;
    int cyclic;
    bdlv inner, edge, corner;
    Census census;
  };
  const Case cases[] = {
      {"(0,1) no wrap", {0, 1}, 0, {0, 1}, {0, 1}, {0, 1},
       {0, 2048, 0, 0, 2048, 0, 0, 0, 0, 2048, 0, 0}},
      {"(1,0) wrap", {1, 0}, 1, {0, 1}, {0, 1}, {0, 1},
       {0, 2048, 0, 0, 2048, 0, 0, 0, 0, 2048, 0, 0}},
      {"(1,0) no wrap", {1, 0}, 0, {0, 1}, {0, 1}, {1, 1},
       {4, 2044, 0, 0, 2048, 0, 0, 0, 0, 2044, 4, 0}},
      {"(0.5,0.5) no wrap", {0.5f, 0.5f}, 0, {0, 1}, {1, 1}, {0.5f, 1},
       {184, 1860, 4, 0, 2048, 0, 0, 0, 0, 1860, 184, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::cyclic = static_cast<std::int16_t>(c.cyclic);
    fillBoard(c.start);
    vek::trans();
    Expected e{c.inner, {}, c.census};
    for (int x = 0; x < MAXX; x++) {
      for (int y = 0; y < MAXY; y++) {
        const int sides = (x == 0 || x == MAXX - 1) + (y == 0 || y == MAXY - 1);
        if (sides > 0) e.cells.push_back({{x, y}, sides == 2 ? c.corner : c.edge});
      }
    }
    expectBoard(e);
  }
}

}  // namespace
