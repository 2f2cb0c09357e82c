// Inside tools/: the source of keys and typed lines that getch, kbhit and the word
// readers share (a test's Input, or the console's own), and what the consoles share.
#pragma once

#include "backend.h"

namespace tools {

// The Input set by useInput, or the console's own when none is set.
Input& currentInput();
// The console's own Input: standard input, or the page's terminal in a browser.
Input& defaultInput();

// The 16 console colours in their PC order, as ANSI foreground codes.
constexpr const char* kAnsiColour[16] = {
    "\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m", "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m",
    "\x1b[90m", "\x1b[94m", "\x1b[92m", "\x1b[96m", "\x1b[91m", "\x1b[95m", "\x1b[93m", "\x1b[97m",
};

}  // namespace tools
