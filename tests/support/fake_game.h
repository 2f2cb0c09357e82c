// A program for the shared loops' tests: every operation does nothing, or what the test
// hands it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "common/game.h"

namespace testing_support {

// Answers a loop's calls with fixed values for a board of one column, one row and one byte.
// Loading the entry, painting, stepping and writing the census pass on to hooks that a test
// assigns to public fields, so it can count calls or act in the middle of a run. No hook has to be
// set.
class FakeGame : public common::Game {
 public:
  explicit FakeGame(const char* name = "cells", const char* welcome = "Welcome\n")
      : Game({.name = name,
              .welcome = welcome,
              .title = name,
              .censusHeader = "generation",
              .dumpHeader = "x,y",
              .censusPanels = "cells",
              .degreesPerCell = 1,
              .emptyCell = {0.0f, 0.0f},
              .liveCell = {1.0f, 0.0f}}) {}

  std::function<void()> onLoadEntry, onPaint, onTrans;
  std::function<void(std::FILE*, std::int32_t)> onCensus;

  std::string shape(const common::Options&) const override { return {}; }
  void loadEntry() const override { run(onLoadEntry); }
  int loadFile(const char*) const override { return 1; }
  void rnd() const override {}
  void iniPalette() const override {}
  void stts() const override {}
  void paint() const override { run(onPaint); }
  void trans() const override { run(onTrans); }
  // The cast is needed because this method is const yet returns a writable pointer; writing
  // through it is defined only while the FakeGame itself is not a const object.
  void* board() const override { return const_cast<unsigned char*>(&cell_); }
  // Must match the size of cell_, the single byte that board() points to.
  std::size_t boardBytes() const override { return 1; }
  int columns() const override { return 1; }
  int rows() const override { return 1; }
  void boardChanged() const override {}
  std::string patternText(const void*, int& inexact) const override {
    inexact = 0;
    return "E\n";
  }
  std::string rleText(const void*, std::string& why) const override {
    why = "no RLE";
    return {};
  }
  // Both coordinates are set to 0 even though the answer is false.
  bool cellAt(int, int, int& x, int& y) const override {
    x = y = 0;
    return false;
  }
  bool onBoard(int, int) const override { return false; }
  void editBoard(const void*, const common::CellEdit*, std::size_t) const override {}
  std::string cellText(const void*, int, int) const override { return {}; }
  int load(const char*) const override { return 1; }
  void fill(int, int) const override {}
  void writeCensus(std::FILE* out, std::int32_t gen) const override {
    // Tested here because run() takes only hooks without arguments.
    if (onCensus) onCensus(out, gen);
  }
  void writeDump(std::FILE*) const override {}
  void drawFrame(bool) const override {}
  void recount() const override {}
  // Leaves the caller's array unwritten.
  int census(std::int64_t*) const override { return 0; }
  void clearBoard() const override {}
  void setCell(int, int, const float*) const override {}

 private:
  static void run(const std::function<void()>& f) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (f) f();
  }
  unsigned char cell_ = 0;
};

}  // namespace testing_support
