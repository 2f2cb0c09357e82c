// vekcell's screens: the random filler, the frame in the projection or component view,
// the statistics screen, and the hooks that plug them into the shared loops.
#include "vekcell/screens.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "vekcell/board.h"
#include "vekcell/load.h"
#include "vekcell/texts.h"
#include "common/life_formats.h"
#include "common/pattern_file.h"
#include "common/cell_layout.h"
#include "common/save.h"
#include "common/threads.h"
#include "common/run.h"
#include "tools.h"

namespace vek {

std::int16_t proj = 1;

namespace {

constexpr int kBoardBottom = 320;  // the board fills the pixel rows above this line

// colourIndex of a degree, in double: 15 times a float is exact in double as in the
// extended format, so the comparisons and the truncation see the same product.
int degreeColour(float v) {
  if (!(v > 0)) return -1;
  const double product = 15 * static_cast<double>(v);
  if (product >= 16) return 15;
  return static_cast<int>(product);
}

// The value of an extended number as a long double: the same type, or (where the portable
// type stands in) its exact value in a long double of at least its precision and range.
template <class E>
long double asLongDouble(E v) {
  if constexpr (std::is_same_v<E, long double>) {
    return v;
  } else {
    const bool negative = (v.signAndExponent() & 0x8000) != 0;
    const int exponent = v.signAndExponent() & 0x7FFF;
    long double magnitude;
    if (exponent == 0x7FFF) {
      magnitude = (v.significand() << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                               : std::numeric_limits<long double>::quiet_NaN();
    } else {
      magnitude = std::ldexp(static_cast<long double>(v.significand()), std::max(exponent, 1) - 16383 - 63);
    }
    return negative ? -magnitude : magnitude;
  }
}

// v rounded to a 64-bit significand, to nearest with ties to even: itself where long double
// has that precision, so that a text reads back the same on every processor.
long double toSignificand64(long double v) {
  if (!std::isfinite(v) || v == 0) return v;
  int exponent = 0;
  const long double fraction = std::frexp(v, &exponent);
  return std::ldexp(std::nearbyint(std::ldexp(fraction, 64)), exponent - 64);
}

// The fewest significant digits that read back as the extended number e.
std::string extendedText(common::Extended e) {
  const long double v = asLongDouble(e);
  char text[64];
  for (int digits = 1; digits <= std::numeric_limits<long double>::max_digits10; ++digits) {
    std::snprintf(text, sizeof text, "%.*Lg", digits, v);
    if (toSignificand64(std::strtold(text, nullptr)) == v) break;
  }
  return text;
}

// A filled disc in this colour, or nothing when the colour is -1 (not drawn).
void drawDisc(int colour, int x, int y, int xradius, int yradius = 4) {
  if (colour < 0) return;
  setcolor(colour);
  setfillstyle(1, colour);
  fillellipse(x, y, xradius, yradius);
}

void drawLegend() {
  setcolor(15);
  line(0, kBoardBottom, tools::kWidth, kBoardBottom);
  outtextxy(0, 330, texts::kTitle);
  outtextxy(390, 330, texts::kLegendViews);
  outtextxy(480, 340, texts::kLegendKeys);
}

// Projection view: one disc per cell. Component view: the life disc on the left, then
// the death disc on the right, each drawn only when its own degree is above 0. A column's
// colours are formed first and its discs then visited by the bits of those drawn, in the
// same order, so that a random board does not cost a mispredicted branch for every other
// disc.
void drawBoard(bool projection) {
  const common::CellLayout layout = boardLayout();
  if (layout.pitch != common::kLargestPitch || layout.rows != MAXY) {
    drawCells(layout, projection);
    return;
  }
  // Columns of 32 cells 10 pixels apart (the default board's), in constants.
  static_assert(MAXY <= 32);
  for (int x = 0; x < layout.columns; x++) {
    // Disc 2y + 1 is the death disc of cell y in the component view.
    int colours[2 * MAXY];
    std::uint64_t drawn = 0;
    if (projection) {
      const bdlv* column = board.column(x);
      for (int y = 0; y < MAXY; y++) colours[2 * y] = projectionColour(column[y]);
      for (int y = 0; y < MAXY; y++) drawn |= static_cast<std::uint64_t>(colours[2 * y] >= 0) << (2 * y);
    } else {
      const bdlv* column = board.column(x);
      for (int y = 0; y < MAXY; y++) {
        colours[2 * y] = degreeColour(column[y].l);
        colours[2 * y + 1] = degreeColour(column[y].d);
      }
      for (int k = 0; k < 2 * MAXY; k++) drawn |= static_cast<std::uint64_t>(colours[k] >= 0) << k;
    }
    for (; drawn != 0; drawn &= drawn - 1) {
      const int k = std::countr_zero(drawn), y = k / 2;
      if (projection)
        drawDisc(colours[k], 10 * x + 5, 10 * y + 5, 4);
      else
        drawDisc(colours[k], 10 * x + (k % 2 == 0 ? 3 : 7), 10 * y + 5, 2);
    }
  }
}

// A filled rectangle of pixels in this colour, or nothing when the colour is -1.
void drawBar(int colour, int left, int top, int right, int bottom) {
  if (colour < 0) return;
  setfillstyle(1, colour);
  bar(left, top, right, bottom);
}

}  // namespace

bool onBoard(int x, int y) { return x >= 0 && x < board.width() && y >= 0 && y < board.height(); }

bool cellAt(int px, int py, int& x, int& y) {
  std::tie(x, y) = boardLayout().cellOf(px, py);
  return onBoard(x, y);
}

void editBoard(const void* from, const common::CellEdit* edits, std::size_t count) {
  if (from != nullptr && from != board.cells().data()) board.assign(static_cast<const bdlv*>(from));
  for (std::size_t k = 0; k < count; ++k) {
    if (onBoard(edits[k].x, edits[k].y))
      board.set(edits[k].x, edits[k].y, bdlv{edits[k].degrees[0], edits[k].degrees[1]});
  }
}

std::string cellText(const void* boardBytes, int x, int y) {
  const bdlv c = static_cast<const bdlv*>(boardBytes)[static_cast<std::size_t>(x) * board.height() + y];
  return "life " + common::floatText(c.l) + " death " + common::floatText(c.d) + " projection " +
         extendedText(projl(c));
}

common::CellLayout boardLayout() { return common::cellLayout(board.width(), board.height()); }

bool componentDiscs(const common::CellLayout& layout) { return layout.pitch >= 6; }

void drawCells(const common::CellLayout& layout, bool projection) {
  const int p = layout.pitch;
  const int xr = (p - 2) / 4, yr = layout.radius();  // the component view's discs
  for (int x = 0; x < layout.columns; x++) {
    const bdlv* column = board.column(x);
    for (int y = 0; y < layout.rows; y++) {
      const bdlv c = column[y];
      const int left = layout.left(x), top = layout.top(y);
      if (projection) {
        const int colour = projectionColour(c);
        if (layout.discs())
          drawDisc(colour, layout.centreX(x), layout.centreY(y), yr, yr);
        else
          drawBar(colour, left, top, left + p - 1, top + p - 1);
      } else if (componentDiscs(layout)) {
        drawDisc(degreeColour(c.l), layout.centreX(x) - xr, layout.centreY(y), xr, yr);
        drawDisc(degreeColour(c.d), layout.centreX(x) + xr, layout.centreY(y), xr, yr);
      } else {
        drawBar(degreeColour(c.l), left, top, left + p / 2 - 1, top + p - 1);
        drawBar(degreeColour(c.d), left + p / 2, top, left + p - 1, top + p - 1);
      }
    }
  }
}

int colourIndex(common::Extended v) {
  if (!(v > 0.0f)) return -1;
  if (v >= 2.0f) return 15;  // so that the product below is finite
  // 15 * v, formed as 16 * v - v: the doublings are exact, so the one rounding is that of
  // the product in the extended format.
  common::Extended sixteen = v + v;
  sixteen += sixteen;
  sixteen += sixteen;
  sixteen += sixteen;
  const common::Extended product = sixteen - v;
  if (product >= 16.0f) return 15;
  // Truncated by way of double, because converting a long double to int switches the x87
  // rounding mode twice, slowly, for each disc. Rounding 0 < product < 16 to the nearest
  // double never passes an integer below it, but can reach the one above; one exact
  // comparison takes that back.
  int index = static_cast<int>(static_cast<double>(product));
  if (static_cast<float>(index) > product) --index;
  return index;
}

// Where both degrees are multiples of 2^-52 below 16 in magnitude (every float in
// [2^-29, 16), and 0), X = 2^53 * projl(c) = 2^52 * (l - d + 1) is an integer below 2^58,
// and every step of projl and of colourIndex is exact with a 64-bit significand: 15 * X
// needs at most 62 bits. So the colour is that of 15 * X, compared and truncated in 64-bit
// integers, with no extended arithmetic at all (which in WebAssembly is software, some
// twenty times slower). Other degrees, and NaN and the infinities, take projl and
// colourIndex.
int projectionColour(bdlv c) {
  constexpr double kUnit = 0x1p52;   // a degree in units of 2^-52
  constexpr double kLimit = 0x1p56;  // 16 such units
  const double l = static_cast<double>(c.l) * kUnit, d = static_cast<double>(c.d) * kUnit;
  if (std::fabs(l) < kLimit && std::fabs(d) < kLimit) {  // false for NaN
    const auto li = static_cast<std::int64_t>(l), di = static_cast<std::int64_t>(d);
    if (static_cast<double>(li) == l && static_cast<double>(di) == d) {
      const std::int64_t x = li - di + (std::int64_t{1} << 52);  // 2^53 * projl(c)
      if (x <= 0) return -1;
      const std::int64_t fifteen = 15 * x;  // 2^53 * 15 * projl(c)
      return fifteen >= (std::int64_t{16} << 53) ? 15 : static_cast<int>(fifteen >> 53);
    }
  }
  return colourIndex(projl(c));
}

void fill(int pct, int pct1) { board.fill(pct, pct1); }

void rnd() {
  std::int16_t pct = -1;
  std::int16_t pct1 = -1;
  if (!common::readPercentage(program, texts::kLifePrompt, pct) ||
      !common::readPercentage(program, texts::kOneZeroPrompt, pct1)) {
    common::g = common::kNoKey;
    return;
  }
  fill(pct, pct1);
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

void paint() {
  // The projection's discs stand centred in 10-pixel squares; the component view's pairs
  // on no such grid.
  declareCellGrid(0, 0, proj ? boardLayout().pitch : 0);
  BeforePaint();
  drawLegend();
  drawBoard(proj != 0);
  AfterPaint();
  if (common::pause) {
    getch();
    common::pause = 0;
  }
}

void stts() {
  BeforePaint();
  setcolor(15);
  outtextxy(0, 0, texts::kStatsTitle);
  outtextxy(0, 30, texts::kGenerations);
  outtextxy(250, 30, std::to_string(common::gen).c_str());
  const std::int64_t census[12] = {s1, s2, s3, s4, s12, s22, s32, s42, s13, s23, s33, s43};
  for (int i = 0; i < 12; i++) {
    outtextxy(0, 50 + 10 * i, texts::kCensusLabels[i]);
    outtextxy(250, 50 + 10 * i, std::to_string(census[i]).c_str());
  }
  outtextxy(0, 200, texts::kPressAnyKey);
  AfterPaint();
  getch();
  common::stats = 0;
}

void runKey(char key) {
  if (key == 'v') proj = proj ? 0 : 1;
}

void drawFrame(bool componentView) {
  const std::int16_t savedProj = proj;
  const std::int16_t savedPause = common::pause;
  proj = componentView ? 0 : 1;
  common::pause = 0;
  paint();
  proj = savedProj;
  common::pause = savedPause;
}

std::string patternText(const void* boardBytes, int& inexact) {
  const auto* cells = static_cast<const bdlv*>(boardBytes);
  const int rows = board.height();
  // A cell that no record names loads as (+0, 1).
  return common::patternRecords(
      board.width(), rows, 2,
      [&](int x, int y, float* degrees) {
        const bdlv c = cells[static_cast<std::size_t>(x) * rows + y];
        degrees[0] = c.l;
        degrees[1] = c.d;
        return !(c.l == 0.0f && !std::signbit(c.l) && c.d == 1.0f);
      },
      inexact);
}

std::string rleText(const void* boardBytes, std::string& why) {
  const auto* cells = static_cast<const bdlv*>(boardBytes);
  const int columns = board.width(), rows = board.height();
  const auto at = [&](int x, int y) { return cells[static_cast<std::size_t>(x) * rows + y]; };
  // Live (1, 0) and dead (0, 1), as a Life file loads them, so that the file gives the
  // board back; -0 counts as 0.
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < columns; x++) {
      const bdlv c = at(x, y);
      if ((c.l == 1.0f && c.d == 0.0f) || (c.l == 0.0f && c.d == 1.0f)) continue;
      why = "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") is (" + common::floatText(c.l) + ", " +
            common::floatText(c.d) + "), and RLE holds only (1, 0) and (0, 1)";
      return {};
    }
  return common::rleText(columns, rows, [&](int x, int y) { return at(x, y).l == 1.0f; });
}

const char* view() { return proj ? "projection view" : "component view"; }

int census(std::int64_t* counts) {
  const std::int64_t all[] = {s1, s2, s3, s4, s12, s22, s32, s42, s13, s23, s33, s43};
  std::copy(std::begin(all), std::end(all), counts);
  return 12;
}

void writeCensus(std::FILE* out, std::int32_t gen) {
  common::writeCensusRow(out, gen, {s1, s2, s3, s4, s12, s22, s32, s42, s13, s23, s33, s43});
}

void writeDump(std::FILE* out) {
  for (int x = 0; x < board.width(); x++)
    for (int y = 0; y < board.height(); y++) {
      const bdlv c = board.at(x, y);
      std::fprintf(out, "%d,%d,%.9g,%.9g\n", x, y, static_cast<double>(c.l), static_cast<double>(c.d));
    }
}

// The board as the command line says: --size, --rule (life, then death), --live, --threads.
std::string shape(const common::Options& options) {
  const int w = options.size ? options.size->first : MAXX;
  const int h = options.size ? options.size->second : MAXY;
  Rule rule;
  if (options.rule) {
    const std::vector<float>& b = *options.rule;
    rule.life = common::Breakpoints{b[0], b[1], b[2], b[3]};
    rule.death = common::Breakpoints{b[4], b[5], b[6], b[7]};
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

std::vector<std::string> ruleSettings() {
  const Rule& rule = board.rule();
  const Rule standard;
  const auto text = [](const common::Breakpoints& b) {
    return common::floatText(b.b1) + "," + common::floatText(b.b2) + "," + common::floatText(b.b3) + "," +
           common::floatText(b.b4);
  };
  std::vector<std::string> settings;
  if (rule.life != standard.life || rule.death != standard.death)
    settings.push_back("rule " + text(rule.life) + "/" + text(rule.death));
  if (rule.live != standard.live) settings.push_back("live " + common::floatText(rule.live));
  return settings;
}

// vekcell as the shared menu, run loop and batch mode see it.
class VekGame final : public common::Game {
 public:
  VekGame()
      : Game({.name = "vekcell",
              .welcome = texts::kWelcome,
              .title = texts::kTitle,
              .censusHeader = "generation,s1,s2,s3,s4,s12,s22,s32,s42,s13,s23,s33,s43",
              .dumpHeader = "x,y,l,d",
              .censusPanels = "cells by life degree|cells by death degree|cells by projection",
              .degreesPerCell = 2,
              .emptyCell = {0.0f, 1.0f},
              .liveCell = {1.0f, 0.0f}}) {}
  std::string shape(const common::Options& options) const override { return vek::shape(options); }
  void loadEntry() const override { vek::loadEntry(); }
  int loadFile(const char* name) const override { return vek::loadFile(name); }
  void rnd() const override { vek::rnd(); }
  void iniPalette() const override { vek::iniPalette(); }
  void stts() const override { vek::stts(); }
  void paint() const override { vek::paint(); }
  void trans() const override { vek::trans(); }
  void runKey(char key) const override { vek::runKey(key); }
  const char* view() const override { return vek::view(); }
  std::vector<std::string> ruleSettings() const override { return vek::ruleSettings(); }
  void* board() const override { return const_cast<bdlv*>(vek::board.cells().data()); }
  std::size_t boardBytes() const override { return sizeof(bdlv) * vek::board.cells().size(); }
  int columns() const override { return vek::board.width(); }
  int rows() const override { return vek::board.height(); }
  // The board's bytes were written through board(): marked afresh.
  void boardChanged() const override { vek::board.assign(std::vector<bdlv>(vek::board.cells()).data()); }
  std::string patternText(const void* cells, int& inexact) const override { return vek::patternText(cells, inexact); }
  std::string rleText(const void* cells, std::string& why) const override { return vek::rleText(cells, why); }
  bool cellAt(int px, int py, int& x, int& y) const override { return vek::cellAt(px, py, x, y); }
  bool onBoard(int x, int y) const override { return vek::onBoard(x, y); }
  void editBoard(const void* from, const common::CellEdit* edits, std::size_t count) const override {
    vek::editBoard(from, edits, count);
  }
  std::string cellText(const void* cells, int x, int y) const override { return vek::cellText(cells, x, y); }
  int load(const char* name) const override { return batchLoad(name); }
  void fill(int pct, int pct1) const override { vek::fill(pct, pct1); }
  void writeCensus(std::FILE* out, std::int32_t gen) const override { vek::writeCensus(out, gen); }
  void writeDump(std::FILE* out) const override { vek::writeDump(out); }
  void drawFrame(bool componentView) const override { vek::drawFrame(componentView); }
  void recount() const override { vek::recount(); }
  int census(std::int64_t* counts) const override { return vek::census(counts); }
  void clearBoard() const override { vek::board.clear(); }
  void setCell(int x, int y, const float* degrees) const override {
    vek::board.set(x, y, bdlv{degrees[0], degrees[1]});
  }
};

const VekGame game;
const common::Game& program = game;
const common::Game& batchProgram = game;

}  // namespace vek
