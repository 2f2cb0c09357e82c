// Faults in a vekcell run: the window closed while a pause or the statistics screen waits
// for a key, and the statistics screen after 100000 generations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vekcell/board.h"
#include "common/run.h"
#include "vekcell/screens.h"
#include "tests/support/faults.h"
#include "tests/support/run_state.h"
#include "tests/support/script.h"
#include "tools.h"

namespace {

using testing_support::CloseWindowWhenWaiting;
using testing_support::ScriptInput;

const std::string kMenu = "Wellcome to VEK Life!\n\n1) Load from file\n2) Random\n3) Cyclic (On)\n0) Exit\n";
const std::string kPrompts =
    "Around what percentage should be with life cells? (0-100)\n"
    "Around what percentage of it should be with (1,0)? (0-100)\n";

class VekFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::resetRunState();
    vek::proj = 1;
    vek::board.clear(vek::bdlv{0, 0});
    tools::useInput(&script);
  }
  void TearDown() override {
    closegraph();
    tools::useInput(nullptr);
    tools::useScreenFactory({});
    tools::configureDisplay(tools::DisplaySettings{});
  }
  // Runs the menu, keeping standard output; returns how the program ended (-1: the menu
  // returned).
  int menu() {
    testing_support::MenuSession session = testing_support::runMenu(vek::program);
    out = session.out;
    return session.exitCode;
  }
  ScriptInput script;
  std::string out;
};

// Closing the window ends the wait as Esc would, the run ends after that step, and the
// menu comes back and reads the console again.
TEST_F(VekFaults, WindowClosedWhileAKeyIsAwaited) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  tools::DisplaySettings settings;
  settings.title = "VEK Game of Life";
  settings.display = "window";
  tools::configureDisplay(settings);
  for (const char* key : {"p", "s"}) {
    SCOPED_TRACE(key);
    ScriptInput before, after;
    before.text(std::string("2100 100\n") + key);
    after.text("0");
    CloseWindowWhenWaiting input(before, after);
    tools::useInput(&input);
    common::pause = common::stats = 0;
    EXPECT_EQ(menu(), -1);
    EXPECT_TRUE(input.closed());
    EXPECT_FALSE(input.stuck);
    EXPECT_EQ(common::gen, 1);
    EXPECT_EQ(common::pause, 0);
    EXPECT_EQ(common::stats, 0);
    EXPECT_EQ(out, kMenu + kPrompts + kMenu);
  }
}

// The statistics screen after 100000 steps shows that count, and each of its three
// censuses (life, death, projection) counts every cell once.
TEST_F(VekFaults, StatisticsAfter100000Generations) {
  tools::TextLayer kept;
  tools::useScreenFactory([&kept](const tools::DisplaySettings&, std::string&) {
    return std::make_unique<testing_support::StatsTextsScreen>("VEK Life Stats", &kept);
  });
  tools::srand(11);
  script.text("260 40\n").idle(100000).text("s").idle(1).text("k\x1b" "0");
  EXPECT_EQ(menu(), -1);
  EXPECT_EQ(testing_support::textAt(kept, 250, 30), "100000");
  for (int group = 0; group < 3; group++) {
    SCOPED_TRACE(group);
    long sum = 0;
    for (int i = 4 * group; i < 4 * group + 4; i++)
      sum += std::atol(testing_support::textAt(kept, 250, 50 + 10 * i).c_str());
    EXPECT_EQ(sum, 2048);
  }
}

}  // namespace
