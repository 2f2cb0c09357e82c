// vekcell's side of the run controls: the view in the status, and w in its own format.
#include <gmock/gmock.h>

#include <cstring>
#include <string>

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

class VekControls : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::resetRunState();
    vek::proj = 1;
    tools::useInput(&script);
  }
  void TearDown() override {
    closegraph();
    tools::useInput(nullptr);
  }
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
  EXPECT_EQ(display.statuses.front(), kStatus + "0 | 60 fps | wrap-around on | projection view");
  EXPECT_THAT(display.statuses, testing::Contains(kStatus + "0 | 60 fps | wrap-around on | component view"));
  EXPECT_EQ(display.statuses.back(), kStatus + "1 | 60 fps | wrap-around on | component view | held");
}

// w writes four-line records of the cells that are not (0, 1); the loader reads the
// board back bit for bit, -0 included.
TEST_F(VekControls, WrittenBoardReadsBack) {
  testing_support::WorkDir dir;
  tools::srand(9);
  vek::fill(40, 20);
  vek::m[1][2] = vek::bdlv{-0.0f, 1.0f};
  vek::m[3][4] = vek::bdlv{1.5f, -0.25f};
  vek::bdlv board[vek::MAXX][vek::MAXY];
  std::memcpy(board, vek::m, sizeof board);
  script.text("w");
  run();
  EXPECT_EQ(display.statuses.back(), kStatus + "0 | 60 fps | wrap-around on | projection view");
  EXPECT_THAT(display.statuses, testing::Contains(testing::EndsWith("| wrote vekcell-0.txt")));
  testing::internal::CaptureStdout();
  ASSERT_EQ(vek::loadFile("vekcell-0.txt"), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::memcmp(board, vek::m, sizeof board), 0);
}

}  // namespace
