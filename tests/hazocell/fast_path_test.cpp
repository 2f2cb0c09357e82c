// The fast route of a graded step, in every build this processor runs, against the long
// double sums of the definition, bit for bit over many steps; and the marks of the degrees
// the fixed-point and the double sums cannot take, kept by trans, against the board itself.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/hazocell/hazo_test.h"
#include "hazocell/load.h"
#include "hazocell/screens.h"
#include "tests/support/extended_mix.h"

namespace {

using hazo::m;

class FastPath : public hazo_test::HazoTest {
 protected:
  void TearDown() override {
    hazo::board.useStepKernel(common::fastestStepKernel());
    HazoTest::TearDown();
  }
};

struct Census {
  std::int64_t s1, s2, s3, s4;
  bool operator==(const Census&) const = default;
};
Census census() { return {hazo::s1, hazo::s2, hazo::s3, hazo::s4}; }

std::vector<common::StepKernel> kernelsHere() {
  std::vector<common::StepKernel> kernels;
  for (common::StepKernel k : common::kStepKernels)
    if (common::stepKernelRuns(k)) kernels.push_back(k);
  return kernels;
}

// Degrees with random signs, mantissas and exponents from 2^-22 up to 16, a third of them
// 0, and now and then one that is a multiple of 2^-45 below 2^-22 or lies between 16 and
// 256/9: their sums need every bit of a double.
void fillAwkward(std::mt19937& random) {
  std::uniform_int_distribution<int> exponent(-22, 3);
  std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
  std::vector<float> cells(hazo::MAXX * hazo::MAXY);
  for (float& v : cells) {
    {
      const std::uint32_t kind = random() % 12;
      if (kind < 4) {
        v = 0;
        continue;
      }
      float unit = std::ldexp(1.0f + static_cast<float>(mantissa(random)) / (1 << 23), exponent(random));
      if (kind == 4) unit = std::ldexp(static_cast<float>(random() % 1000 + 1), -45);
      if (kind == 5) unit = 16.0f + static_cast<float>(random() % 1000) / 1000 * 12.4f;
      v = random() % 2 ? unit : -unit;
    }
  }
  hazo::board.assign(cells.data());
}

// Degrees that the fixed-point sums take: whole multiples of 2^-23, with random signs, a
// third of them 0, a sixth 1, most within (-2, 2) and now and then one from 16 up to just
// below 256/9 (multiples of 2^-19 there), so that sums reach past 2^24 units and need the
// conversion to float to round.
void fillFixed(std::mt19937& random) {
  std::vector<float> cells(hazo::MAXX * hazo::MAXY);
  for (float& v : cells) {
    {
      const std::uint32_t kind = random() % 12;
      if (kind < 4) {
        v = 0;
      } else if (kind < 6) {
        v = 1;
      } else if (kind == 6) {
        v = std::ldexp(static_cast<float>((16u << 19) + random() % (((256u << 19) / 9) - (16u << 19))), -19);
      } else {
        v = std::ldexp(static_cast<float>(random() % (1u << 24)), -23);
      }
      if (random() % 2) v = -v;
    }
  }
  hazo::board.assign(cells.data());
}

// The marks as the board itself gives them.
bool marksMatchTheBoard() {
  for (int x = 0; x < hazo::MAXX; x++)
    for (int y = 0; y < hazo::MAXY; y++) {
      if (hazo::board.markedInexact(x, y) == common::exactInDouble(m[x][y])) return false;
      if (hazo::board.markedUnfixed(x, y) == common::exactInFixed(m[x][y])) return false;
    }
  return true;
}

// How many cells are marked unfixed (or, with inexact, inexact).
int markedCells(bool inexact) {
  int marked = 0;
  for (int x = 0; x < hazo::MAXX; x++)
    for (int y = 0; y < hazo::MAXY; y++) marked += inexact ? hazo::board.markedInexact(x, y) : hazo::board.markedUnfixed(x, y);
  return marked;
}

bool allFixed() { return markedCells(false) == 0; }

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

// Steps the board by the definition, then with every build of trans from the same board,
// comparing every bit of m and the census after each step, and the marks with the new
// board: each build keeps what it decided at the start.
void expectSameSteps(int steps) {
  struct Step {
    std::vector<float> m;
    Census census;
  };
  const std::vector<float> start = hazo::board.cells();
  std::vector<Step> want(static_cast<std::size_t>(steps));
  for (Step& step : want) {
    hazo::transExtended();
    step.m = hazo::board.cells();
    step.census = census();
  }
  for (common::StepKernel kernel : kernelsHere()) {
    SCOPED_TRACE(common::stepKernelName(kernel));
    hazo::board.useStepKernel(kernel);
    hazo::board.assign(start.data());
    for (int step = 0; step < steps; step++) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      hazo::trans();
      ASSERT_TRUE(sameBits(hazo::board.cells(), want[static_cast<std::size_t>(step)].m));
      ASSERT_TRUE(census() == want[static_cast<std::size_t>(step)].census);
      ASSERT_TRUE(marksMatchTheBoard());
    }
  }
}

