// The console on a real terminal: a pseudo-terminal session (tests/probes/pty_session.py)
// types keys and a line at console_probe and compares the terminal's mode before and
// after, also when a signal ends the probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/command.h"

namespace {

std::string runSession(const std::string& scenario) {
  std::string command = std::string("python3 ") + PROBES_DIR + "/pty_session.py " +
                        CONSOLE_PROBE_BIN + " " + scenario + " 2>&1";
  return testing_support::commandOutput(command);
}

class Terminal : public ::testing::TestWithParam<const char*> {};

TEST_P(Terminal, ModeIsRestored) {
  if (std::system("python3 -c 'import pty' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  EXPECT_EQ(runSession(GetParam()), "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Sessions, Terminal,
                         ::testing::Values("keys_and_line", "sigterm_while_raw", "ctrl_c_while_raw",
                                           "sighup_while_raw", "second_signal_while_stuck"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
