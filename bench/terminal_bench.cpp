// The terminal display's frame encoding for both programs' frames: a whole new picture,
// one where every cell changed since the last, and one where nothing did.
#include <benchmark/benchmark.h>

#include <memory>

#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "vekcell/board.h"
#include "vekcell/screens.h"
#include "backend.h"
#include "display/display_term.h"
#include "common/run.h"
#include "tools.h"

namespace {

class NullScreen : public tools::Screen {
 public:
  void show(const tools::Page&, const tools::Palette&, const tools::Registers&) override {}
  void wait(int) override {}
};

// Draws one frame of each program's busy board into the two pages: page 0 the frame of
// generation 0, page 1 that of generation 1.
void drawFrames(bool vekcell) {
  tools::useScreenFactory([](const tools::DisplaySettings&, std::string&) { return std::make_unique<NullScreen>(); });
  IniGraphics();
  npage = 0;
  common::pause = 0;
  common::cyclic = 1;
  tools::srand(2024);
  if (vekcell) {
    vek::fill(50, 30);
    vek::iniPalette();
    vek::paint();
    vek::trans();
    vek::paint();
  } else {
    hazo::fill(60, 33);
    hazo::iniPalette();
    hazo::paint();
    hazo::trans();
    hazo::paint();
  }
}

// change 0: the same page again (nothing to send); 1: the next generation; 2: a whole
// picture after the terminal was cleared.
void BM_TermEncode(benchmark::State& state) {
  drawFrames(state.range(0) != 0);
  const tools::Device& d = tools::device();
  static tools::TermFrameEncoder encoder;
  encoder.invalidate();
  encoder.encode(d.page(0), d.texts[0], d.palette, d.registers);
  int page = 0;
  for (auto _ : state) {
    if (state.range(1) == 1) page ^= 1;
    if (state.range(1) == 2) encoder.invalidate();
    benchmark::DoNotOptimize(encoder.encode(d.page(page), d.texts[page], d.palette, d.registers).size());
  }
  closegraph();
  tools::useScreenFactory({});
}
BENCHMARK(BM_TermEncode)->ArgsProduct({{0, 1}, {0, 1, 2}})->ArgNames({"vekcell", "change"});

}  // namespace
