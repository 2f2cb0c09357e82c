// Ending the process by a signal after the program has unwound: the terminal first, then
// the signal's own default action, so that a shell reports "Interrupted" or "Terminated".
#include <csignal>
#include <cstdlib>

#include "backend.h"

namespace tools {

void dieBySignal(int sig) {
  restoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);  // only if the signal is blocked or ignored
}

}  // namespace tools
