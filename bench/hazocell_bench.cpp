// hazocell's hot paths: one generation step, one frame on the in-memory device shown on a
// screen that does nothing (no window, no recording), a whole frame with its step, and
// batch mode's generations per second.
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
#include "tools.h"

namespace {

class NullScreen : public tools::Screen {
 public:
  void show(const tools::Page&, const tools::Palette&, const tools::Registers&) override {}
  void wait(int) override {}
};

// A busy board: 60% of the cells get a degree, a third of those exactly 1.
float busy[hazo::MAXX][hazo::MAXY];

void busyBoard() {
  tools::srand(2024);
  hazo::fill(60, 33);
  std::memcpy(busy, hazo::m, sizeof busy);
}

// Each step starts from the same busy board, so the figure does not drift as the board
// settles; the copy of 8 KiB is part of the figure.
void BM_HazoTrans(benchmark::State& state) {
  common::cyclic = static_cast<std::int16_t>(state.range(0));
  busyBoard();
  hazo::clearHalo();
  for (auto _ : state) {
    std::memcpy(hazo::m, busy, sizeof busy);
    hazo::trans();
    benchmark::DoNotOptimize(hazo::m);
  }
  common::cyclic = 1;
}
BENCHMARK(BM_HazoTrans)->Arg(1)->Arg(0)->ArgName("cyclic");

// A frame of the busy board (about 60% of the cells drawn) and of a full board (every
// cell a disc in colour 15).
void BM_HazoPaint(benchmark::State& state) {
  busyBoard();
  if (state.range(0))
    for (auto& column : hazo::m)
      for (float& v : column) v = 1;
  tools::useScreenFactory([](const tools::DisplaySettings&, std::string&) { return std::make_unique<NullScreen>(); });
  IniGraphics();
  hazo::iniPalette();
  common::pause = 0;
  for (auto _ : state) hazo::paint();
  closegraph();
  tools::useScreenFactory({});
}
BENCHMARK(BM_HazoPaint)->Arg(0)->Arg(1)->ArgName("full");

// What a run does per generation: the frame (BeforePaint .. AfterPaint) and trans, from
// the busy board each time.
void BM_HazoFrame(benchmark::State& state) {
  busyBoard();
  tools::useScreenFactory([](const tools::DisplaySettings&, std::string&) { return std::make_unique<NullScreen>(); });
  IniGraphics();
  hazo::iniPalette();
  common::pause = 0;
  for (auto _ : state) {
    std::memcpy(hazo::m, busy, sizeof busy);
    hazo::paint();
    hazo::trans();
  }
  closegraph();
  tools::useScreenFactory({});
}
BENCHMARK(BM_HazoFrame);

// Batch mode as --batch --generations 100000 --random 30,20 runs it: fill, then trans
// and a census row per generation, into a buffered /dev/null.
void BM_HazoBatch(benchmark::State& state) {
  constexpr int kGenerations = 100000;
  std::FILE* out = std::fopen("/dev/null", "w");
  static char buffer[1 << 16];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  common::cyclic = 1;
  hazo::clearHalo();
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

}  // namespace
