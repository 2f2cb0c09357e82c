// The program's ways out: exitProgram throws the exit exception that the entry point
// catches, and after the unwinding a signal ends the process, the terminal first, then the
// signal's own default action, so that a shell reports "Interrupted" or "Terminated".
#include <csignal>
#include <cstdlib>

#include "backend.h"

namespace tools {

void exitProgram(int code) { throw ProgramExit{code}; }

void dieBySignal(int sig) {
  restoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);  // only if the signal is blocked or ignored
}

}  // namespace tools
