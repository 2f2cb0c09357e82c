// vekcell's entry point: options, then batch mode or the menu loop.
#include "common/entry.h"
#include "vekcell/screens.h"

int main(int argc, char** argv) {
  return common::programMain(argc, argv, vek::program, vek::batchProgram, true, "vekcell " CELLS_VERSION);
}
