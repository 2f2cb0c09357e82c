// Faults the built programs survive: SIGINT, SIGTERM, SIGHUP and SIGQUIT wherever they
// come, a pipe that closes under them, a terminal resized under a run, a recording or a
// census that cannot be written, and 100000 generations whose census stays whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/gif_read.h"
#include "tests/e2e/process.h"
#include "tests/e2e/tmux.h"
#include "tests/support/temp_dir.h"

namespace {

struct Target {
  const char* name;
  const char* bin;
  const char* pattern;  // a still pattern in tests/fixtures/e2e in the program's form
  const char* title;    // the first text of the legend
};
const Target kTargets[] = {{"hazocell", HAZOCELL_BIN, "still.txt", "Hazo Game of Life"},
                           {"vekcell", VEKCELL_BIN, "vstill.txt", "VEK Game of Life"}};

using e2e::TmuxPane;
using e2e::waitFor;

void pauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Where a signal finds the program, and how the test takes it there.
enum class Where { menu, prompt, windowRun, terminalRun, recording };
struct Place {
  const char* name;
  Where where;
};
const Place kPlaces[] = {{"Menu", Where::menu},
                         {"Prompt", Where::prompt},
                         {"WindowRun", Where::windowRun},
                         {"TerminalRun", Where::terminalRun},
                         {"Recording", Where::recording}};
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::string signalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "SIGQUIT";
  }
}

// $? once the program has ended, -1 when it has not within the wait.
int statusWhenEnded(TmuxPane& t) { return t.ended() ? t.status() : -1; }

// A batch recording of a small pattern writes tens of thousands of frames before the
// signal comes: read them, but do not compose them.
void expectValidGif(const std::string& path) {
  int width = 0, height = 0, frames = 0;
  std::string why;
  ASSERT_TRUE(e2e::readGifShape(path, width, height, frames, why)) << why;
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 350);
  EXPECT_GE(frames, 1);
}

using SignalCase = std::tuple<int, int, int>;  // target, place, signal

std::string caseName(const testing::TestParamInfo<SignalCase>& info) {
  return std::string(kTargets[std::get<0>(info.param)].name) + "_" + kPlaces[std::get<1>(info.param)].name + "_" +
         signalName(kSignals[std::get<2>(info.param)]);
}

class Signal : public testing::TestWithParam<SignalCase> {
 protected:
  const Target& target() const { return kTargets[std::get<0>(GetParam())]; }
  Where where() const { return kPlaces[std::get<1>(GetParam())].where; }
  int sig() const { return kSignals[std::get<2>(GetParam())]; }
};

// In a terminal: the program ends as killed by the signal ($? is 128 + n), the pane is
// back on the normal screen with the settings it had, and a recording is a whole GIF.
TEST_P(Signal, InATerminal) {
  REQUIRE_TMUX();
  if (where() == Where::windowRun) REQUIRE_WINDOW();
  const Target& t = target();
  testing_support::TempDir dir;
  std::string gif = dir.file("run.gif");
  std::vector<std::string> args;
  if (where() == Where::windowRun) args = {"--display", "window"};
  if (where() == Where::terminalRun) args = {"--display", "terminal"};
  if (where() == Where::recording) args = {"--display", "terminal", "--record", gif};
  // A window run uses SDL's dummy driver.
  std::vector<std::string> env;
  if (where() == Where::windowRun) env.push_back("SDL_VIDEODRIVER=dummy");
  TmuxPane tmux(140, 40, t.bin, args, env);
  ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
  if (where() != Where::menu) {
    tmux.type("1");
    ASSERT_TRUE(tmux.shows("Please enter the file name")) << tmux.text();
  }
  if (where() == Where::prompt) pauseMs(200);  // into the line read
  if (where() == Where::windowRun) {
    tmux.type(t.pattern);
    tmux.press("Enter");
    ASSERT_TRUE(tmux.shows("x:E y: v:")) << tmux.text();
    pauseMs(500);
  }
  if (where() == Where::terminalRun || where() == Where::recording) {
    tmux.type(t.pattern);
    tmux.press("Enter");
    ASSERT_TRUE(tmux.shows(t.title)) << tmux.text();
    pauseMs(300);
  }
  tmux.signalProgram(sig());
  EXPECT_EQ(statusWhenEnded(tmux), 128 + sig());
  EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "0 1\n");
  EXPECT_FALSE(tmux.before().empty());
  EXPECT_EQ(tmux.after(), tmux.before());
  if (where() == Where::recording) expectValidGif(gif);
}

// Through pipes: the process is reported killed by the signal itself, and a recording of a
// window run or of batch mode is a whole GIF. A terminal run needs a terminal: not here.
class SignalThroughPipes : public Signal {};

