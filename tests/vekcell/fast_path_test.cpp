// The two routes of a two-component step: the double sums and projections trans takes
// when every degree allows them, against the long double ones of the definition, bit
// for bit over many steps.
#include "vekcell/board.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "common/run.h"
#include "vekcell/load.h"
#include "vekcell/screens.h"
#include "tests/support/extended_mix.h"
#include "tools.h"

namespace {

using vek::bdlv;
using vek::m;
using vek::n;

class VekFastPath : public ::testing::Test {
 protected:
  void SetUp() override {
    common::cyclic = 1;
    std::memset(m, 0, sizeof m);
    std::memset(n, 0, sizeof n);
  }
  void TearDown() override { common::cyclic = 1; }
};

std::array<std::int16_t, 12> census() {
  return {vek::s1, vek::s2, vek::s3, vek::s4, vek::s12, vek::s22, vek::s32, vek::s42,
          vek::s13, vek::s23, vek::s33, vek::s43};
}

// Degrees with random signs, mantissas and exponents from 2^-22 up to just below 16, a
// third of them 0, and some cells (1, 0), (0, 1) or l = d, so that every class of the
// census and every branch of both rules is reached.
float awkward(std::mt19937& random) {
  std::uniform_int_distribution<int> exponent(-22, 3);
  std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
  if (random() % 3 == 0) return 0;
  const float unit = std::ldexp(1.0f + static_cast<float>(mantissa(random)) / (1 << 23), exponent(random));
  return random() % 2 ? unit : -unit;
}

void fillAwkward(std::mt19937& random) {
  for (auto& column : m) {
    for (bdlv& c : column) {
      switch (random() % 6) {
        case 0: c = bdlv{1, 0}; break;
        case 1: c = bdlv{0, 1}; break;
        case 2: c.l = c.d = awkward(random); break;
        default: c = bdlv{awkward(random), awkward(random)}; break;
      }
    }
  }
}

// Steps a copy of the board both ways, comparing every bit of m and n and all twelve
// counters after each step; both continue from the board that the definition gave.
void expectSameSteps(int steps) {
  static bdlv board[vek::MAXX][vek::MAXY], wantM[vek::MAXX][vek::MAXY];
  static bdlv wantN[vek::MAXX + 1][vek::MAXY + 1];
  for (int step = 0; step < steps; step++) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    std::memcpy(board, m, sizeof board);
    vek::transExtended();
    std::memcpy(wantM, m, sizeof wantM);
    std::memcpy(wantN, n, sizeof wantN);
    const auto want = census();
    std::memcpy(m, board, sizeof board);
    vek::trans();
    ASSERT_EQ(std::memcmp(m, wantM, sizeof wantM), 0);
    ASSERT_EQ(std::memcmp(n, wantN, sizeof wantN), 0);
    ASSERT_EQ(census(), want);
  }
}

TEST_F(VekFastPath, RandomBoardsTakeDoubleSumsAndGiveTheSameBits) {
  std::mt19937 random(5);
  for (int cyclic : {1, 0}) {
    for (int pct : {10, 50, 100}) {
      SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", " << pct << "%");
      common::cyclic = static_cast<std::int16_t>(cyclic);
      tools::srand(static_cast<unsigned>(pct));
      vek::fill(pct, 30);
      ASSERT_TRUE(vek::sumsExactInDouble());
      expectSameSteps(40);
      fillAwkward(random);
      ASSERT_TRUE(vek::sumsExactInDouble());
      expectSameSteps(40);
    }
  }
}

// One degree, life or death, on an awkward board decides the route; every row must give
// the same bits.
TEST_F(VekFastPath, OneDegreeAtTheEdgeOfTheRange) {
  const float lowest = std::ldexp(1.0f, -22);
  struct Case {
    float v;
    bool exact;
  };
  const Case cases[] = {
      {-0.0f, true},
      {lowest, true},
      {-lowest, true},
      {std::nextafter(lowest, 0.0f), false},
      {1e-30f, false},
      {std::numeric_limits<float>::denorm_min(), false},
      {std::nextafter(16.0f, 0.0f), true},
      {-std::nextafter(16.0f, 0.0f), true},
      {16.0f, false},
      {20.0f, false},
      {std::numeric_limits<float>::infinity(), false},
      {std::numeric_limits<float>::quiet_NaN(), false},
  };
  std::mt19937 random(13);
  for (int cyclic : {1, 0}) {
    for (float bdlv::*field : {&bdlv::l, &bdlv::d}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", " << (field == &bdlv::l ? "l " : "d ") << c.v);
        common::cyclic = static_cast<std::int16_t>(cyclic);
        fillAwkward(random);
        m[0][0].*field = c.v;  // a corner: its neighbours wrap or meet the halo
        m[40][9].*field = c.v;
        EXPECT_EQ(vek::sumsExactInDouble(), c.exact);
        expectSameSteps(6);
      }
    }
  }
}

// A board the double route can never take: life and death degrees below 2^-22
// (subnormals among them) or of magnitude 16 and more in every neighbourhood, with sums
// and projections that land on float midpoints. Every step goes the extended way, and
// the census and the board are those the x87 gives (recorded from it in
// extended_mix.csv and the digest), on every processor. With a 113-bit long double they
// differ from the first step on.
TEST_F(VekFastPath, ExtendedMixGivesTheX87CensusAndBoard) {
  const std::string dir = FIXTURES_DIR "/vekcell/";
  vek::clearHalo();
  ASSERT_EQ(vek::batchLoad((dir + "extended_mix.txt").c_str()), 0);
  EXPECT_EQ(testing_support::extendedSteps(vek::batchProgram, 60, [] { return !vek::sumsExactInDouble(); }, vek::trans),
            testing_support::fileText(dir + "extended_mix.csv"));
  EXPECT_EQ(testing_support::digest(m, sizeof m), 0x534d8283b093810fu);
}

}  // namespace
