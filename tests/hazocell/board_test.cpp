// The graded rule, the neighbourhood sum and the census, on small boards.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/hazocell/hazo_test.h"

namespace {

using hazo::m;
using hazo_test::nonzeroCells;

class Board : public hazo_test::HazoTest {};

std::uint32_t bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The eight neighbours of (x, y) in the order around adds them (wrapping board).
std::vector<std::pair<int, int>> neighbours(int x, int y) {
  int x1 = (x + 63) % 64, x2 = (x + 1) % 64, y1 = (y + 31) % 32, y2 = (y + 1) % 32;
  return {{x1, y1}, {x1, y}, {x1, y2}, {x, y1}, {x, y2}, {x2, y1}, {x2, y}, {x2, y2}};
}

// One step of a cell of degree old whose neighbours hold these degrees, which add up
// exactly to the sum S of each row.
TEST_F(Board, RuleAtEveryBreakpoint) {
  struct Case {
    float old;
    std::vector<float> around;  // S is their sum
    float expected;
  };
  const float d = 0.3f;
  for (const Case& c : std::vector<Case>{
           // live cells
           {1, {}, 0},
           {1, {1}, 0},
           {1, {1, 0.5f}, 0.5f},
           {1, {1, 1}, 1},
           {1, {1, 1, 0.5f}, 1},
           {1, {1, 1, 1}, 1},
           {1, {1, 1, 1, 0.25f}, 0.75f},
           {1, {1, 1, 1, 1}, 0},
           {1, {1, 1, 1, 1, 1, 1, 1}, 0},
           {0.5f, {1, 0.25f}, 0.25f},
           {0.75f, {1, 1}, 1},
           {0.75f, {1, 1, 1}, 1},
           {1.5f, {1, 1, 0.5f}, 1},
           // dead cells
           {d, {1, 0.5f}, d},
           {d, {1, 1}, d},
           {d, {1, 1, 0.5f}, 0.5f},
           {d, {1, 1, 1}, 1},
           {d, {1, 1, 1, 0.5f}, 0.5f},
           {d, {1, 1, 1, 1}, d},
           {d, {1, 1, 1, 1, 1, 1}, d},
           {0.49f, {1, 0.25f}, 0.49f},
           {0, {1, 1, 1}, 1},
           {-0.25f, {1, 1, 0.75f}, 0.75f},
       }) {
    float s = 0;
    for (float v : c.around) s += v;
    SCOPED_TRACE(testing::Message() << "old " << c.old << " S " << s);
    hazo::board.clear();
    m[10][10] = c.old;
    auto cells = neighbours(10, 10);
    for (std::size_t i = 0; i < c.around.size(); i++) m[cells[i].first][cells[i].second] = c.around[i];
    hazo::trans();
    EXPECT_EQ(m[10][10], c.expected);
  }
}

// The census counts exactly 1, exactly 0 (either sign), at least 0.5 (above 1 too), and
// everything else.
TEST_F(Board, CensusClasses) {
  struct Case {
    float v;
    int cls;  // 1..4
  };
  for (Case c : {Case{1, 1}, {0, 2}, {-0.0f, 2}, {0.5f, 3}, {0.99999994f, 3}, {1.5f, 3},
                 {1e30f, 3}, {0.49999997f, 4}, {1e-30f, 4}, {-0.25f, 4}, {-1, 4}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(hazo::censusClass(c.v), c.cls);
  }
}

// trans recounts from zero over the new board; a dead negative zero keeps its sign and
// counts as 0.
TEST_F(Board, TransRecountsTheNewBoard) {
  hazo::s1 = hazo::s3 = 100;
  m[5][5] = -0.0f;
  m[20][20] = -0.25f;
  m[40][10] = 0.25f;
  hazo::trans();
  EXPECT_EQ(bits(m[5][5]), bits(-0.0f));
  EXPECT_EQ(hazo::s1, 0);
  EXPECT_EQ(hazo::s2, 2046);
  EXPECT_EQ(hazo::s3, 0);
  EXPECT_EQ(hazo::s4, 2);
}

// Which cells around reads for the corner (0, 0): each cell of the board holds a
// different power of two, so the sum names the cells that were read (off a board that
// does not wrap, the halo's zeros).
TEST_F(Board, CornerNeighboursWithAndWithoutWrap) {
  struct Cell {
    int x, y;
    float v;
  };
  const Cell marks[] = {
      {63, 31, 1}, {63, 0, 2}, {63, 1, 4}, {0, 31, 8}, {0, 1, 16}, {1, 31, 32}, {1, 0, 64}, {1, 1, 128},
      {2, 2, 8192}, {62, 30, 16384},
  };
  for (const Cell& c : marks) m[c.x][c.y] = c.v;
  hazo::board.copyToN();
  struct Case {
    std::int16_t cyclic;
    float sum;
  };
  for (Case c : {Case{1, 1 + 2 + 4 + 8 + 16 + 32 + 64 + 128},
                 Case{0, 16 + 64 + 128}}) {
    SCOPED_TRACE(c.cyclic);
    hazo::board.wrap = c.cyclic != 0;
    EXPECT_EQ(hazo::board.around(0, 0), c.sum);
  }
}

// The eight degrees are added in their fixed order in long double and rounded to float
// once: summing in another order, in double, or in float gives another result.
TEST_F(Board, SumIsExtendedAndRoundedOnce) {
  const float big = std::ldexp(1.0f, 70), tiny = std::ldexp(1.0f, -60), u = std::ldexp(1.0f, -24);
  struct Case {
    std::string point;
    std::vector<float> v;
    float sum;
  };
  std::vector<Case> cases = {
      {"2^70 + 1 loses the 1", {1, big, -big, 0, 0, 0, 0, 0}, 0},
      {"64-bit significand keeps 2^-60", {1, tiny, -1, 0, 0, 0, 0, 0}, tiny},
      {"one rounding at the end", {1, u, u, u, u, u, u, u}, 1 + std::ldexp(1.0f, -21)},
  };
  // The 1 survives only when 2^70 and -2^70 have cancelled before it is added: read
  // neighbour k + 1 before neighbour k and it is lost.
  for (int k = 1; k < 7; k++) {
    Case c{"neighbour " + std::to_string(k + 1) + " after " + std::to_string(k), std::vector<float>(8, 0.0f), 1};
    c.v[0] = big;
    c.v[k] = -big;
    c.v[k + 1] = 1;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    auto cells = neighbours(0, 0);
    for (int i = 0; i < 8; i++) m[cells[i].first][cells[i].second] = c.v[i];
    hazo::board.copyToN();
    EXPECT_EQ(hazo::board.around(0, 0), c.sum);
  }
}

// The definition's step never writes the halo, even when every edge cell is alive and the
// board does not wrap.
TEST_F(Board, HaloStaysZero) {
  common::cyclic = 0;
  for (int x = 0; x < hazo::MAXX; x++)
    for (int y = 0; y < hazo::MAXY; y++) m[x][y] = 1;
  hazo::transExtended();
  hazo::transExtended();
  for (int x = 0; x <= 64; x++) EXPECT_EQ(bits(hazo::board.nAt(x, 32)), 0u) << x;
  for (int y = 0; y <= 32; y++) EXPECT_EQ(bits(hazo::board.nAt(64, y)), 0u) << y;
}

TEST_F(Board, BlinkerTurnsAndTurnsBack) {
  m[10][5] = m[11][5] = m[12][5] = 1;
  auto row = nonzeroCells();
  hazo::trans();
  std::map<std::pair<int, int>, float> column = {{{11, 4}, 1}, {{11, 5}, 1}, {{11, 6}, 1}};
  EXPECT_EQ(nonzeroCells(), column);
  EXPECT_EQ(hazo::s1, 3);
  EXPECT_EQ(hazo::s2, 2045);
  EXPECT_EQ(hazo::s3, 0);
  EXPECT_EQ(hazo::s4, 0);
  hazo::trans();
  EXPECT_EQ(nonzeroCells(), row);
}

TEST_F(Board, LoneCellDies) {
  m[30][15] = 1;
  hazo::trans();
  EXPECT_TRUE(nonzeroCells().empty());
  EXPECT_EQ(hazo::s2, 2048);
}

// A blinker across the top and bottom edge turns along row 0 only on a torus.
TEST_F(Board, EdgeBlinkerWithAndWithoutWrap) {
  struct Case {
    std::int16_t cyclic;
    std::map<std::pair<int, int>, float> after;
  };
  for (const Case& c : {Case{1, {{{19, 0}, 1}, {{20, 0}, 1}, {{21, 0}, 1}}}, Case{0, {}}}) {
    SCOPED_TRACE(c.cyclic);
    hazo::board.clear();
    common::cyclic = c.cyclic;
    m[20][31] = m[20][0] = m[20][1] = 1;
    hazo::trans();
    EXPECT_EQ(nonzeroCells(), c.after);
  }
}

// A lone negative degree is dead and stays; a lone degree above 1 is live and dies, and
// its neighbours (S = 1.5, dead) are not born.
TEST_F(Board, DegreesOutsideTheUnitRange) {
  m[5][5] = -0.25f;
  m[40][20] = 1.5f;
  for (int step = 0; step < 3; step++) {
    SCOPED_TRACE(step);
    hazo::trans();
    std::map<std::pair<int, int>, float> left = {{{5, 5}, -0.25f}};
    EXPECT_EQ(nonzeroCells(), left);
    EXPECT_EQ(hazo::s4, 1);
    EXPECT_EQ(hazo::s2, 2047);
  }
}

}  // namespace