TEST_P(SignalThroughPipes, EndsByIt) {
  if (where() == Where::windowRun) REQUIRE_WINDOW();
  const Target& t = target();
  testing_support::TempDir scratch;
  std::string dir = scratch.path();
  std::string gif = dir + "/run.gif";
  e2e::Launch l;
  l.program = t.bin;
  l.cwd = FIXTURES_DIR "/e2e";
  l.env = {"SDL_VIDEODRIVER=dummy"};
  l.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  l.timeoutSeconds = 30;
  if (where() == Where::windowRun) l.args = {"--display", "window", "--record", gif};
  // Batch mode for recording here, headless, with more generations than can ever run.
  if (where() == Where::recording)
    l.args = {"--batch", "--generations", "2147483647", "--record", gif, "--load", t.pattern};
  e2e::Running program(l);
  if (where() == Where::recording) {
    ASSERT_TRUE(program.waitForOutput("x:E y: v:", 20, true));
  } else {
    ASSERT_TRUE(program.waitForOutput("0) Exit\n"));
  }
  if (where() == Where::prompt || where() == Where::windowRun) {
    program.write("1");
    ASSERT_TRUE(program.waitForOutput("Please enter the file name\n"));
  }
  if (where() == Where::windowRun) {
    program.write(std::string(t.pattern) + "\n");
    ASSERT_TRUE(program.waitForOutput("x:E y: v:"));
  }
  if (where() == Where::windowRun || where() == Where::recording) {
    ASSERT_TRUE(e2e::waitForRecording(gif));
  }
  pauseMs(100);
  program.signal(sig());
  e2e::Outcome o = program.wait();
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(o.signal, sig()) << "exit code " << o.exitCode << ": " << o.err.substr(0, 2000);
  if (where() == Where::windowRun || where() == Where::recording) expectValidGif(gif);
}

std::vector<SignalCase> signalCases(bool terminalRuns) {
  std::vector<SignalCase> c;
  for (int target = 0; target < 2; target++)
    for (int place = 0; place < 5; place++)
      for (int sig = 0; sig < static_cast<int>(std::size(kSignals)); sig++)
        if (terminalRuns || kPlaces[place].where != Where::terminalRun) c.emplace_back(target, place, sig);
  return c;
}

INSTANTIATE_TEST_SUITE_P(Everywhere, Signal, testing::ValuesIn(signalCases(true)), caseName);
INSTANTIATE_TEST_SUITE_P(Everywhere, SignalThroughPipes, testing::ValuesIn(signalCases(false)), caseName);

class Fault : public testing::TestWithParam<int> {
 protected:
  const Target& target() const { return kTargets[GetParam()]; }
};

// Ctrl-Z in an interactive shell stops the program with the terminal given back: the
// normal screen, the cursor and the shell's settings. After fg, keys act again at once
// without Enter, and a run takes the alternate screen again and draws its whole picture,
// also while it waits for a key.
TEST_P(Fault, StoppedAndContinued) {
  REQUIRE_TMUX();
  const Target& t = target();
  enum class At { menu, run, pausedRun };
  for (At at : {At::menu, At::run, At::pausedRun}) {
    SCOPED_TRACE(at == At::menu ? "menu" : at == At::run ? "run" : "paused run");
    // bash without line editing leaves the terminal's settings as they were at its prompt.
    TmuxPane tmux(140, 40, "bash", {"--norc", "--noprofile", "--noediting", "-i"}, {"PS1=$ "});
    ASSERT_TRUE(tmux.shows("$")) << tmux.text();
    tmux.type(e2e::quoted(t.bin) + " --display terminal");
    tmux.press("Enter");
    ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
    if (at != At::menu) {
      tmux.type(std::string("1") + t.pattern);
      tmux.press("Enter");
      ASSERT_TRUE(tmux.shows(t.title)) << tmux.text();
      if (at == At::pausedRun) tmux.type("p");
      pauseMs(300);
    }
    tmux.press("C-z");
    EXPECT_TRUE(tmux.shows("Stopped")) << tmux.text();
    EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "0 1\n");
    EXPECT_EQ(tmux.settingsNow(), tmux.before());
    tmux.type("fg");
    tmux.press("Enter");
    if (at == At::menu) {
      pauseMs(300);
      tmux.type("3");
      EXPECT_TRUE(tmux.shows("3) Cyclic (Off)")) << tmux.text();
    } else {
      EXPECT_TRUE(waitFor([&] { return tmux.format("#{alternate_on} #{cursor_flag}") == "1 0\n"; }));
      EXPECT_TRUE(tmux.shows(t.title)) << tmux.text();
      if (at == At::pausedRun) tmux.type("k");  // ends the pause and does nothing else
      tmux.type("s");  // the statistics screen, without Enter
      EXPECT_TRUE(tmux.shows("Number of Generations:")) << tmux.text();
      tmux.type("k");
      pauseMs(200);
      tmux.press("Escape");
      ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
    }
    tmux.type("0");
    pauseMs(300);
    tmux.type("exit");
    tmux.press("Enter");
    EXPECT_EQ(statusWhenEnded(tmux), 0);
    EXPECT_EQ(tmux.after(), tmux.before());
  }
}