TEST_F(FastPath, RandomAndAwkwardBoardsGiveTheDefinedBits) {
  std::mt19937 random(7);
  for (int cyclic : {1, 0}) {
    for (int pct : {10, 30, 60, 100}) {
      SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", " << pct << "%");
      common::cyclic = static_cast<std::int16_t>(cyclic);
      tools::srand(static_cast<unsigned>(pct));
      hazo::fill(pct, 20);
      expectSameSteps(40);
      fillAwkward(random);
      expectSameSteps(40);
      fillFixed(random);
      ASSERT_TRUE(allFixed());
      expectSameSteps(40);
    }
  }
}

// A cell that the step makes exactly 0.5 is live, in the census of every route: here on an
// all-fixed board, a dead cell under 1, 1 and 0.5 (sum 2.5, so 2.5 - 2) and, at a corner,
// a live one of 0.5 whose sum 1.5 gives it 0.5 again.
TEST_F(FastPath, NewDegreeOfOneHalfCountsAsLive) {
  for (int wrap : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "cyclic " << wrap);
    common::cyclic = static_cast<std::int16_t>(wrap);
    std::vector<float> cells(hazo::MAXX * hazo::MAXY);
    hazo::board.assign(cells.data());
    m[10][10] = m[11][10] = 1;
    m[12][10] = 0.5f;
    m[0][0] = 0.5f;
    m[1][0] = m[0][1] = 0.75f;
    ASSERT_TRUE(allFixed());
    const std::vector<float> start = hazo::board.cells();
    expectSameSteps(3);
    for (common::StepKernel kernel : kernelsHere()) {
      SCOPED_TRACE(common::stepKernelName(kernel));
      hazo::board.useStepKernel(kernel);
      hazo::board.assign(start.data());
      hazo::trans();
      ASSERT_EQ(m[11][11], 0.5f);
      ASSERT_EQ(m[0][0], 0.5f);
      std::int64_t live = 0;  // in [0.5, 1)
      for (float v : hazo::board.cells()) live += v >= 0.5f && v < 1.0f;
      EXPECT_EQ(hazo::s3, live);
    }
  }
}

// One degree at each edge of what the fixed-point and the double sums take, at a corner
// (its neighbours wrap or meet the halo) and inside, on an awkward board and on one whose
// other degrees are all fixed (so that the step adds in fixed point beside the few sums
// it forms one by one); every row must give the same bits.
TEST_F(FastPath, OneDegreeAtEachEdgeOfTheRange) {
  const float bound = 256.0f / 9;  // rounded to the float just above 256/9
  struct Case {
    float v;
    bool exact, fixed;
  };
  const Case cases[] = {
      {0.0f, true, true},
      {-0.0f, true, true},
      {0x1p-45f, true, false},
      {-3 * 0x1p-45f, true, false},
      {0x1p-46f, false, false},
      {0x1p-45f + 0x1p-46f, false, false},
      {0x1p-24f, true, false},
      {0x1p-23f, true, true},  // a degree the rule gives: v - 1 for v = 1 + 2^-23
      {-3 * 0x1p-23f, true, true},
      {0x1p-22f, true, true},
      {std::nextafter(0x1p-22f, 0.0f), false, false},
      {std::nextafter(1.0f, 0.0f), true, false},  // 1 - 2^-24
      {1.0f + 0x1p-23f, true, true},
      {0.01f, true, false},  // as the random filler gives it
      {1e-30f, false, false},
      {std::numeric_limits<float>::denorm_min(), false, false},
      {-1e-40f, false, false},
      {16.0f, true, true},
      {-20.0f, true, true},
      {std::nextafter(bound, 0.0f), true, true},
      {-std::nextafter(bound, 0.0f), true, true},
      {bound, false, false},
      {28.5f, false, false},
      {-1e38f, false, false},
      {std::numeric_limits<float>::infinity(), false, false},
      {-std::numeric_limits<float>::infinity(), false, false},
      {std::numeric_limits<float>::quiet_NaN(), false, false},
  };
  std::mt19937 random(11);
  for (int cyclic : {1, 0}) {
    for (const Case& c : cases) {
      for (void (*fillBoard)(std::mt19937&) : {fillAwkward, fillFixed}) {
        SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", degree " << c.v
                                        << (fillBoard == fillFixed ? ", fixed board" : ", awkward board"));
        common::cyclic = static_cast<std::int16_t>(cyclic);
        fillBoard(random);
        m[0][0] = c.v;
        m[31][17] = c.v;
                EXPECT_EQ(common::exactInDouble(c.v), c.exact);
        EXPECT_EQ(common::exactInFixed(c.v), c.fixed);
        EXPECT_EQ(!hazo::board.markedInexact(0, 0), c.exact);
        EXPECT_EQ(!hazo::board.markedUnfixed(0, 0), c.fixed);
        expectSameSteps(6);
      }
    }
  }
}

