// getch and kbhit: the keys of the open display and of the console, merged, so that a
// run reacts to the window and to the terminal alike.
#include <cstdio>

#include "backend.h"
#include "console/console.h"

namespace {
// While a display is open, getch looks at the console this often between display waits.
constexpr int kSliceMs = 10;
}  // namespace

int getch() {
  std::fflush(stdout);
  tools::Input& input = tools::currentInput();
  for (;;) {
    tools::checkSignal();
    tools::Screen* screen = tools::currentScreen();
    if (!screen) {
      int key = input.nextKey(-1);
      if (key >= 0) return key;
      continue;
    }
    if (screen->keyReady()) return screen->nextKey();
    int key = input.nextKey(0);
    if (key >= 0) return key;
    screen->wait(kSliceMs);
  }
}

int kbhit() {
  tools::checkSignal();
  tools::Screen* screen = tools::currentScreen();
  if (screen && screen->keyReady()) return 1;
  return tools::currentInput().keyReady() ? 1 : 0;
}

namespace tools {

bool nextMouse(MouseEvent& event) {
  // kbhit has the window and the terminal hand over what they have.
  if (!mouseWaiting()) kbhit();
  return popMouse(event);
}

int waitForInput() {
  std::fflush(stdout);
  for (;;) {
    if (kbhit()) return 1;
    if (mouseWaiting()) return kMouseWaiting;
    // Without a display only keys can come: the caller's getch is the wait.
    Screen* screen = currentScreen();
    if (!screen) return 1;
    screen->wait(kSliceMs);
  }
}

}  // namespace tools
