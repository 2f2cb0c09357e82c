// Inside tools/: the source of keys and typed lines that getch, kbhit and the word
// readers share (a test's Input, or the console's own), and what the consoles share.
#pragma once

#include <cstdio>
#include <string>

#include "backend.h"

namespace tools {

// The Input set by useInput, or the console's own when none is set.
Input& currentInput();
// The console's own Input: standard input, or the page's terminal in a browser.
Input& defaultInput();

// Writes bytes already in UTF-8 to standard output or error and flushes them: each console
// defines it (the terminal's also keeps the first failure of standard output for the
// report at the end; the page's sends both to its terminal), and std_streams.cpp writes
// through it.
void writeTo(std::FILE* stream, const std::string& utf8);

// Set by openMissingStandardStreams when descriptor 0 was closed at the start: the null
// device in its place is no input the user gave.
extern bool standardInputWasClosed;

// The 16 console colours in their PC order, as ANSI foreground codes.
constexpr const char* kAnsiColour[16] = {
    "\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m", "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m",
    "\x1b[90m", "\x1b[94m", "\x1b[92m", "\x1b[96m", "\x1b[91m", "\x1b[95m", "\x1b[93m", "\x1b[97m",
};

}  // namespace tools
