// The console in a web page: text goes to the page's terminal emulator, and keys and typed
// lines come from what is typed into it. A wait for a key suspends the program (Asyncify)
// and gives the browser its turn until the page has something for it.
//
// The page passes its side in Module.cellsPage (web/page.js):
//   write(bytes)              UTF-8 bytes for the terminal
//   takeInput(max)            at most max of the bytes typed since, as a Uint8Array
//   signal()                  2 after Ctrl-C, 15 when the page wants the program to end
//   waitForInput(ms, wakeUp)  calls wakeUp when something is typed, a signal comes or ms
//                             pass (ms < 0: no time limit)
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "backend.h"
#include "console/console.h"
#include "console/key_decoder.h"

// clang-format off
EM_JS(void, cellsTermWrite, (const char* bytes, int length), {
  Module.cellsPage.write(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(int, cellsTakeInput, (unsigned char* buffer, int size), {
  var bytes = Module.cellsPage.takeInput(size);
  HEAPU8.set(bytes, buffer);
  return bytes.length;
});
EM_JS(int, cellsSignal, (), { return Module.cellsPage.signal(); });
EM_JS(void, cellsWaitForInput, (int ms), {
  return Asyncify.handleSleep(function(wakeUp) { Module.cellsPage.waitForInput(ms, wakeUp); });
});
// clang-format on

namespace tools {
namespace {

// A typed line longer than this keeps only its first bytes, as on the terminal.
constexpr std::size_t kMaxLine = 4096;

bool coloured = false;
const char* restoreSequence = nullptr;

void termWrite(const std::string& bytes) {
  if (!bytes.empty()) cellsTermWrite(bytes.data(), static_cast<int>(bytes.size()));
}

// The page's terminal as the source of keys and lines. Keys go through the same decoder
// as on a real terminal (the emulator sends the same sequences); a typed line is edited
// here, since the page has no terminal driver to echo it and handle Backspace.
class PageInput : public Input {
 public:
  bool keyReady() override {
    pull();
    while (!decoder_.hasKey() && !bytes_.empty()) {
      decoder_.feed(bytes_.front());
      bytes_.pop_front();
    }
    // The emulator hands over a key's whole sequence at once: a sequence still open when
    // nothing more is waiting was the Esc key alone.
    if (!decoder_.hasKey() && decoder_.pending()) decoder_.timeout();
    return decoder_.hasKey();
  }

  int nextKey(int waitMs) override {
    double deadline = emscripten_get_now() + waitMs;
    for (;;) {
      checkSignal();
      if (keyReady()) return decoder_.takeKey();
      if (waitMs == 0) return -1;
      int left = waitMs < 0 ? -1 : static_cast<int>(deadline - emscripten_get_now());
      if (waitMs > 0 && left <= 0) return -1;
      cellsWaitForInput(left);
    }
  }

  // Enter ends the line; Backspace takes back the last character; Ctrl-D on an empty line
  // ends this read, as on a terminal. Cursor and function keys have no place in a line and
  // are dropped whole.
  bool nextLine(std::string& line) override {
    line.clear();
    for (;;) {
      checkSignal();
      pull();
      while (!bytes_.empty()) {
        unsigned char c = bytes_.front();
        bytes_.pop_front();
        if (c == '\r' || c == '\n') {
          termWrite("\r\n");
          return true;
        }
        if (c == 4 && line.empty()) {
          termWrite("\r\n");
          return false;
        }
        if (c == 127 || c == 8) {
          eraseLast(line);
        } else if (c == 27) {
          dropSequence();
        } else if (c >= 32 && line.size() < kMaxLine) {
          line.push_back(static_cast<char>(c));
          termWrite(std::string(1, static_cast<char>(c)));
        }
      }
      cellsWaitForInput(-1);
    }
  }

 private:
  void pull() {
    unsigned char chunk[256];
    for (;;) {
      int n = cellsTakeInput(chunk, sizeof chunk);
      bytes_.insert(bytes_.end(), chunk, chunk + n);
      if (n < static_cast<int>(sizeof chunk)) return;
    }
  }

  // One character back: a UTF-8 character is its lead byte and the continuation bytes.
  void eraseLast(std::string& line) {
    if (line.empty()) return;
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
    if (!line.empty()) line.pop_back();
    termWrite("\b \b");
  }

  // The rest of an escape sequence whose Esc was just taken: CSI (Esc [ ... final) or SS3
  // (Esc O x); anything else after the Esc stays.
  void dropSequence() {
    if (bytes_.empty()) return;
    unsigned char kind = bytes_.front();
    if (kind == 'O') {
      bytes_.pop_front();
      if (!bytes_.empty()) bytes_.pop_front();
    } else if (kind == '[') {
      bytes_.pop_front();
      while (!bytes_.empty()) {
        unsigned char b = bytes_.front();
        bytes_.pop_front();
        if (b >= 0x40 && b <= 0x7E) break;
      }
    }
  }

  std::deque<unsigned char> bytes_;
  KeyDecoder decoder_;
};

}  // namespace

Input& defaultInput() {
  static PageInput pageInput;
  return pageInput;
}

}  // namespace tools

// ---- Output: the terminal emulator takes the same ANSI sequences as a real terminal ----

void clrscr() { tools::termWrite("\x1b[2J\x1b[H"); }

void textcolor(int color) {
  tools::coloured = true;
  tools::termWrite(tools::kAnsiColour[color & 15]);
}

namespace tools {

// Standard output and error both go to the page's terminal (std_streams.cpp writes the
// programs' texts through this).
void writeTo(std::FILE*, const std::string& utf8) { termWrite(utf8); }

// The page's terminal has no progress line beside the program's own text, and no streams
// that can be closed or fill up.
bool progressLineWanted() { return false; }
void showProgress(const std::string&) {}
void clearProgress() {}
void openMissingStandardStreams() {}
bool flushStandardOutput(std::string&) { return true; }

}  // namespace tools

namespace tools {

// ---- The end of the program: a page has no signals of its own, but Ctrl-C in its
// terminal and the page's request to stop come in as if they were signals ----

void setTerminalRestoreSequence(const char* bytes) { restoreSequence = bytes; }

void restoreTerminal() {
  if (coloured) {
    coloured = false;
    termWrite("\x1b[0m");
  }
  if (restoreSequence) termWrite(restoreSequence);
}

int pendingSignal() { return cellsSignal(); }

void checkSignal() {
  int sig = pendingSignal();
  if (sig) throw ProgramExit{128 + sig, sig};
}

void installSignalHandlers() {}

// main may have been suspended and resumed, and then its return does not reach the
// runtime: exit tells the page how the program ended.
int endProgram(int code) {
  std::fflush(stdout);
  std::exit(code);
}

}  // namespace tools
