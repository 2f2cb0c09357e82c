// Standard input as the source of keys and typed lines, the console's text output, and
// the one owner of the terminal's mode: raw for keys, line editing for typed lines, and
// the saved mode back on every way out (exit, signals, closegraph).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "console/key_decoder.h"

namespace tools {
namespace {

using Clock = std::chrono::steady_clock;

// Longest wait between two checks for a signal: a wait never outlasts a Ctrl-C by more.
constexpr int kSliceMs = 100;
// A typed or piped line longer than this keeps only its first bytes.
constexpr std::size_t kMaxLine = 4096;

// ---- Terminal mode, shared with the signal handler ----
// saved is written once, before savedValid is set; afterwards the handler only reads it.
termios saved;
volatile std::sig_atomic_t savedValid = 0;
volatile std::sig_atomic_t changed = 0;   // the terminal is not in its saved mode
volatile std::sig_atomic_t raw = 0;       // keys are read in raw mode right now
volatile std::sig_atomic_t coloured = 0;  // textcolor changed the console colour
volatile std::sig_atomic_t pending = 0;   // the signal that is waiting to end the program
std::atomic<const char*> restoreSequence{nullptr};
// A stop (Ctrl-Z) gives the terminal back to the shell: released until the program is in
// the foreground again, heldRaw saying how keys were read before.
volatile std::sig_atomic_t released = 0;
volatile std::sig_atomic_t heldRaw = 0;
volatile std::sig_atomic_t stopping = 0;  // inside the stop handler
volatile std::sig_atomic_t redraw = 0;    // the picture must be drawn whole again
std::atomic<const char*> resumeSequence{nullptr};

void writeAll(int fd, const char* bytes) {
  std::size_t len = 0;
  while (bytes[len] != '\0') ++len;
  while (len > 0) {
    ssize_t n = ::write(fd, bytes, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<std::size_t>(n);
  }
}

void restoreAtExit() { restoreTerminal(); }

void registerAtExit() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(restoreAtExit);
}

bool saveOnce() {
  if (savedValid) return true;
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  savedValid = 1;
  registerAtExit();
  return true;
}

// ---- The terminal from the background ----
// Only the terminal's foreground process group may change its mode (or, with tostop, write
// to it); anyone else is stopped by SIGTTOU. The program changes and restores the terminal
// from the foreground only, with SIGTTOU blocked meanwhile, so that the kernel never
// stops it half-way: a restore on the way out (a signal, the end) can then never leave it
// stopped. fd that is no terminal of ours has no foreground: it counts as one.
bool inForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

class TtouBlocked {
 public:
  TtouBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~TtouBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  TtouBlocked(const TtouBlocked&) = delete;
  TtouBlocked& operator=(const TtouBlocked&) = delete;

