// What hazocell shows and how it plugs into the shared menu, run loop and batch mode:
// the board frame, the statistics screen, the random filler and the palette.
#include "hazocell/screens.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hazocell/board.h"
#include "hazocell/load.h"
#include "hazocell/texts.h"
#include "common/life_formats.h"
#include "common/pattern_file.h"
#include "common/save.h"
#include "common/threads.h"
#include "common/vectors.h"
#include "tools.h"

namespace hazo {

int colourIndex(float v) {
  // Compare before converting: an out-of-range double must never reach an int.
  double p = 15.0 * static_cast<double>(v);
  if (!(p < 16.0)) return 15;
  return static_cast<int>(p);
}

void iniPalette() { loadRamp(); }

void trans() {
  board.wrap = common::cyclic != 0;
  board.trans();
}

void transExtended() {
  board.wrap = common::cyclic != 0;
  board.transExtended();
}

namespace {

// The cells of a column with a degree above 0: bit y for cell y. In vectors of eight
// where the compiler has them (the comparison is the same, NaN included).
std::uint32_t drawnCells(const float* column) {
  static_assert(MAXY == 32);
#if CELLS_VECTORS
  using Floats = float __attribute__((vector_size(32)));
  using Lanes = std::int32_t __attribute__((vector_size(32)));
  const Lanes weights = {1, 2, 4, 8, 16, 32, 64, 128};
  Lanes bits{};
  for (int y = 0; y < MAXY; y += 8) {
    Floats degrees;
    std::memcpy(&degrees, column + y, sizeof degrees);
    bits |= (degrees > 0.0f) & (weights << y);
  }
  bits |= __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3);
  bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1, 6, 7, 4, 5);
  bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2, 5, 4, 7, 6);
  return static_cast<std::uint32_t>(bits[0]);
#else
  std::uint32_t drawn = 0;
  for (int y = 0; y < MAXY; y++) drawn |= static_cast<std::uint32_t>(column[y] > 0.0f) << y;
  return drawn;
#endif
}

// A cell's disc fills the middle of a square of this many pixels, cell (x, y) at
// (kCellPixels x, kCellPixels y), its centre 5 pixels in.
constexpr int kCellPixels = 10;

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void drawBoard() {
  // Discs centred in 10-pixel squares from the page's corner.
  declareCellGrid(0, 0, 10);
  BeforePaint();
  setcolor(15);
  line(0, 320, 640, 320);
  outtextxy(0, 330, texts::kTitle);
  outtextxy(502, 330, texts::kRunKeys);
  outtextxy(550, 340, texts::kEscToExit);
  // The cells of a column with a degree above 0 are taken by their bits, so that a
  // random board does not cost a mispredicted branch for every other cell. The discs
  // cover disjoint pixels (at most 9 wide, 10 apart), so the order they are drawn in
  // does not change the page.
  for (int x = 0; x < MAXX; x++) {
    const float* column = board.column(x);
    for (std::uint32_t drawn = drawnCells(column); drawn != 0; drawn &= drawn - 1) {
      const int y = std::countr_zero(drawn);
      const int c = colourIndex(column[y]);
      setcolor(c);
      setfillstyle(1, c);
      fillellipse(kCellPixels * x + 5, kCellPixels * y + 5, 4, 4);
    }
  }
  AfterPaint();
}

void drawCount(int y, const char* label, long value) {
  outtextxy(0, y, label);
  outtextxy(190, y, std::to_string(value).c_str());
}

}  // namespace

bool onBoard(int x, int y) { return x >= 0 && x < board.width() && y >= 0 && y < board.height(); }

bool cellAt(int px, int py, int& x, int& y) {
  x = floorDiv(px, kCellPixels);
  y = floorDiv(py, kCellPixels);
  return onBoard(x, y);
}

void editBoard(const void* from, const common::CellEdit* edits, std::size_t count) {
  if (from != nullptr && from != board.cells().data()) board.assign(static_cast<const float*>(from));
  for (std::size_t k = 0; k < count; ++k) {
    if (onBoard(edits[k].x, edits[k].y)) board.set(edits[k].x, edits[k].y, edits[k].degrees[0]);
  }
}

std::string cellText(const void* boardBytes, int x, int y) {
  const auto* cells = static_cast<const float*>(boardBytes);
  return "degree " + common::floatText(cells[static_cast<std::size_t>(x) * board.height() + y]);
}

void paint() {
  drawBoard();
  if (common::pause) {
    getch();
    common::pause = 0;
  }
}

void stts() {
  BeforePaint();
  setcolor(15);
  outtextxy(0, 0, texts::kStatsTitle);
  drawCount(30, texts::kGenerations, common::gen);
  drawCount(50, texts::kCellsOne, s1);
  drawCount(70, texts::kCellsZero, s2);
  drawCount(90, texts::kCellsHigh, s3);
  drawCount(110, texts::kCellsLow, s4);
  outtextxy(0, 200, texts::kPressAnyKey);
  AfterPaint();
  getch();
  common::stats = 0;
}

void fill(int pct, int pct1) { board.fill(pct, pct1); }

void rnd() {
  std::int16_t pct = -1;
  std::int16_t pct1 = -1;
  if (!common::readPercentage(program, texts::kPromptPct, pct) ||
      !common::readPercentage(program, texts::kPromptPct1, pct1)) {
    common::g = common::kNoKey;
    return;
  }
  fill(pct, pct1);
}

