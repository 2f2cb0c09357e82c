// A board kept with --dump read back with --load: the CSV that batch mode writes, which
// holds every degree exactly (%.9g), so that any state can be run on later bit for bit.
#pragma once

#include <string>
#include <vector>

#include "common/batch.h"

namespace common {

// The board of --load path ("-": standard input). A file whose first line is the program's
// dump header ("x,y,v") is read as a dump: the board emptied as a pattern file leaves it,
// then the degrees of every row "x,y,v" (vekcell "x,y,l,d") stored, a later row for a cell
// replacing an earlier one. A dump of the other program is refused, naming it; anything
// else is a pattern file, read by batch.load. 0 when read, 1 when the file cannot be read,
// 2 when it or a row is refused (the message names the line), and the board is not used.
int loadBoard(const Program& program, const BatchProgram& batch, const std::string& path);

// The parts of text between the separators by: a CSV row's fields, the census columns.
std::vector<std::string> split(const std::string& text, char by);

}  // namespace common
