// The built programs drawing in a real terminal: each runs in a private tmux server with
// no window system, and the captured screen shows the legend at its places and blocks of
// the ramp colours where the board has cells; on every way out the terminal is restored.
#include <gtest/gtest.h>


#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "tests/e2e/gif_read.h"
#include "tests/e2e/process.h"
#include "tests/e2e/tmux.h"
#include "tests/support/temp_dir.h"

namespace {

// 24-bit colour 0xRRGGBB of ramp step i: register (i, 0, 4i + 3), round(v * 255 / 63).
std::uint32_t ramp(int i) {
  auto to8 = [](std::uint32_t v) { return (v * 255 + 31) / 63; };
  return to8(i) << 16 | to8(4 * i + 3);
}

// One character cell of a captured screen: its character (UTF-8) and foreground colour.
struct Cell {
  std::string ch = " ";
  std::uint32_t fg = 0;
};

// The screen as capture-pane -e gives it: characters with the SGR escapes that colour
// them, the colour state running on from one line to the next.
struct Screen {
  std::vector<std::vector<Cell>> rows;

  Cell at(int column, int row) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    const auto& r = rows[row];
    return column >= 0 && column < static_cast<int>(r.size()) ? r[column] : Cell{};
  }
  std::string text(int column, int row, std::size_t length) const {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += at(column + static_cast<int>(i), row).ch;
    return s;
  }
  // The colour a text shows in; 0 when it is not there.
  std::uint32_t textColour(int column, int row, const std::string& text) const {
    return this->text(column, row, text.size()) == text ? at(column, row).fg : 0;
  }
};

void applySgr(const std::string& params, std::uint32_t& fg) {
  std::vector<int> p;
  std::string field;
  for (char c : params + ";") {
    if (c == ';' || c == ':') {
      p.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
      field.clear();
    } else {
      field += c;
    }
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == 0 || p[i] == 39) fg = 0;
    if ((p[i] == 38 || p[i] == 48) && i + 1 < p.size()) {
      bool rgb = p[i + 1] == 2 && i + 4 < p.size();
      if (p[i] == 38 && rgb) fg = static_cast<std::uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
      i += rgb ? 4 : 2;
    }
  }
}

Screen parseScreen(const std::string& captured) {
  Screen s;
  s.rows.emplace_back();
  std::uint32_t fg = 0;
  for (std::size_t i = 0; i < captured.size();) {
    unsigned char c = static_cast<unsigned char>(captured[i]);
    if (c == '\n') {
      s.rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
      std::size_t end = captured.find_first_of("ABCDEFGHJKSTfhlmnsu", i + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') applySgr(captured.substr(i + 2, end - i - 2), fg);
      i = end + 1;
    } else {
      std::size_t size = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      s.rows.back().push_back(Cell{captured.substr(i, size), fg});
      i += size;
    }
  }
  return s;
}

using e2e::TmuxPane;
using e2e::waitFor;

Screen screenOf(TmuxPane& t) { return parseScreen(t.capture()); }

bool waitForText(TmuxPane& t, int column, int row, const std::string& text) {
  return e2e::waitFor([&] { return screenOf(t).text(column, row, text.size()) == text; }, 15);
}

// The terminal's mouse reporting, as tmux keeps it for the pane: any motion, motion with
// a button, presses, and the SGR form.
const char* const kMouseFlags = "#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}";

// The program is gone and has left the pane as it found it: the normal screen, the
// cursor shown, no mouse reporting and the same terminal settings.
void expectRestored(TmuxPane& t) {
  EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1\n");
  EXPECT_EQ(t.format(kMouseFlags), "0000\n");
  EXPECT_FALSE(t.before().empty());
  EXPECT_EQ(t.after(), t.before());
}

// Loads the pattern file at the menu and waits for the run's first frame.
bool startRun(TmuxPane& t, const std::string& welcome, const std::string& file, const std::string& title) {
  if (!waitForText(t, 0, 0, welcome)) return false;
  t.type("1" + file);
  t.press("Enter");
  return waitForText(t, 0, 33, title);
}

// Esc back to the menu, 0 to leave: the program ends with 0 and the terminal as it was.
void leaveByTheMenu(TmuxPane& t, const std::string& welcome) {
  t.press("Escape");
  ASSERT_TRUE(waitForText(t, 0, 0, welcome)) << t.text();
  EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1\n");
  t.type("0");
  ASSERT_TRUE(t.ended());
  EXPECT_EQ(t.status(), 0);
  expectRestored(t);
}

struct Text {
  int column, row;
  std::string text;
};

void expectTexts(const Screen& s, const std::vector<Text>& texts) {
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(s.text(t.column, t.row, t.text.size()), t.text);
    EXPECT_EQ(s.at(t.column, t.row).fg, ramp(15));
  }
}

