// vekcell's side of the run controls: the view in the status, and w in its own format.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/controls.h"
#include "common/pattern_file.h"
#include "common/run.h"
#include "tests/support/run_state.h"
#include "tests/support/script.h"
#include "tests/support/work_dir.h"
#include "tools.h"
#include "vekcell/board.h"
#include "vekcell/load.h"
#include "vekcell/screens.h"

namespace {

const std::string kStatus = "VEK Game of Life | frame of generation ";

// Plays queued keys into a full run of vekcell and checks the statuses the display recorded.
class VekControls : public ::testing::Test {
 protected:
  // Both tests expect the projection view at the start, so proj is set to 1 each time.
  void SetUp() override {
    testing_support::resetRunState();
    vek::proj = 1;
    tools::useInput(&script);
  }
  // Unhooks the script while it still exists, since the fixture's members are destroyed after
  // this.
  void TearDown() override {
    closegraph();
    tools::useInput(nullptr);
  }
  // Escape goes in last to end the run, so a test must queue its own keys before calling this.
  void run() {
    script.text("\x1b");
    common::run(vek::program);
  }
  testing_support::ScriptInput script;
  testing_support::RecordingDisplay display;
};

TEST_F(VekControls, StatusNamesTheView) {
  tools::srand(2);
  vek::fill(30, 10);
  script.idle(1).text("v").idle(1).text(" ");
  run();
  EXPECT_EQ(display.statuses.front(), kStatus + "0 | 60 fps | wrap-around on | projection view | brush life 1 death 0");
  EXPECT_THAT(display.statuses, testing::Contains(kStatus + "0 | 60 fps | wrap-around on | component view | brush life 1 death 0"));
  EXPECT_EQ(display.statuses.back(), kStatus + "1 | 60 fps | wrap-around on | component view | held | brush life 1 death 0");
}

// w writes four-line records of the cells that are not (0, 1); the loader reads the
// board back bit for bit, -0 included.
TEST_F(VekControls, WrittenBoardReadsBack) {
  testing_support::WorkDir dir;
  tools::srand(9);
  vek::fill(40, 20);
  vek::m[1][2] = vek::bdlv{-0.0f, 1.0f};
  vek::m[3][4] = vek::bdlv{1.5f, -0.25f};
  const std::vector<vek::bdlv> board(vek::board.cells());
  script.text("w");
  run();
  EXPECT_EQ(display.statuses.back(), kStatus + "0 | 60 fps | wrap-around on | projection view | brush life 1 death 0");
  EXPECT_THAT(display.statuses, testing::Contains(testing::EndsWith("| wrote vekcell-0.txt")));
  testing::internal::CaptureStdout();
  ASSERT_EQ(vek::loadFile("vekcell-0.txt"), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::memcmp(board.data(), vek::board.cells().data(), sizeof(vek::bdlv) * board.size()), 0);
}

// The brush's life and death degrees, the right button's (0, 1), and the status's
// life, death and projection of the cell under the pointer, the projection in the
// shortest text that reads back as its 64-bit significand.
TEST_F(VekControls, DrawsLifeAndDeath) {
  using Mouse = tools::MouseEvent;
  testing_support::WorkDir dir;
  vek::fill(0, 0);
  vek::m[3][3] = vek::bdlv{1.0f, 0.0f};
  const auto click = [&](Mouse::Button button, int x, int y) {
    script.mouse(Mouse::press, button, 10 * x + 5, 10 * y + 5).mouse(Mouse::release, button, 10 * x + 5, 10 * y + 5);
    script.idle(1);
  };
  script.idle(1).text(" 5");
  click(Mouse::left, 1, 1);
  script.text("1[}");
  click(Mouse::left, 2, 1);
  click(Mouse::right, 3, 3);
  script.text("w");
  run();
  const float l = common::rampDegree(14), d = common::rampDegree(1);
  const std::string brush = "brush life " + common::floatText(l) + " death " + common::floatText(d);
  EXPECT_THAT(display.statuses, testing::Contains(testing::EndsWith("| brush life 0.5 death 0.5 | x 1 y 1 life 0.5 death 0.5 projection 0.5")));
  EXPECT_THAT(display.statuses, testing::Contains(testing::EndsWith(brush + " | x 3 y 3 life 0 death 1 projection 0")));
  std::string shown;
  for (const std::string& status : display.statuses)
    if (status.find("| x 2 y 1 ") != std::string::npos) shown = status;
  const std::size_t at = shown.rfind("projection ");
  ASSERT_NE(at, std::string::npos) << shown;
  const std::string projection = shown.substr(at + 11);
  // (l - d + 1) / 2, exact in 64 bits for these two, in the fewest digits that read back
  // as it with a 64-bit significand (18 do not), the same with either arithmetic.
  EXPECT_EQ(projection, "0.9333333335816860199");
  testing::internal::CaptureStdout();
  ASSERT_EQ(vek::loadFile("vekcell-0.txt"), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(vek::m[1][1].l, 0.5f);
  EXPECT_EQ(vek::m[1][1].d, 0.5f);
  EXPECT_EQ(vek::m[2][1].l, l);
  EXPECT_EQ(vek::m[2][1].d, d);
  EXPECT_EQ(vek::m[3][3].l, 0.0f);
  EXPECT_EQ(vek::m[3][3].d, 1.0f);
}

}  // namespace
