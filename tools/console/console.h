// Inside tools/: the source of keys and typed lines that getch, kbhit and the word
// readers share (a test's Input, or standard input).
#pragma once

#include "backend.h"

namespace tools {

// The Input set by useInput, or standard input when none is set.
Input& currentInput();

}  // namespace tools