// A board cell's half (0 the left column, 1 the right) shows a block of ramp step
// `step`, or a blank for -1.
struct Half {
  int x, y, half, step;
};

void expectHalves(const Screen& s, const std::vector<Half>& halves) {
  for (const Half& h : halves) {
    SCOPED_TRACE(std::to_string(h.x) + "," + std::to_string(h.y) + " half " + std::to_string(h.half));
    Cell c = s.at(2 * h.x + h.half, h.y);
    if (h.step < 0) {
      EXPECT_EQ(c.ch, " ");
    } else {
      EXPECT_EQ(c.ch, "\u2588");
      EXPECT_EQ(c.fg, ramp(h.step));
    }
  }
}

}  // namespace

// No window system, so auto chooses the terminal. still.txt: a block of degree 1, one cell
// of 0.2 (step 3) and one of 0.4 (step 6), none of them changing.
TEST(TerminalDisplay, HazocellBoardStatisticsAndWayBack) {
  REQUIRE_TMUX();
  TmuxPane t(140, 40, HAZOCELL_BIN, {});
  ASSERT_TRUE(startRun(t, "Wellcome to Hazo Life!", "still.txt", "Hazo Game of Life")) << t.text();
  EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "1 0\n");
  Screen s = screenOf(t);
  expectTexts(s, {{0, 33, "Hazo Game of Life"}, {100, 33, "(P)ause   (S)tats"}, {110, 34, "Esc to exit"}});
  expectHalves(s, {{10, 10, 0, 15}, {10, 10, 1, 15}, {11, 11, 1, 15}, {30, 5, 0, 3}, {30, 5, 1, 3},
                   {40, 20, 0, 6}, {40, 20, 1, 6}, {0, 0, 0, -1}, {50, 25, 1, -1}});
  // The line under the board at pixel row 320 runs along the top of character row 32.
  EXPECT_EQ(s.at(64, 32).ch, "\u2594");
  EXPECT_EQ(s.at(64, 32).fg, ramp(15));

  // A cursor key arrives as Esc [ A but reads as 0 then 72, neither of which ends the run.
  t.press("Up");
  t.type("s");
  ASSERT_TRUE(waitForText(t, 0, 0, "Hazo Life Stats")) << t.text();
  // The census of the board: 4 cells of 1, 2042 of 0, none in [0.5, 1), 2 below 0.5.
  expectTexts(screenOf(t), {{0, 3, "Number of Generations:"}, {0, 5, "Number of cells=1:"}, {38, 5, "4 "},
                           {0, 7, "Number of cells=0:"}, {38, 7, "2042 "}, {0, 9, "Number of 0.5<=cells<1:"},
                           {38, 9, "0 "}, {0, 11, "Number of 0<cells<0.5:"}, {38, 11, "2 "},
                           {0, 20, "Press any key..."}});
  t.type("x");
  ASSERT_TRUE(waitForText(t, 0, 33, "Hazo Game of Life")) << t.text();

  leaveByTheMenu(t, "Wellcome to Hazo Life!");
}

