// Keeping a board as a pattern file of the program's own format: the shortest degree
// texts that the loader reads back, and new file names that never overwrite.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "common/run.h"

namespace common {

// The room of a degree line in both pattern formats.
constexpr std::size_t kDegreeRoom = 9;

// The shortest text of at most 9 characters that the loaders read back (atof, rounded to
// float) as v, bit for bit; where none exists, the text whose value reads back nearest
// to v, and exact is set to false. Never an upper-case E, which ends a pattern.
std::string degreeText(float v, bool& exact);

// The records of a pattern file, x outer and y inner over the board, then the end
// mark. cell(x, y, degrees) puts the cell's count degrees into degrees, and says false
// for a cell that loads as it is without a record. inexact counts the degrees written
// not exactly.
std::string patternRecords(int columns, int rows, int count, const std::function<bool(int x, int y, float* degrees)>& cell,
                           int& inexact);

// Writes the board as a pattern file to out, which stays open: as RLE for a path ending in
// .rle. False, with why set, when it could not be written (or a board not of Life's cells
// as RLE); note gets what the user should know about a file that was
// written (degrees that are not exact, a file longer than the loader reads), or stays
// empty.
bool savePattern(const Program& program, const void* board, const std::string& path, std::FILE* out,
                 std::string& why, std::string& note);

// The name the run key w writes under, from the interactive --save; empty for the
// program's own names.
extern std::string chosenSaveName;

// Writes the board as a new pattern file in the current folder, PROGRAM-GEN.txt, or
// PROGRAM-GEN-2.txt and so on when that name is taken; never replaces a file. With a
// chosen name NAME.EXT, NAME.EXT, NAME-2.EXT and so on, as RLE for NAME.rle. Returns the
// line for the status: "wrote NAME" with the note, or why it could not.
std::string saveNewPattern(const Program& program, const void* board, std::int32_t gen);

}  // namespace common
