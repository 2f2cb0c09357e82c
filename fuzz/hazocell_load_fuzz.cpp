// Fuzzes hazocell's pattern reader with arbitrary file contents, then steps and draws the
// board it left: whatever the file held, nothing overruns, every stored degree is finite,
// the fast step gives the definition's bits and census, and the census covers all 2048
// cells.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "backend.h"
#include "hazocell/board.h"
#include "fuzz/fuzz_support.h"
#include "hazocell/load.h"
#include "common/run.h"
#include "hazocell/screens.h"
#include "tools.h"

namespace {

// One step of the program's board, held to the definition's step of a copy.
void stepAsDefined(bool wrap) {
  hazo::Board defined(hazo::board);
  defined.wrap = wrap;
  defined.transExtended();
  hazo::trans();
  fuzz::check(std::memcmp(defined.cells().data(), hazo::board.cells().data(), sizeof(float) * defined.cells().size()) == 0,
              "the step differs from the definition's");
  fuzz::check(defined.census == hazo::board.census, "the census differs from the definition's");
}

void checkCensus() {
  fuzz::check(hazo::s1 + hazo::s2 + hazo::s3 + hazo::s4 == hazo::MAXX * hazo::MAXY,
              "census does not cover the board");
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::openHeadlessGraphics();
  hazo::iniPalette();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::ScratchFile file("hazocell_fuzz");
  const char* name = file.write(data, size);
  fuzz::check(hazo::batchLoad(name) == 0, "a readable file was refused");
  for (int x = 0; x < hazo::MAXX; x++)
    for (int y = 0; y < hazo::MAXY; y++)
      fuzz::check(std::isfinite(hazo::board.at(x, y)), "the reader stored a degree that is not finite");
  hazo::drawFrame(false);
  fuzz::checkShownPage();
  for (std::int16_t cyclic : {0, 1}) {
    common::cyclic = cyclic;
    stepAsDefined(cyclic != 0);
    checkCensus();
  }
  hazo::drawFrame(false);
  fuzz::checkShownPage();
  return 0;
}
