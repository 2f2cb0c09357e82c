// Resetting what the shared menu and run loop keep between runs, for tests of either
// program that drive them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/life_formats.h"
#include "common/run.h"
#include "common/save.h"
#include "backend.h"
#include "tools.h"

namespace testing_support {

// The state the menu and run loop keep between runs, as at process start: a test that
// drives them starts here.
inline void resetRunState() {
  common::g = common::kNoKey;
  common::g2 = common::kNoKey;
  common::cyclic = 1;
  common::pause = 0;
  common::stats = 0;
  common::gen = 0;
  common::lifeLoading = {};
  common::chosenSaveName.clear();
  npage = 0;
  tools::forgetPace();
}

// How a menu session ended and what it wrote.
struct MenuSession {
  int exitCode = -1;  // -1: the menu returned (key 0)
  std::string out, err;
};

// Runs program's menu loop on the input plugged in, keeping standard output and error.
inline MenuSession runMenu(const common::Program& program) {
  MenuSession session;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    common::menuLoop(program);
  } catch (const tools::ProgramExit& e) {
    session.exitCode = e.code;
  }
  session.out = testing::internal::GetCapturedStdout();
  session.err = testing::internal::GetCapturedStderr();
  return session;
}

}  // namespace testing_support
