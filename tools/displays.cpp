// Chooses the display back end that initgraph opens: a test's factory when one is set,
// otherwise the window.
#include "backend.h"
#include "displays.h"

namespace tools {

std::unique_ptr<Screen> openDefaultScreen(const DisplaySettings& settings, std::string& why) {
  return openWindow(settings, why);
}

}  // namespace tools