 private:
  sigset_t old_;
};

// Sets the mode from the foreground; false, changing nothing, in the background.
bool applyMode(const termios& mode) {
  TtouBlocked blocked;
  if (!inForeground(STDIN_FILENO)) return false;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  return true;
}

void setMode(const termios& mode) {
  // Once a signal is ending the program, the terminal is left to restoreTerminal.
  if (pending) return;
  changed = 1;  // before the change, so that a signal during it still restores
  // In the background the program stops, as job control stops any program that changes
  // the terminal there; brought back, it takes the terminal again, else it leaves it.
  if (!applyMode(mode)) {
    ::raise(SIGTTOU);
    applyMode(mode);
  }
  // A signal that came just before the change has restored already: do it again.
  if (pending) restoreTerminal();
}

// Keys without echo and without waiting for Enter; ISIG stays so Ctrl-C still signals.
// Made from saved alone, so that the stop handler can make it again.
termios rawMode() {
  termios mode = saved;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// The terminal's own line editing with echo, for a typed line.
termios cookedMode() {
  termios mode = saved;
  mode.c_lflag |= ICANON | ECHO;
  return mode;
}

void enterRaw() {
  if (!saveOnce()) return;
  raw = 1;
  setMode(rawMode());
}

void enterCooked() {
  if (!saveOnce()) return;
  raw = 0;
  termios mode = cookedMode();
  if (mode.c_lflag == saved.c_lflag) {
    if (changed && applyMode(saved)) changed = 0;
  } else {
    setMode(mode);
  }
}

void handle(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, nullptr);
}

void onSignal(int sig) {
  int savedErrno = errno;
  // A closed pipe signals again at every later write, the cleanup's own included: the
  // first one is the one that counts.
  if (sig == SIGPIPE && pending) return;
  if (pending) {
    // The program did not get out in time after the first one: end now.
    restoreTerminal();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
  }
  pending = sig;
  // Nothing may stop the program on its way out: a stop signal now would leave it stopped
  // for good, with the signal that ends it already taken. Reads from the background then
  // fail, and writes pass.
  for (int stop : {SIGTSTP, SIGTTIN, SIGTTOU}) handle(stop, SIG_IGN, 0);
  restoreTerminal();
  errno = savedErrno;
}

// Takes the terminal back after a stop, once the program is in the foreground again: the
// mode keys were read in, the display's screen, and a whole new picture.
void resume() {
  if (!released || pending) return;
  if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;  // continued in the background
  released = 0;
  if (heldRaw && savedValid) {
    changed = 1;
    raw = 1;
    applyMode(rawMode());
  }
  const char* sequence = resumeSequence.load();
  if (sequence) writeAll(STDOUT_FILENO, sequence);
  redraw = 1;
}

// Ctrl-Z, or a read or mode change from the background: the terminal goes back to how
// the shell had it (normal screen, cursor, line editing) and the program stops as the
// default action would; when it goes on, resume takes the terminal again.
void onStop(int sig) {
  int savedErrno = errno;
  if (pending) return;  // ending: see onSignal
  if (!released) {
    heldRaw = raw;
    released = 1;
    restoreTerminal();
  }
  stopping = 1;
  handle(sig, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(sig);
  // Continued; a signal that came meanwhile to end the program keeps the stops ignored.
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&ending, s);
  sigprocmask(SIG_BLOCK, &ending, &old);
  if (!pending) handle(sig, onStop, SA_RESTART);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  stopping = 0;
  resume();
  errno = savedErrno;
}

// Continued after a stop that the program could not see (SIGSTOP), or into the
// foreground after one it did: the shell may have changed the terminal meanwhile.
void onContinue(int) {
  int savedErrno = errno;
  if (!stopping) {
    if (changed && !released) {
      heldRaw = raw;
      released = 1;
    }
    resume();
  }
  errno = savedErrno;
}

// How long the next poll may wait: a slice, or less when the deadline of a wait of waitMs
// (negative: for ever) is nearer.
int pollSlice(int waitMs, Clock::time_point deadline) {
  if (waitMs < 0) return kSliceMs;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left < kSliceMs ? static_cast<int>(left) : kSliceMs;
}

// Waits up to ms milliseconds (negative: for ever) until standard input has a byte or
// its end; checks for a signal every slice. True when a read would not block.
bool waitReadable(int ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
  for (;;) {
    checkSignal();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&p, 1, pollSlice(ms, deadline));
    if (r > 0) return true;  // POLLIN, or POLLHUP / POLLERR: the read tells which
    if (r < 0 && errno != EINTR) return true;  // let the read report the trouble
    if (ms >= 0 && Clock::now() >= deadline) {
      checkSignal();
      return false;
    }
  }
}

// Reads at most size bytes: the count, 0 at the end of input, -1 for a read error.
ssize_t readSome(char* buf, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, size);
    if (n >= 0) return n;
    if (errno == EINTR) {
      checkSignal();
      continue;
    }
    if (errno == EAGAIN) {
      waitReadable(-1);
      continue;
    }
    return -1;
  }
}

// Standard input. On a terminal, keys are decoded from raw mode and lines read with the
// terminal's editing; otherwise keys and lines are taken in order from one byte stream,
// a byte per key and a line per line, and the end of the stream is for good.
class StdinInput : public Input {
 public:
  StdinInput() : tty_(::isatty(STDIN_FILENO) == 1) {}

