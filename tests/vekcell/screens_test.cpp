// vekcell's screens driven as a user drives them: frames in both views on the in-memory
// device, the statistics screen, the run keys, and the random filler.
#include "vekcell/screens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vekcell/board.h"
#include "common/run.h"
#include "tests/support/run_state.h"
#include "tests/support/script.h"
#include "backend.h"
#include "tools.h"

namespace {

using testing_support::pixel;
using vek::bdlv;
using vek::m;

class VekScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::resetRunState();
    vek::proj = 1;
    vek::board.clear(bdlv{0, 0});
    vek::board.census = vek::Census{};
    tools::useInput(&script);
  }
  void TearDown() override {
    closegraph();
    tools::useInput(nullptr);
  }
  // The texts drawn on the page shown last, as "x,y,colour:text" lines.
  static std::string shownTexts() {
    const tools::Device& d = tools::device();
    const tools::TextLayer& layer = d.texts[d.visual];
    std::string s;
    for (int i = 0; i < layer.count; i++) {
      const tools::TextRun& r = layer.runs[i];
      s += std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.color) + ":" +
           r.text + "\n";
    }
    return s;
  }

  testing_support::ScriptInput script;
  testing_support::RecordingDisplay display;
};

// Each cell sits at (4k, 4), far from the others; the colours are those of its disc in
// the projection view and of its life and death discs in the component view (0 where
// nothing is drawn, which leaves the background).
TEST_F(VekScreens, PaintDrawsBothViews) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    bdlv c;
    int projection, life, death;
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, 7, 7, 7},    {{1, 0}, 15, 15, 0},         {{0, 1}, 0, 0, 15},
      {{0.25f, 0.75f}, 3, 3, 11}, {{0.05f, 0.05f}, 7, 0, 0},   {{2, 0}, 15, 15, 0},
      {{1.06f, 0}, 15, 15, 0},    {{inf, 0}, 15, 15, 0},       {{1e30f, 1e30f}, 7, 15, 15},
      {{nan, 0}, 0, 0, 0},        {{-0.5f, -1}, 11, 0, 0},     {{0, -0.0f}, 7, 0, 0},
      {{0.9999f, 0.0666f}, 14, 14, 0},
      // The projection 1 - 2^-64, 15 times it just below 15, which a double rounds to 15.
      {{1, 0x1p-63f}, 14, 15, 0},
  };
  const int count = sizeof cases / sizeof cases[0];
  for (int k = 0; k < count; k++) m[4 * k][4] = cases[k].c;
  IniGraphics();
  vek::iniPalette();
  vek::paint();
  vek::proj = 0;
  vek::paint();
  ASSERT_EQ(display.frames.size(), 2u);
  const auto& projection = display.frames[0];
  const auto& component = display.frames[1];
  for (int k = 0; k < count; k++) {
    const Case& c = cases[k];
    SCOPED_TRACE(testing::Message() << "(" << c.c.l << ", " << c.c.d << ")");
    const int x = 40 * k, y = 40;
    EXPECT_EQ(pixel(projection, x + 5, y + 5), c.projection);
    EXPECT_EQ(pixel(projection, x + 9, y + 5), c.projection);  // radius 4 across
    EXPECT_EQ(pixel(projection, x + 5, y + 1), c.projection);  // and down
    EXPECT_EQ(pixel(component, x + 1, y + 5), c.life);       // the life disc, left
    EXPECT_EQ(pixel(component, x + 3, y + 5), c.life);
    EXPECT_EQ(pixel(component, x + 7, y + 5), c.death);      // the death disc, right
    EXPECT_EQ(pixel(component, x + 9, y + 5), c.death);
    EXPECT_EQ(pixel(component, x + 7, y + 1), c.death);      // vertical radius 4
    // The death disc is drawn last, also in colour 0 when its degree is small.
    EXPECT_EQ(pixel(component, x + 5, y + 5), c.c.d > 0 ? c.death : c.life);
  }
  // Nothing outside the cells' squares.
  EXPECT_EQ(pixel(projection, 10, 45), 0);
  EXPECT_EQ(pixel(component, 0, 45), 0);

  const std::string legend =
      "0,330,15:VEK Game of Life\n"
      "390,330,15:(V)EK/projection in FL  (S)tats\n"
      "480,340,15:(P)ause  Esc to exit\n";
  EXPECT_EQ(shownTexts(), legend);
  for (const auto* f : {&projection, &component})
    for (int x : {0, 320, 639}) EXPECT_EQ(pixel(*f, x, 320), 15) << x;
}

