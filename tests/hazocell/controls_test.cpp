// The run controls driven by scripted keys and mouse events: the pace, holding and
// stepping a run, writing the board on screen, drawing on it, and the status beside the
// picture.
#include <gmock/gmock.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/controls.h"
#include "common/pattern_file.h"
#include "common/save.h"
#include "hazocell/load.h"
#include "hazocell/screens.h"
#include "tests/hazocell/hazo_test.h"
#include "tests/support/work_dir.h"

namespace {

using testing::HasSubstr;

const std::string kEsc = "\x1b";
const std::string kRightArrow = std::string("\0M", 2);
const std::string kStatus = "Hazo Game of Life | frame of generation ";

class Controls : public hazo_test::HazoTest {
 protected:
  void SetUp() override {
    HazoTest::SetUp();
    // A vertical blinker in (10, 9..11): horizontal in odd generations.
    for (int y = 9; y <= 11; y++) hazo::m[10][y] = 1.0f;
  }
  // One run on the board in m with the keys scripted so far, then Esc.
  void run() {
    script.text(kEsc);
    testing::internal::CaptureStderr();
    common::run(hazo::program);
    err = testing::internal::GetCapturedStderr();
  }
  // Whether frame k shows the blinker upright (its top cell lit).
  bool upright(std::size_t k) { return testing_support::pixel(display.frames.at(k), 105, 95) == 15; }
  std::string lastStatus() { return display.statuses.empty() ? "(none)" : display.statuses.back(); }
  testing_support::RecordingDisplay display;
  std::string err;
};

// Space holds the run; n and the right arrow show exactly the next generation; a lone M
// (the arrow's scan code typed as a key) does nothing; Space again resumes.
TEST_F(Controls, HoldAndSingleSteps) {
  script.idle(1).text(" ").idle(5).text("n" + kRightArrow + "M").idle(5).text("n");
  script.text(" ").idle(3);
  run();
  // Generations 0 to 3 held, then 4 to 6 running.
  ASSERT_EQ(hazo_test::frameKinds(display.frames), "BBBBBBB");
  for (std::size_t k = 0; k < 7; k++) EXPECT_EQ(upright(k), k % 2 == 0) << k;
  EXPECT_THAT(display.statuses, testing::Contains(kStatus + "3 | 60 fps | wrap-around on | held | brush 1"));
  EXPECT_EQ(lastStatus(), kStatus + "6 | 60 fps | wrap-around on | brush 1");
  EXPECT_EQ(common::gen, 7) << "each frame's step has run";
}

// - halves the pace down to 1 frame a second, + and = double it up to the display's rate
// and then lift the limit, on the rungs of the rate halved (60, 30, 15, 7, 3, 1). F3 (0,
// then '=') and the keypad's - sent as a scan code do not change it; p and s keep their
// meaning beside the controls.
TEST_F(Controls, PaceLadder) {
  script.text("-------" "+++++" "=" "+" "+" + std::string("\0=", 2) + "-");
  run();
  std::vector<std::string> paces;
  for (const std::string& s : display.statuses) {
    std::size_t at = s.find(" | ", kStatus.size());
    paces.push_back(s.substr(at + 3, s.find(" | ", at + 3) - at - 3));
  }
  // The first status comes with the run, one more after each key and after the Esc.
  EXPECT_THAT(paces, testing::ElementsAre("60 fps", "30 fps", "15 fps", "7 fps", "3 fps", "1 fps", "1 fps", "1 fps",
                                          "3 fps", "7 fps", "15 fps", "30 fps", "60 fps", "unlimited", "unlimited",
                                          "unlimited", "unlimited", "unlimited", "60 fps", "60 fps"));
  // The display was told to stop waiting for the retrace, and to wait again.
  EXPECT_THAT(display.paces, testing::Contains(0));
  EXPECT_EQ(display.paces.back(), 60);
  EXPECT_EQ(tools::pace(), 60);
}

// A pace off the ladder (--fps 20, a display of 144 Hz) goes to the next rung either way.
TEST(PaceSteps, OffTheLadderToTheNextRung) {
  struct Case {
    int fps, rate, faster, slower;
  };
  for (Case c : {Case{20, 60, 30, 15}, {1, 60, 3, 1}, {60, 60, 0, 30}, {0, 60, 0, 60}, {144, 144, 0, 72},
                 {5, 144, 9, 4}, {2, 144, 4, 1}, {100, 60, 0, 60}}) {
    SCOPED_TRACE(testing::Message() << c.fps << " of " << c.rate);
    EXPECT_EQ(common::fasterPace(c.fps, c.rate), c.faster);
    EXPECT_EQ(common::slowerPace(c.fps, c.rate), c.slower);
  }
}

// p holds the next frame, and the status says so until the key that lets it go.
TEST_F(Controls, HoldingForAKeyShowsInTheStatus) {
  script.idle(1).text("p").idle(2).text("k").idle(2);
  run();
  EXPECT_THAT(display.statuses, testing::Contains(HasSubstr("| p: waits for a key")));
  EXPECT_THAT(lastStatus(), testing::Not(HasSubstr("waits for a key")));
}

// A pace chosen in one run holds in the next, and its frames come at that pace.
TEST_F(Controls, PaceCarriesIntoTheNextRun) {
  script.text("------");
  run();
  ASSERT_EQ(tools::pace(), 1);
  display.statuses.clear();
  run();
  EXPECT_EQ(display.paces.back(), 1);
  EXPECT_THAT(display.statuses.front(), HasSubstr("| 1 fps |"));
}

// The status goes with what the run loop knows: wrap-around off, the generation of the
// frame on screen while the step has already made the next.
TEST_F(Controls, StatusNamesWrapAround) {
  common::cyclic = 0;
  script.idle(2).text(" ");
  run();
  EXPECT_EQ(common::gen, 2);
  EXPECT_EQ(lastStatus(), kStatus + "1 | 60 fps | wrap-around off | held | brush 1");
}

// A size, rule or live line other than the default's stands in the status (and in the
// plot's title, which takes the same settings); the default board adds nothing.
TEST_F(Controls, StatusNamesAnotherBoard) {
  struct Case {
    int w, h;
    common::Breakpoints breaks;
    float live;
    std::vector<std::string> settings;
  };
  const common::Breakpoints standard, unequal{0.5f, 2, 3, 4.5f};
  for (const Case& c : {Case{64, 32, standard, 0.5f, {}},
                        Case{100, 50, standard, 0.5f, {"size 100x50"}},
                        Case{64, 31, unequal, 0.5f, {"size 64x31", "rule 0.5,2,3,4.5"}},
                        Case{64, 32, standard, 0.1f, {"live 0.1"}},
                        Case{3, 3, {1, 2, 3, 4.25f}, 0.75f, {"size 3x3", "rule 1,2,3,4.25", "live 0.75"}}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    hazo::board.reset(c.w, c.h, hazo::Rule{c.breaks, c.live});
    EXPECT_EQ(common::boardSettings(hazo::program), c.settings);
    display.statuses.clear();
    script.idle(1).text(" ");
    run();
    std::string suffix;
    for (const std::string& setting : c.settings) suffix += " | " + setting;
    EXPECT_EQ(lastStatus(), kStatus + "0 | 60 fps | wrap-around on" + suffix + " | held | brush 1");
  }
}

class WriteBoard : public Controls {
 protected:
  // Loads the file into m as the menu's load entry does.
  void load(const std::string& name) {
    testing::internal::CaptureStdout();
    ASSERT_EQ(hazo::loadFile(name.c_str()), 0);
    testing::internal::GetCapturedStdout();
  }
  testing_support::WorkDir dir;
};

// w writes the frame on screen, generation 1, although m already holds generation 2; a
// second w takes the next free name, and a file in the way is never replaced.
TEST_F(WriteBoard, WritesTheFrameOnScreenUnderANewName) {
  std::ofstream("hazocell-1-2.txt") << "keep";
  script.idle(2).text(" w").text("w");
  run();
  EXPECT_EQ(err, "");
  EXPECT_EQ(lastStatus(), kStatus + "1 | 60 fps | wrap-around on | held | brush 1");
  EXPECT_THAT(display.statuses, testing::Contains(kStatus + "1 | 60 fps | wrap-around on | held | brush 1 | wrote hazocell-1.txt"));
  EXPECT_THAT(display.statuses,
              testing::Contains(kStatus + "1 | 60 fps | wrap-around on | held | brush 1 | wrote hazocell-1-3.txt"));
  std::stringstream kept;
  kept << std::ifstream("hazocell-1-2.txt").rdbuf();
  EXPECT_EQ(kept.str(), "keep");
  EXPECT_THAT(display.offered, testing::ElementsAre("hazocell-1.txt", "hazocell-1-3.txt"));

  std::stringstream text;
  text << std::ifstream("hazocell-1.txt").rdbuf();
  EXPECT_EQ(text.str(), "9\n10\n1\n10\n10\n1\n11\n10\n1\nE\n");
  load("hazocell-1-3.txt");
  EXPECT_THAT(hazo_test::nonzeroCells(),
              testing::ElementsAre(testing::Pair(testing::Pair(9, 10), 1.0f), testing::Pair(testing::Pair(10, 10), 1.0f),
                                   testing::Pair(testing::Pair(11, 10), 1.0f)));
}

// Drawing on the board with the scripted mouse; w shows what the board on screen holds.
class Draw : public WriteBoard {
 protected:
  using Mouse = tools::MouseEvent;
  // The centre pixel of cell (x, y), where the frame draws its disc.
  static int px(int x) { return 10 * x + 5; }
  // The board that w wrote for generation gen, as cells that are not 0.
  std::map<std::pair<int, int>, float> written(int gen) {
    hazo::board.clear();
    load("hazocell-" + std::to_string(gen) + ".txt");
    return hazo_test::nonzeroCells();
  }
  using Cells = std::map<std::pair<int, int>, float>;
};

// While held: a press paints its cell, fast drags gapless lines of cells (off the board
// and back in too), the right button erases; each shows at once, w writes it, and the
// status shows the cell under the pointer with its exact degree.
TEST_F(Draw, StrokesPaintAndEraseWhileHeld) {
  script.idle(1).text(" ");
  script.mouse(Mouse::press, Mouse::left, px(0), px(0)).mouse(Mouse::drag, Mouse::left, px(5), px(3));
  script.mouse(Mouse::drag, Mouse::left, px(8), px(3)).mouse(Mouse::drag, Mouse::left, px(8), px(-4));
  script.mouse(Mouse::drag, Mouse::left, px(11), px(2)).mouse(Mouse::release, Mouse::left, px(11), px(2)).idle(1);
  script.mouse(Mouse::move, Mouse::none, 639, 319).idle(1).mouse(Mouse::press, Mouse::right, px(10), px(10));
  script.mouse(Mouse::release, Mouse::right, px(10), px(10)).text("w");
  run();
  EXPECT_EQ(err, "");
  // The lines (0, 0) - (5, 3), (5, 3) - (8, 3), (8, 3) - (8, -4), (8, -4) - (11, 2), each
  // cell at a side or a corner of the one before; the blinker without its middle.
  const Cells expected = {{{0, 0}, 1.0f},  {{1, 1}, 1.0f}, {{2, 1}, 1.0f},  {{3, 2}, 1.0f},  {{4, 2}, 1.0f},
                          {{5, 3}, 1.0f},  {{6, 3}, 1.0f}, {{7, 3}, 1.0f},  {{8, 3}, 1.0f},  {{8, 2}, 1.0f},
                          {{8, 1}, 1.0f},  {{8, 0}, 1.0f}, {{10, 0}, 1.0f}, {{11, 1}, 1.0f}, {{11, 2}, 1.0f},
                          {{10, 9}, 1.0f}, {{10, 11}, 1.0f}};
  EXPECT_EQ(written(0), expected);
  const testing_support::ShownFrame& last = display.frames.back();
  for (const auto& [cell, degree] : expected) EXPECT_EQ(testing_support::pixel(last, px(cell.first), px(cell.second)), 15);
  EXPECT_EQ(testing_support::pixel(last, px(10), px(10)), 0);
  const std::string held = kStatus + "0 | 60 fps | wrap-around on | held | brush 1 | ";
  EXPECT_THAT(display.statuses, testing::Contains(held + "x 11 y 2 degree 1"));
  EXPECT_THAT(display.statuses, testing::Contains(held + "x 63 y 31 degree 0"));
  EXPECT_EQ(lastStatus(), held + "x 10 y 10 degree 0");
  EXPECT_EQ(common::gen, 1) << "the generation on screen stays 0, its step made";
}

// A cell painted while held is the board the next step starts from, exactly as if it had
// been loaded so: n shows the step of the edited board.
TEST_F(Draw, PaintedCellStepsAsALoadedOne) {
  script.idle(1).text(" 5");
  script.mouse(Mouse::press, Mouse::left, px(11), px(10)).mouse(Mouse::release, Mouse::left, px(11), px(10));
  script.text("nw");
  run();
  const Cells shown = written(1);
  hazo::board.clear();
  for (int y = 9; y <= 11; y++) hazo::m[10][y] = 1.0f;
  hazo::m[11][10] = 0.5f;
  hazo::trans();
  EXPECT_EQ(shown, hazo_test::nonzeroCells());
  EXPECT_THAT(display.statuses, testing::Contains(HasSubstr("| brush 0.5 | x 11 y 10 degree 0.5")));
}

// While the run goes, a painted cell shows in the very next frame.
TEST_F(Draw, PaintsWhileTheRunGoes) {
  script.idle(3).mouse(Mouse::press, Mouse::left, px(40), px(20)).idle(3);
  run();
  std::size_t first = display.frames.size();
  for (std::size_t k = 0; k < display.frames.size() && first == display.frames.size(); k++)
    if (testing_support::pixel(display.frames[k], px(40), px(20)) == 15) first = k;
  ASSERT_LT(first, display.frames.size());
  EXPECT_EQ(first, 3u) << "the three frames before the press, then the painted one";
}

// c clears the board, u takes back the last edit, r puts back the board the run started
// from at generation 0; a stroke after it is taken back by u too.
TEST_F(Draw, ClearUndoAndPutBack) {
  script.idle(4).text(" cwuw").text("r");
  script.mouse(Mouse::press, Mouse::left, px(0), px(0)).mouse(Mouse::release, Mouse::left, px(0), px(0));
  script.text("w").text("uw");
  run();
  EXPECT_EQ(err, "");
  const Cells upright = {{{10, 9}, 1.0f}, {{10, 10}, 1.0f}, {{10, 11}, 1.0f}};
  const Cells flat = {{{9, 10}, 1.0f}, {{10, 10}, 1.0f}, {{11, 10}, 1.0f}};
  EXPECT_EQ(written(3), Cells{}) << "cleared at generation 3";
  hazo::board.clear();
  load("hazocell-3-2.txt");
  EXPECT_EQ(hazo_test::nonzeroCells(), flat) << "undone";
  Cells painted = upright;
  painted[{0, 0}] = 1.0f;
  EXPECT_EQ(written(0), painted) << "put back, then painted";
  hazo::board.clear();
  load("hazocell-0-2.txt");
  EXPECT_EQ(hazo_test::nonzeroCells(), upright) << "the stroke undone";
  EXPECT_THAT(display.statuses, testing::Contains(kStatus + "0 | 60 fps | wrap-around on | held | brush 1"));
  EXPECT_EQ(common::gen, 1);
}

// The brush keys: [ and ] walk the 16 steps of the colour ramp, 0, 5 and 1 give 0, 0.5
// and 1; a scan code's byte ('0' after the 0 of Alt-B) and vekcell's death keys change
// nothing.
TEST_F(Draw, BrushKeys) {
  script.text("][[[0[]5]5[1").text(std::string("\0" "0", 2)).text("{}");
  run();
  std::vector<std::string> brushes;
  for (const std::string& status : display.statuses) {
    const std::size_t at = status.find("| brush ");
    brushes.push_back(at == std::string::npos ? "" : status.substr(at + 8));
  }
  const auto step = [](int i) { return common::floatText(common::rampDegree(i)); };
  EXPECT_THAT(brushes, testing::ElementsAre("1", "1", step(14), step(13), step(12), "0", "0", step(1), "0.5", step(8),
                                            "0.5", step(7), "1", "1", "1", "1", "1", "1"));
}

// Step i of the ramp is the least degree that the frames draw in colour i.
TEST(Ramp, EachStepIsTheLeastDegreeOfItsColour) {
  EXPECT_EQ(common::rampDegree(0), 0.0f);
  EXPECT_EQ(common::rampDegree(15), 1.0f);
  for (int i = 1; i < 16; i++) {
    const float v = common::rampDegree(i);
    EXPECT_EQ(hazo::colourIndex(v), i) << i;
    EXPECT_EQ(hazo::colourIndex(std::nextafter(v, 0.0f)), i - 1) << i;
    EXPECT_EQ(common::rampStep(v), i);
  }
}

// The page's pixels map to the cells whose discs cover them, off the board too.
TEST(Ramp, PixelsMapToTheirCells) {
  struct Case {
    int px, py, x, y;
    bool on;
  };
  const Case cases[] = {{0, 0, 0, 0, true},         {9, 9, 0, 0, true},      {10, 0, 1, 0, true},
                        {639, 319, 63, 31, true},   {5, 320, 0, 32, false},  {-1, -1, -1, -1, false},
                        {-10, 5, -1, 0, false},     {-11, 5, -2, 0, false},  {640, 5, 64, 0, false}};
  for (const Case& c : cases) {
    int x = 99, y = 99;
    EXPECT_EQ(hazo::cellAt(c.px, c.py, x, y), c.on) << c.px << "," << c.py;
    EXPECT_EQ(x, c.x) << c.px;
    EXPECT_EQ(y, c.y) << c.py;
  }
}

// A graded board comes back from its file bit for bit, -0 included.
TEST_F(WriteBoard, GradedBoardReadsBackExactly) {
  tools::srand(5);
  hazo::fill(60, 10);
  hazo::m[3][4] = -0.0f;
  hazo::m[5][6] = -0.25f;
  hazo::m[7][8] = 1.5f;
  const std::vector<float> board = hazo::board.cells();
  script.text("w");
  run();
  EXPECT_EQ(lastStatus(), kStatus + "0 | 60 fps | wrap-around on | brush 1");
  load("hazocell-0.txt");
  EXPECT_EQ(std::memcmp(board.data(), hazo::board.cells().data(), sizeof(float) * board.size()), 0);
}

// With a name chosen by --save, w writes under it, then NAME-2.EXT and so on; as RLE for
// NAME.rle, which loads back as the same board; a board of other degrees is not written
// as RLE, and the status says which cell.
TEST_F(WriteBoard, ChosenNameAndRle) {
  common::chosenSaveName = "run.rle";
  script.idle(2).text(" w").text("w");
  run();
  EXPECT_EQ(err, "");
  EXPECT_THAT(display.statuses, testing::Contains(HasSubstr("| held | brush 1 | wrote run.rle")));
  EXPECT_THAT(display.statuses, testing::Contains(HasSubstr("| held | brush 1 | wrote run-2.rle")));
  std::stringstream text;
  text << std::ifstream("run.rle").rdbuf();
  EXPECT_EQ(text.str(), "x = 64, y = 32, rule = B3/S23\n10$9b3o!\n");
  load("run-2.rle");
  EXPECT_EQ(hazo_test::nonzeroCells().size(), 3u);
  EXPECT_EQ(hazo::m[9][10], 1.0f);

  hazo::m[4][3] = 0.5f;
  display.statuses.clear();
  script.text("w");
  run();
  EXPECT_EQ(err, "hazocell: run.rle: cannot write the board: cell (4, 3) has degree 0.5, and RLE holds only 0 and 1\n");
  EXPECT_THAT(display.statuses,
              testing::Contains(HasSubstr("| cannot write run.rle: cell (4, 3) has degree 0.5, and RLE holds only 0 and 1")));
  EXPECT_FALSE(std::filesystem::exists("run-3.rle"));
}

// In a folder where no file can be made (sysfs refuses even root), w says why, and the
// run goes on.
TEST_F(WriteBoard, FolderThatCannotBeWrittenIsSaid) {
  std::error_code error;
  std::filesystem::current_path("/sys", error);
  if (error) GTEST_SKIP() << "no /sys here";
  script.text("w").idle(2);
  run();
  EXPECT_EQ(err, "hazocell: hazocell-0.txt: cannot write the board: Permission denied\n");
  EXPECT_THAT(display.statuses, testing::Contains(HasSubstr("| cannot write hazocell-0.txt: Permission denied")));
  EXPECT_THAT(display.offered, testing::IsEmpty());
  EXPECT_EQ(common::gen, 2);
}

// The shortest text within 9 characters that atof reads back as the same float.
TEST(DegreeText, ShortestExactText) {
  struct Case {
    float v;
    const char* text;
    bool exact;
  };
  const Case cases[] = {
      {0.0f, "0", true},
      {-0.0f, "-0", true},
      {1.0f, "1", true},
      {0.5f, ".5", true},
      {0.07f, ".07", true},
      {-0.25f, "-.25", true},
      {1.5f, "1.5", true},
      {1e-5f, "1e-5", true},
      // Six characters either way: the plain text wins the tie.
      {0.00025f, ".00025", true},
      {-0.00025f, "-.00025", true},
      {25000.0f, "25000", true},
      {1e30f, "1e30", true},
      {123456792.0f, "123456790", true},
      {0.123456789f, ".12345679", true},
      {std::nextafter(1.0f, 0.0f), ".99999994", true},
      {std::nextafter(0.125f, 1.0f), ".12500001", true},
      // Below 0.125 nine characters run out: the nearest text that fits.
      {std::bit_cast<float>(0x3DCCCCD0u), ".10000002", false},  // 0.1f and three steps
      {3.4028235e38f, "3.4028e38", false},
      {1.4e-45f, "1e-45", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool exact = !c.exact;
    EXPECT_EQ(common::degreeText(c.v, exact), c.text);
    EXPECT_EQ(exact, c.exact);
  }
}

// Every degree of the random filler is exact, and so is any float from 0.125 to 10, the
// range of most degrees the rules make; no text holds the end mark E or passes 9.
TEST(DegreeText, ExactWhereTheReadmeSaysSo) {
  for (int r = 0; r <= 100; r++) {
    const float v = static_cast<float>(r * 0.01);
    bool exact = false;
    const std::string t = common::degreeText(v, exact);
    EXPECT_TRUE(exact) << r;
    EXPECT_LE(t.size(), 4u) << t;
  }
  std::mt19937 random(7);
  for (auto range : {std::uniform_real_distribution<float>(0.125f, 1.0f), std::uniform_real_distribution<float>(1.0f, 10.0f)}) {
    for (int i = 0; i < 10000; i++) {
      const float v = range(random);
      bool exact = false;
      const std::string t = common::degreeText(v, exact);
      ASSERT_TRUE(exact) << v;
      ASSERT_LE(t.size(), common::kDegreeRoom);
      ASSERT_EQ(t.find('E'), std::string::npos);
      ASSERT_EQ(static_cast<float>(std::atof(t.c_str())), v) << t;
    }
  }
}

}  // namespace
