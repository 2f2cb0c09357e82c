// Boards of other sizes and rules: every route of the step against the rule as defined,
// written here on its own (extended sums in the fixed order, one rounding, each piece a
// rounded difference over a rounded width), cell by cell; threads against one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/extended.h"
#include "common/kernels.h"
#include "hazocell/board.h"
#include "tools.h"

namespace {

using hazo::Board;
using hazo::Rule;

// The next board and its census by the definition, from the cells of b.
struct Defined {
  std::vector<float> cells;
  hazo::Census census;
};

Defined definedStep(const Board& b) {
  const int w = b.width(), h = b.height();
  const Rule& r = b.rule();
  const auto old = [&](int x, int y) -> float {
    if (b.wrap) return b.at((x + w) % w, (y + h) % h);
    return x < 0 || x >= w || y < 0 || y >= h ? 0.0f : b.at(x, y);
  };
  Defined d;
  for (int x = 0; x < w; x++) {
    for (int y = 0; y < h; y++) {
      common::Extended t = old(x - 1, y - 1);
      t += old(x - 1, y);
      t += old(x - 1, y + 1);
      t += old(x, y - 1);
      t += old(x, y + 1);
      t += old(x + 1, y - 1);
      t += old(x + 1, y);
      t += old(x + 1, y + 1);
      const float s = static_cast<float>(t), v = b.at(x, y);
      const common::Breakpoints& k = r.breaks;
      const float w1 = k.b2 - k.b1, w2 = k.b3 - k.b2, w3 = k.b4 - k.b3;
      float next = v;
      if (v >= r.live) {
        if (s <= k.b1 || s >= k.b4)
          next = 0;
        else if (s < k.b2)
          next = (s - k.b1) / w1;
        else if (s <= k.b3)
          next = 1;
        else if (s < k.b4)
          next = (k.b4 - s) / w3;
      } else if (s > k.b2 && s <= k.b3) {
        next = (s - k.b2) / w2;
      } else if (s > k.b3 && s < k.b4) {
        next = (k.b4 - s) / w3;
      }
      d.cells.push_back(next);
      if (next == 1.0f)
        d.census.s1++;
      else if (next == 0.0f)
        d.census.s2++;
      else if (next >= 0.5f)
        d.census.s3++;
      else
        d.census.s4++;
    }
  }
  return d;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

Rule ruleOf(float b1, float b2, float b3, float b4, float live = 0.5f) { return Rule{{b1, b2, b3, b4}, live}; }

// A board of degrees the filler gives, 1 and k / 100, and a few that no fast route sums
// exactly (tiny, negative, large).
void fillMixed(Board& b, std::mt19937& random, int pct) {
  std::vector<float> cells(static_cast<std::size_t>(b.width()) * b.height());
  for (float& v : cells) {
    const int k = static_cast<int>(random() % 100);
    if (k >= pct)
      v = 0;
    else if (k % 3 == 0)
      v = 1;
    else
      v = static_cast<float>(static_cast<int>(random() % 101) * 0.01);
    if (random() % 97 == 0) v = random() % 2 ? 1e-30f : -0.75f;
    if (random() % 211 == 0) v = 100.0f;
  }
  b.assign(cells.data());
}

// A neighbourhood that double cannot sum, around (x + 1, y + 1): in the defined order
// 2^21, 1.5, 2^-40, 1, 0, 2^-23, 0, -2^21. The x87 keeps every partial sum exact, so the
// sum is just above a midpoint of two floats and rounds up; double sums would drop 2^-40
// and round the midpoint to even.
void placeBeyondDouble(Board& b, int x, int y) {
  const float around[3][3] = {{0x1p21f, 1.5f, 0x1p-40f}, {1, 0, 0}, {0x1p-23f, 0, -0x1p21f}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) b.set(x + i, y + j, around[i][j]);
}

std::vector<common::StepKernel> kernelsHere() {
  std::vector<common::StepKernel> kernels;
  for (common::StepKernel k : common::kStepKernels)
    if (common::stepKernelRuns(k)) kernels.push_back(k);
  return kernels;
}

// Every size of the table under every rule, wrap on and off, with each build of the
// step: the board and census of each step are the definition's, bit for bit.
TEST(AnyBoard, SizesAndRulesGiveTheDefinedBits) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {1, 40}, {3, 3}, {33, 31}, {64, 32}, {65, 33}, {100, 37}, {256, 128}};
  struct Named {
    const char* name;
    Rule rule;
  };
  const Named rules[] = {
      {"default", Rule{}},
      {"shifted", ruleOf(2, 3, 4, 5)},
      {"unequal widths", ruleOf(0.5f, 2, 3, 4.5f)},
      {"tiny", ruleOf(1e-30f, 2e-30f, 3e-30f, 4e-30f, 1e-30f)},
      {"wide", ruleOf(0.25f, 1.5f, 5, 7.75f, 0.25f)},
      {"live line 0.3", ruleOf(1, 2, 3, 4, 0.3f)},
  };
  std::mt19937 random(17);
  for (const Size& size : sizes) {
    for (const Named& r : rules) {
      for (bool wrap : {true, false}) {
        for (common::StepKernel kernel : kernelsHere()) {
          SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << ", " << r.name << ", wrap " << wrap << ", "
                                          << common::stepKernelName(kernel));
          Board b(size.w, size.h, r.rule);
          b.wrap = wrap;
          b.useStepKernel(kernel);
          fillMixed(b, random, 45);
          if (size.w >= 4 && size.h >= 4) placeBeyondDouble(b, 1, 1);
          const int steps = size.w * size.h > 10000 ? 6 : 12;
          for (int step = 0; step < steps; step++) {
            SCOPED_TRACE(step);
            const Defined want = definedStep(b);
            b.trans();
            ASSERT_TRUE(sameBits(b.cells(), want.cells));
            ASSERT_TRUE(b.census == want.census);
            for (int x = 0; x < b.width(); x++)
              for (int y = 0; y < b.height(); y++) {
                ASSERT_EQ(b.markedUnfixed(x, y), !common::exactInFixed(b.at(x, y)));
                ASSERT_EQ(b.markedInexact(x, y), !common::exactInDouble(b.at(x, y)));
              }
          }
        }
      }
    }
  }
}

