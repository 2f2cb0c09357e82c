// The board frame, the statistics screen, the palette and the random filler, drawn on
// the in-memory device and recorded as shown.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "backend.h"
#include "tests/hazocell/hazo_test.h"
#include "hazocell/screens.h"

namespace {

using hazo::m;
using hazo_test::showsText;
using testing_support::pixel;

class Screens : public hazo_test::HazoTest {
 protected:
  void openGraphics() {
    IniGraphics();
    hazo::iniPalette();
  }
  testing_support::RecordingDisplay display;
};

// The colour index of a degree: floor(15 v), capped at 15.
TEST(ColourIndex, TruncatesAndCaps) {
  struct Case {
    float v;
    int index;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (Case c : {Case{1e-30f, 0}, {1.0f / 30, 0}, {1.0f / 15, 1}, {0.5f, 7}, {0.99999994f, 14},
                 {1, 15}, {1.0666666f, 15}, {16.0f / 15, 15}, {1.5f, 15}, {3e38f, 15}, {inf, 15}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(hazo::colourIndex(c.v), c.index);
  }
}

// A disc of radius 4 in the cell's colour index for degrees above 0, nothing otherwise.
TEST_F(Screens, PaintDrawsDiscsInTheirColours) {
  openGraphics();
  struct Case {
    int x, y;
    float v;
    int centre;  // palette index at the cell centre
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{0, 0, 1, 15},     {1, 0, 1.0f / 30, 0}, {2, 0, 0.5f, 7},    {3, 0, 1.5f, 15},
                        {4, 0, -0.5f, 0},  {5, 0, -0.0f, 0},     {6, 0, nan, 0},     {7, 0, inf, 15},
                        {8, 0, -inf, 0},   {9, 0, 0.2f, 3},      {63, 31, 1, 15},    {20, 10, 0.7f, 10}};
  for (const Case& c : cases) m[c.x][c.y] = c.v;
  hazo::paint();
  ASSERT_FALSE(display.frames.empty());
  const auto& f = display.frames.back();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " v " << c.v);
    int cx = 10 * c.x + 5, cy = 10 * c.y + 5;
    EXPECT_EQ(pixel(f, cx, cy), c.centre);
    for (auto [dx, dy] : {std::pair{4, 0}, {-4, 0}, {0, 4}, {0, -4}}) EXPECT_EQ(pixel(f, cx + dx, cy + dy), c.centre);
    EXPECT_EQ(pixel(f, cx + 4, cy + 4), 0) << "outside the disc";
  }
  EXPECT_EQ(pixel(f, 25, 15), 0) << "an empty cell";
}

// The frame matches the legend drawn by hand on a cleared page and the discs of a busy
// board (with degrees at the edges of the colours) drawn cell by cell, column by column:
// neither the order of the discs nor the choice of the cells drawn may change a pixel.
TEST_F(Screens, PaintDrawsTheLegendAndTheBoardCellByCell) {
  openGraphics();
  tools::srand(77);
  hazo::fill(60, 33);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -0.0f, 1.5f, 1e-30f, 1.0f / 15, -1};
  for (int k = 0; k < 7; k++) m[k * 9][k * 4 + 3] = m[63 - k][31 - k] = specials[k];
  hazo::paint();
  const auto& f = display.frames.back();
  BeforePaint();
  setcolor(15);
  line(0, 320, 640, 320);
  outtextxy(0, 330, "Hazo Game of Life");
  outtextxy(502, 330, "(P)ause   (S)tats");
  outtextxy(550, 340, "Esc to exit");
  for (int x = 0; x < hazo::MAXX; x++) {
    for (int y = 0; y < hazo::MAXY; y++) {
      if (!(m[x][y] > 0)) continue;
      setcolor(hazo::colourIndex(m[x][y]));
      setfillstyle(1, hazo::colourIndex(m[x][y]));
      fillellipse(10 * x + 5, 10 * y + 5, 4, 4);
    }
  }
  const tools::Page& scratch = tools::device().page(npage);
  for (int y = 0; y < tools::kHeight; y++)
    for (int x = 0; x < tools::kWidth; x++)
      ASSERT_EQ(pixel(f, x, y), scratch[y * tools::kWidth + x]) << x << "," << y;
}

