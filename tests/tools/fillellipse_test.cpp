// fillellipse against the definition, pixel for pixel, at every small radius pair and at
// centres on, next to and away from the page edges, over a background that must survive.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "backend.h"
#include "tests/support/script.h"

namespace {

// Inside the ellipse: within its bounding box and dx²·yr² + dy²·xr² <= xr²·yr², a flat
// ellipse (yr = 0) being its whole row.
bool inside(long long dx, long long dy, long long xr, long long yr) {
  if (dx < -xr || dx > xr || dy < -yr || dy > yr) return false;
  return yr == 0 || dx * dx * yr * yr + dy * dy * xr * xr <= xr * xr * yr * yr;
}

// The page fillellipse should leave: the background, with the ellipse's pixels on the
// page in the fill colour and those with a 4-neighbour outside it in the drawing colour.
tools::Page expected(const tools::Page& background, int x, int y, int xr, int yr, int color, int fill) {
  tools::Page page = background;
  for (int dy = -yr; dy <= yr; ++dy) {
    for (int dx = -xr; dx <= xr; ++dx) {
      const int px = x + dx, py = y + dy;
      if (!inside(dx, dy, xr, yr) || px < 0 || px >= tools::kWidth || py < 0 || py >= tools::kHeight) continue;
      const bool edge = !inside(dx - 1, dy, xr, yr) || !inside(dx + 1, dy, xr, yr) || !inside(dx, dy - 1, xr, yr) ||
                        !inside(dx, dy + 1, xr, yr);
      page[static_cast<std::size_t>(py) * tools::kWidth + px] = static_cast<std::uint8_t>(edge ? color : fill);
    }
  }
  return page;
}

class FillEllipseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
    for (std::size_t k = 0; k < background.size(); ++k) background[k] = static_cast<std::uint8_t>((k * 7 + k / 640) % 16);
  }
  void TearDown() override { closegraph(); }

  testing_support::RecordingDisplay display;
  tools::Page background;
};

// Small ellipses wholly on the page take a stamp in one colour (the board's discs) and a
// masked blend with an outline of its own colour, and a clipped path otherwise; each must
// give the defined pixels and leave every other pixel alone. Besides fixed centres on,
// next to and away from the edges, each radius pair is drawn where it just fits on the
// page and one pixel further out, where the paths meet.
TEST_F(FillEllipseTest, MatchesTheDefinitionOnAndOffThePage) {
  const std::vector<int> xs = {0, 2, 4, 5, 6, 8, 320, 631, 633, 634, 635, 636, 639};
  const std::vector<int> ys = {0, 3, 4, 5, 7, 175, 342, 344, 345, 346, 349};
  const auto withEdges = [](std::vector<int> at, int r, int size) {
    at.insert(at.end(), {r - 1, r, size - 1 - r, size - r});
    return at;
  };
  struct Colours { int color, fill; };
  tools::Device& d = tools::device();
  for (Colours c : {Colours{9, 3}, {6, 6}}) {
    for (int xr = 0; xr <= 9; ++xr) {
      for (int yr = 0; yr <= 9; ++yr) {
        for (int x : withEdges(xs, xr, tools::kWidth)) {
          for (int y : withEdges(ys, yr, tools::kHeight)) {
            d.writablePage(d.active) = background;
            setcolor(c.color);
            setfillstyle(1, c.fill);
            fillellipse(x, y, xr, yr);
            const tools::Page want = expected(background, x, y, xr, yr, c.color, c.fill);
            const tools::Page& page = d.page(d.active);
            if (page == want) continue;
            std::size_t k = 0;
            while (page[k] == want[k]) ++k;
            FAIL() << "colours " << c.color << ", " << c.fill << ", radii " << xr << ", " << yr << " at " << x
                   << ", " << y << ": pixel (" << k % 640 << ", " << k / 640 << ") is " << int(page[k])
                   << ", expected " << int(want[k]);
          }
        }
      }
    }
  }
}

}  // namespace
