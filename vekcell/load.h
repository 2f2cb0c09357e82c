// Two-component pattern files: records of four lines (x, y, life degree, death degree)
// ended by an upper-case E, and the menu's load entry that asks for the file's name.
#pragma once

#include "common/run.h"

namespace vek {

// The name typed at the load entry: at most 11 characters and a terminating zero.
extern common::FileName filename;

// Sets every cell of m to (0, 1), then stores the file's records, echoing each on standard
// output. 0 when the file was read; 1 when it cannot be opened ("The file doesn't exist"
// on standard error and one key wait). A name ending in .rle, .cells, .lif or .life is
// read as Life's pattern file instead and placed as common::lifeLoading says: 1, after a
// message and a key wait, when it is refused.
int loadFile(const char* name);
// Menu key 1: the file name, then loadFile; common::g becomes kNoKey when no run is to start.
void loadEntry();
// The same reader for batch mode: echo on standard error and no key wait. 0 loaded,
// 1 the file cannot be opened.
int batchLoad(const char* name);

}  // namespace vek
