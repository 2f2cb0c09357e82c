// vekcell's menu hooks and screens: the random board, the frame in either view, the
// statistics screen, and what the program plugs into the shared menu, run and batch loops.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/batch.h"
#include "common/cell_layout.h"
#include "common/extended.h"
#include "common/run.h"
#include "vekcell/board.h"

namespace vek {

// Nonzero: paint shows the projection view; zero: the component view. Toggled by run key
// v, kept from one run to the next.
extern std::int16_t proj;

// The palette index a value is drawn in, or -1 when it is not drawn (v <= 0 or NaN).
// The index is 15 * v truncated; any value whose index would pass 15 draws in 15.
int colourIndex(common::Extended v);
// colourIndex(projl(c)), the colour of c's disc in the projection view; for the degrees of
// most boards formed in 64-bit integers, without extended arithmetic.
int projectionColour(bdlv c);

// Menu key 2: both prompts, then fill. Sets common::g to kNoKey when the input ends at a prompt.
void rnd();
// Fills every cell of m from the percentages: random(100) < pct makes a life cell, which
// random(100) < pct1 makes (1, 0), else l and d are random(101) / 100 each; other cells
// become (0, 1). One, two or four draws per cell.
void fill(int pct, int pct1);
// The colour ramp; right after graphics open.
void iniPalette();
// One generation step of the program's board, wrapping as the menu says (common::cyclic);
// transExtended: the same by the definition.
void trans();
void transExtended();
// One frame in the view proj selects; holds it until a key when common::pause is set.
void paint();
// The statistics screen; waits for a key and clears common::stats.
void stts();
// Run key v toggles proj; every other key does nothing here.
void runKey(char key);

// The cell whose discs are drawn at the page's pixel (px, py): x and y for any pixel, true
// when that cell is on the board (onBoard). The mouse's one mapping, beside the drawing.
bool cellAt(int px, int py, int& x, int& y);
bool onBoard(int x, int y);
// Every edit of a run: m becomes the board from (laid out as m; null: m as it is) with
// these cells set to their life and death degrees (the board's mutators keep its marks).
void editBoard(const void* from, const common::CellEdit* edits, std::size_t count);
// "life L death D projection P" for cell (x, y) of a board laid out as m, each the
// shortest text that reads back as its bits (P with a 64-bit significand).
std::string cellText(const void* board, int x, int y);

// Batch hooks: the frame of either view without a key wait, one census row, the board.
void drawFrame(bool componentView);
// Where the board's cells lie on the page (see common::cellLayout): what the frame draws
// and the pointer maps through.
common::CellLayout boardLayout();
// The board's cells at a layout (the frame's is boardLayout()), in either view. Projection:
// a disc per cell while the layout has discs, else a filled square. Components: the life
// disc left and the death disc right, radii (pitch - 2) / 4 across and (pitch - 1) / 2
// down, centred that far either side of the cell's centre, from 6 pixels a cell; below,
// the square's left half in the life colour and its right half in the death colour.
void drawCells(const common::CellLayout& layout, bool projection);
bool componentDiscs(const common::CellLayout& layout);
void writeCensus(std::FILE* out, std::int32_t gen);
// The twelve counters in the order of the census row; 12.
int census(std::int64_t* counts);
void writeDump(std::FILE* out);
// A board laid out as m, as a pattern file: a record for every cell that is not (+0, 1),
// in the shortest degree texts; inexact counts the degrees that are not exact.
std::string patternText(const void* boardBytes, int& inexact);
// "projection view" or "component view", for the status.
const char* view();

// A board laid out as m, as an RLE file of the whole board, when every cell is (1, 0)
// or (0, 1); else empty, with why naming the first cell that is neither.
std::string rleText(const void* board, std::string& why);

// The program as the shared loops see it (both names for the one object).
// The rules' breakpoints and live line where they are not the default's, for the status.
std::vector<std::string> ruleSettings();

extern const common::Game& program;
extern const common::Game& batchProgram;

}  // namespace vek
