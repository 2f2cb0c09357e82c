// A built program in a real terminal: a private tmux server with one pane that runs it with
// no window system reachable, for the terminal display and fault tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace e2e {

// The pane notes the terminal's settings (stty -g) before and after the program, the
// program's process id and its exit status as the shell reports it ($?), and then stays
// open so that its screen can still be looked at.
class TmuxPane {
 public:
  // env: NAME=value settings exported for the program (the pane's shell has no DISPLAY,
  // WAYLAND_DISPLAY or SDL_VIDEODRIVER). The program runs in cwd, by default the e2e
  // fixtures directory.
  TmuxPane(int columns, int rows, const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& env = {}, const std::string& cwd = FIXTURES_DIR "/e2e");
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Types these characters as they are.
  void type(const std::string& text);
  // Presses keys by tmux's names: Enter, Escape, Up.
  void press(const std::string& key);
  // The screen with its colours as SGR escapes (capture-pane -e).
  std::string capture();
  // The pane's text with wrapped lines joined.
  std::string text();
  // A tmux format of the pane, e.g. "#{alternate_on}".
  std::string format(const std::string& f);
  // Waits until the pane's text holds s.
  bool shows(const std::string& s);
  void resize(int columns, int rows);
  void signalProgram(int sig);
  // The exit status as the shell gave it ($?) once the program has ended; -1 until then.
  int status();
  // Waits for the program to end.
  bool ended();
  // What stty -g said before and after the program, and says of the pane now.
  std::string before();
  std::string after();
  std::string settingsNow();

 private:
  std::string tmux() const;
  std::string dir_;
};

}  // namespace e2e

// Skips a test that needs tmux where it is missing, and fails it in CI, where it must run.
#define REQUIRE_TMUX()                                                    \
  do {                                                                    \
    if (!e2e::haveCommand("tmux")) {                                      \
      if (std::getenv("CI")) FAIL() << "tmux is needed for these tests"; \
      GTEST_SKIP() << "tmux not installed";                               \
    }                                                                     \
  } while (false)
