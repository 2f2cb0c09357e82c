// Batch mode's steps: exactly N generations for every N up to the largest the command line
// takes, each with its census row, numbered 1..N.
#include "common/batch.h"
#include "common/study.h"
#include "tests/support/fake_game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

// A program whose steps do nothing but count, and whose census rows note the generation.
std::vector<std::int32_t> rows;
int steps = 0;
void countStep() { ++steps; }
void noteRow(std::FILE*, std::int32_t gen) { rows.push_back(gen); }
// The same object serves as the program and as its batch mode.
const testing_support::FakeGame& counting() {
  static testing_support::FakeGame game;
  game.onTrans = countStep;
  game.onCensus = noteRow;
  return game;
}

// Started after generation done of a run of n: the steps done+1..n, then it stops, also
// where n is the top of the range and one more step would overflow the counter.
TEST(BatchSteps, StopsAtExactlyTheLastGeneration) {
  constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t n, done;
    std::vector<std::int32_t> rows;
  };
  const Case cases[] = {{0, 0, {}}, {1, 0, {1}}, {3, 0, {1, 2, 3}}, {kTop, kTop - 3, {kTop - 2, kTop - 1, kTop}},
                        {kTop, kTop, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " from " + std::to_string(c.done));
    rows.clear();
    steps = 0;
    common::Options options;
    options.batch = true;
    options.generations = c.n;
    common::RunWatch watch(options, counting(), counting());
    int writeError = 0;
    EXPECT_TRUE(common::runSteps(options, counting(), watch, c.done, writeError));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(steps, static_cast<int>(c.rows.size()));
    if (!c.rows.empty()) {
      EXPECT_EQ(common::gen, c.rows.back());
    }
  }
}

}  // namespace
