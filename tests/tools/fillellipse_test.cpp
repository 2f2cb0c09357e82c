// fillellipse against the definition, pixel for pixel, at every small radius pair and at
// centres on, next to and away from the page edges, over a background that must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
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

// bar fills its rectangle, corners in either order, clipped, over a background that
// stays; also across bands of a page whose discs are still noted.
TEST_F(FillEllipseTest, BarFillsItsRectangle) {
  struct Case { int left, top, right, bottom; };
  tools::Device& d = tools::device();
  for (Case c : {Case{10, 20, 11, 21}, {11, 21, 10, 20}, {0, 0, 639, 349}, {-5, -5, 1, 1}, {630, 340, 700, 400},
                 {5, 5, 5, 5}, {-10, 3, -1, 9}}) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.right << "," << c.bottom);
    d.writablePage(d.active) = background;
    setfillstyle(1, 12);
    bar(c.left, c.top, c.right, c.bottom);
    tools::Page want = background;
    for (int y = std::max(0, std::min(c.top, c.bottom)); y <= std::min(349, std::max(c.top, c.bottom)); ++y)
      for (int x = std::max(0, std::min(c.left, c.right)); x <= std::min(639, std::max(c.left, c.right)); ++x)
        want[static_cast<std::size_t>(y) * 640 + x] = 12;
    EXPECT_TRUE(d.page(d.active) == want);
  }
  declareCellGrid(0, 0, 10);
  clearviewport();
  setcolor(3);
  setfillstyle(1, 3);
  fillellipse(15, 15, 4, 4);
  setfillstyle(1, 12);
  bar(12, 12, 13, 13);
  tools::Page want{};
  want = expected(want, 15, 15, 4, 4, 3, 3);
  for (int y = 12; y <= 13; ++y)
    for (int x = 12; x <= 13; ++x) want[static_cast<std::size_t>(y) * 640 + x] = 12;
  EXPECT_TRUE(d.page(d.active) == want);
}

// Discs on the cell centres of a cleared page are only noted and written a band at a
// time later. Each case runs its drawing twice: on cleared pages, and on pages that were
// cleared and then written blank directly, where nothing is noted and every operation
// draws at once. Both pages, and every page shown, must come out the same.
struct Drawn {
  std::array<tools::Page, 2> pages;
  std::vector<tools::Page> shown;
};

void disc(int i, int j, int xr, int yr, int colour) {
  setcolor(colour);
  setfillstyle(1, colour);
  fillellipse(10 * i + 5, 10 * j + 5, xr, yr);
}

// Every cell of the page in a colour that runs through all 16, 0 and 15 included.
void everyCell(int xr, int yr) {
  for (int j = 0; j < tools::kHeight / 10; ++j)
    for (int i = 0; i < tools::kWidth / 10; ++i) disc(i, j, xr, yr, (3 * i + 5 * j) % 16);
}

// Clears page p for the next frame: drawn at once, it is then also written blank.
bool drawnAtOnce = false;
void clearPage(int p) {
  setactivepage(p);
  clearviewport();
  if (drawnAtOnce) tools::device().writablePage(p).fill(0);
}

class NotedLatticeTest : public FillEllipseTest {
 protected:
  void SetUp() override {
    FillEllipseTest::SetUp();
    declareCellGrid(0, 0, 10);
  }
  Drawn draw(bool noted, const std::function<void()>& operations) {
    tools::Device& d = tools::device();
    display.frames.clear();
    drawnAtOnce = !noted;
    for (int p : {1, 0}) clearPage(p);
    operations();
    Drawn drawn{{d.page(0), d.page(1)}, {}};
    for (const auto& frame : display.frames) drawn.shown.push_back(frame.page);
    return drawn;
  }

  void expectSame(const std::string& what, const std::function<void()>& operations) {
    const Drawn eager = draw(false, operations), noted = draw(true, operations);
    ASSERT_EQ(noted.shown.size(), eager.shown.size()) << what;
    for (std::size_t k = 0; k < eager.shown.size(); ++k) EXPECT_TRUE(noted.shown[k] == eager.shown[k]) << what << ": shown page " << k;
    for (int p = 0; p < 2; ++p) {
      const tools::Page &got = noted.pages[static_cast<std::size_t>(p)], &want = eager.pages[static_cast<std::size_t>(p)];
      if (got == want) continue;
      std::size_t k = 0;
      while (got[k] == want[k]) ++k;
      ADD_FAILURE() << what << ": page " << p << " pixel (" << k % 640 << ", " << k / 640 << ") is " << int(got[k])
                    << ", drawn at once " << int(want[k]);
    }
  }
};

// Every radius pair the lattice takes, and the pairs just past it (which are drawn at
// once), over every cell, the edge cells included.
TEST_F(NotedLatticeTest, EveryRadiusPairOverEveryCell) {
  for (int xr = 0; xr <= 5; ++xr)
    for (int yr = 0; yr <= 5; ++yr)
      expectSame("radii " + std::to_string(xr) + ", " + std::to_string(yr), [&] {
        setactivepage(1);
        everyCell(xr, yr);
      });
}

// The same cells drawn at once must match the definition, so the comparison above is
// not between two equal faults.
TEST_F(NotedLatticeTest, NotedLatticeMatchesTheDefinition) {
  tools::Page want{};
  for (int j = 0; j < tools::kHeight / 10; ++j)
    for (int i = 0; i < tools::kWidth / 10; ++i) {
      const int c = (3 * i + 5 * j) % 16;
      want = expected(want, 10 * i + 5, 10 * j + 5, 4, 3, c, c);
    }
  const Drawn noted = draw(true, [] {
    setactivepage(1);
    everyCell(4, 3);
  });
  EXPECT_TRUE(noted.pages[1] == want);
}

