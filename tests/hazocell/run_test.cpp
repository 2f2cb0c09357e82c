// The menu and the run loop driven by scripted keys, as a user drives them.
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "tests/hazocell/hazo_test.h"
#include "hazocell/screens.h"

namespace {

using hazo_test::frameKinds;
using hazo_test::showsText;
using testing_support::ScriptInput;

const std::string kMenuOn =
    "Wellcome to Hazo Life!\n\n1) Load from file\n2) Random\n3) Cyclic (On)\n0) Exit\n";
const std::string kMenuOff =
    "Wellcome to Hazo Life!\n\n1) Load from file\n2) Random\n3) Cyclic (Off)\n0) Exit\n";
const std::string kEsc = "\x1b";
// Menu key 2 with both percentages on one line: every cell 1, and on the torus every
// cell dies in the first step.
const std::string kFullBoard = "2100 100\n";

class Run : public hazo_test::HazoTest {
 protected:
  // Runs the menu on the script, keeping standard output and error and how it ended.
  void menu() {
    testing_support::MenuSession session = testing_support::runMenu(hazo::program);
    exitCode = session.exitCode;
    out = session.out;
    err = session.err;
  }
  testing_support::RecordingDisplay display;
  std::string out, err;
  int exitCode = -1;  // -1: the menu returned
};

TEST_F(Run, MenuTextsAndCyclicToggle) {
  script.text("30");
  menu();
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(out, kMenuOn + kMenuOff);
  EXPECT_EQ(common::cyclic, 0);
  EXPECT_EQ(display.opened, 0);
}

// Esc ends the program at once with exit code 0; '0' returns from the menu.
TEST_F(Run, EscAndZeroAtTheMenu) {
  script.text(kEsc + "0");
  menu();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, kMenuOn);
  menu();
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(out, kMenuOn);
}

// A key sent as two bytes is two menu reads, each followed by the menu again.
TEST_F(Run, TwoByteKeyIsTwoReads) {
  script.text(std::string("\0;0", 3));
  menu();
  EXPECT_EQ(out, kMenuOn + kMenuOn + kMenuOn);
}

TEST_F(Run, FailedLoadReturnsToTheMenu) {
  script.text("1no_file.txt\nk0");
  menu();
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(display.opened, 0);
  EXPECT_EQ(err, "The file doesn't exist\nhazocell: no_file.txt: No such file or directory\n");
  EXPECT_EQ(out, kMenuOn + "Please enter the file name\n" + kMenuOn);
  EXPECT_TRUE(script.finished());
}

// Each case: the keys of one run on the full board, then the frames shown (B board, S
// statistics). Esc as the key that releases a held frame or the statistics screen does
// not end the run; the run's own Esc is followed by '0' at the menu, so a run that ended
// early would leave keys unread or end at the menu by Esc.
TEST_F(Run, RunKeys) {
  struct Case {
    const char* point;
    std::function<void(ScriptInput&)> keys;
    std::string kinds;
  };
  const Case cases[] = {
      {"p holds the next frame",
       [](ScriptInput& s) { s.idle(1).text("p").idle(1).text(kEsc).idle(2).text(kEsc); }, "BBBB"},
      {"s shows the statistics first",
       [](ScriptInput& s) { s.idle(1).text("s").idle(1).text(kEsc + kEsc); }, "BSB"},
      {"p and s: statistics, key, frame, key",
       [](ScriptInput& s) { s.idle(1).text("ps").idle(1).text(kEsc + kEsc).idle(1).text(kEsc); }, "BSBB"},
      {"P and S do nothing", [](ScriptInput& s) { s.idle(1).text("PS").idle(1).text(kEsc); }, "BB"},
      {"F1 is two ignored keys",
       [](ScriptInput& s) { s.idle(1).text(std::string("\0;", 2)).idle(1).text(kEsc); }, "BB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    display.frames.clear();
    script.text(kFullBoard);
    c.keys(script);
    script.text("0");
    menu();
    EXPECT_EQ(exitCode, -1) << "the run ended early";
    EXPECT_EQ(frameKinds(display.frames), c.kinds);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(common::pause, 0);
    EXPECT_EQ(common::stats, 0);
  }
}

// p and s pressed just before Esc stay set: the next run opens with the statistics of
// generation 0 (the counts the last step left), then holds its first frame.
TEST_F(Run, FlagsCarryIntoTheNextRun) {
  script.text(kFullBoard).idle(1).text("ps" + kEsc);
  script.text("20 0\n").idle(1).text("ab" + kEsc + "0");
  menu();
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(frameKinds(display.frames), "BSB");
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(display.opened, 2);
  const testing_support::ShownFrame* stats = nullptr;
  for (const auto& f : display.frames)
    if (showsText(f, 0, 0, "Hazo Life Stats")) stats = &f;
  ASSERT_NE(stats, nullptr);
  EXPECT_TRUE(showsText(*stats, 190, 30, "0", true));
  EXPECT_TRUE(showsText(*stats, 190, 50, "0", true));
  EXPECT_TRUE(showsText(*stats, 190, 70, "2048", true));
}

// The first frame of a run is the board as filled, before any step.
TEST_F(Run, FirstFrameIsGenerationZero) {
  script.text(kFullBoard).idle(1).text(kEsc + "0");
  menu();
  ASSERT_EQ(frameKinds(display.frames), "B");
  const auto& f = display.frames.back();
  EXPECT_EQ(testing_support::pixel(f, 5, 5), 15);
  EXPECT_EQ(testing_support::pixel(f, 635, 315), 15);
  EXPECT_EQ(hazo::s2, 2048) << "one step ran after it";
}

}  // namespace
