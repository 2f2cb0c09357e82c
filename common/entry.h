// The entry point both programs share.
#pragma once

#include "common/game.h"

namespace common {

// The whole entry point: options, then --help, --version, batch mode or the menu loop;
// catches ProgramExit, and any other exception as an internal error (reported, exit code
// 1), closing the display, finishing a recording and restoring the terminal either way.
// Returns the exit code.
int programMain(int argc, char** argv, const Program& program, const BatchProgram& batch,
                bool hasViews, const char* version);

}  // namespace common