// Sums in fixed point that float must round: the neighbours of the dead cell (20, 10),
// of degree 0.25 and all fixed, add up to ones + frac, an odd number of 2^-23 in the
// rows that round, where float's unit is 2^-22. The conversion must round to nearest,
// ties to even, as the definition does: truncating would give another degree in the
// second and fifth rows, rounding ties away from zero in the first, fourth and fifth.
// 20 and -20 among the neighbours take the partial sums past 2^24 units.
TEST_F(FastPath, FixedPointSumsRoundAsTheDefinition) {
  constexpr float u = 0x1p-23f;
  struct Case {
    int ones;
    float frac;
    float degree;  // the cell's new degree
  };
  const Case cases[] = {
      {2, u, 0.25f},           // 2 + u: a tie, to 2; no birth
      {2, 3 * u, 4 * u},       // 2 + 3u: a tie, up to 2 + 4u; born at v - 2
      {2, 2 * u, 2 * u},       // exact
      {3, u, 1.0f},            // 3 + u: a tie, to 3; born at v - 2 = 1
      {3, 1.0f - u, 0.25f},    // 4 - u: a tie, up to 4; no birth
      {3, 1.0f - 3 * u, 4 * u},  // 4 - 3u: a tie, down to 4 - 4u; born at 4 - v
  };
  for (int cyclic : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", " << c.ones << " + " << c.frac / u << "u");
      common::cyclic = static_cast<std::int16_t>(cyclic);
      hazo::board.clear();
      const float around[3][3] = {{20.0f, c.frac, 1.0f},
                                  {-20.0f, 0.25f, c.ones >= 2 ? 1.0f : 0.0f},
                                  {c.ones >= 3 ? 1.0f : 0.0f, 0.0f, 0.0f}};
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[19 + i][9 + j] = around[i][j];
            ASSERT_TRUE(allFixed());
      const std::vector<float> start = hazo::board.cells();
      for (common::StepKernel kernel : kernelsHere()) {
        SCOPED_TRACE(common::stepKernelName(kernel));
        hazo::board.useStepKernel(kernel);
        hazo::board.assign(start.data());
        hazo::trans();
        EXPECT_EQ(m[20][10], c.degree);
      }
      hazo::board.assign(start.data());
      expectSameSteps(4);
    }
  }
}

// Dead degrees that fixed point cannot sum (0.01 to 0.49, as the random filler gives
// them) stay on a board of fixed degrees until the rule assigns them. With few of them
// the step adds in fixed point beside the sums it forms one by one, with many in double,
// and as they are assigned a run moves from the one to the other: both sides of the
// threshold, the marks checked at every step.
TEST_F(FastPath, UnfixedDegreesLeaveAFixedBoardPartWayThroughARun) {
  std::mt19937 random(13);
  for (int cyclic : {1, 0}) {
    for (int count : {1, 20, 28, 29, 40, 200}) {
      SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", " << count << " unfixed");
      common::cyclic = static_cast<std::int16_t>(cyclic);
      tools::srand(static_cast<unsigned>(count));
      hazo::fill(35, 40);
      for (int k = 0; k < 150; k++) hazo::trans();
      ASSERT_TRUE(allFixed());
      // Spread out, so that up to 28 of them have 9 cells each in their neighbourhoods:
      // 252 cells, at most the 256 that the fixed-point sweep takes one by one.
      for (int k = 0; k < count; k++) {
        const int x = count <= 40 ? (k % 8) * 8 + 1 : static_cast<int>(random() % hazo::MAXX);
        const int y = count <= 40 ? (k / 8) * 6 + 1 : static_cast<int>(random() % hazo::MAXY);
        m[x][y] = static_cast<float>(random() % 49 + 1) * 0.01f;
      }
      const int before = markedCells(false);
      EXPECT_GT(before, 0);
      expectSameSteps(30);
    }
  }
}

