// The two routes of a graded step: the double sums trans takes when every degree allows
// them, against the long double sums of the definition, bit for bit over many steps.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "tests/hazocell/hazo_test.h"
#include "hazocell/load.h"
#include "hazocell/screens.h"
#include "tests/support/extended_mix.h"

namespace {

using hazo::m;
using hazo::n;

class FastPath : public hazo_test::HazoTest {};

struct Census {
  std::int16_t s1, s2, s3, s4;
  bool operator==(const Census&) const = default;
};
Census census() { return {hazo::s1, hazo::s2, hazo::s3, hazo::s4}; }

// Degrees with random signs, mantissas and exponents from 2^-22 up to just below 16, a
// third of them 0: their sums need every bit of a double.
void fillAwkward(std::mt19937& random) {
  std::uniform_int_distribution<int> exponent(-22, 3);
  std::uniform_int_distribution<std::uint32_t> mantissa(0, (1u << 23) - 1);
  for (auto& column : m) {
    for (float& v : column) {
      if (random() % 3 == 0) {
        v = 0;
        continue;
      }
      const float unit = std::ldexp(1.0f + static_cast<float>(mantissa(random)) / (1 << 23), exponent(random));
      v = random() % 2 ? unit : -unit;
    }
  }
}

// Steps a copy of the board both ways, comparing every bit of m and n and the census
// after each step; both continue from the board that the definition gave.
void expectSameSteps(int steps) {
  float board[hazo::MAXX][hazo::MAXY];
  for (int step = 0; step < steps; step++) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    std::memcpy(board, m, sizeof board);
    hazo::transExtended();
    float wantM[hazo::MAXX][hazo::MAXY], wantN[hazo::MAXX + 1][hazo::MAXY + 1];
    std::memcpy(wantM, m, sizeof wantM);
    std::memcpy(wantN, n, sizeof wantN);
    const Census want = census();
    std::memcpy(m, board, sizeof board);
    hazo::trans();
    ASSERT_EQ(std::memcmp(m, wantM, sizeof wantM), 0);
    ASSERT_EQ(std::memcmp(n, wantN, sizeof wantN), 0);
    ASSERT_TRUE(census() == want);
  }
}

TEST_F(FastPath, RandomBoardsTakeDoubleSumsAndGiveTheSameBits) {
  std::mt19937 random(7);
  for (int cyclic : {1, 0}) {
    for (int pct : {10, 30, 60, 100}) {
      SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", " << pct << "%");
      common::cyclic = static_cast<std::int16_t>(cyclic);
      tools::srand(static_cast<unsigned>(pct));
      hazo::fill(pct, 20);
      ASSERT_TRUE(hazo::sumsExactInDouble());
      expectSameSteps(40);
      fillAwkward(random);
      ASSERT_TRUE(hazo::sumsExactInDouble());
      expectSameSteps(40);
    }
  }
}

// One degree on an awkward board decides the route; every row must give the same bits.
TEST_F(FastPath, OneDegreeAtTheEdgeOfTheRange) {
  const float lowest = std::ldexp(1.0f, -22);
  struct Case {
    float v;
    bool exact;
  };
  const Case cases[] = {
      {0.0f, true},
      {-0.0f, true},
      {lowest, true},
      {-lowest, true},
      {std::nextafter(lowest, 0.0f), false},
      {1e-30f, false},
      {std::numeric_limits<float>::denorm_min(), false},
      {-1e-40f, false},
      {std::nextafter(16.0f, 0.0f), true},
      {-std::nextafter(16.0f, 0.0f), true},
      {16.0f, false},
      {20.0f, false},
      {-1e38f, false},
      {std::numeric_limits<float>::infinity(), false},
      {-std::numeric_limits<float>::infinity(), false},
      {std::numeric_limits<float>::quiet_NaN(), false},
  };
  std::mt19937 random(11);
  for (int cyclic : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "cyclic " << cyclic << ", degree " << c.v);
      common::cyclic = static_cast<std::int16_t>(cyclic);
      fillAwkward(random);
      m[0][0] = c.v;  // a corner: its neighbours wrap or meet the halo
      m[31][17] = c.v;
      EXPECT_EQ(hazo::sumsExactInDouble(), c.exact);
      expectSameSteps(6);
    }
  }
}

// A board the double route can never take: degrees below 2^-22 (subnormals among them)
// or of magnitude 16 and more in every neighbourhood, with sums that land on float
// midpoints around the rule's breakpoints. Every step goes the extended way, and the
// census and the board are those the x87 gives (recorded from it in extended_mix.csv and
// the digest), on every processor. With a 113-bit long double they differ from the
// first step on.
TEST_F(FastPath, ExtendedMixGivesTheX87CensusAndBoard) {
  const std::string dir = FIXTURES_DIR "/hazocell/";
  ASSERT_EQ(hazo::batchLoad((dir + "extended_mix.txt").c_str()), 0);
  EXPECT_EQ(testing_support::extendedSteps(hazo::batchProgram, 60, hazo::sumsExactInDouble, hazo::trans),
            testing_support::fileText(dir + "extended_mix.csv"));
  EXPECT_EQ(testing_support::digest(m, sizeof m), 0x0956dfbab356de77u);
}

}  // namespace
