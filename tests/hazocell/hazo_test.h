// Shared setup of the hazocell tests: every global the program keeps reset, a scripted
// key source plugged in, and helpers to read the board and the shown pages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "common/run.h"
#include "tests/support/run_state.h"
#include "tests/support/script.h"
#include "tools.h"

namespace hazo_test {

class HazoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::resetRunState();
    hazo::board.reset(hazo::MAXX, hazo::MAXY, hazo::Rule{});
    hazo::board.wrap = true;
    hazo::board.useThreads(1);
    tools::useInput(&script);
  }
  void TearDown() override {
    closegraph();
    tools::useInput(nullptr);
  }
  testing_support::ScriptInput script;
};

// The cells of m that are not 0, by (x, y).
inline std::map<std::pair<int, int>, float> nonzeroCells() {
  std::map<std::pair<int, int>, float> cells;
  for (int x = 0; x < hazo::MAXX; x++)
    for (int y = 0; y < hazo::MAXY; y++)
      if (hazo::board.at(x, y) != 0.0f) cells[{x, y}] = hazo::board.at(x, y);
  return cells;
}

// True when the frame shows text at (x, y) in colour 15 on the background, glyph by
// glyph from the 8x8 font; with blankAfter, the glyph cell after it is blank too (so
// "4" is not "40000").
inline bool showsText(const testing_support::ShownFrame& f, int x, int y, const std::string& text,
                      bool blankAfter = false) {
  for (std::size_t i = 0; i < text.size() + blankAfter; i++) {
    for (int r = 0; r < 8; r++) {
      for (int c = 0; c < 8; c++) {
        int px = x + 8 * static_cast<int>(i) + c;
        if (px >= tools::kWidth) continue;
        bool set = i < text.size() &&
                   ((tools::glyph(static_cast<unsigned char>(text[i]))[r] >> (7 - c)) & 1);
        if (testing_support::pixel(f, px, y + r) != (set ? 15 : 0)) return false;
      }
    }
  }
  return true;
}

// One letter per shown frame: B a board frame (the legend line), S the statistics
// screen, nothing for any other page (the palette caption).
inline std::string frameKinds(const std::vector<testing_support::ShownFrame>& frames) {
  std::string kinds;
  for (const auto& f : frames) {
    if (testing_support::pixel(f, 0, 320) == 15)
      kinds += 'B';
    else if (showsText(f, 0, 0, "Hazo Life Stats"))
      kinds += 'S';
  }
  return kinds;
}

}  // namespace hazo_test
