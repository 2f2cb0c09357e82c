// The first repeat of a run, found exactly: the generation at which the board equals an
// earlier one and the period, whatever the hash says, and the run left as it would be.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/repeats.h"
#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "tests/hazocell/hazo_test.h"

namespace {

// Hashes that make boards collide, so that only the comparison of the boards tells them
// apart: every board alike (each generation a candidate for every earlier one, which
// costs a replay each, so only for short runs), and in one of 64 classes.
std::uint64_t sameForAll(const void*, std::size_t) { return 42; }
std::uint64_t oneOf64(const void* board, std::size_t bytes) { return common::boardHash(board, bytes) % 64; }

struct Outcome {
  std::optional<common::Repeat> repeat;
  float board[hazo::MAXX][hazo::MAXY];
  std::int64_t census[4];
};

class Repeats : public hazo_test::HazoTest {
 protected:
  // Steps the board in m `steps` times, watched by a finder with this hash (none: not
  // watched), and keeps the repeat, the last board and its census.
  Outcome run(const float (&start)[hazo::MAXX][hazo::MAXY], int steps, common::RepeatFinder::Hash hash) {
    hazo::board.assign(&start[0][0]);
    Outcome o{};
    std::optional<common::RepeatFinder> finder;
    if (hash) finder.emplace(hazo::program, hazo::batchProgram, hash);
    for (int gen = 1; gen <= steps; gen++) {
      hazo::trans();
      if (finder) finder->see(gen);
    }
    if (finder) o.repeat = finder->found();
    std::memcpy(o.board, hazo::board.cells().data(), sizeof o.board);
    hazo::census(o.census);
    return o;
  }
  float start[hazo::MAXX][hazo::MAXY] = {};
};

TEST_F(Repeats, FirstRepeatAndPeriod) {
  struct Case {
    const char* board;
    void (*fill)(float (&b)[hazo::MAXX][hazo::MAXY]);
    int steps;
    std::int32_t at, period;  // at 0: none within the steps
  };
  const Case cases[] = {
      {"blinker", [](auto& b) { b[10][9] = b[10][10] = b[10][11] = 1.0f; }, 20, 2, 2},
      {"block, still from the start",
       [](auto& b) { b[5][5] = b[5][6] = b[6][5] = b[6][6] = 1.0f; }, 20, 1, 1},
      {"graded cells that fade to a still row of 0.2, 0.4, 0.2",
       [](auto& b) { b[10][9] = b[10][10] = b[10][11] = 0.9f; }, 40, 3, 1},
      // On the 64 x 32 torus a glider is back where it began after 4 * 64 steps.
      {"glider, back after 256 steps",
       [](auto& b) { b[1][0] = b[2][1] = b[0][2] = b[1][2] = b[2][2] = 1.0f; }, 300, 256, 256},
      // The fading cells are still from generation 2 on, so the glider's round is first
      // closed at 258; the replay starts from a board kept after the first thinning.
      {"glider beside cells that fade",
       [](auto& b) {
         b[1][0] = b[2][1] = b[0][2] = b[1][2] = b[2][2] = 1.0f;
         b[40][20] = b[40][21] = b[40][22] = 0.9f;
       },
       300, 258, 256},
      {"glider within fewer steps", [](auto& b) { b[1][0] = b[2][1] = b[0][2] = b[1][2] = b[2][2] = 1.0f; },
       255, 0, 0},
      // Long enough that the boards kept for replays thin out twice.
      {"random graded board",
       [](auto& b) {
         tools::srand(3);
         hazo::fill(35, 40);
         std::memcpy(b, hazo::board.cells().data(), sizeof b);
       },
       1000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    std::memset(start, 0, sizeof start);
    c.fill(start);
    const Outcome plain = run(start, c.steps, nullptr);
    const common::RepeatFinder::Hash colliding = c.steps <= 50 ? sameForAll : oneOf64;
    for (auto hash : {common::RepeatFinder::Hash{common::boardHash}, colliding}) {
      SCOPED_TRACE(hash == common::boardHash ? "the board hash" : "a hash that collides");
      const Outcome watched = run(start, c.steps, hash);
      ASSERT_EQ(watched.repeat.has_value(), c.at != 0);
      if (c.at != 0) {
        EXPECT_EQ(watched.repeat->at, c.at);
        EXPECT_EQ(watched.repeat->period, c.period);
      }
      // Replaying the run to compare boards left it as it was.
      EXPECT_EQ(std::memcmp(watched.board, plain.board, sizeof plain.board), 0);
      EXPECT_EQ(std::memcmp(watched.census, plain.census, sizeof plain.census), 0);
    }
  }
}

// Boards are equal when their bits are. A -0 where the blinker is born makes generation 2
// equal to generation 0 in value but not in bits (the cell dies back to +0), so the first
// repeat is generation 3, equal to generation 1.
TEST_F(Repeats, BoardsAreEqualBitForBit) {
  start[10][9] = start[10][10] = start[10][11] = 1.0f;
  start[9][10] = -0.0f;
  const Outcome o = run(start, 10, common::boardHash);
  ASSERT_TRUE(o.repeat.has_value());
  EXPECT_EQ(o.repeat->at, 3);
  EXPECT_EQ(o.repeat->period, 2);
}

// A random board of live and dead cells whose first repeat comes late: generation 5292
// equals 5290. One generation short, none; the answer at the end of the run, not along it.
TEST_F(Repeats, LongTransientOfARandomBoard) {
  common::cyclic = 1;
  tools::srand(1193);
  hazo::fill(35, 100);
  std::memcpy(start, hazo::board.cells().data(), sizeof start);
  for (auto hash : {common::RepeatFinder::Hash{common::boardHash}, common::RepeatFinder::Hash{oneOf64}}) {
    const Outcome at = run(start, 5292, hash);
    ASSERT_TRUE(at.repeat.has_value());
    EXPECT_EQ(at.repeat->at, 5292);
    EXPECT_EQ(at.repeat->period, 2);
    const Outcome plain = run(start, 5291, nullptr);
    const Outcome before = run(start, 5291, hash);
    EXPECT_FALSE(before.repeat.has_value());
    EXPECT_EQ(std::memcmp(before.board, plain.board, sizeof plain.board), 0);
    EXPECT_EQ(std::memcmp(before.census, plain.census, sizeof plain.census), 0);
  }
}

// Moving the same cells elsewhere changes the hash.
TEST(BoardHash, TellsPlacesApart) {
  float a[hazo::MAXX][hazo::MAXY] = {}, b[hazo::MAXX][hazo::MAXY] = {};
  a[3][4] = 1.0f;
  b[4][3] = 1.0f;
  EXPECT_NE(common::boardHash(a, sizeof a), common::boardHash(b, sizeof b));
  b[4][3] = 0.0f;
  b[3][4] = 1.0f;
  EXPECT_EQ(common::boardHash(a, sizeof a), common::boardHash(b, sizeof b));
}

}  // namespace