void writeCensus(std::FILE* out, std::int32_t gen) { common::writeCensusRow(out, gen, {s1, s2, s3, s4}); }

int census(std::int64_t* counts) {
  const std::int64_t all[] = {s1, s2, s3, s4};
  std::copy(std::begin(all), std::end(all), counts);
  return 4;
}

void writeDump(std::FILE* out) {
  for (int x = 0; x < board.width(); x++)
    for (int y = 0; y < board.height(); y++) std::fprintf(out, "%d,%d,%.9g\n", x, y, static_cast<double>(board.at(x, y)));
}

void drawFrame(bool) { drawBoard(); }

std::string patternText(const void* boardBytes, int& inexact) {
  const auto* cells = static_cast<const float*>(boardBytes);
  const int rows = board.height();
  // A cell that no record names loads as +0; -0 is written, so that it comes back.
  return common::patternRecords(
      board.width(), rows, 1,
      [&](int x, int y, float* degrees) {
        degrees[0] = cells[static_cast<std::size_t>(x) * rows + y];
        return !(degrees[0] == 0.0f && !std::signbit(degrees[0]));
      },
      inexact);
}

std::string shape(const common::Options& options) {
  const int w = options.size ? options.size->first : MAXX;
  const int h = options.size ? options.size->second : MAXY;
  Rule rule;
  if (options.rule) {
    const std::vector<float>& b = *options.rule;
    rule.breaks = common::Breakpoints{b[0], b[1], b[2], b[3]};
  }
  if (options.live) rule.live = *options.live;
  // The frame draws the 64 x 32 page; other sizes step in batch mode without frames.
  if ((w != MAXX || h != MAXY) && (!options.batch || !options.record.empty()))
    return "--size: a board other than 64x32 is shown by no display yet; batch mode without --record takes it";
  board.reset(w, h, rule);
  board.useThreads(options.threads == 0 ? common::processorCount() : options.threads);
  return {};
}

std::string rleText(const void* boardBytes, std::string& why) {
  const auto* cells = static_cast<const float*>(boardBytes);
  const int columns = board.width(), rows = board.height();
  auto at = [&](int x, int y) { return cells[static_cast<std::size_t>(x) * rows + y]; };
  // -0 counts as 0: it steps and counts as 0 does, and comes back as +0.
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < columns; x++)
      if (at(x, y) != 0.0f && at(x, y) != 1.0f) {
        why = "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") has degree " +
              common::floatText(at(x, y)) + ", and RLE holds only 0 and 1";
        return {};
      }
  return common::rleText(columns, rows, [&](int x, int y) { return at(x, y) == 1.0f; });
}

// hazocell as the shared menu, run loop and batch mode see it.
class HazoGame final : public common::Game {
 public:
  HazoGame()
      : Game({.name = "hazocell",
              .welcome = texts::kWelcome,
              .title = texts::kTitle,
              .censusHeader = texts::kCensusHeader,
              .dumpHeader = texts::kDumpHeader,
              .censusPanels = "cells by degree",
              .degreesPerCell = 1,
              .emptyCell = {0.0f, 0.0f},
              .liveCell = {1.0f, 0.0f}}) {}
  std::string shape(const common::Options& options) const override { return hazo::shape(options); }
  void loadEntry() const override { hazo::loadEntry(); }
  int loadFile(const char* name) const override { return hazo::loadFile(name); }
  void rnd() const override { hazo::rnd(); }
  void iniPalette() const override { hazo::iniPalette(); }
  void stts() const override { hazo::stts(); }
  void paint() const override { hazo::paint(); }
  void trans() const override { hazo::trans(); }
  void* board() const override { return const_cast<float*>(hazo::board.cells().data()); }
  std::size_t boardBytes() const override { return sizeof(float) * hazo::board.cells().size(); }
  int columns() const override { return hazo::board.width(); }
  int rows() const override { return hazo::board.height(); }
  void boardChanged() const override { hazo::board.assign(std::vector<float>(hazo::board.cells()).data()); }
  std::string patternText(const void* cells, int& inexact) const override { return hazo::patternText(cells, inexact); }
  std::size_t patternRoom() const override { return dataRoom(); }
  std::string rleText(const void* cells, std::string& why) const override { return hazo::rleText(cells, why); }
  bool cellAt(int px, int py, int& x, int& y) const override { return hazo::cellAt(px, py, x, y); }
  bool onBoard(int x, int y) const override { return hazo::onBoard(x, y); }
  void editBoard(const void* from, const common::CellEdit* edits, std::size_t count) const override {
    hazo::editBoard(from, edits, count);
  }
  std::string cellText(const void* cells, int x, int y) const override { return hazo::cellText(cells, x, y); }
  int load(const char* name) const override { return batchLoad(name); }
  void fill(int pct, int pct1) const override { hazo::fill(pct, pct1); }
  void writeCensus(std::FILE* out, std::int32_t gen) const override { hazo::writeCensus(out, gen); }
  void writeDump(std::FILE* out) const override { hazo::writeDump(out); }
  void drawFrame(bool componentView) const override { hazo::drawFrame(componentView); }
  void recount() const override { hazo::recount(); }
  int census(std::int64_t* counts) const override { return hazo::census(counts); }
  void clearBoard() const override { hazo::board.clear(); }
  void setCell(int x, int y, const float* degrees) const override { hazo::board.set(x, y, degrees[0]); }
};

const HazoGame game;
const common::Game& program = game;
const common::Game& batchProgram = game;

}  // namespace hazo
