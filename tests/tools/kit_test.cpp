// The display kit: the colour registers of the ramp, page alternation across frames and
// runs, and the report when graphics cannot start.
#include <gtest/gtest.h>

#include <string>

#include "backend.h"
#include "tests/support/script.h"

namespace {

using testing_support::RecordingDisplay;
using testing_support::ScriptInput;

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    npage = 0;
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
  }
  void TearDown() override { closegraph(); }

  RecordingDisplay display;
};

// col maps a palette index to the colour register the default palette gives it.
TEST(Col, MapsIndexToRegister) {
  struct Case { int index, reg; };
  for (Case c : {Case{0, 0}, {5, 5}, {6, 20}, {7, 7}, {8, 56}, {9, 57}, {14, 62}, {15, 63}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(col(c.index), c.reg);
  }
}

// Register col(i) gets (i, 0, 4i+3); the registers the ramp does not use keep the EGA set,
// and the caption is drawn on the active page.
TEST_F(KitTest, LoadRampSetsTheRampRegisters) {
  loadRamp();
  const tools::Registers& regs = tools::device().registers;
  struct Case { int reg, r, g, b; };
  for (Case c : {Case{0, 0, 0, 3}, {1, 1, 0, 7}, {5, 5, 0, 23}, {20, 6, 0, 27}, {7, 7, 0, 31}, {56, 8, 0, 35},
                 {60, 12, 0, 51}, {63, 15, 0, 63}, {6, 42, 42, 0}, {8, 0, 0, 21}}) {
    SCOPED_TRACE(c.reg);
    EXPECT_EQ(regs[c.reg].r, c.r);
    EXPECT_EQ(regs[c.reg].g, c.g);
    EXPECT_EQ(regs[c.reg].b, c.b);
  }
  ASSERT_EQ(tools::device().texts[0].count, 1);
  EXPECT_STREQ(tools::device().texts[0].runs[0].text, "Loading Color Palette...");
  EXPECT_EQ(tools::device().texts[0].runs[0].color, 15);
}

// FP keeps 6 bits per component and ignores registers the 16-colour mode cannot show.
TEST_F(KitTest, FPLoadsOneRegister) {
  FP(9, 63, 64, 255);
  EXPECT_EQ(tools::device().registers[9].r, 63);
  EXPECT_EQ(tools::device().registers[9].g, 0);
  EXPECT_EQ(tools::device().registers[9].b, 63);
  tools::Registers before = tools::device().registers;
  FP(64, 1, 1, 1);
  FP(65535, 1, 1, 1);
  for (int reg = 0; reg < 64; ++reg) EXPECT_EQ(tools::device().registers[reg].r, before[reg].r) << reg;
}

// Frames alternate pages; npage is not reset by leaving and entering graphics, so a run
// entered with npage 1 draws its first frame on page 1 while page 0 stays shown.
TEST_F(KitTest, FramesAlternatePagesAcrossRuns) {
  auto frame = [&](int color) {
    BeforePaint();
    setcolor(color);
    line(0, 0, 0, 0);
    int drawn = tools::device().active;
    AfterPaint();
    return drawn;
  };
  EXPECT_EQ(frame(1), 0);
  EXPECT_EQ(npage, 1);
  EXPECT_EQ(frame(2), 1);
  EXPECT_EQ(frame(3), 0);
  ASSERT_EQ(display.frames.size(), 3u);
  EXPECT_EQ(testing_support::pixel(display.frames[1], 0, 0), 2);

  closegraph();
  int driver = 3, mode = 1;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(npage, 1);
  BeforePaint();
  EXPECT_EQ(tools::device().active, 1);
  EXPECT_EQ(tools::device().visual, 0);
  AfterPaint();
  EXPECT_EQ(tools::device().visual, 1);
  EXPECT_EQ(npage, 0);
}

// BeforePaint clears what the last frame on that page left, texts included.
TEST_F(KitTest, BeforePaintClearsThePage) {
  BeforePaint();
  outtextxy(0, 0, "frame");
  AfterPaint();
  AfterPaint();
  BeforePaint();
  EXPECT_EQ(tools::device().texts[0].count, 0);
  for (std::uint8_t v : tools::device().page(0)) ASSERT_EQ(v, 0);
}

TEST(IniGraphics, ReportsTheFailureAndExitsWithOne) {
  tools::useScreenFactory([](const tools::DisplaySettings&, std::string& why) -> std::unique_ptr<tools::Screen> {
    why = "no display: test";
    return nullptr;
  });
  ScriptInput input;
  input.text("k");
  tools::useInput(&input);
  testing::internal::CaptureStdout();
  int code = -1;
  try {
    IniGraphics();
  } catch (const tools::ProgramExit& e) {
    code = e.code;
  }
  std::string out = testing::internal::GetCapturedStdout();
  tools::useInput(nullptr);
  tools::useScreenFactory({});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "Error cargando gr\u00e1ficos: \nno display: test\nCualquier tecla para finalizar... ");
  EXPECT_TRUE(input.finished());  // the key was read
}

TEST(IniGraphics, ReturnsWhenGraphicsStart) {
  RecordingDisplay display;
  IniGraphics();
  EXPECT_EQ(graphresult(), 0);
  EXPECT_EQ(display.opened, 1);
  closegraph();
}

}  // namespace
