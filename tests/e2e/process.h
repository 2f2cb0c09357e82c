// Runs a built program as a user's shell would: arguments, an environment, standard input
// from a string or a pipe the test keeps writing to, and its output and exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
  int exitCode = -1;  // when it exited
  int signal = 0;     // when a signal ended it
  bool timedOut = false;
  std::string out;
  std::string err;
};

struct Launch {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;  // NAME=value, added to (or replacing in) the environment
  std::vector<std::string> unset;  // names removed from the environment
  std::string cwd;
  int timeoutSeconds = 60;
};

// Runs to completion with this standard input (closed after it).
Outcome run(const Launch& launch, const std::string& input);

// A program that keeps running while the test writes to it.
class Running {
 public:
  explicit Running(const Launch& launch);
  ~Running();
  void write(const std::string& bytes);
  void closeInput();
  void signal(int sig);
  // Collects output until standard output (or error) holds text; false after
  // timeoutSeconds or when the program ended first. wait() returns what was collected too.
  bool waitForOutput(const std::string& text, int timeoutSeconds = 20, bool onStderr = false);
  // Waits for the end (killing it after the launch's timeout).
  Outcome wait();

 private:
  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  int timeout_;
  bool done_ = false;
  std::string out_text_, err_text_;
};

// Skips a test that runs a program in its window (on SDL's dummy driver or a virtual X
// display) in a build that has none: one made without SDL2, for another processor say.
#define REQUIRE_WINDOW()                                                                \
  do {                                                                                  \
    if (!CELLS_HAVE_WINDOW) GTEST_SKIP() << "this build has no window (SDL2 was not found)"; \
  } while (false)

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A fresh empty directory under the system's temporary directory.
std::string tempDir();
// True when the command is found on PATH.
bool haveCommand(const std::string& name);
// s in single quotes for the shell.
std::string quoted(const std::string& s);
// Polls ready every 50 ms until it holds (true) or the seconds have passed (false).
bool waitFor(const std::function<bool()>& ready, int seconds = 20);
// Runs a shell command line, returning its standard output; status in *status.
std::string shell(const std::string& command, int* status = nullptr);

}  // namespace e2e
