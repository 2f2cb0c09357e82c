// The fast routes of a two-component step (sums in 32-bit fixed point, in double, or as
// defined, each where a neighbourhood allows), in every build this processor runs, against
// the extended sums and projections of the definition, bit for bit over many steps; and
// the marks of the cells the fixed-point and double routes cannot take, kept by trans,
// against the board.
#include "vekcell/board.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/run.h"
#include "vekcell/load.h"
#include "vekcell/screens.h"
#include "tests/support/extended_mix.h"
#include "tools.h"

namespace {

using vek::bdlv;
using vek::board;
using vek::m;

class VekFastPath : public ::testing::Test {
 protected:
  void SetUp() override {
    common::cyclic = 1;
    board.clear(bdlv{0, 0});
  }
  void TearDown() override {
    common::cyclic = 1;
    board.useStepKernel(common::fastestStepKernel());
  }
};

std::vector<common::StepKernel> kernelsHere() {
  std::vector<common::StepKernel> kernels;
  for (common::StepKernel k : common::kStepKernels)
    if (common::stepKernelRuns(k)) kernels.push_back(k);
  return kernels;
}

bool marksMatchTheBoard() {
  for (int x = 0; x < vek::MAXX; x++)
    for (int y = 0; y < vek::MAXY; y++) {
      const bdlv c = board.at(x, y);
      const bool exact = common::exactInDouble(c.l) && common::exactInDouble(c.d);
      const bool fixed = vek::fixedDegree(c.l) && vek::fixedDegree(c.d);
      if (board.markedInexact(x, y) == exact || board.markedUnfixed(x, y) == fixed) return false;
    }
  return true;
}

// The cells marked inexact (or unfixed).
int marked(bool inexact) {
  int count = 0;
  for (int x = 0; x < vek::MAXX; x++)
    for (int y = 0; y < vek::MAXY; y++) count += inexact ? board.markedInexact(x, y) : board.markedUnfixed(x, y);
  return count;
}

std::array<std::int64_t, 12> census() {
  return {vek::s1, vek::s2, vek::s3, vek::s4, vek::s12, vek::s22, vek::s32, vek::s42,
          vek::s13, vek::s23, vek::s33, vek::s43};
}

// Degrees with random signs, mantissas and exponents from 2^-22 up to 16, a third of them
// 0, now and then a multiple of 2^-45 below 2^-22 or one between 16 and 256/9; and some
// cells (1, 0), (0, 1) or l = d, so that every class of the census and every branch of
// both rules is reached.
float awkward(std::mt19937& random) {
  std::uniform_int_distribution<int> exponent(-22, 3);
  std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
  const std::uint32_t kind = random() % 12;
  if (kind < 4) return 0;
  float unit = std::ldexp(1.0f + static_cast<float>(mantissa(random)) / (1 << 23), exponent(random));
  if (kind == 4) unit = std::ldexp(static_cast<float>(random() % 1000 + 1), -45);
  if (kind == 5) unit = 16.0f + static_cast<float>(random() % 1000) / 1000 * 12.4f;
  return random() % 2 ? unit : -unit;
}

void fillAwkward(std::mt19937& random) {
  std::vector<bdlv> cells(board.cells());
  for (bdlv& c : cells) {
    switch (random() % 6) {
      case 0: c = bdlv{1, 0}; break;
      case 1: c = bdlv{0, 1}; break;
      case 2: c.l = c.d = awkward(random); break;
      default: c = bdlv{awkward(random), awkward(random)}; break;
    }
  }
  board.assign(cells.data());
}

// Steps the board by the definition, then with every build of trans from the same board,
// comparing every bit of m and all twelve counters after each step, and the marks with
// the new board: each build keeps what it decided at the start.
void expectSameSteps(int steps) {
  struct Step {
    std::vector<bdlv> m;
    std::array<std::int64_t, 12> census;
  };
  const std::vector<bdlv> start(board.cells());
  std::vector<Step> want(static_cast<std::size_t>(steps));
  for (Step& step : want) {
    vek::transExtended();
    step.m = board.cells();
    step.census = census();
  }
  for (common::StepKernel kernel : kernelsHere()) {
    SCOPED_TRACE(common::stepKernelName(kernel));
    board.useStepKernel(kernel);
    board.assign(start.data());
    for (int step = 0; step < steps; step++) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      vek::trans();
      ASSERT_EQ(std::memcmp(board.cells().data(), want[static_cast<std::size_t>(step)].m.data(),
                            sizeof(bdlv) * start.size()),
                0);
      ASSERT_EQ(census(), want[static_cast<std::size_t>(step)].census);
      ASSERT_TRUE(marksMatchTheBoard());
    }
  }
}

