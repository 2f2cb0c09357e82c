// What hazocell shows and how it plugs into the shared menu, run loop and batch mode:
// the board frame, the statistics screen, the random filler and the palette.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/batch.h"
#include "common/cell_layout.h"
#include "common/run.h"

namespace hazo {

// The palette index a degree v > 0 is drawn in: floor(15 v), formed in double; degrees
// whose index would pass 15 (v >= 16/15, +inf) take 15.
int colourIndex(float v);

// Caption and colour ramp; right after graphics open.
void iniPalette();
// One generation step of the program's board, wrapping as the menu says (common::cyclic);
// transExtended: the same by the definition.
void trans();
void transExtended();
// One board frame: the legend and a disc per cell of degree > 0. Holds the frame until
// a key when common::pause is set, and clears it.
void paint();
// The statistics screen: generations and census; waits for a key, clears common::stats.
void stts();
// Menu key 2: the two percentage prompts, then fill. Sets common::g to kNoKey when the input
// ended at a prompt, leaving the board as it was.
void rnd();
// Fills m at random: pct percent of the cells get a degree, pct1 percent of those
// exactly 1 and the rest one of 0.00, 0.01 .. 1.00; draws from tools::random.
void fill(int pct, int pct1);

// The cell whose disc is drawn at the page's pixel (px, py): x and y for any pixel, true
// when that cell is on the board (onBoard). The mouse's one mapping, beside the drawing.
bool cellAt(int px, int py, int& x, int& y);
bool onBoard(int x, int y);
// Every edit of a run: the board becomes from (laid out as its cells; null: as it is)
// with these cells set to their degree, through the board's mutators.
void editBoard(const void* from, const common::CellEdit* edits, std::size_t count);
// "degree D" for cell (x, y) of a board laid out as m, D the shortest text of its bits.
std::string cellText(const void* board, int x, int y);

// Batch mode's census row "gen,s1,s2,s3,s4" and board rows "x,y,v".
void writeCensus(std::FILE* out, std::int32_t gen);
// s1..s4 into counts; 4.
int census(std::int64_t* counts);
void writeDump(std::FILE* out);
// Where the board's cells lie on the page (see common::cellLayout): what the frame draws
// and the pointer maps through.
common::CellLayout boardLayout();
// paint without the key wait, for recording a batch run.
void drawFrame(bool componentView);
// A board laid out as m, as a pattern file: a record for every cell that is not +0, in
// the shortest degree texts; inexact counts the degrees that are not exact.
std::string patternText(const void* board, int& inexact);

// A board laid out as m, as an RLE file of the whole board, when every cell is 0 or 1;
// else empty, with why naming the first cell that is neither.
std::string rleText(const void* board, std::string& why);

// The rule's breakpoints and live line where they are not the default's, for the status.
std::vector<std::string> ruleSettings();

// The program as the shared loops see it (both names for the one object).
extern const common::Game& program;
extern const common::Game& batchProgram;

}  // namespace hazo