// The pitch of a board's cells: 10 pixels up to the page's 64 x 32 cells (smaller boards
// keep it), then the most that fits 640 x 320, down to 2; a board past 320 x 160 is not
// shown.
TEST(CellLayout, PitchBySize) {
  struct Case { int w, h, pitch; bool discs; };
  for (Case c : {Case{1, 1, 10, true}, {3, 3, 10, true}, {64, 32, 10, true}, {65, 33, 9, true}, {64, 33, 9, true},
                 {71, 35, 9, true}, {100, 37, 6, true}, {128, 64, 5, true}, {129, 64, 4, false},
                 {160, 80, 4, false}, {256, 128, 2, false}, {320, 160, 2, false}, {320, 161, 1, false},
                 {321, 160, 1, false}, {4096, 4096, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const common::CellLayout layout = common::cellLayout(c.w, c.h);
    EXPECT_EQ(layout.pitch, c.pitch);
    EXPECT_EQ(layout.shown(), c.pitch >= 2);
    if (layout.shown()) {
      EXPECT_EQ(layout.discs(), c.discs);
    }
    EXPECT_EQ(common::unshownSize(c.w, c.h).empty(), layout.shown());
  }
  EXPECT_EQ(common::unshownSize(321, 160),
            "--size 321x160: too large to show (at most 320x160, 2 pixels a cell); batch mode without --record "
            "takes any size");
}

// Every pixel maps to the cell whose square holds it, off the board too (left of and above
// the page included), and only the board's squares to cells on it.
TEST(CellLayout, PixelsMapToTheirCells) {
  for (auto [w, h] : {std::pair{64, 32}, {65, 33}, {7, 3}, {320, 160}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const common::CellLayout layout = common::cellLayout(w, h);
    for (int py = -12; py < tools::kHeight; py++) {
      for (int px = -12; px <= tools::kWidth; px++) {
        const auto [x, y] = layout.cellOf(px, py);
        const bool onBoard = px >= 0 && py >= 0 && px < w * layout.pitch && py < h * layout.pitch;
        ASSERT_EQ(layout.onBoard(x, y), onBoard) << px << "," << py;
        ASSERT_TRUE(layout.left(x) <= px && px < layout.left(x) + layout.pitch && layout.top(y) <= py &&
                    py < layout.top(y) + layout.pitch)
            << px << "," << py;
      }
    }
    EXPECT_EQ(layout.cellOf(layout.centreX(w - 1), layout.centreY(h - 1)), std::pair(w - 1, h - 1));
  }
}

// A board of any size that can be shown is drawn whole above the legend: each cell with a
// degree above 0 as its disc (radius (pitch - 1) / 2, centred in its square) or, below 5
// pixels a cell, as its filled square, and nothing past the board's squares.
TEST_F(Screens, PaintShowsBoardsOfOtherSizes) {
  struct Case { int w, h; };
  for (Case c : {Case{65, 33}, {100, 37}, {3, 2}, {129, 64}, {320, 160}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    hazo::board.reset(c.w, c.h, hazo::Rule{});
    openGraphics();
    tools::srand(5);
    hazo::fill(60, 33);
    hazo::board.set(c.w - 1, c.h - 1, 1.0f);
    hazo::paint();
    const auto& f = display.frames.back();
    const common::CellLayout layout = hazo::boardLayout();
    BeforePaint();
    setcolor(15);
    line(0, 320, 640, 320);
    outtextxy(0, 330, "Hazo Game of Life");
    outtextxy(502, 330, "(P)ause   (S)tats");
    outtextxy(550, 340, "Esc to exit");
    tools::Page& want = tools::device().writablePage(npage);
    for (int x = 0; x < c.w; x++) {
      for (int y = 0; y < c.h; y++) {
        const float v = hazo::board.at(x, y);
        if (!(v > 0)) continue;
        const int colour = hazo::colourIndex(v);
        if (layout.discs()) {
          setcolor(colour);
          setfillstyle(1, colour);
          fillellipse(layout.pitch * x + layout.pitch / 2, layout.pitch * y + layout.pitch / 2, (layout.pitch - 1) / 2,
                      (layout.pitch - 1) / 2);
          continue;
        }
        for (int py = layout.pitch * y; py < layout.pitch * (y + 1); py++)
          for (int px = layout.pitch * x; px < layout.pitch * (x + 1); px++)
            want[static_cast<std::size_t>(py) * tools::kWidth + px] = static_cast<std::uint8_t>(colour);
      }
    }
    const tools::Page& scratch = tools::device().page(npage);
    for (int y = 0; y < tools::kHeight; y++)
      for (int x = 0; x < tools::kWidth; x++)
        ASSERT_EQ(pixel(f, x, y), scratch[y * tools::kWidth + x]) << x << "," << y;
    EXPECT_EQ(pixel(f, layout.centreX(c.w - 1), layout.centreY(c.h - 1)), 15);
    closegraph();
    display.frames.clear();
  }
}

// Frames alternate between the pages, starting on npage; pause holds one frame for a key.
TEST_F(Screens, PaintFlipsPagesAndHonoursPause) {
  openGraphics();
  npage = 1;
  hazo::paint();
  EXPECT_EQ(tools::device().visual, 1);
  EXPECT_EQ(npage, 0);
  common::pause = 1;
  script.text("x");
  hazo::paint();
  EXPECT_EQ(tools::device().visual, 0);
  EXPECT_EQ(npage, 1);
  EXPECT_EQ(common::pause, 0);
  EXPECT_TRUE(script.finished());
}

TEST_F(Screens, DrawFrameNeverWaits) {
  openGraphics();
  common::pause = 1;
  script.text("x");
  m[1][1] = 1;
  hazo::drawFrame(false);
  EXPECT_EQ(pixel(display.frames.back(), 15, 15), 15);
  EXPECT_EQ(common::pause, 1);
  EXPECT_FALSE(script.finished());
}

TEST_F(Screens, StatisticsScreen) {
  openGraphics();
  common::gen = 40000;
  common::stats = 1;
  hazo::s1 = 3;
  hazo::s2 = 2040;
  hazo::s3 = 4;
  hazo::s4 = 1;
  script.text("k");
  hazo::stts();
  EXPECT_EQ(common::stats, 0);
  EXPECT_TRUE(script.finished()) << "one key dismisses it";
  const auto& f = display.frames.back();
  struct Text {
    int x, y;
    const char* text;
  };
  for (Text t : {Text{0, 0, "Hazo Life Stats"}, {0, 30, "Number of Generations:"}, {190, 30, "40000"},
                 {0, 50, "Number of cells=1:"}, {190, 50, "3"}, {0, 70, "Number of cells=0:"},
                 {190, 70, "2040"}, {0, 90, "Number of 0.5<=cells<1:"}, {190, 90, "4"},
                 {0, 110, "Number of 0<cells<0.5:"}, {190, 110, "1"}, {0, 200, "Press any key..."}}) {
    SCOPED_TRACE(t.text);
    EXPECT_TRUE(showsText(f, t.x, t.y, t.text, t.x == 190));
  }
}

// The ISO C sample generator and random(n), computed here on their own.
struct Generator {
  std::uint32_t next;
  int rand() {
    next = next * 1103515245u + 12345u;
    return static_cast<int>((next / 65536u) % 32768u);
  }
  int random(int n) { return rand() * n / 32768; }
};

// Both prompts answered from one line; every cell takes one, two or three draws.
TEST_F(Screens, RndFillsFromTheGenerator) {
  struct Case {
    int pct, pct1;
  };
  for (Case c : {Case{30, 40}, {100, 0}, {0, 100}, {100, 100}}) {
    SCOPED_TRACE(testing::Message() << c.pct << " " << c.pct1);
    tools::srand(4321);
    Generator gen{4321};
    script.text(std::to_string(c.pct) + " " + std::to_string(c.pct1) + "\n");
    testing::internal::CaptureStdout();
    hazo::rnd();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Around what percentage should be with cells? (0-100)\n"
              "Around what percentage of it should be with 1's? (0-100)\n");
    for (int x = 0; x < 64; x++) {
      for (int y = 0; y < 32; y++) {
        float expected = 0;
        if (gen.random(100) < c.pct) expected = gen.random(100) < c.pct1 ? 1.0f : static_cast<float>(gen.random(101) * 0.01);
        ASSERT_EQ(m[x][y], expected) << x << "," << y;
      }
    }
    EXPECT_EQ(tools::rand(), gen.rand()) << "no further draws";
  }
}

// At the end of input rnd gives up without touching the board and no run starts.
TEST_F(Screens, RndAtEndOfInput) {
  m[2][2] = 0.5f;
  common::g = '2';
  for (const char* typed : {"", "50\n"}) {
    SCOPED_TRACE(typed);
    script.text(typed);
    testing::internal::CaptureStdout();
    hazo::rnd();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(common::g, 2);
    EXPECT_EQ(m[2][2], 0.5f);
  }
}

TEST_F(Screens, BatchRows) {
  hazo::s1 = 3;
  hazo::s2 = 2044;
  hazo::s4 = 1;
  m[0][1] = 0.1f;
  m[0][2] = -0.0f;
  m[63][31] = 1;
  std::FILE* out = std::tmpfile();
  hazo::writeCensus(out, 2147483647);
  hazo::writeDump(out);
  std::rewind(out);
  char buf[65536];
  buf[std::fread(buf, 1, sizeof buf - 1, out)] = '\0';
  std::fclose(out);
  std::string rows(buf);
  EXPECT_THAT(rows, testing::StartsWith("2147483647,3,2044,0,1\n0,0,0\n0,1,0.100000001\n0,2,-0\n0,3,0\n"));
  EXPECT_THAT(rows, testing::EndsWith("63,30,0\n63,31,1\n"));
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2049);
}

}  // namespace