TEST_F(VekFastPath, RandomAndAwkwardBoardsGiveTheDefinedBits) {
  std::mt19937 random(5);
  for (int cyclic : {1, 0}) {
    for (int pct : {10, 50, 100}) {
      SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", " << pct << "%");
      common::cyclic = static_cast<std::int16_t>(cyclic);
      tools::srand(static_cast<unsigned>(pct));
      vek::fill(pct, 30);
      expectSameSteps(40);
      fillAwkward(random);
      expectSameSteps(40);
    }
  }
}

// A random board with every degree rounded to a multiple of 2^-23: all cells fixed, as a
// random board is after a generation or two.
void fillFixed(unsigned seed) {
  tools::srand(seed);
  vek::fill(50, 30);
  std::vector<bdlv> cells(board.cells());
  for (bdlv& c : cells) {
    c.l = std::ldexp(std::round(std::ldexp(c.l, 23)), -23);
    c.d = std::ldexp(std::round(std::ldexp(c.d, 23)), -23);
  }
  board.assign(cells.data());
}

// One degree, life or death, at each edge of what the fixed-point and the double sums
// take, at a corner (its neighbours wrap or meet the halo) and inside, on an awkward board
// (most cells unfixed: the sweep in double) and on a fixed one (the fixed-point sweep, the
// neighbourhoods of the degree taking their sums one by one); every row must give the same
// bits.
TEST_F(VekFastPath, OneDegreeAtEachEdgeOfTheRange) {
  const float bound = 256.0f / 9;  // rounded to the float just above 256/9
  struct Case {
    float v;
    bool exact, fixed;
  };
  const Case cases[] = {
      {-0.0f, true, false},
      {0x1p-45f, true, false},
      {0x1p-46f, false, false},
      {0x1p-23f, true, true},
      {-0x1p-23f, true, false},
      {0x1p-24f, true, false},
      {0x1p-22f, true, true},
      {std::nextafter(0x1p-22f, 0.0f), false, false},
      {0.5f - 0x1p-23f, true, true},
      {0.5f, true, true},
      {1.0f - 0x1p-23f, true, true},
      {std::nextafter(1.0f, 0.0f), true, false},
      {1.0f, true, true},
      {std::nextafter(1.0f, 2.0f), true, false},
      {0.3f, true, false},
      {1e-30f, false, false},
      {std::numeric_limits<float>::denorm_min(), false, false},
      {16.0f, true, false},
      {-20.0f, true, false},
      {std::nextafter(bound, 0.0f), true, false},
      {bound, false, false},
      {std::numeric_limits<float>::infinity(), false, false},
      {std::numeric_limits<float>::quiet_NaN(), false, false},
  };
  std::mt19937 random(13);
  for (int cyclic : {1, 0}) {
    for (bool awkwardBoard : {true, false}) {
      for (bool death : {false, true}) {
        for (const Case& c : cases) {
          SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << (awkwardBoard ? ", awkward, " : ", fixed, ")
                                          << (death ? "d " : "l ") << c.v);
          common::cyclic = static_cast<std::int16_t>(cyclic);
          if (awkwardBoard)
            fillAwkward(random);
          else
            fillFixed(static_cast<unsigned>(random()));
          for (const auto& [x, y] : {std::pair{0, 0}, std::pair{40, 9}}) {
            if (death)
              m[x][y].d = c.v;
            else
              m[x][y].l = c.v;
          }
          EXPECT_EQ(!board.markedInexact(0, 0), c.exact);
          if (!awkwardBoard) {  // (the cell's other degree is fixed)
            EXPECT_EQ(!board.markedUnfixed(0, 0), c.fixed);
          }
          expectSameSteps(6);
        }
      }
    }
  }
}

