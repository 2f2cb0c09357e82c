// The in-memory graphics device: exact pixels of ellipses, lines and texts, clipping at
// the page edges, pages and colours, and what initgraph hands to the screen.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "tests/support/script.h"

namespace {

using Pixel = std::pair<int, int>;
using testing_support::RecordingDisplay;

int at(const tools::Page& page, int x, int y) { return page[y * tools::kWidth + x]; }

// The w x h block at (x0, y0) as text: '.' for index 0, else the index in hex.
std::vector<std::string> picture(const tools::Page& page, int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    for (int x = x0; x < x0 + w; ++x) row += at(page, x, y) == 0 ? '.' : "0123456789abcdef"[at(page, x, y)];
    rows.push_back(row);
  }
  return rows;
}

std::set<Pixel> litPixels(const tools::Page& page) {
  std::set<Pixel> lit;
  for (int y = 0; y < tools::kHeight; ++y) {
    for (int x = 0; x < tools::kWidth; ++x) {
      if (at(page, x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { closegraph(); }
  void open() {
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
  }
  const tools::Page& active() { return tools::device().page(tools::device().active); }

  RecordingDisplay display;
};

// The disc of a cell: outline where a 4-neighbour lies outside the ellipse, fill inside.
TEST_F(DeviceTest, FillEllipseGivesExactPixelSets) {
  struct Case {
    int xr, yr;
    std::vector<std::string> rows;  // centred in a (2xr+1) x (2yr+1) block
  };
  const Case cases[] = {
      {4, 4,
       {"....9....",
        "..99399..",
        ".9333339.",
        ".9333339.",
        "933333339",
        ".9333339.",
        ".9333339.",
        "..99399..",
        "....9...."}},
      {2, 4, {"..9..", ".939.", ".939.", ".939.", "93339", ".939.", ".939.", ".939.", "..9.."}},
      {0, 0, {"9"}},
      {3, 0, {"9999999"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "radii " << c.xr << ", " << c.yr);
    clearviewport();
    setcolor(9);
    setfillstyle(1, 3);
    fillellipse(15, 15, c.xr, c.yr);
    EXPECT_EQ(picture(active(), 15 - c.xr, 15 - c.yr, 2 * c.xr + 1, 2 * c.yr + 1), c.rows);
    // Nothing outside the block.
    std::size_t inBlock = 0;
    for (const std::string& row : c.rows) inBlock += row.size() - std::count(row.begin(), row.end(), '.');
    EXPECT_EQ(litPixels(active()).size(), inBlock);
  }
}

// Pixels off the page are dropped, never wrapped into the next row or the other side,
// and the page edge does not become an outline.
TEST_F(DeviceTest, FillEllipseIsClippedAtThePageEdges) {
  struct Case {
    int x, y;
    int left, top;                  // where the visible part starts
    std::vector<std::string> rows;  // the visible part
  };
  const Case cases[] = {
      {0, 0, 0, 0, {"33339", "3339.", "3339.", "399..", "9...."}},
      {639, 349, 635, 345, {"....9", "..993", ".9333", ".9333", "93333"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre " << c.x << ", " << c.y);
    clearviewport();
    setcolor(9);
    setfillstyle(1, 3);
    fillellipse(c.x, c.y, 4, 4);
    EXPECT_EQ(picture(active(), c.left, c.top, 5, 5), c.rows);
    EXPECT_EQ(litPixels(active()).size(), 17u);
  }
  clearviewport();
  fillellipse(100000, -100000, 4, 4);
  fillellipse(INT_MIN, INT_MAX, INT_MAX, INT_MAX);
  EXPECT_TRUE(litPixels(active()).empty());
  // Radii far past the page cover it with fill and leave no outline on it.
  fillellipse(320, 175, INT_MAX, INT_MAX);
  EXPECT_EQ(at(active(), 0, 0), 3);
  EXPECT_EQ(at(active(), 639, 349), 3);
}

TEST_F(DeviceTest, LineDrawsBothEndsAndIsClipped) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    std::set<Pixel> pixels;
  };
  std::set<Pixel> row10, row320, diagonal;
  for (int x = 0; x < tools::kWidth; ++x) row10.insert({x, 10}), row320.insert({x, 320});
  for (int k = 0; k < tools::kHeight; ++k) diagonal.insert({k, k});
  const Case cases[] = {
      {"point", 5, 5, 5, 5, {{5, 5}}},
      {"shallow", 2, 1, 7, 3, {{2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
      {"shallow reversed", 7, 3, 2, 1, {{2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}}},
      {"steep", 1, 1, 2, 5, {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
      {"vertical up", 3, 4, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      {"diagonal into the corner", -5, -5, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
      {"legend line ends at x 640", 0, 320, 640, 320, row320},
      {"from far off to far off", INT_MIN, 10, INT_MAX, 10, row10},
      // Steps and offsets near 2^32: their products need 64 bits, twice them more.
      {"diagonal from far off to far off", INT_MIN, INT_MIN, INT_MAX, INT_MAX, diagonal},
      {"below the page", 0, 350, 639, 350, {}},
      {"above the page", 0, -1, 639, -1, {}},
      {"level, reversed, from off the page", 3, 7, -5, 7, {{0, 7}, {1, 7}, {2, 7}, {3, 7}}},
      {"level, wholly off the page", 640, 7, 700, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearviewport();
    setcolor(15);
    line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(litPixels(active()), c.pixels);
  }
}

// Only the glyph's set bits are drawn, glyph k at x + 8k; what lies under the clear bits
// stays.
TEST_F(DeviceTest, OuttextxyDrawsSetBitsAtTheirOffset) {
  struct Case {
    int x, y;
    const char* text;
  };
  for (Case c : {Case{3, 2, "A("}, {-5, -3, "Hg"}, {634, 345, "=."}, {700, 10, "x"}}) {
    SCOPED_TRACE(c.text);
    clearviewport();
    setfillstyle(1, 2);
    fillellipse(320, 175, 1000, 1000);  // a background of 2
    setcolor(12);
    outtextxy(c.x, c.y, c.text);
    for (int y = 0; y < tools::kHeight; ++y) {
      for (int x = 0; x < tools::kWidth; ++x) {
        int expected = 2;
        int dx = x - c.x, dy = y - c.y;
        int k = dx >= 0 ? dx / 8 : -1;
        if (dy >= 0 && dy < 8 && k >= 0 && k < static_cast<int>(std::strlen(c.text))) {
          auto bits = tools::glyph(static_cast<unsigned char>(c.text[k]))[dy];
          if (bits & (0x80 >> (dx % 8))) expected = 12;
        }
        if (at(active(), x, y) != expected) {
          ADD_FAILURE() << "pixel " << x << ", " << y << " is " << at(active(), x, y);
          return;
        }
      }
    }
  }
}

// Character displays read back what was written, until the page is cleared; texts that
// do not fit keep their pixels only.
TEST_F(DeviceTest, OuttextxyKeepsTheTextOfEachPage) {
  tools::TextLayer& layer0 = tools::device().texts[0];
  setcolor(15);
  outtextxy(502, 330, "(P)ause   (S)tats");
  ASSERT_EQ(layer0.count, 1);
  EXPECT_EQ(layer0.runs[0].x, 502);
  EXPECT_EQ(layer0.runs[0].y, 330);
  EXPECT_EQ(layer0.runs[0].color, 15);
  EXPECT_STREQ(layer0.runs[0].text, "(P)ause   (S)tats");

  std::string tooLong(sizeof layer0.runs[0].text, 'x');
  outtextxy(0, 0, tooLong.c_str());
  EXPECT_EQ(layer0.count, 1);
  for (std::size_t k = 1; k < layer0.runs.size() + 5; ++k) outtextxy(0, 8, "row");
  EXPECT_EQ(layer0.count, static_cast<int>(layer0.runs.size()));

  setactivepage(1);
  outtextxy(0, 0, "other");
  clearviewport();
  EXPECT_EQ(tools::device().texts[1].count, 0);
  EXPECT_EQ(layer0.count, static_cast<int>(layer0.runs.size()));
}

// Each page keeps its own drawing; clearviewport clears only the active one.
TEST_F(DeviceTest, PagesAreIndependent) {
  setcolor(5);
  setactivepage(1);
  line(0, 0, 9, 0);
  EXPECT_TRUE(litPixels(tools::device().page(0)).empty());
  EXPECT_EQ(litPixels(tools::device().page(1)).size(), 10u);
  setactivepage(0);
  line(0, 5, 0, 9);
  clearviewport();
  EXPECT_TRUE(litPixels(tools::device().page(0)).empty());
  EXPECT_EQ(litPixels(tools::device().page(1)).size(), 10u);
}

// Colours outside 0..15 keep their low 4 bits; nothing is written past the palette.
TEST_F(DeviceTest, ColourArgumentsAreMasked) {
  struct Case { int color, index; };
  for (Case c : {Case{16, 0}, {17, 1}, {31, 15}, {-1, 15}, {INT_MAX, 15}, {INT_MIN, 0}}) {
    SCOPED_TRACE(c.color);
    clearviewport();
    setcolor(c.color);
    setfillstyle(1, c.color);
    line(0, 0, 0, 0);
    fillellipse(20, 20, 2, 2);
    EXPECT_EQ(at(active(), 0, 0), c.index);
    EXPECT_EQ(at(active(), 20, 20), c.index);
  }
}

TEST_F(DeviceTest, SetvisualpageShowsThatPage) {
  setactivepage(0);
  setcolor(4);
  line(0, 0, 0, 0);
  setactivepage(1);
  setcolor(7);
  line(1, 1, 1, 1);
  tools::device().palette[3] = 40;
  for (int p : {1, 0, 1}) {
    SCOPED_TRACE(p);
    setvisualpage(p);
    ASSERT_FALSE(display.frames.empty());
    EXPECT_EQ(display.frames.back().page, tools::device().page(p));
    EXPECT_EQ(display.frames.back().palette[3], 40);
    EXPECT_EQ(tools::device().visual, p);
  }
  EXPECT_EQ(display.frames.size(), 3u);
}

// Entering graphics again starts from the same state whatever the last run left.
TEST_F(DeviceTest, InitgraphResetsTheDevice) {
  tools::Device& d = tools::device();
  setactivepage(1);
  setvisualpage(1);
  setcolor(3);
  setfillstyle(1, 4);
  line(0, 0, 5, 5);
  outtextxy(0, 10, "text");
  d.palette[2] = 50;
  d.registers[7] = tools::Rgb6{1, 2, 3};
  closegraph();
  closegraph();  // harmless twice
  EXPECT_EQ(tools::currentScreen(), nullptr);
  open();
  EXPECT_NE(tools::currentScreen(), nullptr);
  EXPECT_EQ(display.opened, 2);
  EXPECT_EQ(d.active, 0);
  EXPECT_EQ(d.visual, 0);
  EXPECT_EQ(d.color, 15);
  EXPECT_EQ(d.fill, 15);
  EXPECT_EQ(d.texts[1].count, 0);
  EXPECT_TRUE(litPixels(d.page(1)).empty());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d.palette[i], col(i)) << i;
  struct Case { int reg, r, g, b; };
  for (Case c : {Case{0, 0, 0, 0}, {7, 42, 42, 42}, {20, 42, 21, 0}, {56, 21, 21, 21}, {57, 21, 21, 63},
                 {63, 63, 63, 63}}) {
    SCOPED_TRACE(c.reg);
    EXPECT_EQ(d.registers[c.reg].r, c.r);
    EXPECT_EQ(d.registers[c.reg].g, c.g);
    EXPECT_EQ(d.registers[c.reg].b, c.b);
  }
}

TEST(Initgraph, FailsWithTheFactorysReason) {
  tools::useScreenFactory([](const tools::DisplaySettings&, std::string& why) -> std::unique_ptr<tools::Screen> {
    why = "no window here";
    return nullptr;
  });
  int driver = 3, mode = 1;
  initgraph(&driver, &mode, "");
  EXPECT_LT(graphresult(), 0);
  EXPECT_STREQ(grapherrormsg(graphresult()), "no window here");
  EXPECT_EQ(tools::currentScreen(), nullptr);
  EXPECT_FALSE(tools::device().open);

  testing_support::RecordingDisplay display;
  mode = 2;
  initgraph(&driver, &mode, "");
  EXPECT_LT(graphresult(), 0);
  EXPECT_EQ(display.opened, 0);
  EXPECT_NE(std::strlen(grapherrormsg(graphresult())), 0u);
  closegraph();
  tools::useScreenFactory({});
}

// The device opens only what it was handed: with no display choice and no stand-in,
// initgraph fails instead of reaching for a window.
TEST(Initgraph, WithoutADisplayChoiceOpensNothing) {
  tools::useScreenFactory({});
  int driver = 3, mode = 1;
  initgraph(&driver, &mode, "");
  EXPECT_LT(graphresult(), 0);
  EXPECT_STREQ(grapherrormsg(graphresult()), "no display back end was handed to the graphics device");
  EXPECT_FALSE(tools::device().open);
  testing_support::RecordingDisplay display;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), 0);
  EXPECT_EQ(display.opened, 1);
  closegraph();
}

TEST(To8bit, RoundsToTheNearestStep) {
  struct Case { int v6, v8; };
  for (Case c : {Case{0, 0}, {1, 4}, {3, 12}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}}) {
    SCOPED_TRACE(c.v6);
    EXPECT_EQ(tools::to8bit(static_cast<std::uint8_t>(c.v6)), c.v8);
  }
}

// The mouse queue stays bounded: once full, a motion takes the place of the last motion
// of its kind and button (so the pointer's latest place is kept), anything else is
// dropped; events come out oldest first, and closegraph empties the queue.
TEST(MouseQueue, FullQueueKeepsTheLatestMotion) {
  using tools::MouseEvent;
  tools::clearMouse();
  const auto event = [](MouseEvent::Kind kind, int x) {
    MouseEvent e;
    e.kind = kind;
    e.button = kind == MouseEvent::move ? MouseEvent::none : MouseEvent::left;
    e.x = x;
    return e;
  };
  tools::pushMouse(event(MouseEvent::press, 0));
  for (int x = 1; x <= 200; ++x) tools::pushMouse(event(MouseEvent::drag, x));
  tools::pushMouse(event(MouseEvent::release, 201));
  std::vector<std::pair<int, int>> taken;
  MouseEvent e;
  while (tools::popMouse(e)) taken.emplace_back(e.kind, e.x);
  ASSERT_EQ(taken.size(), 64u);
  EXPECT_EQ(taken.front(), std::make_pair(int{MouseEvent::press}, 0));
  EXPECT_EQ(taken[62], std::make_pair(int{MouseEvent::drag}, 62));
  EXPECT_EQ(taken[63], std::make_pair(int{MouseEvent::drag}, 200)) << "the last drag kept, the release dropped";
  tools::pushMouse(event(MouseEvent::move, 5));
  closegraph();
  EXPECT_FALSE(tools::mouseWaiting());
}

}  // namespace