// A program in the background, at each of its states, ends by the signal that is sent to it:
// stopped by Ctrl-Z (and left so, or continued there by bg, where its terminal output
// stops it again, the terminal being set to tostop), then kill %1; and one started in the
// background by timeout, which stops at its first change of the terminal's mode. Nothing
// it does on the way out may stop it again, and the shell's terminal stays as it was.
TEST_P(Fault, SignalledInTheBackground) {
  REQUIRE_TMUX();
  const Target& t = target();
  enum class At { menu, prompt, run, held };
  const char* names[] = {"menu", "prompt", "run", "held"};
  testing_support::TempDir scratch;
  const std::string pidFile = scratch.file("pid");
  for (At at : {At::menu, At::prompt, At::run, At::held}) {
    for (bool continued : {false, true}) {
      SCOPED_TRACE(std::string(names[static_cast<int>(at)]) + (continued ? ", continued by bg" : ", stopped"));
      TmuxPane tmux(140, 40, "bash", {"--norc", "--noprofile", "--noediting", "-i"}, {"PS1=$ "});
      ASSERT_TRUE(tmux.shows("$")) << tmux.text();
      tmux.type("stty tostop");
      tmux.press("Enter");
      pauseMs(300);
      const std::string settings = tmux.settingsNow();
      tmux.type(e2e::quoted(t.bin) + " --display terminal");
      tmux.press("Enter");
      ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
      if (at == At::prompt) {
        tmux.type("1");
        ASSERT_TRUE(tmux.shows("Please enter the file name")) << tmux.text();
      }
      if (at == At::run || at == At::held) {
        tmux.type(std::string("1") + t.pattern);
        tmux.press("Enter");
        ASSERT_TRUE(tmux.shows(t.title)) << tmux.text();
        if (at == At::held) tmux.type(" ");
      }
      pauseMs(300);
      tmux.press("C-z");
      ASSERT_TRUE(tmux.shows("Stopped")) << tmux.text();
      tmux.type("jobs -p > " + e2e::quoted(pidFile) + (continued ? "; bg" : ""));
      tmux.press("Enter");
      ASSERT_TRUE(waitFor([&] { return !e2e::readFile(pidFile).empty(); }));
      const int pid = std::atoi(e2e::readFile(pidFile).c_str());
      std::remove(pidFile.c_str());
      pauseMs(500);
      tmux.type("kill %1");
      tmux.press("Enter");
      // Ended: gone, or a zombie that the shell has not yet waited for.
      auto ended = [&] {
        const std::string stat = e2e::readFile("/proc/" + std::to_string(pid) + "/stat");
        return stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z";
      };
      EXPECT_TRUE(waitFor(ended, 10)) << tmux.text();
      if (!ended()) ::kill(pid, SIGKILL);
      EXPECT_EQ(tmux.format("#{alternate_on}"), "0\n");
      EXPECT_EQ(tmux.settingsNow(), settings);
    }
  }
  {
    SCOPED_TRACE("started in the background by timeout");
    TmuxPane tmux(140, 40, "bash", {"--norc", "--noprofile", "--noediting", "-i"}, {"PS1=$ "});
    ASSERT_TRUE(tmux.shows("$")) << tmux.text();
    const std::string settings = tmux.settingsNow();
    tmux.type("timeout 2 " + e2e::quoted(t.bin) + " --display terminal; echo \"status $?\"");
    tmux.press("Enter");
    EXPECT_TRUE(tmux.shows("status 124")) << tmux.text();
    EXPECT_EQ(tmux.settingsNow(), settings);
  }
}

// A session whose output is a pipe that closes (hazocell | head -1): the next write ends
// it by SIGPIPE, with the terminal it reads keys from back as it was.
TEST_P(Fault, PipeClosedUnderASession) {
  REQUIRE_TMUX();
  const Target& t = target();
  TmuxPane tmux(140, 40, "sh", {"-c", "{ \"$0\"; echo \"status $?\" >&2; } | head -1", t.bin});
  ASSERT_TRUE(tmux.shows("Wellcome")) << tmux.text();
  pauseMs(200);
  for (int k = 0; k < 2 && !tmux.text().empty() && tmux.text().find("status") == std::string::npos; ++k) {
    tmux.type("3");
    pauseMs(200);
  }
  EXPECT_TRUE(tmux.shows("status " + std::to_string(128 + SIGPIPE))) << tmux.text();
  EXPECT_EQ(statusWhenEnded(tmux), 0);  // head's
  EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "0 1\n");
  EXPECT_EQ(tmux.after(), tmux.before());
}

// A long batch run shows its progress on a terminal (generations, rate, time left and the
// recording's size), and erases it when it ends, by a typed Ctrl-C too; where standard
// error is no terminal nothing is added to it.
TEST_P(Fault, ProgressOfALongBatchRun) {
  const Target& t = target();
  testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  const std::string batch = " --batch --generations 2147483647 --load " + std::string(t.pattern);
  if (e2e::haveCommand("tmux") || std::getenv("CI")) {
    REQUIRE_TMUX();
    SCOPED_TRACE("terminal");
    TmuxPane tmux(140, 40, "sh", {"-c", "exec \"$0\"" + batch + " --record \"$1\" >/dev/null", t.bin, dir + "/run.gif"});
    EXPECT_TRUE(waitFor([&] {
      return std::regex_search(tmux.text(), std::regex("[0-9]+ of 2147483647 generations, [0-9]+/s, .* left, "
                                                       "[0-9.]+ [kMG]?B recorded"));
    })) << tmux.text();
    tmux.signalProgram(SIGINT);
    EXPECT_EQ(statusWhenEnded(tmux), 128 + SIGINT);
    EXPECT_EQ(tmux.text().find("generations"), std::string::npos) << tmux.text();
    EXPECT_NE(tmux.text().find("x:E y: v:"), std::string::npos) << tmux.text();
  }
  if (e2e::haveCommand("tmux") || std::getenv("CI")) {
    // Ctrl-C typed in an interactive shell, on a terminal narrower than the line: the line
    // is cut, and the terminal's "^C" after it must not wrap it onto a second row.
    SCOPED_TRACE("Ctrl-C on a narrow terminal");
    TmuxPane tmux(50, 20, "bash", {"--norc", "--noprofile", "--noediting", "-i"}, {"PS1=$ "});
    ASSERT_TRUE(tmux.shows("$")) << tmux.text();
    tmux.type(e2e::quoted(t.bin) + " --batch --generations 2147483647 --random 40,40 >/dev/null");
    tmux.press("Enter");
    const std::regex line("[0-9]+ of 2147483647");
    EXPECT_TRUE(waitFor([&] { return std::regex_search(tmux.text(), line); })) << tmux.text();
    tmux.press("C-c");
    EXPECT_TRUE(tmux.shows("\n$")) << tmux.text();  // the shell's next prompt
    EXPECT_FALSE(std::regex_search(tmux.text(), line)) << tmux.text();
  }
  {
    SCOPED_TRACE("pipes");
    e2e::Launch l;
    l.program = t.bin;
    l.cwd = FIXTURES_DIR "/e2e";
    l.args = {"--batch", "--generations", "2147483647", "--load", t.pattern};
    e2e::Running program(l);
    ASSERT_TRUE(program.waitForOutput("x:E y: v:", 20, true));
    pauseMs(1500);
    program.signal(SIGINT);
    e2e::Outcome o = program.wait();
    EXPECT_EQ(o.signal, SIGINT);
    // The echo lines of the pattern, and nothing else.
    EXPECT_TRUE(std::regex_match(o.err, std::regex("(x:[^\n]*\n)+"))) << o.err;
  }
}