// Both views of a busy board, with degrees at the edges of the colours, match their discs
// drawn cell by cell, column by column, the life disc before the death disc: neither the
// order of the discs nor the choice of those drawn may change a pixel.
TEST_F(VekScreens, PaintDrawsTheBoardCellByCell) {
  tools::srand(78);
  vek::fill(60, 33);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -0.0f, 1.5f, 1e-30f, 1.0f / 15, -1};
  for (int k = 0; k < 7; k++) m[k * 9][k * 4 + 3] = bdlv{specials[k], specials[6 - k]};
  IniGraphics();
  vek::iniPalette();
  for (int projection : {1, 0}) {
    SCOPED_TRACE(projection);
    vek::proj = static_cast<std::int16_t>(projection);
    vek::paint();
    const auto& f = display.frames.back();
    BeforePaint();
    const auto disc = [](int colour, int x, int y, int xradius) {
      if (colour < 0) return;
      setcolor(colour);
      setfillstyle(1, colour);
      fillellipse(x, y, xradius, 4);
    };
    for (int x = 0; x < vek::MAXX; x++) {
      for (int y = 0; y < vek::MAXY; y++) {
        if (projection) {
          disc(vek::colourIndex(vek::projl(m[x][y])), 10 * x + 5, 10 * y + 5, 4);
        } else {
          disc(vek::colourIndex(vek::board.at(x, y).l), 10 * x + 3, 10 * y + 5, 2);
          disc(vek::colourIndex(vek::board.at(x, y).d), 10 * x + 7, 10 * y + 5, 2);
        }
      }
    }
    const tools::Page& scratch = tools::device().page(npage);
    for (int y = 0; y < 320; y++)
      for (int x = 0; x < tools::kWidth; x++)
        ASSERT_EQ(pixel(f, x, y), scratch[y * tools::kWidth + x]) << x << "," << y;
    AfterPaint();
  }
}

// The cells at the pitches of larger boards, on the board's 64 x 32 cells, in both views,
// against discs and squares drawn by hand: at 10 pixels the frame's own page; discs in
// the projection from 5 pixels, the component view's pair from 6 (radii (pitch - 2) / 4
// across, (pitch - 1) / 2 down, that far either side of the centre); below, squares and
// half squares, life left.
TEST_F(VekScreens, CellsAtEveryPitch) {
  tools::srand(79);
  vek::fill(60, 33);
  IniGraphics();
  vek::iniPalette();
  for (int pitch : {10, 9, 6, 5, 4, 3, 2}) {
    for (int projection : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "pitch " << pitch << (projection ? " projection" : " components"));
      const common::CellLayout layout{vek::MAXX, vek::MAXY, pitch};
      BeforePaint();
      vek::drawCells(layout, projection != 0);
      const tools::Page got = tools::device().page(npage);
      if (pitch == 10) {
        vek::proj = static_cast<std::int16_t>(projection);
        vek::paint();
        const auto& f = display.frames.back();
        for (int y = 0; y < 320; y++)
          for (int x = 0; x < tools::kWidth; x++) ASSERT_EQ(pixel(f, x, y), got[y * tools::kWidth + x]) << x << "," << y;
      }
      BeforePaint();
      tools::Page& want = tools::device().writablePage(npage);
      const auto disc = [](int colour, int x, int y, int xr, int yr) {
        if (colour < 0) return;
        setcolor(colour);
        setfillstyle(1, colour);
        fillellipse(x, y, xr, yr);
      };
      const auto square = [&want](int colour, int left, int top, int wide, int high) {
        if (colour < 0) return;
        for (int y = top; y < top + high; y++)
          for (int x = left; x < left + wide; x++) want[static_cast<std::size_t>(y) * tools::kWidth + x] = static_cast<std::uint8_t>(colour);
      };
      const auto colour = [](float v) { return v > 0 ? vek::colourIndex(v) : -1; };
      for (int x = 0; x < vek::MAXX; x++) {
        for (int y = 0; y < vek::MAXY; y++) {
          const int cx = pitch * x + pitch / 2, cy = pitch * y + pitch / 2, r = (pitch - 1) / 2, xr = (pitch - 2) / 4;
          const int projected = vek::colourIndex(vek::projl(m[x][y]));
          if (projection && pitch >= 5) {
            disc(projected, cx, cy, r, r);
          } else if (projection) {
            square(projected, pitch * x, pitch * y, pitch, pitch);
          } else if (pitch >= 6) {
            disc(colour(m[x][y].l), cx - xr, cy, xr, r);
            disc(colour(m[x][y].d), cx + xr, cy, xr, r);
          } else {
            square(colour(m[x][y].l), pitch * x, pitch * y, pitch / 2, pitch);
            square(colour(m[x][y].d), pitch * x + pitch / 2, pitch * y, pitch - pitch / 2, pitch);
          }
        }
      }
      const tools::Page& scratch = tools::device().page(npage);
      for (int y = 0; y < tools::kHeight; y++)
        for (int x = 0; x < tools::kWidth; x++) ASSERT_EQ(got[y * tools::kWidth + x], scratch[y * tools::kWidth + x]) << x << "," << y;
      AfterPaint();
    }
  }
}