TEST_F(NotedLatticeTest, InterruptedAndResumed) {
  struct Case {
    const char* what;
    std::function<void()> operations;
  };
  const auto resumed = [](const std::function<void()>& interruption) {
    return [interruption] {
      setactivepage(1);
      for (int i = 0; i < 64; ++i) disc(i, 7, 4, 4, 1 + i % 15);
      for (int i = 0; i < 64; i += 3) disc(i, 20, 4, 4, 9);
      interruption();
      for (int i = 0; i < 64; ++i) disc(i, 8, 4, 4, 15 - i % 16);  // the text's other band
      for (int i = 1; i < 64; i += 3) disc(i, 7, 4, 4, 12);        // a band written out
      for (int i = 0; i < 64; i += 2) disc(i, 33, 4, 4, 6);        // one still noted
    };
  };
  const std::vector<Case> cases = {
      {"a text across two bands", resumed([] { setcolor(14); outtextxy(100, 76, "Interrupted"); })},
      {"a line across the page", resumed([] { setcolor(3); line(0, 0, 639, 349); })},
      {"a level line on a band's edge", resumed([] { setcolor(3); line(0, 80, 639, 80); })},
      {"an off-lattice disc", resumed([] { setcolor(5); setfillstyle(1, 5); fillellipse(73, 76, 4, 4); })},
      {"a disc of other radii", resumed([] { disc(9, 7, 3, 4, 10); })},
      {"a large disc", resumed([] { disc(30, 15, 40, 25, 11); })},
      {"an outlined disc", resumed([] { setcolor(2); setfillstyle(1, 7); fillellipse(95, 75, 4, 4); })},
      {"a disc off the page", resumed([] { disc(-1, 7, 4, 4, 4); })},
      {"a read between discs", resumed([] { (void)tools::device().page(1); })},
      {"a cell drawn over, and in 0", [] {
         setactivepage(1);
         disc(0, 0, 4, 4, 7);
         disc(63, 34, 4, 4, 7);
         disc(0, 0, 4, 4, 0);
         disc(63, 34, 4, 4, 15);
         disc(31, 17, 4, 4, 0);
       }},
      {"the first disc's radii hold", [] {
         setactivepage(1);
         disc(5, 5, 2, 1, 9);
         disc(6, 5, 4, 4, 10);
         disc(7, 6, 2, 1, 11);
       }},
      {"the grid given up and declared again", [] {
         setactivepage(1);
         everyCell(4, 4);
         declareCellGrid(0, 0, 9);  // the noted bands stay good
         disc(3, 3, 4, 4, 5);
         clearviewport();           // noting nothing
         everyCell(3, 3);
         declareCellGrid(0, 0, 10);
         setactivepage(0);
         clearviewport();
         everyCell(4, 2);
       }},
      {"one page drawn while the other is shown", [] {
         setactivepage(0);
         everyCell(4, 4);
         setvisualpage(0);
         setactivepage(1);
         for (int i = 0; i < 64; ++i) disc(i, 3, 4, 4, i % 16);
         setactivepage(0);
         disc(2, 2, 4, 4, 1);
         setvisualpage(1);
         disc(3, 2, 4, 4, 2);
         setvisualpage(0);
         setactivepage(1);
         clearviewport();
         disc(1, 1, 3, 3, 13);
       }},
  };
  for (const Case& c : cases) expectSame(c.what, c.operations);
}

// A page composed, shown, drawn on or not, cleared and composed again: rows that the
// first composition left blank may be left as they are only if nothing was drawn there.
TEST_F(NotedLatticeTest, FramesOverFrames) {
  struct Case {
    const char* what;
    int firstYr;                    // the first frame's discs are 4 by firstYr
    std::function<void()> between;  // drawn on the shown page before it is cleared
    int xr, yr;                     // the second frame's radii
  };
  const std::vector<Case> cases = {
      {"nothing", 4, [] {}, 4, 4},
      {"nothing, fewer rows", 4, [] {}, 4, 2},
      {"nothing, more rows", 2, [] {}, 4, 4},
      {"a text on blank rows", 4, [] { setcolor(14); outtextxy(100, 76, "Over the gaps"); }, 4, 4},
      {"a level line on a blank row", 4, [] { setcolor(3); line(0, 80, 639, 80); }, 4, 4},
      {"an off-lattice disc", 4, [] { setcolor(5); setfillstyle(1, 5); fillellipse(73, 80, 4, 4); }, 4, 4},
      {"a disc of larger radii", 4, [] { disc(9, 7, 5, 5, 10); }, 4, 4},
      {"a disc of larger radii over short discs", 2, [] { disc(9, 7, 5, 5, 10); }, 4, 2},
      {"a large disc", 4, [] { disc(30, 15, 40, 25, 11); }, 4, 2},
      {"a page written directly", 4, [] { tools::device().writablePage(1)[80 * 640 + 3] = 9; }, 4, 4},
  };
  for (const Case& c : cases)
    expectSame(c.what, [&c] {
      setactivepage(1);
      everyCell(4, c.firstYr);
      setvisualpage(1);
      c.between();
      clearPage(1);
      for (int j = 0; j < 35; ++j)
        for (int i = j % 3; i < 64; i += 3) disc(i, j, c.xr, c.yr, 1 + (i + j) % 15);
      setvisualpage(1);
      clearPage(1);  // an empty frame over the last
      disc(0, 0, 1, 1, 2);
      setvisualpage(1);
    });
}

}  // namespace
