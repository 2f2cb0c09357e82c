// What hazocell shows and how it plugs into the shared menu, run loop and batch mode:
// the board frame, the statistics screen, the random filler and the palette.
#include "hazocell/screens.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "hazocell/board.h"
#include "hazocell/load.h"
#include "hazocell/texts.h"
#include "common/cell_layout.h"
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

// The cells among rows y0 .. y0 + 31 of a column (those below its height) with a degree
// above 0: bit k for row y0 + k. A full block of 32 goes in vectors of eight where the
// compiler has them (the comparison is the same, NaN included).
std::uint32_t drawnCells(const float* column, int y0, int rows) {
  const float* block = column + y0;
  const int count = std::min(rows - y0, 32);
#if CELLS_VECTORS
  if (count == 32) {
    using Floats = float __attribute__((vector_size(32)));
    using Lanes = std::int32_t __attribute__((vector_size(32)));
    const Lanes weights = {1, 2, 4, 8, 16, 32, 64, 128};
    Lanes bits{};
    for (int y = 0; y < 32; y += 8) {
      Floats degrees;
      std::memcpy(&degrees, block + y, sizeof degrees);
      bits |= (degrees > 0.0f) & (weights << y);
    }
    bits |= __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3);
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1, 6, 7, 4, 5);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2, 5, 4, 7, 6);
    return static_cast<std::uint32_t>(bits[0]);
  }
#endif
  std::uint32_t drawn = 0;
  for (int y = 0; y < count; y++) drawn |= static_cast<std::uint32_t>(block[y] > 0.0f) << y;
  return drawn;
}

// Cell (x, y) in colour c: its disc, or its filled square on a board too fine for discs.
void drawCell(const common::CellLayout& layout, int x, int y, int c) {
  setcolor(c);
  setfillstyle(1, c);
  if (layout.discs()) {
    fillellipse(layout.centreX(x), layout.centreY(y), layout.radius(), layout.radius());
  } else {
    bar(layout.left(x), layout.top(y), layout.left(x) + layout.pitch - 1, layout.top(y) + layout.pitch - 1);
  }
}

void drawBoard() {
  const common::CellLayout layout = boardLayout();
  declareCellGrid(0, 0, layout.pitch);
  BeforePaint();
  setcolor(15);
  line(0, 320, 640, 320);
  outtextxy(0, 330, texts::kTitle);
  outtextxy(502, 330, texts::kRunKeys);
  outtextxy(550, 340, texts::kEscToExit);
  // The cells of a column with a degree above 0 are taken by their bits, so that a
  // random board does not cost a mispredicted branch for every other cell. Each cell
  // draws inside its own square, so the order they are drawn in does not change the page.
  const int rows = board.height();
  if (layout.pitch == common::kLargestPitch && rows == 32) {
    // Columns of 32 cells 10 pixels apart (the default board): the same discs, in
    // constants that let the device's lattice see each cell at once.
    for (int x = 0; x < board.width(); x++) {
      const float* column = board.column(x);
      for (std::uint32_t drawn = drawnCells(column, 0, 32); drawn != 0; drawn &= drawn - 1) {
        const int y = std::countr_zero(drawn);
        const int c = colourIndex(column[y]);
        setcolor(c);
        setfillstyle(1, c);
        fillellipse(10 * x + 5, 10 * y + 5, 4, 4);
      }
    }
    AfterPaint();
    return;
  }
  for (int x = 0; x < board.width(); x++) {
    const float* column = board.column(x);
    for (int y0 = 0; y0 < rows; y0 += 32) {
      for (std::uint32_t drawn = drawnCells(column, y0, rows); drawn != 0; drawn &= drawn - 1) {
        const int y = y0 + std::countr_zero(drawn);
        drawCell(layout, x, y, colourIndex(column[y]));
      }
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
  std::tie(x, y) = boardLayout().cellOf(px, py);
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

common::CellLayout boardLayout() { return common::cellLayout(board.width(), board.height()); }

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
  // A run and a recording draw frames; batch mode alone steps any size.
  if (!options.batch || !options.record.empty()) {
    const std::string unshown = common::unshownSize(w, h);
    if (!unshown.empty()) return unshown;
  }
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

std::vector<std::string> ruleSettings() {
  const Rule& rule = board.rule();
  const Rule standard;
  std::vector<std::string> settings;
  if (rule.breaks != standard.breaks) {
    const common::Breakpoints& b = rule.breaks;
    settings.push_back("rule " + common::floatText(b.b1) + "," + common::floatText(b.b2) + "," + common::floatText(b.b3) +
                       "," + common::floatText(b.b4));
  }
  if (rule.live != standard.live) settings.push_back("live " + common::floatText(rule.live));
  return settings;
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
  std::vector<std::string> ruleSettings() const override { return hazo::ruleSettings(); }
};

const HazoGame game;
const common::Game& program = game;
const common::Game& batchProgram = game;

}  // namespace hazo