// A terminal that becomes too small for the picture gets a message in its place; once it
// is large enough again the picture is drawn anew.
TEST_P(Fault, TerminalResizedDuringARun) {
  REQUIRE_TMUX();
  const Target& t = target();
  TmuxPane tmux(140, 40, t.bin, {"--display", "terminal"});
  ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
  tmux.type(std::string("1") + t.pattern);
  tmux.press("Enter");
  ASSERT_TRUE(tmux.shows(t.title)) << tmux.text();
  tmux.resize(100, 30);
  EXPECT_TRUE(tmux.shows("The terminal has 100 x 30 characters,\nfewer than the 128 x 35 needed.\n"
                         "Enlarge it, or press Esc."))
      << tmux.text();
  tmux.resize(150, 45);
  EXPECT_TRUE(waitFor([&] {
    std::string s = tmux.text();
    return s.find(t.title) != std::string::npos && s.find("Enlarge it") == std::string::npos;
  })) << tmux.text();
  tmux.press("Escape");
  ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
  tmux.type("0");
  EXPECT_EQ(statusWhenEnded(tmux), 0);
  EXPECT_EQ(tmux.after(), tmux.before());
}

// A recording that cannot be written, in a session and in batch mode: the message, exit
// code 1, and no hang.
TEST_P(Fault, RecordingOnAFullDisk) {
  const Target& t = target();
  const std::string message =
      std::string(t.name) + ": recording /dev/full: cannot write it: No space left on device; the recording is "
                            "incomplete\n";
  e2e::Launch l;
  l.program = t.bin;
  l.cwd = FIXTURES_DIR "/e2e";
  l.env = {"SDL_VIDEODRIVER=dummy"};
  l.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  l.timeoutSeconds = 30;
  if (e2e::haveCommand("tmux") || std::getenv("CI")) {
    // A run in the terminal, which shows when its frames have come.
    SCOPED_TRACE("session");
    REQUIRE_TMUX();
    TmuxPane tmux(140, 40, t.bin, {"--display", "terminal", "--record", "/dev/full"});
    ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
    tmux.type(std::string("1") + t.pattern);
    tmux.press("Enter");
    ASSERT_TRUE(tmux.shows(t.title)) << tmux.text();
    pauseMs(200);
    tmux.press("Escape");
    ASSERT_TRUE(tmux.shows("0) Exit")) << tmux.text();
    tmux.type("0");
    EXPECT_EQ(statusWhenEnded(tmux), 1);
    EXPECT_NE(tmux.text().find(message), std::string::npos) << tmux.text();
  }
  {
    SCOPED_TRACE("batch");
    l.args = {"--batch", "--generations", "100", "--record", "/dev/full", "--load", t.pattern};
    e2e::Outcome o = e2e::run(l, "");
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(o.exitCode, 1);
    ASSERT_GE(o.err.size(), message.size());
    EXPECT_EQ(o.err.substr(o.err.size() - message.size()), message);
  }
}

// A recording path that cannot be created is reported before anything runs, in a session
// (no menu) and in batch mode (no census): exit code 1.
TEST_P(Fault, RecordingThatCannotBeCreated) {
  const Target& t = target();
  testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  struct Case {
    std::string path, why;
  };
  for (const Case& c : {Case{dir + "/missing/run.gif", "No such file or directory"},
                        Case{dir, "Is a directory"}}) {
    for (bool batch : {false, true}) {
      SCOPED_TRACE(c.path + (batch ? " batch" : " session"));
      e2e::Launch l;
      l.program = t.bin;
      l.cwd = FIXTURES_DIR "/e2e";
      l.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
      l.timeoutSeconds = 30;
      l.args = {"--record", c.path};
      if (batch) l.args.insert(l.args.end(), {"--batch", "--generations", "5", "--load", t.pattern});
      e2e::Outcome o = e2e::run(l, "0");
      EXPECT_EQ(o.exitCode, 1);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err, std::string(t.name) + ": recording " + c.path + ": cannot create it: " + c.why +
                           "; nothing was recorded\n");
    }
  }
}

