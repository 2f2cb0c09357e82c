// Boards of many sizes under many rules, stepped by the board object (every build of its
// fast routes, and its own definition) against the step written out here from its
// definition: the sums of the eight neighbours in their fixed order with a 64-bit
// significand, each rounded once; both rules piece by piece; the census with the
// projection unrounded. Cell by cell, bit for bit, all twelve counters, wrap on and off.
// And a large board on several threads against one thread.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/extended.h"
#include "common/kernels.h"
#include "tools.h"
#include "vekcell/board.h"

namespace {

using vek::bdlv;
using vek::Board;
using vek::Rule;

// The step as defined, on a board of w x h cells stored x outer, y inner.
struct Literal {
  int w, h;
  bool wrap;
  Rule rule;
  std::vector<bdlv> cells;
  std::array<std::int64_t, 12> census{};

  bdlv at(int x, int y) const {
    if (wrap) return cells[static_cast<std::size_t>((x + w) % w) * h + (y + h) % h];
    if (x < 0 || x >= w || y < 0 || y >= h) return bdlv{0, 0};
    return cells[static_cast<std::size_t>(x) * h + y];
  }

  // The breakpoints' widths, each the difference rounded to float.
  static float width(float from, float to) { return to - from; }

  // Life, live: v <= L1 or v >= L4 gives 0; L1 < v < L2 rising from L1; L2 <= v <= L3
  // gives 1; L3 < v < L4 falling to L4. Not live: L2 < v <= L3 rising from L2; L3 < v < L4
  // falling to L4; else unchanged.
  float life(bool live, float v, float l0) const {
    const common::Breakpoints& b = rule.life;
    if (live) {
      if (v <= b.b1 || v >= b.b4) return 0;
      if (b.b1 < v && v < b.b2) return (v - b.b1) / width(b.b1, b.b2);
      if (b.b2 <= v && v <= b.b3) return 1;
      if (b.b3 < v && v < b.b4) return (b.b4 - v) / width(b.b3, b.b4);
      return l0;
    }
    if (b.b2 < v && v <= b.b3) return (v - b.b2) / width(b.b2, b.b3);
    if (b.b3 < v && v < b.b4) return (b.b4 - v) / width(b.b3, b.b4);
    return l0;
  }

  // Death, live: w <= D1 or w >= D4 gives 1; D1 < w < D2 rising from D1; D2 <= w <= D3
  // gives 0; D3 < w < D4 falling to D4. Not live: D1 < w < D2 rising from D1; D2 <= w < D3
  // falling to D3; else unchanged.
  float death(bool live, float s, float d0) const {
    const common::Breakpoints& b = rule.death;
    if (live) {
      if (s <= b.b1 || s >= b.b4) return 1;
      if (b.b1 < s && s < b.b2) return (s - b.b1) / width(b.b1, b.b2);
      if (b.b2 <= s && s <= b.b3) return 0;
      if (b.b3 < s && s < b.b4) return (b.b4 - s) / width(b.b3, b.b4);
      return d0;
    }
    if (b.b1 < s && s < b.b2) return (s - b.b1) / width(b.b1, b.b2);
    if (b.b2 <= s && s < b.b3) return (b.b3 - s) / width(b.b2, b.b3);
    return d0;
  }

  static int censusClass(common::Extended v) {
    if (v == 1.0f) return 0;
    if (v == 0.0f) return 1;
    if (v >= 0.5f) return 2;
    return 3;
  }

