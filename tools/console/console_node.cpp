// The console of the Node build, which exists for batch mode: standard output and error
// as they are, and keys and lines read from standard input one byte at a time, waiting
// for each (Node's files can be read but not polled). No terminal mode, no colour, no
// signals.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend.h"
#include "console/console.h"

namespace tools {
namespace {

// A typed or piped line longer than this keeps only its first bytes.
constexpr std::size_t kMaxLine = 4096;

class StdinBytes : public Input {
 public:
  // Without a poll, only a byte already read is known to be waiting.
  bool keyReady() override { return held_ >= 0 || eof_; }

  int nextKey(int waitMs) override {
    if (held_ < 0 && !eof_ && waitMs != 0) held_ = readByte();
    if (held_ >= 0) return take();
    return eof_ ? kEsc : -1;
  }

  bool nextLine(std::string& line) override {
    line.clear();
    if (held_ < 0) held_ = readByte();
    if (held_ < 0) return false;
    for (int c = take(); c >= 0 && c != '\n'; c = readByte()) {
      if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  int readByte() {
    unsigned char c;
    if (eof_ || ::read(STDIN_FILENO, &c, 1) != 1) {
      eof_ = true;
      return -1;
    }
    return c;
  }
  int take() {
    int c = held_;
    held_ = -1;
    return c;
  }

  int held_ = -1;
  bool eof_ = false;
};

}  // namespace

void writeTo(std::FILE* stream, const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

Input& defaultInput() {
  static StdinBytes input;
  return input;
}

}  // namespace tools

void clrscr() {}
void textcolor(int) {}

namespace tools {

bool progressLineWanted() { return false; }
void showProgress(const std::string&) {}
void clearProgress() {}

void openMissingStandardStreams() {}

bool flushStandardOutput(std::string& why) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  why = std::strerror(errno ? errno : EIO);
  return false;
}

void setTerminalRestoreSequence(const char*) {}
void restoreTerminal() {}
int pendingSignal() { return 0; }
void checkSignal() {}
void installSignalHandlers() {}
int endProgram(int code) { return code; }

}  // namespace tools