// vstill.txt: a block of (1, 0), a cell (0, 0.5) and a cell (0, 0.2); after the first step
// every empty cell has death 1, which only the component view shows.
TEST(TerminalDisplay, VekcellBothViews) {
  REQUIRE_TMUX();
  TmuxPane t(140, 40, VEKCELL_BIN, {"--display", "terminal"});
  ASSERT_TRUE(startRun(t, "Wellcome to VEK Life!", "vstill.txt", "VEK Game of Life")) << t.text();
  const std::vector<Text> legend = {
      {0, 33, "VEK Game of Life"}, {78, 33, "(V)EK/projection in FL  (S)tats"}, {96, 34, "(P)ause  Esc to exit"}};
  Screen s = screenOf(t);
  expectTexts(s, legend);
  // Projections 1, 0.25 and just under 0.4 (the float 0.2 is a little above 0.2): steps
  // 15, 3 and 5, over both columns of the cell.
  expectHalves(s, {{10, 10, 0, 15}, {11, 11, 1, 15}, {30, 5, 0, 3}, {30, 5, 1, 3}, {40, 20, 0, 5},
                   {40, 20, 1, 5}, {0, 0, 0, -1}, {0, 0, 1, -1}});

  t.type("v");
  ASSERT_TRUE(waitFor([&] { return screenOf(t).at(1, 0).ch == "\u2588"; })) << t.text();
  s = screenOf(t);
  expectTexts(s, legend);
  // The life disc in the left column, the death disc in the right.
  expectHalves(s, {{10, 10, 0, 15}, {10, 10, 1, -1}, {30, 5, 0, -1}, {30, 5, 1, 7}, {40, 20, 0, -1},
                   {40, 20, 1, 3}, {0, 0, 0, -1}, {0, 0, 1, 15}});

  t.type("s");
  ASSERT_TRUE(waitForText(t, 0, 0, "VEK Life Stats")) << t.text();
  expectTexts(screenOf(t), {{0, 3, "Number of Generations:"}, {0, 5, "Number of life=1 :"}, {50, 5, "4 "},
                           {0, 13, "Number of projl=1 :"}, {50, 13, "4 "}, {0, 16, "Number of 0<projl<0.5 :"},
                           {50, 16, "2 "}, {0, 20, "Press any key..."}});
  t.type("x");
  ASSERT_TRUE(waitForText(t, 0, 33, "VEK Game of Life")) << t.text();
  leaveByTheMenu(t, "Wellcome to VEK Life!");
}

// A terminal one row taller than the picture shows the run's status on that row, and a
// single step while the run is held moves it on by exactly one generation.
TEST(TerminalDisplay, StatusLineUnderThePicture) {
  REQUIRE_TMUX();
  TmuxPane t(128, 36, HAZOCELL_BIN, {"--display", "terminal"});
  ASSERT_TRUE(startRun(t, "Wellcome to Hazo Life!", "blinker.txt", "Hazo Game of Life")) << t.text();
  t.type(" ");
  const std::string line = "Hazo Game of Life | frame of generation ";
  ASSERT_TRUE(waitFor([&] { return t.text().find("| held") != std::string::npos; })) << t.text();
  const std::string held = screenOf(t).text(0, 35, 128);
  ASSERT_EQ(held.rfind(line, 0), 0u) << held;
  const long shown = std::atol(held.c_str() + line.size());
  const std::string next = line + std::to_string(shown + 1) + " | 60 fps | wrap-around on | held";
  t.type("n");
  EXPECT_TRUE(waitForText(t, 0, 35, next)) << t.text();
  leaveByTheMenu(t, "Wellcome to Hazo Life!");
}

// A signal in the middle of a recorded run: the program ends by it, as the shell reports,
// the terminal is back as it was, and the recording is complete. The terminal shows at
// most 60 frames a second when no pace is asked for.
TEST(TerminalDisplay, RestoredAfterSigterm) {
  REQUIRE_TMUX();
  testing_support::TempDir dir;
  std::string gif = dir.file("run.gif");
  TmuxPane t(140, 40, HAZOCELL_BIN, {"--display", "terminal", "--record", gif});
  ASSERT_TRUE(startRun(t, "Wellcome to Hazo Life!", "blinker.txt", "Hazo Game of Life")) << t.text();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  t.signalProgram(SIGTERM);
  ASSERT_TRUE(t.ended());
  EXPECT_EQ(t.status(), 128 + SIGTERM);
  expectRestored(t);

  e2e::Gif recording;
  std::string why;
  ASSERT_TRUE(e2e::readGif(gif, recording, why)) << why;
  ASSERT_GE(recording.frames.size(), 3u);
  EXPECT_GE(e2e::meanDelayCs(recording), 1.5);
}