  void step() {
    std::vector<bdlv> next(cells.size());
    census = {};
    const int dx[8] = {-1, -1, -1, 0, 0, 1, 1, 1}, dy[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (int x = 0; x < w; x++)
      for (int y = 0; y < h; y++) {
        common::Extended v = at(x + dx[0], y + dy[0]).l, s = at(x + dx[0], y + dy[0]).d;
        for (int k = 1; k < 8; k++) {
          v += at(x + dx[k], y + dy[k]).l;
          s += at(x + dx[k], y + dy[k]).d;
        }
        const bdlv old = at(x, y);
        const bool live = old.l > rule.live;
        const bdlv c{life(live, static_cast<float>(v), old.l), death(live, static_cast<float>(s), old.d)};
        next[static_cast<std::size_t>(x) * h + y] = c;
        common::Extended p = c.l;
        p -= c.d;
        p += 1.0f;
        census[static_cast<std::size_t>(censusClass(c.l))]++;
        census[4 + static_cast<std::size_t>(censusClass(c.d))]++;
        census[8 + static_cast<std::size_t>(censusClass(common::half(p)))]++;
      }
    cells = next;
  }
};

std::array<std::int64_t, 12> countsOf(const vek::Census& c) {
  return {c.s1, c.s2, c.s3, c.s4, c.s12, c.s22, c.s32, c.s42, c.s13, c.s23, c.s33, c.s43};
}

Rule ruleOf(common::Breakpoints life, common::Breakpoints death, float live = 0) { return Rule{life, death, live}; }

struct NamedRule {
  const char* name;
  Rule rule;
  float scale;  // of the degrees that the board's awkward cells get beside the others
};

const NamedRule kRules[] = {
    {"default", Rule{}, 1},
    {"shifted", ruleOf({2, 3, 4, 5}, {5, 6, 7, 8}), 1},
    {"unequal", ruleOf({0.5f, 2, 3, 4.5f}, {4, 5.5f, 6, 7.5f}), 1},
    {"tiny", ruleOf({1e-30f, 2e-30f, 3e-30f, 4e-30f}, {4e-30f, 5e-30f, 6e-30f, 7e-30f}), 1e-30f},
    {"wide", ruleOf({0, 6, 7, 1e6f}, {0, 2.5f, 3, 1e7f}, 0.25f), 1},
};

const std::array<int, 2> kSizes[] = {{1, 1}, {1, 40}, {3, 3}, {33, 31}, {64, 32}, {65, 33}, {100, 37}, {256, 128}};

// A random board of every kind of cell: the filler's, fixed degrees, degrees exact only in
// double, tiny and subnormal ones that neither route sums, negative ones, and degrees near
// the rule's own breakpoints (scale).
std::vector<bdlv> awkwardCells(std::size_t count, float scale, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0, 1);
  const auto degree = [&]() -> float {
    switch (random() % 10) {
      case 0: return 0;
      case 1: return 1;
      case 2: return std::ldexp(static_cast<float>(random() % (1u << 23)), -23);
      case 3: return std::ldexp(static_cast<float>(random() % 100000), -45);
      case 4: return std::numeric_limits<float>::denorm_min() * static_cast<float>(random() % 9);
      case 5: return unit(random) * scale;
      case 6: return -unit(random) * 0.5f;
      default: return static_cast<float>(random() % 101) * 0.01f;
    }
  };
  std::vector<bdlv> cells(count);
  for (bdlv& c : cells) {
    c.l = degree();
    c.d = degree();
  }
  return cells;
}

std::vector<common::StepKernel> kernelsHere() {
  std::vector<common::StepKernel> kernels;
  for (common::StepKernel k : common::kStepKernels)
    if (common::stepKernelRuns(k)) kernels.push_back(k);
  return kernels;
}

bool sameBits(const std::vector<bdlv>& a, const std::vector<bdlv>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(bdlv) * a.size()) == 0;
}

// The first cell where two boards differ, for the failure message.
std::string firstDifference(const std::vector<bdlv>& got, const std::vector<bdlv>& want, int h) {
  for (std::size_t i = 0; i < got.size(); i++)
    if (std::memcmp(&got[i], &want[i], sizeof(bdlv)) != 0)
      return "cell " + std::to_string(i / static_cast<std::size_t>(h)) + "," +
             std::to_string(i % static_cast<std::size_t>(h)) + ": (" + std::to_string(got[i].l) + ", " +
             std::to_string(got[i].d) + ") against (" + std::to_string(want[i].l) + ", " +
             std::to_string(want[i].d) + ")";
  return "";
}

// The route marks against the board: on the default board those of its 64 x 32 route
// (fixedDegree), on any other the degrees' classes.
bool marksMatch(const Board& b) {
  const bool compact = b.width() == vek::MAXX && b.height() == vek::MAXY && b.rule().isDefault();
  for (int x = 0; x < b.width(); x++)
    for (int y = 0; y < b.height(); y++) {
      const bdlv c = b.at(x, y);
      const bool exact = common::exactInDouble(c.l) && common::exactInDouble(c.d);
      const bool fixed = compact ? vek::fixedDegree(c.l) && vek::fixedDegree(c.d)
                                 : common::exactInFixed(c.l) && common::exactInFixed(c.d);
      if (b.markedInexact(x, y) == exact || b.markedUnfixed(x, y) == fixed) return false;
    }
  return true;
}

// Every size, rule, wrap and route of the table against the definition written above.
void expectDefinedSteps(int w, int h) {
  const std::size_t count = static_cast<std::size_t>(w) * h;
  std::mt19937 random(static_cast<unsigned>(w * 1000 + h));
  constexpr int kSteps = 6;
  for (const NamedRule& r : kRules) {
    for (bool wrap : {true, false}) {
      for (int kind = 0; kind < 2; kind++) {
        SCOPED_TRACE(testing::Message() << r.name << (wrap ? ", wrap" : ", no wrap")
                                        << (kind == 0 ? ", filled" : ", awkward"));
        Board board(w, h, r.rule);
        board.wrap = wrap;
        if (kind == 0) {
          tools::srand(static_cast<unsigned>(random()));
          board.fill(60, 30);
        } else {
          const std::vector<bdlv> cells = awkwardCells(count, r.scale, random);
          board.assign(cells.data());
        }
        Literal literal{w, h, wrap, r.rule, board.cells()};
        std::vector<std::vector<bdlv>> want;
        std::vector<std::array<std::int64_t, 12>> wantCensus;
        for (int step = 0; step < kSteps; step++) {
          literal.step();
          want.push_back(literal.cells);
          wantCensus.push_back(literal.census);
        }
        const Board start = board;
        for (common::StepKernel kernel : kernelsHere()) {
          SCOPED_TRACE(common::stepKernelName(kernel));
          board = start;
          board.useStepKernel(kernel);
          for (std::size_t step = 0; step < want.size(); step++) {
            SCOPED_TRACE(testing::Message() << "step " << step + 1);
            board.trans();
            ASSERT_TRUE(sameBits(board.cells(), want[step])) << firstDifference(board.cells(), want[step], h);
            ASSERT_EQ(countsOf(board.census), wantCensus[step]);
            ASSERT_TRUE(marksMatch(board));
          }
        }
        board = start;
        for (std::size_t step = 0; step < want.size(); step++) {
          SCOPED_TRACE(testing::Message() << "definition, step " << step + 1);
          board.transExtended();
          ASSERT_TRUE(sameBits(board.cells(), want[step])) << firstDifference(board.cells(), want[step], h);
          ASSERT_EQ(countsOf(board.census), wantCensus[step]);
        }
      }
    }
  }
}

