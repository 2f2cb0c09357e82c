// The ISO C sample generator behind rand, srand and random: the same numbers on every
// machine for a seed.
#include <gtest/gtest.h>

#include <vector>

#include "tools.h"

namespace {

std::vector<int> draws(unsigned seed, int count) {
  tools::srand(seed);
  std::vector<int> values;
  for (int k = 0; k < count; ++k) values.push_back(tools::rand());
  return values;
}

// next = next * 1103515245 + 12345 (mod 2^32), rand = (next / 65536) % 32768.
TEST(Rand, FollowsTheSampleGenerator) {
  EXPECT_EQ(draws(1, 5), (std::vector<int>{16838, 5758, 10113, 17515, 31051}));
  EXPECT_EQ(draws(12345, 5), (std::vector<int>{21468, 9988, 22117, 3498, 16927}));
  // srand(0) steps next to 12345 first, so it then runs as srand(12345) does.
  EXPECT_EQ(draws(0, 3), (std::vector<int>{0, 21468, 9988}));
}

// random(n) is (rand() * n) / 32768, truncated, without overflowing for large n.
TEST(Random, ScalesTheNextRandIntoRange) {
  struct Case { int n, first; };
  for (Case c : {Case{1, 0}, {2, 1}, {100, 51}, {32768, 16838}, {1000000, 513854}}) {
    SCOPED_TRACE(c.n);
    tools::srand(1);
    EXPECT_EQ(tools::random(c.n), c.first);
    for (int k = 0; k < 2000; ++k) {
      int v = tools::random(c.n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, c.n);
    }
  }
}

}  // namespace
