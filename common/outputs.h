// The outputs of a run: the files a command line names, checked against each other before
// anything runs (two outputs in one file, or an output over the pattern file being read,
// would lose one), and standard output's last flush.
#pragma once

#include <string>

#include "common/game.h"
#include "common/options.h"

namespace common {

// Why the outputs of options collide, as a usage error naming both options, or empty.
// Files are told apart by identity (device and inode, so that links and other spellings
// count), names of files still to be made by their resolved paths. "-" is standard
// output, which the census and the menu write too: --dump - and --save - follow the
// census there, but no other name may lead to it.
std::string outputsCollide(const Options& options);

// A write cut short by a signal that ends the program is no fault of the output: the
// program ends by that signal, without a word about the write.
void endIfInterrupted(int err);

// Flushes standard output at the end of a batch run. False once it has said why it could
// not ("standard output: cannot write the WHAT: WHY"); a signal meanwhile (a closed
// pipe's SIGPIPE) ends the program by it.
bool flushedAtEnd(const Program& program, const char* what);

}  // namespace common