// Waits that a signal must cut short, ending the program by it: a --dump or --record FIFO
// that no one reads yet (opening it waits, as for any writer), a pattern read from a
// standard input that stays open, and a read through a huge file without a line feed.
TEST_P(Fault, SignalDuringAWaitOrALongRead) {
  const Target& t = target();
  testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  // 3 GB that take no room: more bytes on one line than an int can count.
  e2e::shell("truncate -s 3G " + e2e::quoted(dir + "/huge.txt"));
  const std::string gens = "--generations=1";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool vekcellOnly;  // hazocell reads no more than 20000 bytes of a file
  };
  const Case cases[] = {
      {"dump to a FIFO", {"--batch", gens, "--load", t.pattern, "--dump", dir + "/fifo"}, false},
      {"batch recording to a FIFO", {"--batch", gens, "--load", t.pattern, "--record", dir + "/fifo"}, false},
      {"session recording to a FIFO", {"--record", dir + "/fifo"}, false},
      {"pattern from an open standard input", {"--batch", gens, "--load", "-"}, false},
      {"huge line", {"--batch", gens, "--load", dir + "/huge.txt"}, true},
  };
  for (const Case& c : cases) {
    if (c.vekcellOnly && std::string(t.name) != "vekcell") continue;
    for (int sig : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.name) + " " + signalName(sig));
      e2e::Launch l;
      l.program = t.bin;
      l.cwd = FIXTURES_DIR "/e2e";
      l.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
      l.args = c.args;
      l.timeoutSeconds = 30;
      e2e::Running program(l);
      program.write("1\n2\n");  // a record begun, for standard input
      pauseMs(400);
      program.signal(sig);
      e2e::Outcome o = program.wait();
      EXPECT_FALSE(o.timedOut);
      EXPECT_EQ(o.signal, sig) << "exit code " << o.exitCode << ": " << o.err;
      EXPECT_EQ(o.err.find("Interrupted"), std::string::npos) << o.err;
    }
  }
}

// --load - reads the pattern from standard input in batch mode: the same census as from
// the file, and the messages name standard input. A standard input that is closed or a
// directory is refused with its reason alone (it is no file that could be missing).
TEST_P(Fault, PatternFromStandardInput) {
  const Target& t = target();
  e2e::Launch l;
  l.program = t.bin;
  l.cwd = FIXTURES_DIR "/e2e";
  l.args = {"--batch", "--generations", "3", "--load", t.pattern};
  e2e::Outcome fromFile = e2e::run(l, "");
  l.args.back() = "-";
  e2e::Outcome fromInput = e2e::run(l, e2e::readFile(FIXTURES_DIR "/e2e/" + std::string(t.pattern)));
  EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(fromInput.out, fromFile.out);
  EXPECT_EQ(fromInput.err, fromFile.err);
  const bool vek = std::string(t.name) == "vekcell";
  e2e::Outcome offBoard = e2e::run(l, vek ? "64\n0\n1\n0\nE\n" : "64\n0\n1\nE\n");
  EXPECT_EQ(offBoard.exitCode, 0);
  EXPECT_NE(offBoard.err.find(std::string(t.name) +
                              ": standard input line 1: x 64 is off the board (0..63); record skipped\n"),
            std::string::npos)
      << offBoard.err;
  for (const auto& [redirect, why] : {std::pair{"<&-", "closed"}, {"< /tmp", "Is a directory"}}) {
    SCOPED_TRACE(redirect);
    int status = 0;
    const std::string err = e2e::shell(std::string(t.bin) + " --batch --generations 1 --load - " + redirect +
                                           " 2>&1 >/dev/null",
                                       &status);
    EXPECT_EQ(err, std::string(t.name) + ": standard input: " + why + "\n");
    EXPECT_EQ(status, 1);
  }
}

// Command lines that would do harm or nothing are usage errors (the message, a pointer to
// --help, exit code 2) and touch no file: an output over the pattern file being read or
// over another output, existing or not (by any spelling of its name, standard output
// included), options that batch mode would ignore, and --batch twice.
TEST_P(Fault, UsageErrorsTouchNoFile) {
  const Target& t = target();
  testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  const std::string pattern = e2e::readFile(FIXTURES_DIR "/e2e/" + std::string(t.pattern));
  e2e::writeFile(dir + "/p.txt", pattern);
  const std::string batch = "--batch --generations 1 ";
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {batch + "--load p.txt --record p.txt",
       "--record \"p.txt\": the same file as --load \"p.txt\", which it would overwrite"},
      {batch + "--load p.txt --dump ./p.txt",
       "--dump \"./p.txt\": the same file as --load \"p.txt\", which it would overwrite"},
      {"--record " + dir + "/p.txt p.txt",
       "--record \"" + dir + "/p.txt\": the same file as FILE \"p.txt\", which it would overwrite"},
      {batch + "--load p.txt --save p.txt",
       "--save \"p.txt\": the same file as --load \"p.txt\", which it would overwrite"},
      {batch + "--random 1,1 --dump o.txt --save ./o.txt",
       "--dump \"o.txt\" and --save \"./o.txt\": the same file; give each output a file of its own"},
      {batch + "--random 1,1 --save p.txt --dump " + dir + "/p.txt",
       "--dump \"" + dir + "/p.txt\" and --save \"p.txt\": the same file; give each output a file of its own"},
      {batch + "--random 1,1 --save o.png --plot o.png",
       "--save \"o.png\" and --plot \"o.png\": the same file; give each output a file of its own"},
      {batch + "--random 1,1 --plot o.png --record o.png",
       "--plot \"o.png\" and --record \"o.png\": the same file; give each output a file of its own"},
      {batch + "--random 1,1 --dump o.gif --record o.gif",
       "--dump \"o.gif\" and --record \"o.gif\": the same file; give each output a file of its own"},
      {batch + "--random 1,1 --dump - --save -",
       "--dump \"-\" and --save \"-\": the same file; give each output a file of its own"},
      {batch + "--random 1,1 --record /dev/stdout",
       "--record \"/dev/stdout\": the same file as standard output, where the census goes; give each output a "
       "file of its own"},
      {batch + "--random 1,1 --dump /proc/self/fd/1",
       "--dump \"/proc/self/fd/1\": the same file as standard output, where the census goes; give each output "
       "a file of its own"},
      {"--record /dev/stdout",
       "--record \"/dev/stdout\": the same file as standard output, where the menu goes; give each output a "
       "file of its own"},
      {batch + "--load p.txt --fps 30", "--fps: not with --batch"},
      {batch + "--load p.txt --display terminal", "--display: not with --batch"},
      {"--batch " + batch + "--load p.txt", "--batch: given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    e2e::Launch l;
    l.program = t.bin;
    l.cwd = dir;
    l.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    for (std::size_t at = 0; at < c.args.size();) {
      std::size_t end = c.args.find(' ', at);
      if (end == std::string::npos) end = c.args.size();
      l.args.push_back(c.args.substr(at, end - at));
      at = end + 1;
    }
    e2e::Outcome o = e2e::run(l, "0");
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string(t.name) + ": " + c.message + "\nTry '" + t.name + " --help' for more information.\n");
    EXPECT_EQ(e2e::readFile(dir + "/p.txt"), pattern);
    EXPECT_EQ(e2e::shell("ls -A " + e2e::quoted(dir)), "p.txt\n");
  }
}

