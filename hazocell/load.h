// Graded pattern files: the menu's load entry, the reader that fills m from a file of
// three-line records (x, y, degree) ended by E, and its batch form.
#pragma once

#include <cstddef>

#include "common/run.h"

namespace hazo {

// The name typed at the load entry: at most 11 characters. Keeps the last name typed.
extern common::FileName filename;

// Of the data (carriage returns dropped, a byte 26 ending it) at most this many bytes
// are read.
// The bytes of a pattern file that the reader takes: 20000 on a board of at most 100
// columns and rows (whose coordinates take 2 characters), else room for a record of
// every cell.
constexpr int kDataRoom = 20000;
std::size_t dataRoom();

// Clears m, then fills it from the pattern file name, echoing every record on standard
// output. 0 when the file was read; 1, after "The file doesn't exist" and a key wait,
// when it cannot be opened or read. A name ending in .rle, .cells, .lif or .life is read
// as Life's pattern file instead and placed as common::lifeLoading says: 1, after a
// message and a key wait, when it is refused.
int loadFile(const char* name);
// Menu key 1: asks for a file name and loads it; sets common::g to kNoKey when no run is to
// start.
void loadEntry();
// loadFile for batch mode: the echo goes to standard error and nothing waits for a key.
int batchLoad(const char* name);

}  // namespace hazo