// When no display can open, graphics start fails with the report naming why, waits for a
// key and ends with exit code 1, leaving the terminal as it was.
TEST(TerminalDisplay, NoDisplayGivesTheFailureReport) {
  REQUIRE_TMUX();
  struct Case {
    int columns, rows;
    std::vector<std::string> args;
    std::string why;
  };
  for (const Case& c : {Case{80, 24, {}, "fewer than the 128 x 35 needed"},
                        Case{140, 40, {"--display", "window"},
                             CELLS_HAVE_WINDOW ? "no window system is reachable" : "this build has no window"}}) {
    SCOPED_TRACE(c.why);
    TmuxPane t(c.columns, c.rows, HAZOCELL_BIN, c.args);
    ASSERT_TRUE(waitFor([&] { return t.text().find("Wellcome to Hazo Life!") != std::string::npos; }));
    t.type("1still.txt");
    t.press("Enter");
    ASSERT_TRUE(waitFor([&] { return t.text().find("Cualquier tecla para finalizar... ") != std::string::npos; }))
        << t.text();
    std::string report = t.text();
    EXPECT_NE(report.find("Error cargando gr\u00e1ficos:"), std::string::npos) << report;
    EXPECT_NE(report.find(c.why), std::string::npos) << report;
    EXPECT_EQ(t.status(), -1);  // still waiting for the key
    t.type("x");
    ASSERT_TRUE(t.ended());
    EXPECT_EQ(t.status(), 1);
    expectRestored(t);
  }
}

// The mouse through the terminal's reports, typed into the pane: while held, a drag
// paints a line of cells, the right button erases one, the status names the cell under
// the pointer, and w writes the board with them. Reporting is on during the run only.
TEST(TerminalDisplay, MouseDrawsOnTheBoard) {
  REQUIRE_TMUX();
  testing_support::TempDir dir;
  e2e::writeFile(dir.file("still.txt"), e2e::readFile(FIXTURES_DIR "/e2e/still.txt"));
  TmuxPane t(128, 36, HAZOCELL_BIN, {"--display", "terminal", "still.txt"}, {}, dir.file(""));
  ASSERT_TRUE(waitForText(t, 0, 33, "Hazo Game of Life")) << t.text();
  // tmux keeps the widest of the three reporting modes asked for: any motion.
  EXPECT_EQ(t.format(kMouseFlags), "1001\n");
  t.type(" ");
  ASSERT_TRUE(waitFor([&] { return t.text().find("| held") != std::string::npos; })) << t.text();
  // Character cell (column, row) from 1 holds page pixels 5 (column - 1) .. + 4 across and
  // 10 (row - 1) .. + 9 down: board cell (2, 2) is at column 5 or 6, row 3.
  t.type("\x1b[<0;6;3M\x1b[<32;42;3M\x1b[<0;42;3m\x1b[<2;22;11M\x1b[<2;22;11m");
  ASSERT_TRUE(waitFor([&] { return t.text().find("| x 10 y 10 degree 0") != std::string::npos; })) << t.text();
  const Screen s = screenOf(t);
  for (int x = 2; x <= 20; x++) {
    EXPECT_EQ(s.at(2 * x, 2).ch, "\u2588") << x;
    EXPECT_EQ(s.at(2 * x, 2).fg, ramp(15)) << x;
  }
  EXPECT_EQ(s.at(20, 10).ch, " ");
  EXPECT_EQ(s.at(22, 10).fg, ramp(15)) << "the block's other cells stay";
  t.type("w");
  std::string written;
  ASSERT_TRUE(waitFor([&] {
    written = e2e::shell("cat " + e2e::quoted(dir.file("")) + "/hazocell-*.txt 2>/dev/null");
    return written.find("E\n") != std::string::npos;
  })) << t.text();
  // Records by x, then y: the line on row 2, the block without (10, 10), 0.2 and 0.4.
  std::map<std::pair<int, int>, std::string> cells = {
      {{10, 11}, "1"}, {{11, 10}, "1"}, {{11, 11}, "1"}, {{30, 5}, ".2"}, {{40, 20}, ".4"}};
  for (int x = 2; x <= 20; x++) cells[{x, 2}] = "1";
  std::string expected;
  for (const auto& [cell, degree] : cells)
    expected += std::to_string(cell.first) + "\n" + std::to_string(cell.second) + "\n" + degree + "\n";
  EXPECT_EQ(written, expected + "E\n");
  leaveByTheMenu(t, "Wellcome to Hazo Life!");
}