// A size, rules or live line other than the default's, as the status and the plot's title
// name them; the default board names nothing.
TEST(VekBoardSettings, NameWhatIsNotTheDefault) {
  struct Case {
    int w, h;
    vek::Rule rule;
    std::vector<std::string> settings;
  };
  const vek::Rule standard;
  vek::Rule death = standard, live = standard;
  death.death = common::Breakpoints{4, 5.5f, 6, 7.5f};
  live.live = 0.25f;
  for (const Case& c : {Case{64, 32, standard, {}}, Case{320, 160, standard, {"size 320x160"}},
                        Case{64, 32, death, {"rule 1,2,3,4/4,5.5,6,7.5"}}, Case{3, 3, live, {"size 3x3", "live 0.25"}}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    vek::board.reset(c.w, c.h, c.rule);
    EXPECT_EQ(common::boardSettings(vek::program), c.settings);
  }
  vek::board.reset(vek::MAXX, vek::MAXY, standard);
}

// projectionColour forms most colours in integers: it must give the colour of the
// extended route for every pair of degrees, those at the edges of its integer range
// (2^-29, 16) and those that put the projection at a colour step k / 15 or next to it.
TEST(VekProjectionColour, EqualsTheExtendedRoute) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> degrees = {0,     1.4e-45f, 1e-30f, 0x1p-30f, 0x1p-29f, 0x1.8p-28f, 1e-7f, 0x1p-22f,
                                 0.5f, 0x1.fffffep-1f, 1, 2, 15.999999f, 16, 16.000002f, 17.5f,
                                 1000, 65536, 1e30f, inf, std::numeric_limits<float>::quiet_NaN()};
  for (int k = 0; k <= 16; k++) {  // (l + 1) / 2 = k / 15, l = 2k / 15 - 1, and its neighbours
    const float l = 2 * k / 15.0f - 1;
    for (float v : {std::nextafter(l, -inf), l, std::nextafter(l, inf)}) degrees.push_back(v);
  }
  for (std::size_t i = 0, count = degrees.size(); i < count; i++) degrees.push_back(-degrees[i]);
  for (float l : degrees) {
    for (float d : degrees) {
      const bdlv c{l, d};
      ASSERT_EQ(vek::projectionColour(c), vek::colourIndex(vek::projl(c))) << std::hexfloat << l << ", " << d;
    }
  }
}

TEST_F(VekScreens, StatisticsScreenHasThirteenLines) {
  const std::int64_t values[12] = {1, 2, 3, 4, 12, 22, 32, 42, 13, 23, 33, 2048};
  std::int64_t* counters[12] = {&vek::s1,  &vek::s2,  &vek::s3,  &vek::s4,
                                &vek::s12, &vek::s22, &vek::s32, &vek::s42,
                                &vek::s13, &vek::s23, &vek::s33, &vek::s43};
  for (int i = 0; i < 12; i++) *counters[i] = values[i];
  common::gen = 40000;
  common::stats = 1;
  script.text("k");
  IniGraphics();
  vek::stts();
  EXPECT_EQ(common::stats, 0);
  EXPECT_TRUE(script.finished());  // the key was taken
  EXPECT_EQ(display.frames.size(), 1u);
  EXPECT_EQ(shownTexts(),
            "0,0,15:VEK Life Stats\n"
            "0,30,15:Number of Generations:\n250,30,15:40000\n"
            "0,50,15:Number of life=1 :\n250,50,15:1\n"
            "0,60,15:Number of life=0 :\n250,60,15:2\n"
            "0,70,15:Number of 0.5<=life<1 :\n250,70,15:3\n"
            "0,80,15:Number of 0<life<0.5 :\n250,80,15:4\n"
            "0,90,15:Number of death=1 :\n250,90,15:12\n"
            "0,100,15:Number of death=0 :\n250,100,15:22\n"
            "0,110,15:Number of 0.5<=death<1 :\n250,110,15:32\n"
            "0,120,15:Number of 0<death<0.5 :\n250,120,15:42\n"
            "0,130,15:Number of projl=1 :\n250,130,15:13\n"
            "0,140,15:Number of projl=0 :\n250,140,15:23\n"
            "0,150,15:Number of 0.5<=projl<1 :\n250,150,15:33\n"
            "0,160,15:Number of 0<projl<0.5 :\n250,160,15:2048\n"
            "0,200,15:Press any key...\n");
}