// Two programs recording to one path at the same time: each writes a file of its own and
// puts it in place when whole, so the path holds one complete recording (the last to
// finish wins) and nothing else is left in the folder.
TEST_P(Fault, TwoRecordingsToOnePath) {
  const Target& t = target();
  testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  // Different boards, so that bytes of one cannot pass for the other's.
  auto start = [&](int generations, const char* seed) {
    e2e::Launch l;
    l.program = t.bin;
    l.timeoutSeconds = 120;
    l.args = {"--batch", "--generations", std::to_string(generations), "--random", "50,50", "--seed", seed,
              "--record", dir + "/run.gif"};
    return std::make_unique<e2e::Running>(l);
  };
  auto first = start(60, "1");
  auto second = start(90, "2");
  e2e::Outcome a = first->wait();
  e2e::Outcome b = second->wait();
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  e2e::Gif gif;
  std::string why;
  ASSERT_TRUE(e2e::readGif(dir + "/run.gif", gif, why)) << why;
  EXPECT_TRUE(gif.frames.size() == 61 || gif.frames.size() == 91) << gif.frames.size();
  EXPECT_EQ(e2e::shell("ls -A " + e2e::quoted(dir)), "run.gif\n");
}

// Batch mode with standard output closed, full or a pipe that closes: the census cannot be
// written, so it says so and stops, however many generations were asked for: a closed or
// full output at its header, before the first step (and no recording is left), a pipe
// soon, with its recording a whole GIF up to there (never the census: a closed standard
// output is not a free number for the recording's file). A closed pipe ends it by SIGPIPE.
TEST_P(Fault, CensusToAClosedOrFullStandardOutput) {
  const Target& t = target();
  struct Case {
    const char* redirect;
    const char* why;
    const char* status;  // $? of the program
    bool record;
  };
  for (Case c : {Case{">&-", "Bad file descriptor", "1", true}, Case{">/dev/full", "No space left on device", "1", false},
                 Case{"| head -1 >/dev/null", "Broken pipe", "141", true}}) {
    SCOPED_TRACE(c.redirect);
    testing_support::TempDir scratch;
    std::string dir = scratch.path();
    std::string record = c.record ? " --record " + e2e::quoted(dir + "/run.gif") : "";
    std::string code = e2e::shell("cd " + e2e::quoted(FIXTURES_DIR "/e2e") + " && bash -c " +
                                  e2e::quoted("env --default-signal=PIPE timeout 60 " + e2e::quoted(t.bin) +
                                              " --batch --generations 2147483647 --load " + t.pattern + record +
                                              " 2>" + e2e::quoted(dir + "/err") + " " + c.redirect +
                                              "; echo ${PIPESTATUS[0]}"));
    EXPECT_EQ(code, std::string(c.status) + "\n");
    std::string err = e2e::readFile(dir + "/err");
    // A closed or full standard output is found at the header, before the first step.
    const bool header = c.redirect[0] == '>';
    const std::regex message(std::string(t.name) + ": standard output: cannot write the census: " + c.why +
                             (header ? "" : "; the run stopped at generation [0-9]+") + "\n$");
    EXPECT_TRUE(std::regex_search(err, message)) << err;
    if (c.record && !header) expectValidGif(dir + "/run.gif");
    if (header) {
      EXPECT_EQ(e2e::shell("ls -A " + e2e::quoted(dir)), "err\n");
    }
  }
}

// Outputs that cannot be written are found before the first of two billion steps: the
// message, exit code 1, and no census.
TEST_P(Fault, OutputsCheckedBeforeTheFirstStep) {
  const Target& t = target();
  testing_support::TempDir scratch;
  const std::string missing = scratch.path() + "/missing/";
  struct Case {
    std::string args, redirect, message;
  };
  std::vector<Case> cases = {
      {"--summary", ">/dev/full", "standard output: cannot write the census: No space left on device"},
      {"--summary", ">&-", "standard output: cannot write the census: Bad file descriptor"},
      {"--dump " + missing + "a.csv", ">out", missing + "a.csv: cannot write the dump: No such file or directory"},
      {"--save " + missing + "a.txt", ">out", missing + "a.txt: cannot write the board: No such file or directory"},
  };
#ifdef CELLS_HAVE_CAIRO
  cases.push_back({"--plot " + missing + "a.png", ">out", missing + "a.png: cannot draw the chart: No such file or directory"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.redirect);
    const std::string code = e2e::shell("cd " + e2e::quoted(scratch.path()) + " && timeout 30 " + e2e::quoted(t.bin) +
                                        " --batch --generations 2147483647 --random 35,40 --seed 1 " + c.args +
                                        " 2>err " + c.redirect + "; echo $?");
    EXPECT_EQ(code, "1\n");
    EXPECT_EQ(e2e::readFile(scratch.file("err")), std::string(t.name) + ": " + c.message + "\n");
    EXPECT_EQ(e2e::readFile(scratch.file("out")), "");
  }
}