// A neighbourhood that double cannot sum: around (20, 10) the eight degrees, in the
// defined order, are 2^21, 1.5, 2^-40, 1, 0, 2^-23, 0, -2^21. The x87 keeps every partial
// sum exact (62 bits), so the sum is 2.5 + 2^-23 + 2^-40, just above the midpoint of two
// floats, and rounds up to 2.5 + 2^-22; the double sums would drop 2^-40 from 2^21 + 2^-40
// and round the midpoint to even, 2.5. The dead cell gets v - 2 = 0.5 + 2^-22.
TEST_F(FastPath, SumsBeyondDoubleComeFromTheDefinition) {
  for (int cyclic : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "cyclic " << cyclic);
    common::cyclic = static_cast<std::int16_t>(cyclic);
    const float around[3][3] = {{0x1p21f, 1.5f, 0x1p-40f}, {1, 0, 0}, {0x1p-23f, 0, -0x1p21f}};
    for (common::StepKernel kernel : kernelsHere()) {
      SCOPED_TRACE(common::stepKernelName(kernel));
      hazo::board.useStepKernel(kernel);
      tools::srand(3);
      hazo::fill(40, 30);
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[19 + i][9 + j] = around[i][j];
      hazo::trans();
      EXPECT_EQ(m[20][10], 0.5f + 0x1p-22f);
    }
    tools::srand(3);
    hazo::fill(40, 30);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) m[19 + i][9 + j] = around[i][j];
    expectSameSteps(8);
  }
}

// A board whose inexact degrees are all live cells (at least 0.5) loses them at the first
// step, since the rule assigns every live cell; dead ones (below 0.5) stay until their sum
// enters (2, 4). The marks follow, and the steps stay exact throughout.
TEST_F(FastPath, InexactDegreesLeaveTheBoardPartWayThroughARun) {
  std::mt19937 random(5);
  for (int cyclic : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "cyclic " << cyclic);
    common::cyclic = static_cast<std::int16_t>(cyclic);
    tools::srand(9);
    hazo::fill(50, 40);
    for (int k = 0; k < 60; k++) {
      const int x = static_cast<int>(random() % hazo::MAXX), y = static_cast<int>(random() % hazo::MAXY);
      m[x][y] = k % 3 == 0 ? 1e-30f : k % 3 == 1 ? 100.0f : 0.5f + 0x1p-30f * 0.75f;
    }
    const int before = markedCells(true);
    expectSameSteps(30);
    const int after = markedCells(true);
    EXPECT_GT(before, 0);
    EXPECT_LT(after, before);
  }
}

// A board whose every neighbourhood holds degrees the double sums cannot take (below
// 2^-22 and no multiple of 2^-45, subnormals among them, or far above 256/9), with sums
// that land on float midpoints around the rule's breakpoints: its sums come from the
// extended arithmetic, and the census and the board are those the x87 gives (recorded
// from it in extended_mix.csv and the digest), on every processor. With a 113-bit long
// double they differ from the first step on.
TEST_F(FastPath, ExtendedMixGivesTheX87CensusAndBoard) {
  const std::string dir = FIXTURES_DIR "/hazocell/";
  ASSERT_EQ(hazo::batchLoad((dir + "extended_mix.txt").c_str()), 0);
  const auto someInexact = [] { return markedCells(true) != 0; };
  EXPECT_EQ(testing_support::extendedSteps(hazo::batchProgram, 60, someInexact, hazo::trans),
            testing_support::fileText(dir + "extended_mix.csv"));
  EXPECT_EQ(testing_support::digest(hazo::board.cells().data(), sizeof(float) * hazo::board.cells().size()), 0x0956dfbab356de77u);
}

// Board objects stepped at once on threads of their own each take the sums of their own
// cells: four boards with a block of -20 inside a ring of 1e-30 at the same place, whose
// defined sums differ as their random fillings do, give the bits each gives stepped alone.
TEST(FastPathBoards, BoardsSteppedAtOnceKeepTheirOwnSums) {
  constexpr int kBoards = 4, kSteps = 300;
  const auto start = [](int seed) {
    hazo::Board b(hazo::MAXX, hazo::MAXY, hazo::Rule{});
    tools::srand(static_cast<unsigned>(seed));
    b.fill(35, 40);
    for (int x = 19; x <= 24; x++)
      for (int y = 9; y <= 14; y++) b.set(x, y, x == 19 || x == 24 || y == 9 || y == 14 ? 1e-30f : -20.0f);
    return b;
  };
  std::vector<hazo::Board> alone, together;
  for (int k = 0; k < kBoards; k++) {
    alone.push_back(start(k + 1));
    together.push_back(start(k + 1));
    for (int step = 0; step < kSteps; step++) alone.back().trans();
  }
  std::vector<std::thread> threads;
  for (hazo::Board& b : together)
    threads.emplace_back([&b] {
      for (int step = 0; step < kSteps; step++) b.trans();
    });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kBoards; k++) {
    SCOPED_TRACE(testing::Message() << "board " << k);
    EXPECT_TRUE(sameBits(alone[k].cells(), together[k].cells()));
    EXPECT_EQ(alone[k].census, together[k].census);
  }
}

}  // namespace
