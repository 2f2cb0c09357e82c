// The repeat finder on runs whose first repeat and period are known by construction,
// long ones included: a board that is a counter, stepped from 0 up to mu + lambda - 1
// and then back to mu. Its steps cost nanoseconds, so runs of millions of generations,
// far past where a table of every board's hash outgrows 64 MB, take a fraction of a second.
#include "common/repeats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

struct Counter {
  std::uint64_t board[8] = {};  // the counter in the first word
  std::int64_t mu = 0, lambda = 1;
  std::int64_t steps = 0;       // all the steps taken, the finder's replays included
  common::RunBoard run() {
    common::RunBoard r;
    r.bytes = board;
    r.size = sizeof board;
    r.step = [this] {
      board[0] = board[0] + 1 == static_cast<std::uint64_t>(mu + lambda) ? static_cast<std::uint64_t>(mu) : board[0] + 1;
      ++steps;
    };
    r.restore = [this](const void* saved) { std::memmove(board, saved, sizeof board); };
    return r;
  }
};

std::uint64_t sameForAll(const void*, std::size_t) { return 42; }
std::uint64_t oneOf64(const void* board, std::size_t bytes) { return common::boardHash(board, bytes) % 64; }

TEST(RepeatFinder, LongTransientsAndPeriods) {
  struct Case {
    const char* what;
    std::int64_t mu, lambda;
    std::int32_t generations;
    std::size_t keptBytes;  // room for the boards kept: 64 bytes each
  };
  constexpr std::size_t kRoomy = common::RepeatFinder::kKeptBytes, kTight = 16 * 64;
  const Case cases[] = {
      {"still from the start", 0, 1, 10, kRoomy},
      {"still after a transient", 5, 1, 100, kRoomy},
      {"a round from the start, one generation short", 0, 1000, 999, kRoomy},
      {"a round from the start, just closed", 0, 1000, 1000, kRoomy},
      {"a short round after a long transient", 777777, 6, 1000000, kTight},
      {"a period of a power of two", 3, 1 << 20, 3000000, kTight},
      // Past the point where every board's hash and its table would hold 64 MB.
      {"first repeat at the very last generation", 3000000, 5000011, 8000011, kRoomy},
      {"first repeat one generation past the last", 3000000, 5000011, 8000010, kRoomy},
      {"first repeat at the last, few boards kept", 123457, 2999999, 3123456, kTight},
      {"a long round caught along the run", 1000, 999983, 9000000, kRoomy},
  };
  for (const Case& c : cases) {
    for (auto hash : {common::RepeatFinder::Hash{common::boardHash}, oneOf64, sameForAll}) {
      // Every board alike for the hash: each board past the end is compared with every
      // board kept, so only with few of them.
      if (hash == sameForAll && c.keptBytes != kTight && c.generations > 1000) continue;
      SCOPED_TRACE(std::string(c.what) + (hash == common::boardHash ? "" : ", a hash that collides"));
      Counter counter;
      counter.mu = c.mu;
      counter.lambda = c.lambda;
      common::RepeatFinder finder(counter.run(), hash, c.keptBytes, c.generations);
      const common::RunBoard run = counter.run();
      std::optional<common::Repeat> seen;
      std::int32_t seenAt = 0;
      for (std::int32_t gen = 1; gen <= c.generations; ++gen) {
        run.step();
        if (auto r = finder.see(gen)) {
          ASSERT_FALSE(seen);
          seen = r;
          seenAt = gen;
        }
      }
      const std::int64_t last = counter.board[0];
      const std::optional<common::Repeat> repeat = finder.found();
      const bool within = c.mu + c.lambda <= c.generations;
      ASSERT_EQ(repeat.has_value(), within);
      if (within) {
        EXPECT_EQ(repeat->at, c.mu + c.lambda);
        EXPECT_EQ(repeat->period, c.lambda);
      }
      // Told along the run at most once, exactly, never before its generation.
      if (seen) {
        EXPECT_EQ(seen->at, repeat->at);
        EXPECT_EQ(seen->period, repeat->period);
        EXPECT_GE(seenAt, seen->at);
      }
      // The run is left at its last board, and with room for many boards kept the extra
      // steps are few.
      EXPECT_EQ(static_cast<std::int64_t>(counter.board[0]), last);
      if (c.keptBytes == kRoomy) {
        EXPECT_LE(counter.steps, c.generations + c.generations / 100 + 10000);
      }
    }
  }
}

}  // namespace
