// What a run does per generation, a frame on the in-memory pages and one trans, timed in
// the WebAssembly build with the browser's clock (performance.now), on the same busy
// boards as BM_HazoFrame and BM_VekFrame of the native benchmarks. It runs in a browser
// and in Node: bench/web_measure.mjs starts it in both.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "vekcell/board.h"
#include "vekcell/screens.h"
#include "common/run.h"
#include "tools.h"

namespace {

constexpr int kFrames = 2000;
constexpr int kRounds = 5;

void openHeadless(void (*iniPalette)()) {
  tools::DisplaySettings settings;
  settings.display = "none";
  tools::configureDisplay(settings);
  IniGraphics();
  iniPalette();
  common::pause = 0;
}

// The fastest of kRounds rounds of kFrames frames, in microseconds a frame: the other
// rounds carry the machine's noise.
template <typename Frame>
double perFrame(Frame frame) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    double start = emscripten_get_now();
    for (int i = 0; i < kFrames; ++i) frame();
    double us = (emscripten_get_now() - start) * 1000.0 / kFrames;
    if (us < best) best = us;
  }
  return best;
}

void hazoFrame() {
  // The busy board, put back whole (with the marks of its degrees) before each step.
  static hazo::Board busy;
  tools::srand(2024);
  hazo::fill(60, 33);
  busy = hazo::board;
  openHeadless(hazo::iniPalette);
  double paint = perFrame([] { hazo::paint(); });
  double trans = perFrame([] {
    hazo::board = busy;
    hazo::trans();
  });
  double us = perFrame([] {
    hazo::board = busy;
    hazo::paint();
    hazo::trans();
  });
  closegraph();
  std::printf("hazocell frame + trans: %.1f us (paint %.1f, trans %.1f)\n", us, paint, trans);
}

// The same for vekcell's board (a copy of the board object holds its marks).
void vekFrame(int proj) {
  static vek::Board busy;
  tools::srand(2024);
  vek::fill(50, 30);
  busy = vek::board;
  openHeadless(vek::iniPalette);
  vek::proj = static_cast<std::int16_t>(proj);
  double paint = perFrame([] { vek::paint(); });
  double trans = perFrame([] {
    vek::board = busy;
    vek::trans();
  });
  double us = perFrame([] {
    vek::board = busy;
    vek::paint();
    vek::trans();
  });
  vek::proj = 1;
  closegraph();
  std::printf("vekcell frame + trans, %s: %.1f us (paint %.1f, trans %.1f)\n", proj ? "projection" : "components",
              us, paint, trans);
}

}  // namespace

int main() {
  hazoFrame();
  vekFrame(1);
  vekFrame(0);
  return 0;
}
