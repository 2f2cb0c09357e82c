// The tmux pane of the terminal tests: a shell script in the pane records what the test
// asks about into files of the pane's own directory.
#include "tests/e2e/tmux.h"

#include <signal.h>

#include <filesystem>

namespace e2e {

TmuxPane::TmuxPane(int columns, int rows, const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& cwd)
    : dir_(tempDir()) {
  // The inner sh takes the pid path as $0 and the program with its arguments as "$@"; exec keeps
  // the process id, so the number written is the program's own and signalProgram() reaches it
  // directly.
  std::string command = "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + quoted(dir_ + "/pid") + " " + quoted(program);
  for (const auto& a : args) command += " " + quoted(a);
  // No core file from SIGQUIT among the fixtures.
  std::string script = "cd " + quoted(cwd) + " || exit\nulimit -c 0\n";
  // Exported inside the pane, after the env -u below, so a setting such as SDL_VIDEODRIVER=dummy
  // still reaches the program.
  for (const auto& e : env) script += "export " + quoted(e) + "\n";
  script += "stty -g > " + quoted(dir_ + "/before") + "\n";
  script += command + "\n";
  // Saved at once, since the stty that follows overwrites $?.
  script += "s=$?\n";
  script += "stty -g > " + quoted(dir_ + "/after") + "\n";
  script += "echo $s > " + quoted(dir_ + "/status.part") + "\n";
  // The rename makes the status appear whole and last: once status() gives a number, the after
  // file is already written.
  script += "mv " + quoted(dir_ + "/status.part") + " " + quoted(dir_ + "/status") + "\n";
  script += "exec sleep 600\n";
  writeFile(dir_ + "/pane.sh", script);
  // The pane command is quoted twice, once for the shell run here and once for the shell tmux
  // starts.
  shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TMUX " + tmux() + " -f /dev/null" +
        " new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
        quoted("sh " + quoted(dir_ + "/pane.sh")));
}

TmuxPane::~TmuxPane() {
  // The server goes first, while its socket in dir_ still exists to reach it.
  shell(tmux() + " kill-server 2>/dev/null");
  std::filesystem::remove_all(dir_);
}

// With -l the text is sent literally, so "Enter" here is five letters, not a key.
void TmuxPane::type(const std::string& text) { shell(tmux() + " send-keys -t 0 -l " + quoted(text)); }
void TmuxPane::press(const std::string& key) { shell(tmux() + " send-keys -t 0 " + key); }
std::string TmuxPane::capture() { return shell(tmux() + " capture-pane -p -e -t 0"); }
std::string TmuxPane::text() { return shell(tmux() + " capture-pane -p -J -t 0"); }
std::string TmuxPane::format(const std::string& f) { return shell(tmux() + " display -p -t 0 " + quoted(f)); }

bool TmuxPane::shows(const std::string& s) {
  return waitFor([&] { return text().find(s) != std::string::npos; });
}

void TmuxPane::resize(int columns, int rows) {
  shell(tmux() + " resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxPane::signalProgram(int sig) { ::kill(std::atoi(readFile(dir_ + "/pid").c_str()), sig); }

int TmuxPane::status() {
  std::string s = readFile(dir_ + "/status");
  // A program ended by SIGTERM (15) reads as 143, so -1 cannot clash with a real status.
  return s.empty() ? -1 : std::atoi(s.c_str());
}

bool TmuxPane::ended() {
  return waitFor([&] { return status() >= 0; });
}

std::string TmuxPane::before() { return readFile(dir_ + "/before"); }
std::string TmuxPane::after() { return readFile(dir_ + "/after"); }
std::string TmuxPane::settingsNow() {
  std::string tty = format("#{pane_tty}");
  // The newline tmux prints would otherwise become part of the quoted path.
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return shell("stty -g < " + e2e::quoted(tty));
}

// The server's socket lives in the pane's own directory, so it is private and goes with it.
std::string TmuxPane::tmux() const { return "tmux -S " + quoted(dir_ + "/tmux.sock"); }

}  // namespace e2e