// The definition's step of the board object (transExtended) is the definition, on a
// board of another size and rule too.
TEST(AnyBoard, TransExtendedIsTheDefinition) {
  std::mt19937 random(3);
  Board b(41, 27, ruleOf(0.5f, 2, 3, 4.5f));
  b.wrap = false;
  fillMixed(b, random, 60);
  for (int step = 0; step < 5; step++) {
    const Defined want = definedStep(b);
    b.transExtended();
    ASSERT_TRUE(sameBits(b.cells(), want.cells)) << step;
    ASSERT_TRUE(b.census == want.census) << step;
  }
}

// A large board steps on threads, each a band of columns, with the bits of one thread,
// wrap on and off, while the routes change from band to band.
TEST(AnyBoard, ThreadsGiveTheBitsOfOneThread) {
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap);
    std::mt19937 random(5);
    Board one(300, 240, Rule{}), many(300, 240, Rule{});
    one.wrap = many.wrap = wrap;
    fillMixed(one, random, 40);
    many.assign(one.cells().data());
    many.useThreads(7);
    for (int step = 0; step < 20; step++) {
      one.trans();
      many.trans();
      ASSERT_TRUE(sameBits(one.cells(), many.cells())) << step;
      ASSERT_TRUE(one.census == many.census) << step;
    }
  }
}

// The counts are exact past the 16-bit range: a board of 300 x 240 cells of 1 under a
// rule where every live cell stays 1.
TEST(AnyBoard, CensusCountsPastSixteenBits) {
  Board b(300, 240, ruleOf(1, 8, 9, 10));
  std::vector<float> ones(300 * 240, 1.0f);
  b.assign(ones.data());
  b.trans();
  EXPECT_EQ(b.census.s1, 72000);
  EXPECT_EQ(b.census.s2, 0);
}

// The random filler makes the same draws per cell on any board, x outer and y inner: a
// 64 x 32 board of another rule is filled as the default board is.
TEST(AnyBoard, FillerDrawsCellByCell) {
  Board a(64, 32, Rule{}), b(64, 32, ruleOf(2, 3, 4, 5)), c(2048, 1, Rule{});
  tools::srand(11);
  a.fill(35, 40);
  tools::srand(11);
  b.fill(35, 40);
  tools::srand(11);
  c.fill(35, 40);
  EXPECT_TRUE(sameBits(a.cells(), b.cells()));
  EXPECT_TRUE(sameBits(a.cells(), c.cells()));
}

}  // namespace
