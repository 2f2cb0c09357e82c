// Process launching for the end-to-end tests: fork, exec, three pipes, and a poll loop that
// collects output while input is written, with a deadline so no test hangs.
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Launches a program with its three standard streams on pipes and gathers its output and exit
// status. The Running constructor forks and execs, write and closeInput feed standard input, and
// waitForOutput and wait both poll the output pipes and read them through drain. Text collected by
// waitForOutput stays in the object until wait moves it into the Outcome, so wait comes last and
// once. run does the whole sequence in one call, and the remaining helpers cover files, shell
// commands and polling.
extern char** environ;

namespace e2e {

namespace {

std::vector<std::string> mergedEnvironment(const Launch& launch) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const auto& u : launch.unset) drop = drop || u == name;
    // Inherited entries that launch.env sets again are dropped, so no name appears twice. unset
    // touches inherited entries only: SDL_VIDEODRIVER listed in both unset and env still reaches
    // the program with the value from env.
    for (const auto& a : launch.env) drop = drop || a.substr(0, a.find('=')) == name;
    if (!drop) env.push_back(entry);
  }
  for (const auto& a : launch.env) env.push_back(a);
  return env;
}

// Does a single read, meant to follow a poll that reported the descriptor, so it does not block.
// At end of file or on a lasting error it closes fd and sets the caller's variable to -1, which
// poll ignores and the loops take as finished.
void drain(int& fd, std::string& into) {
  if (fd < 0) return;
  char buf[65536];
  ssize_t got = ::read(fd, buf, sizeof buf);
  if (got > 0) {
    into.append(buf, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

Running::Running(const Launch& launch) : timeout_(launch.timeoutSeconds) {
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
  std::vector<std::string> env = mergedEnvironment(launch);
  pid_ = fork();
  if (pid_ == 0) {
    // No core file from SIGQUIT wherever the program runs.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1] above all: holding the write end of its own standard
    // input, it would never see end of input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
    for (const auto& a : launch.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(launch.program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  close(in[0]);
  // While the parent held this write end, reading out[0] could never reach end of file.
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  ::signal(SIGPIPE, SIG_IGN);
}

Running::~Running() {
  // Without a finished wait(), the program is killed and reaped here, so a test that leaves early
  // leaves no process behind.
  if (!done_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
}

void Running::write(const std::string& bytes) {
  std::size_t done = 0;
  while (in_ >= 0 && done < bytes.size()) {
    ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
    // A write may take only part of the bytes, hence the loop. If the program has closed its
    // input, the ignored SIGPIPE turns this into an error and the rest is dropped.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void Running::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void Running::signal(int sig) { kill(pid_, sig); }

bool Running::waitForOutput(const std::string& text, int timeoutSeconds, bool onStderr) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  const std::string& seen = onStderr ? err_text_ : out_text_;
  // Text collected by an earlier call is searched first, so output that has already arrived
  // returns at once.
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || (out_ < 0 && err_ < 0)) return false;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, 20) > 0) {
      if (fds[0].revents) drain(out_, out_text_);
      // Both streams are emptied whichever one is searched, or a full pipe on the other could
      // block the program.
      if (fds[1].revents) drain(err_, err_text_);
    }
  }
  return true;
}

Outcome Running::wait() {
  Outcome o;
  o.out = std::move(out_text_);
  o.err = std::move(err_text_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_);
  int status = 0;
  bool exited = false;
  while (!exited || out_ >= 0 || err_ >= 0) {
    if (!exited) {
      pid_t r = waitpid(pid_, &status, WNOHANG);
      exited = r == pid_;
    }
    if (std::chrono::steady_clock::now() > deadline && !exited) {
      o.timedOut = true;
      kill(pid_, SIGKILL);
    }
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // With both pipes closed this is just a 20 ms pause between checks for the exit.
    int ready = poll(fds, 2, 20);
    if (ready > 0) {
      if (fds[0].revents) drain(out_, o.out);
      if (fds[1].revents) drain(err_, o.err);
    } else if (exited && ready == 0) {
      // Output pipes can stay open in a child of the program; stop once it has ended.
      break;
    }
  }
  // The process is reaped, so the destructor must not signal a pid the system may have reused.
  done_ = true;
  // Only one of the two applies: a program ended by SIGINT keeps exitCode -1 and gets signal 2.
  if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  return o;
}

Outcome run(const Launch& launch, const std::string& input) {
  Running r(launch);
  r.write(input);
  r.closeInput();
  return r.wait();
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

std::string tempDir() {
  std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/cells-XXXXXX");
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp");
  return buf.data();
}

bool haveCommand(const std::string& name) {
  int status = 0;
  shell("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds \' and reopens: it's
  // becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool waitFor(const std::function<bool()>& ready, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    // The deadline is checked after ready fails, so even 0 seconds gives it one try.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int s = pclose(p);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

}  // namespace e2e
