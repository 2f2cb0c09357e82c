// vekcell's hot paths: one generation step, one frame in each view on the in-memory
// device (no window, no recording), a whole frame with its step, and batch mode's
// generations per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

// Both programs' folders are on the include path of this one binary, and both have a
// board.h and a screens.h: name vekcell's by their folder.
#include "vekcell/board.h"
#include "vekcell/screens.h"
#include "common/run.h"
#include "tools.h"

namespace {

// A busy board: half the cells alive with mixed degrees, the rest (0, 1).
void busyBoard() {
  tools::srand(2024);
  vek::fill(50, 30);
}

void openHeadless() {
  tools::DisplaySettings settings;
  settings.display = "none";
  tools::configureDisplay(settings);
  IniGraphics();
  vek::iniPalette();
}

void BM_VekTrans(benchmark::State& state) {
  common::cyclic = static_cast<std::int16_t>(state.range(0));
  busyBoard();
  for (auto _ : state) {
    vek::trans();
    benchmark::DoNotOptimize(vek::board.cells().data());
  }
}
BENCHMARK(BM_VekTrans)->Arg(1)->Arg(0)->ArgName("cyclic");

// The routes of trans, as for hazocell: fast and portable on the busy board; block, a
// random board with a 2 x 2 block of life degree -20 and one of -100; extended, a board
// whose every neighbourhood holds a death degree of 1e-30; definition, transExtended.
enum Route { kFast, kPortable, kBlock, kExtended, kDefinition };

void BM_VekRoute(benchmark::State& state) {
  const auto route = static_cast<Route>(state.range(0));
  common::cyclic = 1;
  busyBoard();
  if (route == kBlock) {
    tools::srand(3);
    vek::fill(35, 40);
    for (int x : {20, 21})
      for (int y : {10, 11}) vek::m[x][y].l = -20.0f;
    for (int x : {40, 41})
      for (int y : {20, 21}) vek::m[x][y].l = -100.0f;
  }
  if (route == kExtended)
    for (int x = 0; x < vek::MAXX; x += 3)
      for (int y = 0; y < vek::MAXY; y += 3) vek::m[x][y].d = 1e-30f;
  vek::board.useStepKernel(route == kPortable ? common::StepKernel::portable : common::fastestStepKernel());
  static vek::Board board;
  board = vek::board;  // its marks and census with it
  for (auto _ : state) {
    vek::board = board;
    if (route == kDefinition)
      vek::transExtended();
    else
      vek::trans();
    benchmark::DoNotOptimize(vek::board.cells().data());
  }
  vek::board.useStepKernel(common::fastestStepKernel());
}
BENCHMARK(BM_VekRoute)->ArgName("route")->Arg(kFast)->Arg(kPortable)->Arg(kBlock)->Arg(kExtended)->Arg(kDefinition);

// A board whose out-of-range degrees persist, stepped on in place: a random board after
// 200 generations (ring:0), and the same board with a 4 x 4 block of -20 (both degrees)
// inside a ring of cells (0, 1e-30) (ring:1). No rule assigns them: every cell of the
// ring touches the block, so its life and death sums are below 0, and a cell that is not
// live (life degree 0 or less) keeps both degrees at such sums; so do the block's cells.
// A ring of life degree 1e-30 would be live and assigned 0 at once, and with the block's
// death degree 0 the ring's corners (five neighbours outside) would meet death sums in
// (4, 6) and be assigned. So the ring's neighbourhoods take the defined sums every step
// while the marks stay as they are; the ring's figure against the other's is the cost of
// those cells.
void BM_VekPersist(benchmark::State& state) {
  common::cyclic = 1;
  tools::srand(5);
  static vek::Board b;
  b.reset(vek::MAXX, vek::MAXY, vek::Rule{});
  b.fill(35, 40);
  for (int gen = 0; gen < 200; gen++) b.trans();
  if (state.range(0) != 0)
    for (int x = 19; x <= 24; x++)
      for (int y = 9; y <= 14; y++) {
        const bool ring = x == 19 || x == 24 || y == 9 || y == 14;
        b.set(x, y, ring ? vek::bdlv{0.0f, 1e-30f} : vek::bdlv{-20.0f, -20.0f});
      }
  for (int gen = 0; gen < 20; gen++) b.trans();
  for (auto _ : state) {
    b.trans();
    benchmark::DoNotOptimize(b.cells().data());
  }
}
BENCHMARK(BM_VekPersist)->ArgName("ring")->Arg(0)->Arg(1);

void BM_VekPaint(benchmark::State& state) {
  busyBoard();
  openHeadless();
  common::pause = 0;
  vek::proj = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) vek::paint();
  vek::proj = 1;
  closegraph();
}
BENCHMARK(BM_VekPaint)->Arg(1)->Arg(0)->ArgName("proj");

// What a run does per generation in either view: the frame and trans, from the busy
// board (and the marks trans keeps of its degrees) each time.
void BM_VekFrame(benchmark::State& state) {
  busyBoard();
  static vek::Board busy;
  busy = vek::board;
  openHeadless();
  common::pause = 0;
  vek::proj = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    vek::board = busy;
    vek::paint();
    vek::trans();
  }
  vek::proj = 1;
  closegraph();
}
BENCHMARK(BM_VekFrame)->Arg(1)->Arg(0)->ArgName("proj");

// One step of a random board of side x side/2 cells (64 x 32 takes the default board's
// route, any other the band kernel) on the given threads, timed per cell; rule 1 takes
// unequal widths, 0.5,2,3,4.5/4,5.5,6,7.5.
void BM_VekBoardStep(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = w == 64 ? 32 : w;
  vek::Rule rule;
  if (state.range(2) != 0) rule = vek::Rule{{0.5f, 2, 3, 4.5f}, {4, 5.5f, 6, 7.5f}, 0};
  vek::Board board(w, h, rule);
  board.useThreads(static_cast<int>(state.range(1)));
  tools::srand(2024);
  board.fill(50, 30);
  for (int k = 0; k < 20; k++) board.trans();  // past the filler's unfixed degrees
  for (auto _ : state) {
    board.trans();
    benchmark::DoNotOptimize(board.cells().data());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_VekBoardStep)
    ->ArgNames({"width", "threads", "rule"})
    ->Args({64, 1, 0})
    ->Args({256, 1, 0})
    ->Args({2048, 1, 0})
    ->Args({2048, 8, 0})
    ->Args({2048, 1, 1})
    ->UseRealTime();

// Batch mode as --batch --generations 100000 --random 30,20 runs it: fill, then trans
// and a census row per generation, into a buffered /dev/null.
void BM_VekBatch(benchmark::State& state) {
  constexpr int kGenerations = 100000;
  std::FILE* out = std::fopen("/dev/null", "w");
  static char buffer[1 << 16];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  common::cyclic = 1;
  for (auto _ : state) {
    tools::srand(1);
    vek::fill(30, 20);
    for (int gen = 1; gen <= kGenerations; gen++) {
      vek::trans();
      vek::batchProgram.writeCensus(out, gen);
    }
  }
  std::fclose(out);
  state.SetItemsProcessed(state.iterations() * kGenerations);
}
BENCHMARK(BM_VekBatch)->Unit(benchmark::kMillisecond);

}  // namespace
