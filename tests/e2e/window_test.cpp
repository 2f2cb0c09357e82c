// A real window on a virtual X display: a run is started and a screenshot shows discs of
// the right colours where the board has cells, and a window whose X connection is killed
// under a recording. CI installs Xvfb, so there these tests run rather than skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "tests/e2e/gif_read.h"
#include "tests/e2e/process.h"
#include "tests/e2e/xvfb.h"
#include "tests/support/temp_dir.h"

namespace {

// The window shows the 640 x 350 page scaled to its default 1280 x 700.
e2e::Rgb pixelOfPage(const e2e::Shot& shot, int x, int y) {
  return shot.at(x * shot.width / 640, y * shot.height / 350);
}

e2e::Rgb cellCentre(const e2e::Shot& shot, int x, int y) { return pixelOfPage(shot, 10 * x + 5, 10 * y + 5); }

// Ramp step i is register (i, 0, 4i + 3) in 6-bit intensities, shown as round(v * 255 / 63).
e2e::Rgb ramp(int i) {
  auto to8 = [](int v) { return (v * 255 + 31) / 63; };
  return {to8(i), 0, to8(4 * i + 3)};
}


}  // namespace

TEST(RealWindow, HazocellShowsDiscsInTheRampColours) {
  e2e::Xvfb xvfb;
  if (!xvfb.ok()) {
    if (std::getenv("CI")) FAIL() << "Xvfb is needed for the real-window test in CI";
    GTEST_SKIP() << "Xvfb not installed";
  }
  e2e::Launch l;
  l.program = HAZOCELL_BIN;
  l.cwd = FIXTURES_DIR "/e2e";
  l.env = {"DISPLAY=" + xvfb.display()};
  l.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
  e2e::Running program(l);
  // still.txt: a block of degree 1, one cell of 0.2 and one of 0.4, none of them changing.
  program.write("1still.txt\n");
  e2e::Shot shot;
  ASSERT_TRUE(e2e::captureWindow(xvfb.display(), "Hazo Game of Life", shot,
                                 [](const e2e::Shot& s) { return cellCentre(s, 10, 10) == ramp(15); }));
  EXPECT_EQ(shot.width * 350, shot.height * 640) << shot.width << "x" << shot.height;
  struct Case {
    int x, y, step;
  };
  for (Case c : {Case{10, 10, 15}, {11, 11, 15}, {30, 5, 3}, {40, 20, 6}, {0, 0, 0}, {50, 25, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(cellCentre(shot, c.x, c.y), ramp(c.step));
  }
  // The legend line under the board, in colour 15.
  EXPECT_EQ(pixelOfPage(shot, 320, 320), ramp(15));
  program.write("\x1b");
  program.closeInput();
  auto o = program.wait();
  EXPECT_EQ(o.exitCode, 0) << o.err;
}

TEST(RealWindow, VekcellShowsBothViews) {
  e2e::Xvfb xvfb;
  if (!xvfb.ok()) {
    if (std::getenv("CI")) FAIL() << "Xvfb is needed for the real-window test in CI";
    GTEST_SKIP() << "Xvfb not installed";
  }
  e2e::Launch l;
  l.program = VEKCELL_BIN;
  l.cwd = FIXTURES_DIR "/e2e";
  l.env = {"DISPLAY=" + xvfb.display()};
  l.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
  e2e::Running program(l);
  // vstill.txt: a block of (1, 0), a cell (0, 0.5) and a cell (0, 0.2), none of them changing.
  program.write("1vstill.txt\n");
  struct Case {
    int x, y, px, step;
  };
  e2e::Shot shot;
  ASSERT_TRUE(e2e::captureWindow(xvfb.display(), "VEK Game of Life", shot, [](const e2e::Shot& s) {
    return pixelOfPage(s, 105, 105) == ramp(15);
  }));
  // Projection view: ((l - d) + 1) / 2 is 1, 0.25 and just under 0.4 (the float 0.2 is a
  // little above 0.2), so step 5, not 6.
  for (Case c : {Case{10, 10, 5, 15}, {11, 11, 5, 15}, {30, 5, 5, 3}, {40, 20, 5, 5}, {0, 0, 5, 0}}) {
    SCOPED_TRACE("projection " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(pixelOfPage(shot, 10 * c.x + c.px, 10 * c.y + 5), ramp(c.step));
  }
  program.write("v");
  ASSERT_TRUE(e2e::captureWindow(xvfb.display(), "VEK Game of Life", shot, [](const e2e::Shot& s) {
    return pixelOfPage(s, 107, 105) == ramp(0);
  }));
  // Component view: the life disc on the left, the death disc on the right.
  for (Case c : {Case{10, 10, 3, 15}, {10, 10, 7, 0}, {30, 5, 3, 0}, {30, 5, 7, 7}, {40, 20, 7, 3},
                 {0, 0, 7, 15}}) {
    SCOPED_TRACE("components " + std::to_string(c.x) + "," + std::to_string(c.y) + " +" +
                 std::to_string(c.px));
    EXPECT_EQ(pixelOfPage(shot, 10 * c.x + c.px, 10 * c.y + 5), ramp(c.step));
  }
  program.write("\x1b");
  program.closeInput();
  auto o = program.wait();
  EXPECT_EQ(o.exitCode, 0) << o.err;
}

// The mouse in the real window: while held, a drag paints a line of cells, the right
// button erases one, each shows at once, and w writes the board with them.
TEST(RealWindow, MouseDrawsOnTheBoard) {
  e2e::Xvfb xvfb;
  if (!xvfb.ok()) {
    if (std::getenv("CI")) FAIL() << "Xvfb is needed for the real-window test in CI";
    GTEST_SKIP() << "Xvfb not installed";
  }
  if (!e2e::haveCommand("xdotool")) {
    if (std::getenv("CI")) FAIL() << "xdotool is needed for the window's mouse test in CI";
    GTEST_SKIP() << "xdotool not installed";
  }
  const std::string dir = e2e::tempDir();
  e2e::writeFile(dir + "/still.txt", e2e::readFile(FIXTURES_DIR "/e2e/still.txt"));
  e2e::Launch l;
  l.program = HAZOCELL_BIN;
  l.cwd = dir;
  l.env = {"DISPLAY=" + xvfb.display()};
  l.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
  e2e::Running program(l);
  program.write("1still.txt\n");
  e2e::Shot shot;
  ASSERT_TRUE(e2e::captureWindow(xvfb.display(), "Hazo Game of Life", shot,
                                 [](const e2e::Shot& s) { return cellCentre(s, 10, 10) == ramp(15); }));
  program.write(" ");
  const std::string onDisplay = "export DISPLAY=" + xvfb.display() + "; ";
  ASSERT_TRUE(e2e::waitFor([&] { return !e2e::shell(onDisplay + "xdotool search --name 'held' 2>/dev/null").empty(); }));
  // The page's pixel (x, y) at the window's scale, from the window's top-left corner.
  const auto at = [&](int x, int y) {
    return " " + std::to_string(x * shot.width / 640) + " " + std::to_string(y * shot.height / 350);
  };
  // One motion from (25, 25) to (205, 25) with the left button down: ten cells apart, with
  // no event in between.
  int status = 0;
  e2e::shell(onDisplay + "w=$(xdotool search --name '^Hazo Game of Life' | head -n 1); xdotool mousemove --window $w" +
                 at(25, 25) + " mousedown 1 mousemove --window $w" + at(205, 25) + " mouseup 1 mousemove --window $w" +
                 at(105, 105) + " click 3",
             &status);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(e2e::captureWindow(xvfb.display(), "Hazo Game of Life", shot, [](const e2e::Shot& s) {
    return cellCentre(s, 20, 2) == ramp(15) && cellCentre(s, 10, 10) == ramp(0);
  })) << "the line and the erased cell show while held";
  for (int x = 2; x <= 20; x++) EXPECT_EQ(cellCentre(shot, x, 2), ramp(15)) << x;
  program.write("w");
  std::string written;
  ASSERT_TRUE(e2e::waitFor([&] {
    written = e2e::shell("cat " + e2e::quoted(dir) + "/hazocell-*.txt 2>/dev/null");
    return written.find("E\n") != std::string::npos;
  }));
  // Records by x, then y: the line on row 2, the block without (10, 10), 0.2 and 0.4.
  std::map<std::pair<int, int>, std::string> cells = {
      {{10, 11}, "1"}, {{11, 10}, "1"}, {{11, 11}, "1"}, {{30, 5}, ".2"}, {{40, 20}, ".4"}};
  for (int x = 2; x <= 20; x++) cells[{x, 2}] = "1";
  std::string expected;
  for (const auto& [cell, degree] : cells)
    expected += std::to_string(cell.first) + "\n" + std::to_string(cell.second) + "\n" + degree + "\n";
  EXPECT_EQ(written, expected + "E\n");
  program.write("\x1b");
  program.closeInput();
  auto o = program.wait();
  EXPECT_EQ(o.exitCode, 0) << o.err;
}

// The window's connection to the X server killed during a recorded run (xdotool
// windowkill): the window closes as if the user had closed it, with a word on standard
// error, the run goes back to the menu, and the program ends from there with a whole GIF,
// promptly and never looping in Xlib.
TEST(RealWindow, LostConnectionClosesTheWindow) {
  e2e::Xvfb xvfb;
  if (!xvfb.ok() || !e2e::haveCommand("xdotool")) {
    if (std::getenv("CI")) FAIL() << "Xvfb and xdotool are needed for the real-window tests in CI";
    GTEST_SKIP() << "Xvfb or xdotool not installed";
  }
  testing_support::TempDir dir;
  const std::string gif = dir.file("run.gif");
  e2e::Launch l;
  l.program = HAZOCELL_BIN;
  l.cwd = FIXTURES_DIR "/e2e";
  l.env = {"DISPLAY=" + xvfb.display()};
  l.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
  l.args = {"--display", "window", "--record", gif};
  l.timeoutSeconds = 30;
  e2e::Running program(l);
  program.write("1still.txt\n");
  e2e::Shot shot;
  ASSERT_TRUE(e2e::captureWindow(xvfb.display(), "Hazo Game of Life", shot,
                                 [](const e2e::Shot& s) { return cellCentre(s, 10, 10) == ramp(15); }));
  e2e::shell("DISPLAY=" + xvfb.display() + " xdotool search --name 'Hazo Game of Life' windowkill");
  EXPECT_TRUE(program.waitForOutput("hazocell: the window's connection to the display was lost; the window is closed\n",
                                    10, true));
  program.write("0");
  program.closeInput();
  auto o = program.wait();
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  int width = 0, height = 0, frames = 0;
  std::string why;
  ASSERT_TRUE(e2e::readGifShape(gif, width, height, frames, why)) << why;
  EXPECT_EQ(width, 640);
  EXPECT_GE(frames, 1);
}
