// A board kept with --dump read back with --load: the CSV that batch mode writes, which
// holds every degree exactly (%.9g), so that any state can be run on later bit for bit.
#pragma once

#include <string>
#include <vector>

#include "common/batch.h"

namespace common {

// Whether path names a regular file whose first line is the program's dump header
// ("x,y,v"); only such a file is read as a dump, everything else as a pattern file.
bool isDump(const BatchProgram& batch, const std::string& path);

// Empties the board as a pattern file would, then stores the degrees of every row
// "x,y,v" (vekcell "x,y,l,d"), a later row for a cell replacing an earlier one. 0 when
// read, 1 when the file cannot be read, 2 when a row is refused: the message names its
// line, and the file is not used.
int loadDump(const Program& program, const BatchProgram& batch, const std::string& path);

// The parts of text between the separators by: a CSV row's fields, the census columns.
std::vector<std::string> split(const std::string& text, char by);

}  // namespace common
