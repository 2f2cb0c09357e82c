// The built programs' recordings read back with giflib: a batch recording holds every
// generation exactly as it is drawn, a window run's recording survives SIGINT, and the
// frame delays follow the pace that --fps sets.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/gif_read.h"
#include "tests/e2e/process.h"
#include "tests/e2e/xvfb.h"
#include "tests/support/temp_dir.h"

namespace {

// Ramp step i is register (i, 0, 4i + 3) in 6-bit intensities, shown as round(v * 255 / 63).
e2e::Rgb ramp(int i) {
  auto to8 = [](int v) { return (v * 255 + 31) / 63; };
  return {to8(i), 0, to8(4 * i + 3)};
}

// A value is drawn only when above 0, in step floor(15 v), which the palette caps at 15;
// anything else leaves the background, step 0.
e2e::Rgb colourOf(long double v) {
  if (!(v > 0)) return ramp(0);
  long double step = std::floor(15.0L * v);
  return ramp(step > 15 ? 15 : static_cast<int>(step));
}

e2e::Launch launch(const char* program, std::vector<std::string> args) {
  e2e::Launch l;
  l.program = program;
  l.args = std::move(args);
  l.cwd = FIXTURES_DIR "/e2e";
  l.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return l;
}

// The board after some generations, from the program's own dump: one row of degrees per
// cell, x outer and y inner, each degree read back exactly.
std::vector<std::vector<float>> dumpedBoard(const e2e::Launch& start, int generations) {
  e2e::Launch l = start;
  l.args.insert(l.args.end(), {"--batch", "--generations", std::to_string(generations), "--dump", "-"});
  e2e::Outcome o = e2e::run(l, "");
  EXPECT_EQ(o.exitCode, 0) << o.err;
  std::vector<std::vector<float>> cells;
  std::size_t at = o.out.find("\nx,y,");
  if (at == std::string::npos) return cells;
  std::istringstream rows(o.out.substr(o.out.find('\n', at + 1) + 1));
  std::string row;
  while (std::getline(rows, row)) {
    std::vector<float> fields;
    std::istringstream line(row);
    std::string field;
    while (std::getline(line, field, ',')) fields.push_back(std::strtof(field.c_str(), nullptr));
    cells.push_back({fields.begin() + 2, fields.end()});
  }
  return cells;
}

// Where a view draws a cell and what value it draws there.
struct Probe {
  int dx;  // from the cell's left edge; every disc is centred on row 10 y + 5
  long double (*value)(const std::vector<float>& degrees);
};
long double degree(const std::vector<float>& c) { return c[0]; }
long double projection(const std::vector<float>& c) {
  return ((static_cast<long double>(c[0]) - c[1]) + 1) / 2;
}
long double life(const std::vector<float>& c) { return c[0]; }
long double death(const std::vector<float>& c) { return c[1]; }

struct BatchCase {
  const char* name;
  const char* program;
  std::vector<std::string> view;
  std::vector<Probe> probes;
};

class BatchRecording : public testing::TestWithParam<BatchCase> {};

// Seeded random boards give every ramp step; each frame k must show generation k.
TEST_P(BatchRecording, EveryFrameShowsItsGeneration) {
  const BatchCase& c = GetParam();
  const int kGenerations = 6;
  testing_support::TempDir dir;
  std::string path = dir.file("run.gif");
  e2e::Launch start = launch(c.program, {"--random", "60,20", "--seed", "4242"});
  e2e::Launch recorded = start;
  recorded.args.insert(recorded.args.end(), c.view.begin(), c.view.end());
  recorded.args.insert(recorded.args.end(),
                       {"--batch", "--generations", std::to_string(kGenerations), "--record", path});
  e2e::Outcome o = e2e::run(recorded, "");
  ASSERT_EQ(o.exitCode, 0) << o.err;

  e2e::Gif gif;
  std::string why;
  ASSERT_TRUE(e2e::readGif(path, gif, why)) << why;
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 350);
  ASSERT_EQ(gif.frames.size(), static_cast<std::size_t>(kGenerations + 1));
  for (int k = 0; k <= kGenerations; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const e2e::Frame& frame = gif.frames[k];
    EXPECT_EQ(frame.delayCs, 10);
    auto board = dumpedBoard(start, k);
    ASSERT_EQ(board.size(), 2048u);
    int wrong = 0;
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 32; ++y)
        for (const Probe& p : c.probes) {
          e2e::Rgb want = colourOf(p.value(board[x * 32 + y]));
          e2e::Rgb got = frame.at(10 * x + p.dx, 10 * y + 5);
          if (got != want && ++wrong <= 5)
            ADD_FAILURE() << "cell " << x << "," << y << " +" << p.dx << ": got " << got.r << ","
                          << got.g << "," << got.b << ", want " << want.r << "," << want.g << "," << want.b;
        }
    EXPECT_EQ(wrong, 0);
    // The line under the board, in colour 15.
    EXPECT_EQ(frame.at(320, 320), ramp(15));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, BatchRecording,
    testing::Values(BatchCase{"hazocell", HAZOCELL_BIN, {}, {{5, degree}}},
                    BatchCase{"vekcell_projection", VEKCELL_BIN, {}, {{5, projection}}},
                    BatchCase{"vekcell_components", VEKCELL_BIN, {"--view", "components"}, {{3, life}, {7, death}}}),
    [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// A board of another size is recorded whole: at 65 x 33 discs 9 pixels apart, at 320 x
// 160 squares of 2 x 2 pixels, every pixel of them in its cell's colour. One size past
// what the page holds is refused for a recording and for a run, with the largest size,
// and taken by batch mode without one.
TEST(LargeBoardRecording, EveryCellShowsAtItsPitch) {
  struct Case { const char* size; int w, h, pitch; };
  for (Case c : {Case{"65x33", 65, 33, 9}, {"320x160", 320, 160, 2}}) {
    SCOPED_TRACE(c.size);
    // vekcell's projection at the same places; its component view at 2 pixels: the life
    // degree in the square's left column, the death degree in its right one.
    using Value = long double (*)(const std::vector<float>&);
    for (auto [view, probe] : {std::pair<const char*, Value>{"projection", projection}, {"components", life},
                               {"components", death}}) {
      SCOPED_TRACE(view);
      testing_support::TempDir dir;
      const std::string path = dir.file("vek.gif");
      if (c.pitch >= 5 && view != std::string("projection")) continue;
      e2e::Launch start = launch(VEKCELL_BIN, {"--size", c.size, "--random", "60,20", "--seed", "4242"});
      e2e::Launch recorded = start;
      recorded.args.insert(recorded.args.end(), {"--view", view, "--batch", "--generations", "1", "--record", path});
      e2e::Outcome o = e2e::run(recorded, "");
      ASSERT_EQ(o.exitCode, 0) << o.err;
      e2e::Gif gif;
      std::string why;
      ASSERT_TRUE(e2e::readGif(path, gif, why)) << why;
      ASSERT_EQ(gif.frames.size(), 2u);
      auto board = dumpedBoard(start, 1);
      ASSERT_EQ(board.size(), static_cast<std::size_t>(c.w * c.h));
      const int dx = c.pitch >= 5 ? c.pitch / 2 : probe == death ? 1 : 0, dy = c.pitch >= 5 ? c.pitch / 2 : 0;
      int wrong = 0;
      for (int x = 0; x < c.w; ++x)
        for (int y = 0; y < c.h; ++y) {
          const e2e::Rgb want = colourOf(probe(board[static_cast<std::size_t>(x) * c.h + y]));
          for (int down = 0; down < (c.pitch >= 5 ? 1 : c.pitch); ++down)
            if (gif.frames[1].at(c.pitch * x + dx, c.pitch * y + dy + down) != want && ++wrong <= 5)
              ADD_FAILURE() << "vekcell cell " << x << "," << y;
        }
      EXPECT_EQ(wrong, 0);
    }
    const int kGenerations = 2;
    testing_support::TempDir dir;
    const std::string path = dir.file("large.gif");
    e2e::Launch start = launch(HAZOCELL_BIN, {"--size", c.size, "--random", "60,20", "--seed", "4242"});
    e2e::Launch recorded = start;
    recorded.args.insert(recorded.args.end(), {"--batch", "--generations", std::to_string(kGenerations), "--record", path});
    e2e::Outcome o = e2e::run(recorded, "");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    e2e::Gif gif;
    std::string why;
    ASSERT_TRUE(e2e::readGif(path, gif, why)) << why;
    ASSERT_EQ(gif.frames.size(), static_cast<std::size_t>(kGenerations + 1));
    const e2e::Frame& frame = gif.frames[kGenerations];
    auto board = dumpedBoard(start, kGenerations);
    ASSERT_EQ(board.size(), static_cast<std::size_t>(c.w * c.h));
    // A disc's centre and its four extremes; a square's every pixel.
    const int r = (c.pitch - 1) / 2;
    const std::vector<std::pair<int, int>> probes =
        c.pitch >= 5 ? std::vector<std::pair<int, int>>{{0, 0}, {r, 0}, {-r, 0}, {0, r}, {0, -r}}
                     : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const int offset = c.pitch >= 5 ? c.pitch / 2 : 0;
    int wrong = 0;
    for (int x = 0; x < c.w; ++x)
      for (int y = 0; y < c.h; ++y)
        for (auto [dx, dy] : probes) {
          const e2e::Rgb want = colourOf(board[static_cast<std::size_t>(x) * c.h + y][0]);
          const e2e::Rgb got = frame.at(c.pitch * x + offset + dx, c.pitch * y + offset + dy);
          if (got != want && ++wrong <= 5) ADD_FAILURE() << "cell " << x << "," << y << " +" << dx << "," << dy;
        }
    EXPECT_EQ(wrong, 0);
    if (c.pitch * c.w < 640) {
      EXPECT_EQ(frame.at(c.pitch * c.w, c.pitch / 2), ramp(0)) << "past the board";
    }
    EXPECT_EQ(frame.at(320, 320), ramp(15));
  }

  testing_support::TempDir dir;
  const std::string refusal = "hazocell: --size 321x160: too large to show (at most 320x160, 2 pixels a cell)";
  const e2e::Outcome recording =
      e2e::run(launch(HAZOCELL_BIN, {"--batch", "--generations", "2", "--size", "321x160", "--record", dir.file("no.gif")}), "");
  EXPECT_EQ(recording.exitCode, 2);
  EXPECT_NE(recording.err.find(refusal), std::string::npos) << recording.err;
  const e2e::Outcome run = e2e::run(launch(HAZOCELL_BIN, {"--size", "321x160"}), "0");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
  const e2e::Outcome batch = e2e::run(launch(HAZOCELL_BIN, {"--batch", "--size", "321x160", "--generations", "2"}), "");
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  const e2e::Outcome vekRecording =
      e2e::run(launch(VEKCELL_BIN, {"--batch", "--generations", "2", "--size", "321x160", "--record", dir.file("no.gif")}), "");
  EXPECT_EQ(vekRecording.exitCode, 2);
  EXPECT_NE(vekRecording.err.find("vekcell: --size 321x160: too large to show (at most 320x160"), std::string::npos)
      << vekRecording.err;
}

// A window run on SDL's dummy driver, recording with this pace until SIGINT ends it.
struct WindowRun {
  e2e::Outcome outcome;
  e2e::Gif gif;
  bool read = false;
  std::string why;
};
WindowRun recordWindowRun(const char* program, const char* pattern, std::vector<std::string> pace,
                          std::chrono::milliseconds length) {
  WindowRun r;
  testing_support::TempDir dir;
  std::string path = dir.file("window.gif");
  e2e::Launch l = launch(program, {"--display", "window", "--record", path});
  l.args.insert(l.args.end(), pace.begin(), pace.end());
  l.env = {"SDL_VIDEODRIVER=dummy"};
  l.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  l.timeoutSeconds = 30;
  e2e::Running running(l);
  running.write(std::string("1") + pattern + "\n");
  e2e::waitForRecording(path);
  std::this_thread::sleep_for(length);
  running.signal(SIGINT);
  r.outcome = running.wait();
  r.read = e2e::readGif(path, r.gif, r.why);
  return r;
}

TEST(WindowRecording, ValidAfterSigint) {
  REQUIRE_WINDOW();
  for (const char* program : {HAZOCELL_BIN, VEKCELL_BIN}) {
    SCOPED_TRACE(program);
    WindowRun r = recordWindowRun(program, program == std::string(HAZOCELL_BIN) ? "still.txt" : "vstill.txt",
                                  {}, std::chrono::milliseconds(700));
    EXPECT_EQ(r.outcome.signal, SIGINT) << "exit code " << r.outcome.exitCode << ": " << r.outcome.err;
    ASSERT_TRUE(r.read) << r.why;
    ASSERT_GE(r.gif.frames.size(), 1u);
    EXPECT_EQ(r.gif.width, 640);
    // still.txt and vstill.txt both have a block of step 15 at (10, 10).
    EXPECT_EQ(r.gif.frames.back().at(105, 105), ramp(15));
  }
}

// --fps N spaces the frames 100 / N centiseconds apart at the least, and never less than
// the 2 cs that viewers play as asked (pages that come faster share a frame). A loaded
// machine may make frames later but never sooner, so no row has an upper bound of its
// own; a slower pace must still give longer frames than a faster one.
TEST(WindowRecording, FpsSetsTheFrameDelays) {
  REQUIRE_WINDOW();
  struct Case {
    int fps;
    double minCs;
  };
  std::vector<double> averages;
  for (Case c : {Case{100, 2}, Case{20, 4.5}, Case{5, 19}}) {
    SCOPED_TRACE(c.fps);
    WindowRun r = recordWindowRun(HAZOCELL_BIN, "blinker.txt", {"--fps", std::to_string(c.fps)},
                                  std::chrono::milliseconds(1500));
    ASSERT_TRUE(r.read) << r.why;
    ASSERT_GE(r.gif.frames.size(), 4u);
    averages.push_back(e2e::meanDelayCs(r.gif));
    EXPECT_GE(averages.back(), c.minCs);
    for (const e2e::Frame& f : r.gif.frames) EXPECT_GE(f.delayCs, 2);
  }
  EXPECT_LT(averages[1], averages[2]) << "--fps 20 against --fps 5";
}

}  // namespace