// The rows of --seeds to an output that fails, among four billion seeds: the first write
// that fails stops every worker, says why and at which seed, exit code 1. Every row of a
// seed before that one is whole in the output, so a run from it gives the rest. A closed
// pipe ends the program by SIGPIPE, unless SIGPIPE is ignored: then it is an error too.
TEST_P(Fault, SeedRowsToAnOutputThatFails) {
  const Target& t = target();
  const std::string seeds = " --batch --generations 10 --random 35,40 --jobs 4 --seeds ";
  struct Case {
    const char* setup;  // bash commands before the program's own
    const char* env;    // the program's signals
    const char* redirect;
    const char* why;  // nullptr when SIGPIPE ends it
    const char* status;
  };
  const Case cases[] = {
      {"", "--default-signal=PIPE", ">/dev/full", "No space left on device", "1"},
      {"", "--default-signal=PIPE", ">&-", "Bad file descriptor", "1"},
      {"", "--ignore-signal=PIPE", "| head -2 >/dev/null", "Broken pipe", "1"},
      {"", "--default-signal=PIPE", "| head -2 >/dev/null", nullptr, "141"},
      {"ulimit -f 16; ", "--ignore-signal=XFSZ", ">\"$0/out\"", "File too large", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.redirect);
    testing_support::TempDir scratch;
    const std::string dir = scratch.path();
    const std::string code = e2e::shell(
        "bash -c " +
        e2e::quoted(std::string(c.setup) + "env " + c.env + " timeout 30 " + e2e::quoted(t.bin) + seeds +
                    "0..4294967295 2>\"$0/err\" " + c.redirect + "; echo ${PIPESTATUS[0]}") +
        " " + e2e::quoted(dir));
    EXPECT_EQ(code, std::string(c.status) + "\n");
    if (!c.why) continue;
    const std::string err = e2e::readFile(dir + "/err");
    std::smatch at;
    ASSERT_TRUE(std::regex_match(err, at, std::regex(std::string(t.name) + ": standard output: cannot write the rows: " +
                                                  c.why + "(; the run stopped at seed ([0-9]+))?\n")))
        << err;
    if (std::string(c.redirect).find("out") == std::string::npos) continue;
    // A file that may not grow past 16 kB: the rows before the seed are whole, and what
    // follows them is the start of its row.
    ASSERT_TRUE(at[2].matched) << err;
    const std::string out = e2e::readFile(dir + "/out");
    EXPECT_EQ(out.size(), 16384u);
    e2e::Launch l;
    l.program = t.bin;
    l.args = {"--batch", "--generations", "10", "--random", "35,40", "--jobs", "1", "--seeds", "0.." + at[2].str()};
    const std::string whole = e2e::run(l, "").out;
    const std::size_t lastRow = whole.rfind('\n', whole.size() - 2) + 1;
    EXPECT_EQ(out.substr(0, lastRow), whole.substr(0, lastRow));
    EXPECT_LT(out.size(), whole.size());
    EXPECT_EQ(out.substr(lastRow), whole.substr(lastRow, out.size() - lastRow));
  }
}

// --seeds where fewer worker processes can start than asked, for too few open files or
// processes: it says how many could, goes on with them (or alone), and the rows are the
// same. The process limit holds for an ordinary user only: run as one when root.
TEST_P(Fault, SeedsWithFewerWorkersThanAsked) {
  const Target& t = target();
  testing_support::TempDir scratch;
  const std::string dir = scratch.path();
  const std::string seeds = " --batch --generations 10 --random 35,40 --seeds 0..40 --jobs 8";
  const std::string name = std::string(t.name) + ": --seeds: only ";
  struct Case {
    std::string command, message;
  };
  // Only the standard streams open, whatever the test runner leaves open.
  const std::string closeOthers = "for f in $(ls /proc/$$/fd); do [ $f -gt 2 ] && eval \"exec $f>&-\"; done; ";
  std::vector<Case> cases = {
      {closeOthers + "ulimit -n 6; exec " + e2e::quoted(t.bin) + seeds,
       name + "[1-5] of 8 worker processes could start \\(Too many open files\\); going on (with [2-5]|in this "
              "process alone)\n"},
      {closeOthers + "ulimit -n 4; exec " + e2e::quoted(t.bin) + seeds,
       name + "0 of 8 worker processes could start \\(Too many open files\\); going on in this process alone\n"},
  };
  if (::geteuid() == 0) {
    // A copy that the user can run, and a user of no other process: one of its own for
    // each program, since the limit counts the user's processes and the programs' tests
    // run side by side.
    e2e::shell("chmod 755 " + e2e::quoted(dir) + " && cp " + e2e::quoted(t.bin) + " " + e2e::quoted(dir + "/prog"));
    const std::string user = std::string(t.name) == "hazocell" ? "54321" : "54322";
    cases.push_back({"exec prlimit --nproc=3 setpriv --reuid=" + user + " --regid=" + user + " --clear-groups " +
                         e2e::quoted(dir + "/prog") + seeds,
                     name + "2 of 8 worker processes could start \\(Resource temporarily unavailable\\); going "
                            "on with 2\n"});
  }
  e2e::Launch l;
  l.program = t.bin;
  l.args = {"--batch", "--generations", "10", "--random", "35,40", "--seeds", "0..40", "--jobs", "1"};
  const std::string rows = e2e::run(l, "").out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string code = e2e::shell("bash -c " + e2e::quoted(c.command) + " >" + e2e::quoted(dir + "/out") + " 2>" +
                                  e2e::quoted(dir + "/err") + "; echo $?");
    EXPECT_EQ(code, "0\n");
    const std::string err = e2e::readFile(dir + "/err");
    EXPECT_TRUE(std::regex_match(err, std::regex(c.message))) << err;
    EXPECT_EQ(e2e::readFile(dir + "/out"), rows);
  }
}

