// Fuzzes vekcell's pattern reader with arbitrary file contents, then draws both views of
// the board it left and steps it: nothing overruns, every stored degree is finite, the halo
// stays (0, 0) and each of the three census rows covers all 2048 cells.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "backend.h"
#include "vekcell/board.h"
#include "fuzz/fuzz_support.h"
#include "vekcell/load.h"
#include "common/run.h"
#include "vekcell/screens.h"
#include "tools.h"

namespace {

bool zero(const vek::bdlv& c) { return c.l == 0.0f && c.d == 0.0f; }

void checkHalo() {
  vek::board.copyToN();
  const int w = vek::board.width(), h = vek::board.height();
  for (int x = 0; x <= w; x++) fuzz::check(zero(vek::board.nAt(x, h)), "the halo row is not clear");
  for (int y = 0; y <= h; y++) fuzz::check(zero(vek::board.nAt(w, y)), "the halo column is not clear");
}

void checkCensus() {
  constexpr int kCells = vek::MAXX * vek::MAXY;
  fuzz::check(vek::s1 + vek::s2 + vek::s3 + vek::s4 == kCells, "life census does not cover the board");
  fuzz::check(vek::s12 + vek::s22 + vek::s32 + vek::s42 == kCells, "death census does not cover the board");
  fuzz::check(vek::s13 + vek::s23 + vek::s33 + vek::s43 == kCells,
              "projection census does not cover the board");
}

// Draws a view and checks that the frame shown holds palette indexes only.
void drawAndCheck(bool componentView) {
  vek::drawFrame(componentView);
  fuzz::checkShownPage();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::openHeadlessGraphics();
  vek::iniPalette();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFile file("vekcell_fuzz");
  const char* name = file.write(data, size);
  fuzz::check(vek::batchLoad(name) == 0, "a readable file was refused");
  for (int x = 0; x < vek::MAXX; x++)
    for (int y = 0; y < vek::MAXY; y++)
      fuzz::check(std::isfinite(vek::board.at(x, y).l) && std::isfinite(vek::board.at(x, y).d),
                  "the reader stored a degree that is not finite");
  drawAndCheck(false);
  drawAndCheck(true);
  for (std::int16_t cyclic : {0, 1}) {
    common::cyclic = cyclic;
    vek::trans();
    checkHalo();
    checkCensus();
  }
  return 0;
}