TEST(VekAnyBoard, SizesAndRulesGiveTheDefinedBits) {
  for (const auto& [w, h] : kSizes) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    expectDefinedSteps(w, h);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// reset makes a board of the size and rules asked for, every cell (+0, +0), and recount
// counts it; the rules and size are read back.
TEST(VekAnyBoard, ResetMakesTheSizeAndRules) {
  Board board;
  const Rule rule = kRules[2].rule;
  board.reset(7, 5, rule);
  EXPECT_EQ(board.width(), 7);
  EXPECT_EQ(board.height(), 5);
  EXPECT_EQ(board.rule(), rule);
  EXPECT_EQ(board.cells().size(), 35u);
  for (const bdlv& c : board.cells()) EXPECT_TRUE(c.l == 0 && c.d == 0 && !std::signbit(c.l) && !std::signbit(c.d));
  board.recount();
  const std::array<std::int64_t, 12> empty{0, 35, 0, 0, 0, 35, 0, 0, 0, 0, 35, 0};
  EXPECT_EQ(countsOf(board.census), empty);
  board.m[6][4] = bdlv{1, 0};
  EXPECT_EQ(board.column(6)[4].l, 1.0f);
  EXPECT_EQ(board.at(6, 4).d, 0.0f);
}

// A board large enough to step on several threads gives the bits of one thread, whatever
// the number of threads (and so of bands), under the default rules and unequal widths.
TEST(VekAnyBoard, SeveralThreadsGiveTheBitsOfOne) {
  std::mt19937 random(77);
  for (const NamedRule* r : {&kRules[0], &kRules[2]}) {
    for (bool wrap : {true, false}) {
      SCOPED_TRACE(testing::Message() << r->name << (wrap ? ", wrap" : ", no wrap"));
      Board one(300, 200, r->rule);
      one.wrap = wrap;
      tools::srand(5);
      one.fill(50, 30);
      // Awkward cells here and there, so that every route meets the bands' edges.
      const std::vector<bdlv> awkward = awkwardCells(400, r->scale, random);
      for (std::size_t k = 0; k < awkward.size(); k++)
        one.set(static_cast<int>(random() % 300), static_cast<int>(random() % 200), awkward[k]);
      const Board start = one;
      std::vector<std::vector<bdlv>> want;
      std::vector<std::array<std::int64_t, 12>> wantCensus;
      one.useThreads(1);
      for (int step = 0; step < 8; step++) {
        one.trans();
        want.push_back(one.cells());
        wantCensus.push_back(countsOf(one.census));
      }
      for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Board many = start;
        many.useThreads(threads);
        EXPECT_EQ(many.threads(), threads);
        for (std::size_t step = 0; step < want.size(); step++) {
          many.trans();
          ASSERT_TRUE(sameBits(many.cells(), want[step])) << "step " << step + 1;
          ASSERT_EQ(countsOf(many.census), wantCensus[step]) << "step " << step + 1;
        }
      }
    }
  }
}

// The counts are exact past the 16-bit range: a board of 300 x 240 live cells (1, 0) whose
// every cell stays (1, 1) under rules where a full neighbourhood keeps life and death.
TEST(VekAnyBoard, CensusCountsPastSixteenBits) {
  Board b(300, 240, ruleOf({1, 7, 9, 10}, {4, 5, 6, 7}));
  b.clear(bdlv{1, 0});
  b.trans();
  const std::array<std::int64_t, 12> want{72000, 0, 0, 0, 72000, 0, 0, 0, 0, 0, 72000, 0};
  EXPECT_EQ(countsOf(b.census), want);
}

// The random filler makes the same draws per cell on any board, x outer and y inner: a
// 64 x 32 board of other rules, and one of 2048 x 1, are filled as the default board is.
TEST(VekAnyBoard, FillerDrawsCellByCell) {
  Board a(64, 32, Rule{}), b(64, 32, kRules[1].rule), c(2048, 1, Rule{});
  for (Board* board : {&a, &b, &c}) {
    tools::srand(11);
    board->fill(35, 40);
  }
  EXPECT_TRUE(sameBits(a.cells(), b.cells()));
  EXPECT_TRUE(sameBits(a.cells(), c.cells()));
}

}  // namespace