// Cells whose projection lies at or next to 1, 0 and 0.5, and cells whose degrees are
// the values that the fixed-point sweep's census tests (on a float's upper 16 bits)
// would miscount, on a board of (0, 0) that keeps them as they are (none is live, and
// every sum stays below the rules' ranges), so that each step counts them again. The
// fixed cells among them are counted by the sweep; the unfixed ones must be counted as
// defined.
TEST_F(VekFastPath, CensusClassesAtTheirEdges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const bdlv cells[] = {
      {0, -1},                          // l - d = 1
      {-0x1p-23f, -1},                  // just below 1
      {-0x1p-23f, -1 - 0x1p-23f},       // 1 again
      {-16, -17},                       // 1, far from 0
      {-16, -17 + 0x1p-19f},            // just below 1
      {-20, -19},                       // -1
      {-20, -19 - 0x1p-19f},            // just below -1
      {-1, -1},                         // 0: the projection 0.5
      {-1, -1 + 0x1p-23f},              // just below 0.5
      {-0x1p-25f, -1},                  // l - d rounds to 1 in float
      {-1, -0x1p-25f},                  // rounds to -1
      {-0x1p-26f, -0x1p-26f},           // 0.5
      {0, 1},                           // fixed: l - d = -1
      {0, 1 - 0x1p-23f},                // fixed, just above -1
      {0, 0x1p-23f},                    // fixed, just below 0.5
      {0, 0.5f - 0x1p-23f},             // fixed, d just below 0.5
      {0, 0.5f},                        // fixed, d 0.5
      {-0.0f, -0.0f},                   // both degrees 0
      {0, 1 + 0x1p-23f},                // d not 1, though its upper half is 1's
      {0, std::numeric_limits<float>::denorm_min()},  // d not 0
      {nan, 0},                         // l not at least 0.5
      {0, -nan},
  };
  for (int cyclic : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "cyclic " << cyclic);
    common::cyclic = static_cast<std::int16_t>(cyclic);
    board.clear(bdlv{0, 0});
    int k = 0;
    for (const bdlv& c : cells) {
      m[1 + 4 * (k % 16)][5 + 12 * (k / 16)] = c;
      k++;
    }
    ASSERT_EQ(marked(false), 17);
    expectSameSteps(3);
    EXPECT_EQ(vek::s13, 3);  // the three cells whose l - d is 1
    EXPECT_EQ(vek::s23, 2);  // and the two whose l - d is -1
  }
}

// Cells with inexact degrees scattered over a random board: live ones lose them at the
// first step (both rules assign a live cell), others when their sums enter the rules'
// ranges. The marks follow, and the steps stay exact throughout, from the sweep in double
// of the board just filled to the fixed-point sweep once few unfixed cells are left; a
// cell that keeps an unfixed degree has its projection counted as defined.
TEST_F(VekFastPath, InexactDegreesLeaveTheBoardPartWayThroughARun) {
  std::mt19937 random(21);
  for (int cyclic : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "cyclic " << cyclic);
    common::cyclic = static_cast<std::int16_t>(cyclic);
    tools::srand(4);
    vek::fill(50, 30);
    for (int k = 0; k < 60; k++) {
      const int x = static_cast<int>(random() % vek::MAXX);
      const int y = static_cast<int>(random() % vek::MAXY);
      if (k % 3 == 0) m[x][y].l = 1e-30f;
      if (k % 3 == 1) m[x][y].d = 100.0f;
      if (k % 3 == 2) m[x][y] = bdlv{-0x1p-30f * 0.75f, 0.5f + 0x1p-30f * 0.75f};
    }
    const int before = marked(true), unfixedBefore = marked(false);
    expectSameSteps(30);
    EXPECT_GT(before, 0);
    EXPECT_LT(marked(true), before);
    EXPECT_LT(marked(false), unfixedBefore);
  }
}

