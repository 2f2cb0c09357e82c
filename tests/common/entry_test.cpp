// The shared entry point's last line of defence: a fault that escapes the menu or a run
// closes the display, is reported as an internal error and ends with exit code 1.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "backend.h"
#include "common/entry.h"
#include "tests/support/fake_game.h"
#include "tests/support/run_state.h"
#include "tests/support/script.h"

namespace {

void nothing() {}
void failWithRuntimeError() { throw std::runtime_error("board out of step"); }
void failWithSomethingElse() { throw 42; }

TEST(ProgramMain, AFaultIsReportedAndEndsWithOne) {
  struct Case {
    const char* keys;
    void (*load)();
    void (*paint)();
    const char* report;
  };
  for (const Case& c : {Case{"1", failWithRuntimeError, nothing, "cells: internal error: board out of step\n"},
                        // 2 starts a run: the fault comes with the display open.
                        Case{"2", nothing, failWithSomethingElse, "cells: internal error: unknown exception\n"}}) {
    SCOPED_TRACE(c.keys);
    testing_support::resetRunState();
    testing_support::RecordingDisplay display;
    testing_support::ScriptInput input;
    input.text(c.keys).idle(1);
    tools::useInput(&input);
    testing_support::FakeGame program;
    program.onLoadEntry = c.load;
    program.onPaint = c.paint;
    const common::Game& batch = program;
    char name[] = "cells";
    char* argv[] = {name, nullptr};

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = common::programMain(1, argv, program, batch, false, "cells 0");
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    tools::useInput(nullptr);

    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, c.report);
    EXPECT_EQ(tools::currentScreen(), nullptr);
    EXPECT_EQ(display.opened, c.keys[0] == '2' ? 1 : 0);
  }
}

}  // namespace