  bool keyReady() override {
    if (!tty_) return bufferedByte(0);
    if (decoder_.hasKey() || eof_) return true;
    if (!raw) enterRaw();
    while (!decoder_.hasKey() && !eof_) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      feedOne();
    }
    expireEscape();
    return decoder_.hasKey() || eof_;
  }

  int nextKey(int waitMs) override {
    if (!tty_) {
      if (bufferedByte(waitMs)) return eofOfBuffer() ? kEsc : static_cast<unsigned char>(buf_[pos_++]);
      return -1;
    }
    return nextTerminalKey(waitMs);
  }

  bool nextLine(std::string& line) override {
    line.clear();
    if (tty_) return nextTerminalLine(line);
    if (!bufferedByte(-1) || eofOfBuffer()) return false;
    for (;;) {
      if (!bufferedByte(-1) || eofOfBuffer()) break;
      char c = buf_[pos_++];
      if (c == '\n') break;
      if (line.size() < kMaxLine) line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  // ---- A pipe or a file ----
  bool eofOfBuffer() const { return pos_ == len_ && eof_; }

  // Waits up to waitMs for a byte in the buffer or the end of input; true when either
  // is there.
  bool bufferedByte(int waitMs) {
    if (pos_ < len_ || eof_) return true;
    if (!waitReadable(waitMs)) return false;
    ssize_t n = readSome(buf_, sizeof buf_);
    if (n <= 0) {
      eof_ = true;
      return true;
    }
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    return true;
  }

  // ---- A terminal ----
  // One byte at a time, so that what is typed after a key stays in the terminal for a
  // later line read.
  void feedOne() {
    char c;
    ssize_t n = readSome(&c, 1);
    if (n <= 0) {
      eof_ = true;  // the terminal hung up
      decoder_.timeout();
      return;
    }
    decoder_.feed(static_cast<unsigned char>(c));
    while (decoder_.hasMouse()) pushMouse(decoder_.takeMouse());
    lastByte_ = Clock::now();
  }

  // A sequence that stopped half-way has had its time: a lone Esc becomes the key.
  // Returns the milliseconds still to wait, or -1 when nothing is pending.
  int expireEscape() {
    if (!decoder_.pending()) return -1;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastByte_).count();
    if (waited >= kEscapeWaitMs) {
      decoder_.timeout();
      return -1;
    }
    return static_cast<int>(kEscapeWaitMs - waited);
  }

  int nextTerminalKey(int waitMs) {
    if (!raw) enterRaw();
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
    for (;;) {
      checkSignal();
      if (decoder_.hasKey()) return decoder_.takeKey();
      if (eof_) return kEsc;
      int slice = pollSlice(waitMs, deadline);
      int escapeLeft = expireEscape();
      if (decoder_.hasKey()) continue;
      if (escapeLeft >= 0 && escapeLeft < slice) slice = escapeLeft;
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int r = ::poll(&p, 1, slice);
      if (r > 0) {
        feedOne();
      } else if (r < 0 && errno != EINTR) {
        eof_ = true;
      } else if (waitMs >= 0 && Clock::now() >= deadline && !decoder_.hasKey()) {
        expireEscape();
        if (!decoder_.hasKey()) return -1;
      }
    }
  }

  // Ctrl-D on an empty line ends this read only; a hang-up ends the input for good.
  bool nextTerminalLine(std::string& line) {
    if (eof_) return false;
    bool wasRaw = raw;
    enterCooked();
    bool got = false;
    for (;;) {
      waitReadable(-1);
      char chunk[256];
      ssize_t n = readSome(chunk, sizeof chunk);
      if (n < 0) {
        eof_ = true;
        break;
      }
      if (n == 0) break;
      got = true;
      bool end = chunk[n - 1] == '\n';
      std::size_t keep = static_cast<std::size_t>(end ? n - 1 : n);
      for (std::size_t i = 0; i < keep && line.size() < kMaxLine; ++i) line.push_back(chunk[i]);
      if (end) break;
    }
    if (wasRaw && !eof_) enterRaw();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return got;
  }

  bool tty_;
  bool eof_ = false;
  char buf_[4096];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  KeyDecoder decoder_;
  Clock::time_point lastByte_{};
};

