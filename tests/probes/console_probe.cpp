// Runs console operations named by the letters of its argument, in order, and prints
// what each gave, so that tests can drive the console over a real pipe, file or
// terminal: k getch, h kbhit, w readWord, i readInt, c clrscr then textcolor(9), and
// b: ten seconds of work that never looks for a signal, like a program that is stuck.
#include <chrono>
#include <string>

#include "backend.h"
#include "tools.h"

namespace {

void runOp(char op) {
  std::string word;
  long value = 0;
  switch (op) {
    case 'k':
      writeOut("key " + std::to_string(getch()) + "\n");
      break;
    case 'h':
      writeOut("hit " + std::to_string(kbhit()) + "\n");
      break;
    case 'w':
      writeOut(readWord(word) ? "word " + word + "\n" : "word end\n");
      break;
    case 'i':
      switch (readInt(value, &word)) {
        case IntRead::ok: writeOut("int " + std::to_string(value) + "\n"); break;
        case IntRead::notANumber: writeOut("bad " + word + "\n"); break;
        case IntRead::end: writeOut("int end\n"); break;
      }
      break;
    case 'b': {
      writeOut("busy\n");
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < end) {
      }
      break;
    }
    case 'c':
      clrscr();
      textcolor(9);
      break;
    default:
      writeErr(std::string("console_probe: unknown operation ") + op + "\n");
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  tools::installSignalHandlers();
  try {
    for (const char* op = argc > 1 ? argv[1] : ""; *op; ++op) runOp(*op);
  } catch (const tools::ProgramExit& e) {
    if (e.signal) tools::dieBySignal(e.signal);
    return e.code;
  }
  return 0;
}
