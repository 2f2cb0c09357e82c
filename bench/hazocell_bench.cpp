// hazocell's hot paths: one generation step, one frame on the in-memory device shown on a
// screen that does nothing (no window, no recording), a whole frame with its step, and
// batch mode's generations per second, and a recording of 1000 generations.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

// Both programs' folders are on the include path of this one binary, and both have a
// board.h and a screens.h: name hazocell's by their folder.
#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "backend.h"
#include "common/run.h"
#include "display/record_gif.h"
#include "tools.h"

namespace {

class NullScreen : public tools::Screen {
 public:
  void show(const tools::Page&, const tools::Palette&, const tools::Registers&) override {}
  void wait(int) override {}
};

// Graphics on a screen that does nothing, as a run opens them, and closed again.
void openHeadless() {
  tools::useScreenFactory([](const tools::DisplaySettings&, std::string&) { return std::make_unique<NullScreen>(); });
  IniGraphics();
  hazo::iniPalette();
  common::pause = 0;
}

void closeHeadless() {
  closegraph();
  tools::useScreenFactory({});
}

// A busy board: 60% of the cells get a degree, a third of those exactly 1.
// Kept as a whole board object, so that putting it back copies its marks and census too.
hazo::Board busy;

void busyBoard() {
  tools::srand(2024);
  hazo::fill(60, 33);
  busy = hazo::board;
}

// Each step starts from the same busy board (and its marks), so the figure does not
// drift as the board settles; the copy of 8 KiB is part of the figure. The board is just
// filled, so most of its cells have a neighbour that fixed point cannot sum.
void BM_HazoTrans(benchmark::State& state) {
  common::cyclic = static_cast<std::int16_t>(state.range(0));
  busyBoard();
  for (auto _ : state) {
    hazo::board = busy;
    hazo::trans();
    benchmark::DoNotOptimize(hazo::board.cells().data());
  }
  common::cyclic = 1;
}
BENCHMARK(BM_HazoTrans)->Arg(1)->Arg(0)->ArgName("cyclic");

// The routes of trans, each on the board it is for, from the same board every step (the
// copy of 8 KiB and of the marks is part of the figure): fast, the busy board, every sum
// in double with the fastest build this processor runs; portable, the same board with the
// build for any processor; settled, the busy board after 200 generations, every sum in
// fixed point; settledPortable, that board with the build for any processor; block, a random board with a 2 x 2 block of degree -20 (in the
// double range) and one of -100 (whose 16 neighbourhoods take the extended sums);
// extended, a board whose every neighbourhood holds a degree of 1e-30, so that every sum
// is an extended one; definition, transExtended on the busy board.
enum Route { kFast, kPortable, kBlock, kExtended, kDefinition, kSettled, kSettledPortable };

void BM_HazoRoute(benchmark::State& state) {
  const auto route = static_cast<Route>(state.range(0));
  common::cyclic = 1;
  busyBoard();
  if (route == kBlock) {
    tools::srand(3);
    hazo::fill(35, 40);
    hazo::m[20][10] = hazo::m[21][10] = hazo::m[20][11] = hazo::m[21][11] = -20.0f;
    hazo::m[40][20] = hazo::m[41][20] = hazo::m[40][21] = hazo::m[41][21] = -100.0f;
  }
  if (route == kExtended)
    for (int x = 0; x < hazo::MAXX; x += 3)
      for (int y = 0; y < hazo::MAXY; y += 3) hazo::m[x][y] = 1e-30f;
  if (route == kSettled || route == kSettledPortable)
    for (int gen = 0; gen < 200; gen++) hazo::trans();
  static hazo::Board board;
  board = hazo::board;
  const bool portable = route == kPortable || route == kSettledPortable;
  board.useStepKernel(portable ? common::StepKernel::portable : common::fastestStepKernel());
  for (auto _ : state) {
    hazo::board = board;
    if (route == kDefinition)
      hazo::transExtended();
    else
      hazo::trans();
    benchmark::DoNotOptimize(hazo::board.cells().data());
  }
  hazo::board.useStepKernel(common::fastestStepKernel());
}
BENCHMARK(BM_HazoRoute)->ArgName("route")->Arg(kFast)->Arg(kPortable)->Arg(kBlock)->Arg(kExtended)->Arg(kDefinition)->Arg(kSettled)->Arg(kSettledPortable);

// A board whose out-of-range degrees persist, stepped on in place: a random board after
// 200 generations (ring:0), and the same board with a 4 x 4 block of -20 inside a ring of
// 1e-30 (ring:1), whose neighbourhoods take the defined sums every step while the marks
// stay as they are. The ring's figure against the other's is the cost of those cells.
void BM_HazoPersist(benchmark::State& state) {
  common::cyclic = 1;
  tools::srand(5);
  static hazo::Board b;
  b.reset(hazo::MAXX, hazo::MAXY, hazo::Rule{});
  b.fill(35, 40);
  for (int gen = 0; gen < 200; gen++) b.trans();
  if (state.range(0) != 0)
    for (int x = 19; x <= 24; x++)
      for (int y = 9; y <= 14; y++) b.set(x, y, x == 19 || x == 24 || y == 9 || y == 14 ? 1e-30f : -20.0f);
  for (int gen = 0; gen < 20; gen++) b.trans();
  for (auto _ : state) {
    b.trans();
    benchmark::DoNotOptimize(b.cells().data());
  }
}
BENCHMARK(BM_HazoPersist)->ArgName("ring")->Arg(0)->Arg(1);

// A frame of the busy board (about 60% of the cells drawn) and of a full board (every
// cell a disc in colour 15).
void BM_HazoPaint(benchmark::State& state) {
  busyBoard();
  if (state.range(0))
    for (int x = 0; x < hazo::MAXX; x++)
      for (int y = 0; y < hazo::MAXY; y++) hazo::m[x][y] = 1;
  openHeadless();
  for (auto _ : state) hazo::paint();
  closeHeadless();
}
BENCHMARK(BM_HazoPaint)->Arg(0)->Arg(1)->ArgName("full");

// A frame of a busy board of another size, W x H, at the pitch it is shown with: 65 x 33
// discs of radius 4 9 pixels apart, 128 x 64 discs of radius 2, 320 x 160 squares of 2.
void BM_HazoPaintSize(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  hazo::board.reset(w, h, hazo::Rule{});
  tools::srand(2024);
  hazo::fill(60, 33);
  openHeadless();
  for (auto _ : state) hazo::paint();
  closeHeadless();
  state.counters["cells"] = w * h;
  hazo::board.reset(hazo::MAXX, hazo::MAXY, hazo::Rule{});
}
BENCHMARK(BM_HazoPaintSize)->Args({65, 33})->Args({128, 64})->Args({320, 160})->ArgNames({"w", "h"});

// What a run does per generation: the frame (BeforePaint .. AfterPaint) and trans, from
// the busy board (and its marks) each time.
void BM_HazoFrame(benchmark::State& state) {
  busyBoard();
  openHeadless();
  for (auto _ : state) {
    hazo::board = busy;
    hazo::paint();
    hazo::trans();
  }
  closeHeadless();
}
BENCHMARK(BM_HazoFrame);

// The same with a different busy board every frame, as in a run, where no board comes
// back: the processor cannot learn which cells are drawn.
void BM_HazoFrameVaried(benchmark::State& state) {
  constexpr int kBoards = 64;
  static std::vector<hazo::Board> boards(kBoards);
  for (int k = 0; k < kBoards; k++) {
    tools::srand(static_cast<unsigned>(2024 + k));
    hazo::fill(60, 33);
    boards[static_cast<std::size_t>(k)] = hazo::board;
  }
  openHeadless();
  int k = 0;
  for (auto _ : state) {
    hazo::board = boards[static_cast<std::size_t>(k)];
    k = (k + 1) % kBoards;
    hazo::paint();
    hazo::trans();
  }
  closeHeadless();
}
BENCHMARK(BM_HazoFrameVaried);

// A run as it goes: the frame and trans of each generation, stepping on from the busy
// board, so that every step takes the route a run's boards take from the second
// generation on. Such a board stays busy (about 1470 discs a frame over 10000
// generations, against the 1230 of the board just filled).
void BM_HazoFrameRun(benchmark::State& state) {
  busyBoard();
  openHeadless();
  for (auto _ : state) {
    hazo::paint();
    hazo::trans();
  }
  closeHeadless();
}
BENCHMARK(BM_HazoFrameRun);

// Batch mode as --batch --generations 100000 --random 30,20 runs it: fill, then trans
// and a census row per generation, into a buffered /dev/null.
void BM_HazoBatch(benchmark::State& state) {
  constexpr int kGenerations = 100000;
  std::FILE* out = std::fopen("/dev/null", "w");
  static char buffer[1 << 16];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  common::cyclic = 1;
  for (auto _ : state) {
    tools::srand(1);
    hazo::fill(30, 20);
    for (int gen = 1; gen <= kGenerations; gen++) {
      hazo::trans();
      hazo::batchProgram.writeCensus(out, gen);
    }
  }
  std::fclose(out);
  state.SetItemsProcessed(state.iterations() * kGenerations);
}
BENCHMARK(BM_HazoBatch)->Unit(benchmark::kMillisecond);

// A screen that appends every page to a recording written straight into /dev/null, ten
// frames a second.
class RecordingScreen : public tools::Screen {
 public:
  explicit RecordingScreen(tools::GifRecorder& recorder) : recorder_(recorder) {}
  void show(const tools::Page& page, const tools::Palette& palette, const tools::Registers& registers) override {
    recorder_.add("/dev/null", 10, page, palette, registers, tools::RecordClock::now());
  }
  void wait(int) override {}

