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
  vek::clearHalo();
  for (auto _ : state) {
    vek::trans();
    benchmark::DoNotOptimize(vek::m);
  }
}
BENCHMARK(BM_VekTrans)->Arg(1)->Arg(0)->ArgName("cyclic");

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
// board each time.
void BM_VekFrame(benchmark::State& state) {
  busyBoard();
  static vek::bdlv busy[vek::MAXX][vek::MAXY];
  std::memcpy(busy, vek::m, sizeof busy);
  openHeadless();
  common::pause = 0;
  vek::proj = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    std::memcpy(vek::m, busy, sizeof busy);
    vek::paint();
    vek::trans();
  }
  vek::proj = 1;
  closegraph();
}
BENCHMARK(BM_VekFrame)->Arg(1)->Arg(0)->ArgName("proj");

// Batch mode as --batch --generations 100000 --random 30,20 runs it: fill, then trans
// and a census row per generation, into a buffered /dev/null.
void BM_VekBatch(benchmark::State& state) {
  constexpr int kGenerations = 100000;
  std::FILE* out = std::fopen("/dev/null", "w");
  static char buffer[1 << 16];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  common::cyclic = 1;
  vek::clearHalo();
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
