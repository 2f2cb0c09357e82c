// Resetting what the shared menu and run loop keep between runs, for tests of either
// program that drive them.
#pragma once

#include "run.h"
#include "tools.h"

namespace testing_support {

// The state the menu and run loop keep between runs, as at process start: a test that
// drives them starts here.
inline void resetRunState() {
  common::g = 2;
  common::g2 = 2;
  common::cyclic = 1;
  common::pause = 0;
  common::stats = 0;
  common::gen = 0;
  npage = 0;
}

}  // namespace testing_support