bool stdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// The first failure of a write to standard output, kept for the report at the end.
int stdoutErrno = 0;

}  // namespace

void writeTo(std::FILE* stream, const std::string& utf8) {
  errno = 0;
  bool ok = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
  ok = std::fflush(stream) == 0 && ok;
  if (!ok && stream == stdout && stdoutErrno == 0) stdoutErrno = errno ? errno : EIO;
}

Input& defaultInput() {
  static StdinInput standardInput;
  return standardInput;
}

}  // namespace tools

// ---- Output ----

void clrscr() {
  if (tools::stdoutIsTerminal()) tools::writeTo(stdout, "\x1b[2J\x1b[H");
}

void textcolor(int color) {
  if (!tools::stdoutIsTerminal()) return;
  tools::coloured = 1;
  tools::writeTo(stdout, tools::kAnsiColour[color & 15]);
}


// ---- Progress line ----

namespace tools {
namespace {
bool progressShown = false;
}  // namespace

bool progressLineWanted() { return ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) != 1; }

void showProgress(const std::string& text) {
  if (!progressLineWanted()) return;
  winsize size{};
  std::size_t width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 3 ? size.ws_col - 3 : 77;
  // The line and the terminal's echo of a Ctrl-C ("^C") must fit in one row: a line that
  // wraps would leave its first row behind, the carriage return going back to the start
  // of its second row only.
  std::string line = "\r" + text.substr(0, width) + "\x1b[K";
  writeAll(STDERR_FILENO, line.c_str());
  progressShown = true;
}

void clearProgress() {
  if (!progressShown) return;
  writeAll(STDERR_FILENO, "\r\x1b[K");
  progressShown = false;
}

}  // namespace tools

namespace tools {

// ---- Terminal ownership and signals ----

void setTerminalRestoreSequence(const char* bytes) { restoreSequence.store(bytes); }
void setTerminalResumeSequence(const char* bytes) {
  resumeSequence.store(bytes);
  redraw = 0;
}
bool terminalReleased() { return released != 0; }
bool takeRedrawRequest() {
  if (!redraw) return false;
  redraw = 0;
  return true;
}

void restoreTerminal() {
  int savedErrno = errno;
  // From the background the terminal is the shell's, which has set it as it wants: the
  // mode and the screen are left to it (and to a restore from the foreground later).
  if (changed && savedValid && applyMode(saved)) changed = 0;
  raw = 0;
  TtouBlocked blocked;
  if (inForeground(STDOUT_FILENO)) {
    if (coloured) {
      coloured = 0;
      writeAll(STDOUT_FILENO, "\x1b[0m");
    }
    const char* sequence = restoreSequence.load();
    if (sequence) writeAll(STDOUT_FILENO, sequence);
  }
  errno = savedErrno;
}

int pendingSignal() { return pending; }

void checkSignal() {
  int sig = pending;
  if (sig) throw ProgramExit{128 + sig, sig};
}

int endProgram(int code) { return code; }

bool flushStandardOutput(std::string& why) {
  errno = 0;
  bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (ok) return true;
  int err = stdoutErrno ? stdoutErrno : errno ? errno : EIO;
  why = std::strerror(err);
  return false;
}

void openMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 0) standardInputWasClosed = true;
    // Read-only for output too: a write to a stream the user closed still fails and is
    // reported, but no file that the program opens later can take its number. open
    // gives the lowest free number, which is fd.
    int got = ::open("/dev/null", O_RDONLY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

void installSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  registerAtExit();
  auto ignored = [](int sig) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    return old.sa_handler == SIG_IGN;  // started with it ignored (nohup): keep that
  };
  // No SA_RESTART: a blocked read or poll returns EINTR, and the program sees the signal.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
    if (!ignored(sig)) handle(sig, onSignal, 0);
  // A stop and its continuation only pause the program: what they interrupt goes on.
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU})
    if (!ignored(sig)) handle(sig, onStop, SA_RESTART);
  handle(SIGCONT, onContinue, SA_RESTART);
}

}  // namespace tools