// A death degree of 1e-30 that no step assigns (its cell is not live, and its sums stay
// out of the rules' ranges) keeps its neighbourhood's sums from step to step, the marks
// staying as they are; a blinker beside it, and a live cell set beside that between two
// steps, change the cells those sums read (and the sums of the blinker's cells in that
// neighbourhood), and each step must take the changed ones: beside the degree, across the
// corner of a board that wraps, and at the corner of one that does not.
TEST_F(VekFastPath, KeptSumsTakeTheNeighboursThatChanged) {
  struct Case {
    const char* where;
    bool wrap;
    int x, y;  // the degree's cell; the blinker stands two columns to its right, from row y
  };
  for (const Case& c : {Case{"inside", true, 10, 10}, {"across the corner", true, 62, 31}, {"no wrap, corner", false, 0, 0}}) {
    SCOPED_TRACE(c.where);
    vek::Board fast, defined;
    const auto both = [&](int x, int y, bdlv cell) {
      for (vek::Board* b : {&fast, &defined}) b->set((x + vek::MAXX) % vek::MAXX, (y + vek::MAXY) % vek::MAXY, cell);
    };
    fast.wrap = defined.wrap = c.wrap;
    both(c.x, c.y, bdlv{0, 1e-30f});
    for (int dy : {0, 1, 2}) both(c.x + 2, c.y + dy, bdlv{1, 0});
    for (int step = 0; step < 12; step++) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      if (step == 5) both(c.x + 3, c.y + 2, bdlv{1, 0});
      fast.trans();
      defined.transExtended();
      ASSERT_EQ(std::memcmp(fast.cells().data(), defined.cells().data(), sizeof(bdlv) * fast.cells().size()), 0);
      ASSERT_EQ(fast.census, defined.census);
    }
    EXPECT_TRUE(fast.markedInexact(c.x, c.y));
  }
}

// Boards stepped at once on threads of their own each keep their own route and sums:
// four boards with a block of -20 inside a ring of (0, 1e-30) at the same place, whose
// defined sums differ as their random fillings do, give the bits each gives stepped alone.
TEST(VekFastPathBoards, BoardsSteppedAtOnceKeepTheirOwnSums) {
  constexpr int kBoards = 4, kSteps = 300;
  const auto start = [](int seed) {
    vek::Board b;
    tools::srand(static_cast<unsigned>(seed));
    b.fill(35, 40);
    for (int x = 19; x <= 24; x++)
      for (int y = 9; y <= 14; y++)
        b.set(x, y, x == 19 || x == 24 || y == 9 || y == 14 ? bdlv{0, 1e-30f} : bdlv{-20, -20});
    return b;
  };
  std::vector<vek::Board> alone, together;
  for (int k = 0; k < kBoards; k++) {
    alone.push_back(start(k + 1));
    together.push_back(start(k + 1));
    for (int step = 0; step < kSteps; step++) alone.back().trans();
  }
  std::vector<std::thread> threads;
  for (vek::Board& b : together)
    threads.emplace_back([&b] {
      for (int step = 0; step < kSteps; step++) b.trans();
    });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kBoards; k++) {
    SCOPED_TRACE(testing::Message() << "board " << k);
    EXPECT_EQ(std::memcmp(alone[k].cells().data(), together[k].cells().data(), sizeof(bdlv) * alone[k].cells().size()), 0);
    EXPECT_EQ(alone[k].census, together[k].census);
  }
}

// A board whose every neighbourhood holds degrees the double sums cannot take (below
// 2^-22 and no multiple of 2^-45, subnormals among them, or far above 256/9), with sums
// and projections that land on float midpoints: its sums come from the extended
// arithmetic, and the census and the board are those the x87 gives (recorded from it in
// extended_mix.csv and the digest), on every processor. With a 113-bit long double they
// differ from the first step on.
TEST_F(VekFastPath, ExtendedMixGivesTheX87CensusAndBoard) {
  const std::string dir = FIXTURES_DIR "/vekcell/";
  ASSERT_EQ(vek::batchLoad((dir + "extended_mix.txt").c_str()), 0);
  const auto someInexact = [] { return marked(true) != 0; };
  EXPECT_EQ(testing_support::extendedSteps(vek::batchProgram, 60, someInexact, vek::trans),
            testing_support::fileText(dir + "extended_mix.csv"));
  EXPECT_EQ(testing_support::digest(board.cells().data(), sizeof(bdlv) * board.cells().size()), 0x534d8283b093810fu);
}

}  // namespace
