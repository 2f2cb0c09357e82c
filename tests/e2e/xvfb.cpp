// Xvfb lifecycle and window screenshots through xwininfo and ImageMagick's import.
#include "tests/e2e/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/process.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// Xvfb picks a free display number itself and writes it to the pipe (-displayfd), so tests
// running side by side never share or fight over a server.
Xvfb::Xvfb() {
  if (!haveCommand("Xvfb")) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  int pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
  }
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return;
  }
  pid_ = pid;
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

namespace {

bool captureOnce(const std::string& env, const std::string& id, Shot& shot) {
  testing_support::TempDir dir;
  std::string path = dir.file("shot.ppm");
  int status = 0;
  // import can hang on a loaded machine; the next try gets a fresh one.
  shell(env + "timeout 5 import -depth 8 -window " + id + " " + path + " 2>/dev/null", &status);
  if (status != 0) return false;
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> shot.width >> shot.height >> maxval;
  f.get();
  if (magic != "P6" || maxval != 255 || shot.width <= 0 || shot.height <= 0) return false;
  shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
  f.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  return static_cast<bool>(f);
}

}  // namespace

bool captureWindow(const std::string& display, const std::string& title, Shot& shot,
                   const std::function<bool(const Shot&)>& ready, int timeoutSeconds) {
  std::string env = "DISPLAY=" + display + " ";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  std::string id;
  while (id.empty() && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // The title goes on with the run's status, so the window is found by its start: a
    // line of the tree reads  0x200007 "Hazo Game of Life | frame of generation 3 ...": (...).
    std::string tree = shell(env + "xwininfo -root -tree 2>/dev/null", &status);
    std::size_t at = tree.find(" \"" + title);
    if (status == 0 && at != std::string::npos) {
      std::size_t line = tree.rfind('\n', at);
      std::istringstream in(tree.substr(line == std::string::npos ? 0 : line + 1));
      in >> id;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (id.empty()) return false;
  bool captured = false;
  while (std::chrono::steady_clock::now() < deadline) {
    captured = captureOnce(env, id, shot);
    if (captured && ready(shot)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The last picture stays in shot, so that the test can say what it showed.
  return captured;
}

}  // namespace e2e