// A census, a dump or the rows of --seeds short enough to wait in the output buffer meets
// a pipe that nobody reads at the header's flush or the last, and that ends the program
// by SIGPIPE too. The pipe is a
// FIFO whose one reader has gone before the program starts, so no timing decides it. (A
// program started with SIGPIPE ignored keeps it so and exits 1: env gives it the default.)
TEST_P(Fault, ClosedPipeAtTheLastFlush) {
  const Target& t = target();
  struct Case {
    const char* args;
    const char* message;  // on standard error, or nullptr when the signal comes first
  };
  for (Case c : {Case{"--generations 10 --random 30,20 --seed 1", "standard output: cannot write the census: Broken pipe\n"},
                 // The census header goes first, and is flushed before the first step.
                 Case{"--generations 0 --random 30,20 --seed 1 --dump -",
                      "standard output: cannot write the census: Broken pipe\n"},

                 Case{"--generations 10 --random 30,20 --seeds 1..3", nullptr}}) {
    SCOPED_TRACE(c.args);
    testing_support::TempDir scratch;
    std::string dir = scratch.path();
    std::string fifo = e2e::quoted(dir + "/pipe");
    std::string code = e2e::shell("bash -c " + e2e::quoted("mkfifo " + fifo + " && exec 5<>" + fifo + " 6>" + fifo +
                                                           " 5<&- && env --default-signal=PIPE " + e2e::quoted(t.bin) + " --batch " + c.args +
                                                           " >&6 2>" + e2e::quoted(dir + "/err") + "; echo $?"));
    EXPECT_EQ(code, "141\n");
    if (c.message) {
      EXPECT_EQ(e2e::readFile(dir + "/err"), std::string(t.name) + ": " + c.message);
    }
  }
}

// Output that cannot be written is an error wherever it happens: the usage, the version,
// a session's menu, the census (before a dump) each end with the reason and exit code 1.
TEST_P(Fault, StandardOutputToAFullDisk) {
  const Target& t = target();
  const std::string reason = std::string(t.name) + ": standard output: No space left on device\n";
  struct Case {
    std::vector<std::string> args;
    std::string input, message;
  };
  const Case cases[] = {
      {{"--help"}, "", reason},
      {{"--version"}, "", reason},
      {{}, "3330", reason},
      {{"--batch", "--generations", "10", "--load", t.pattern}, "",
       std::string(t.name) + ": standard output: cannot write the census: No space left on device\n"},
      {{"--batch", "--generations", "0", "--load", t.pattern, "--dump", "-"}, "",
       std::string(t.name) + ": standard output: cannot write the census: No space left on device\n"},
  };
  for (const Case& c : cases) {
    std::string command = "printf " + e2e::quoted(c.input) + " | " + e2e::quoted(t.bin);
    for (const std::string& a : c.args) command += " " + e2e::quoted(a);
    SCOPED_TRACE(command);
    // Standard error, then the exit code; the loader's echo lines come first.
    std::string got = e2e::shell("cd " + e2e::quoted(FIXTURES_DIR "/e2e") + " && " + command +
                                 " 2>&1 >/dev/full; echo \"status $?\"");
    const std::string want = c.message + "status 1\n";
    EXPECT_EQ(got.substr(got.size() > want.size() ? got.size() - want.size() : 0), want) << got;
  }
}

// 100000 generations in batch mode: a row for each, numbered in order, and in every row
// each group of four census columns counts every one of the 2048 cells once.
TEST_P(Fault, CensusOf100000GenerationsStaysWhole) {
  const Target& t = target();
  e2e::Launch l;
  l.program = t.bin;
  l.args = {"--batch", "--generations", "100000", "--seed", "5", "--random", "60,30"};
  l.timeoutSeconds = 120;
  e2e::Outcome o = e2e::run(l, "");
  ASSERT_EQ(o.exitCode, 0) << o.err;
  std::istringstream in(o.out);
  std::string line;
  std::getline(in, line);  // the header
  long rows = 0;
  long bad = 0;
  std::string firstBad;
  while (std::getline(in, line)) {
    ++rows;
    std::vector<long> v;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) v.push_back(std::atol(f.c_str()));
    bool whole = v.size() % 4 == 1 && v.size() > 1 && v[0] == rows;
    for (std::size_t g = 1; whole && g < v.size(); g += 4) whole = v[g] + v[g + 1] + v[g + 2] + v[g + 3] == 2048;
    if (!whole && bad++ == 0) firstBad = line;
  }
  EXPECT_EQ(rows, 100000);
  EXPECT_EQ(bad, 0) << "first: " << firstBad;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Fault, testing::Range(0, 2),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kTargets[info.param].name); });

}  // namespace
