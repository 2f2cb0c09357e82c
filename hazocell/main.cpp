// hazocell: the graded Game of Life.
#include "common/entry.h"
#include "hazocell/screens.h"

int main(int argc, char** argv) {
  return common::programMain(argc, argv, hazo::program, hazo::batchProgram, false, "hazocell " CELLS_VERSION);
}