 private:
  tools::GifRecorder& recorder_;
};

// What --record adds to a run: 1000 generations of the README's random board (--random
// 35,40 --seed 3), each frame drawn, stepped and recorded, and the recording finished
// (the frames compressed and written). About 900 of the 2048 discs change every
// generation, so nearly every frame is a full page.
void BM_HazoRecord(benchmark::State& state) {
  constexpr int kGenerations = 1000;
  tools::GifRecorder recorder;
  tools::useScreenFactory(
      [&recorder](const tools::DisplaySettings&, std::string&) { return std::make_unique<RecordingScreen>(recorder); });
  IniGraphics();
  hazo::iniPalette();
  common::pause = 0;
  common::cyclic = 1;
  long long bytes = 0;
  for (auto _ : state) {
    recorder.reset();
    tools::srand(3);
    hazo::fill(35, 40);
    for (int gen = 0; gen < kGenerations; gen++) {
      hazo::paint();
      hazo::trans();
    }
    std::string why;
    if (!recorder.finish(tools::RecordClock::now(), why)) state.SkipWithError(why.c_str());
    bytes = recorder.bytesWritten();
  }
  closeHeadless();
  state.SetItemsProcessed(state.iterations() * kGenerations);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HazoRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The step per cell at sizes from 64 x 32 to 4096 x 4096 with the default rule, on one
// thread and on eight, stepping on from a random board (35,40) after 30 generations: the
// figure is the time of one step over the cells (items per second: cells a second).
// rule 1 takes unequal widths (0.5,2,3,4.5) instead.
void BM_HazoSize(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  hazo::Rule rule;
  if (state.range(3) == 1) rule.breaks = common::Breakpoints{0.5f, 2, 3, 4.5f};
  static hazo::Board b;
  b.reset(w, h, rule);
  b.useThreads(threads);
  tools::srand(7);
  b.fill(35, 40);
  for (int k = 0; k < 30; k++) b.trans();
  for (auto _ : state) b.trans();
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_HazoSize)
    ->ArgNames({"w", "h", "threads", "rule"})
    ->Args({64, 32, 1, 0})
    ->Args({256, 128, 1, 0})
    ->Args({1024, 512, 1, 0})
    ->Args({2048, 2048, 1, 0})
    ->Args({2048, 2048, 8, 0})
    ->Args({4096, 4096, 1, 0})
    ->Args({4096, 4096, 8, 0})
    ->Args({64, 32, 1, 1})
    ->Args({1024, 512, 1, 1})
    ->Unit(benchmark::kMicrosecond);
