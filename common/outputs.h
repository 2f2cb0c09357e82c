// The files a command line names, checked against each other before anything runs: two
// outputs in one file, or an output over the pattern file being read, would lose one.
#pragma once

#include <string>

#include "common/options.h"

namespace common {

// Why the outputs of options collide, as a usage error naming both options, or empty.
// Files are told apart by identity (device and inode, so that links and other spellings
// count), names of files still to be made by their resolved paths. "-" is standard
// output, which the census and the menu write too: --dump - and --save - follow the
// census there, but no other name may lead to it.
std::string outputsCollide(const Options& options);

}  // namespace common
