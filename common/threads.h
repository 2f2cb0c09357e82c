// A small pool of threads for the steps of large boards: the same parts of work handed
// out every step, so that a step costs no thread start.
#pragma once

#include <functional>

namespace common {

// Runs part(0) .. part(parts - 1), on up to `threads` threads (the calling one among
// them), and returns when all are done. The parts must not depend on each other's order.
// Where the build has no threads (the page), or with one thread, they run in turn here.
void runParts(int parts, int threads, const std::function<void(int)>& part);

// The processors this machine offers (at least 1).
int processorCount();

}  // namespace common