// What each shown page was: 'S' the statistics screen, else a board frame of the stable
// all-(0, 1) board, 'p' in the projection view (nothing drawn) or 'c' in the component
// view (a death disc in every cell).
std::string views(const std::vector<testing_support::ShownFrame>& frames) {
  std::string s;
  for (const auto& f : frames) {
    if (pixel(f, 0, 320) != 15)
      s += 'S';
    else
      s += pixel(f, 7, 5) == 15 ? 'c' : 'p';
  }
  return s;
}

// A session of two runs on the menu: v toggles the view (twice leaves it), V does
// nothing, s shows the statistics screen, the key that dismisses it and the key that ends
// a pause are taken without acting, and the view carries to the next run.
TEST_F(VekScreens, RunKeys) {
  script.text("2").text("0\n0\n").idle(2);  // two frames in the projection view
  script.text("v").idle(1);
  script.text("vv").idle(1);
  script.text("V").idle(1);
  script.text("s").idle(1).text("v");       // statistics, dismissed by v, then a frame
  script.text("p").idle(1).text("v").idle(1);  // a held frame released by v, one more
  script.text("\x1b");
  script.text("2").text("0\n0\n").idle(1).text("\x1b");
  testing::internal::CaptureStdout();
  try {
    common::menuLoop(vek::program);
    FAIL() << "the menu did not end";
  } catch (const tools::ProgramExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(views(display.frames), "ppcccSccc" "c");
  EXPECT_EQ(display.opened, 2);
  EXPECT_EQ(vek::proj, 0);
}

// The run loop's frame between two keys, through drawFrame: the view asked for, no key
// wait, and proj and pause as they were.
TEST_F(VekScreens, DrawFrameLeavesViewAndPause) {
  vek::board.clear(bdlv{0, 1});
  common::pause = 1;
  IniGraphics();
  vek::drawFrame(true);
  vek::drawFrame(false);
  EXPECT_EQ(views(display.frames), "cp");
  EXPECT_EQ(vek::proj, 1);
  EXPECT_EQ(common::pause, 1);
}

// The ISO C sample generator, written out here so that the test does not lean on the
// filler's own calls.
struct IsoRand {
  std::uint32_t next;
  int random(int n) {
    next = next * 1103515245u + 12345u;
    return static_cast<int>((next / 65536) % 32768) * n / 32768;
  }
};

TEST_F(VekScreens, RandomBoardFromFixedSeed) {
  struct Case {
    unsigned seed;
    int pct, pct1;
  };
  for (Case c : {Case{7, 30, 40}, Case{12345, 100, 0}, Case{1, 0, 50}, Case{99, 100, 100}}) {
    SCOPED_TRACE(c.seed);
    tools::srand(c.seed);
    script.text(std::to_string(c.pct) + "\n" + std::to_string(c.pct1) + "\n");
    testing::internal::CaptureStdout();
    vek::rnd();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Around what percentage should be with life cells? (0-100)\n"
              "Around what percentage of it should be with (1,0)? (0-100)\n");
    IsoRand r{c.seed};
    int wrong = 0;
    for (int x = 0; x < vek::MAXX; x++) {
      for (int y = 0; y < vek::MAXY; y++) {
        bdlv want{0, 1};
        if (r.random(100) < c.pct) {
          if (r.random(100) < c.pct1) {
            want = bdlv{1, 0};
          } else {
            want.l = static_cast<float>(r.random(101) / 100.0);
            want.d = static_cast<float>(r.random(101) / 100.0);
          }
        }
        const bdlv got = m[x][y];
        if (got.l != want.l || got.d != want.d) wrong++;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Input that ends at a prompt leaves the board alone and starts no run.
TEST_F(VekScreens, RandomBoardAtEndOfInput) {
  m[3][3] = bdlv{0.5f, 0.5f};
  common::g = '2';
  script.text("50\n");
  testing::internal::CaptureStdout();
  vek::rnd();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(common::g, 2);
  EXPECT_EQ(m[3][3].l, 0.5f);
  EXPECT_EQ(m[0][0].d, 0.0f);
}

}  // namespace
