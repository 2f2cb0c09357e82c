// vekcell's hot paths: one generation step, and one frame in each view on the in-memory
// device (no window, no recording).
#include <benchmark/benchmark.h>

// Both programs' folders are on the include path of this one binary, and both have a
// board.h and a screens.h: name vekcell's by their folder.
#include "../vekcell/board.h"
#include "../vekcell/screens.h"
#include "run.h"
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

}  // namespace
