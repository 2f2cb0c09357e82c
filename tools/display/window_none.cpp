// The window of a build without SDL2 (configured where SDL2 was not found, as in a build
// for another processor): it never opens, and says why; the terminal display and the
// recorder work as ever.
#include <cstdint>
#include <memory>
#include <string>

#include "display/displays.h"

namespace tools {

// The test seam (declared for the tests in tests/support/window_probe.h): the window's
// surface and its quit request, which only tests ask for.
bool drawsOnWindowSurface(Screen* screen);
bool windowSurfacePixel(Screen* screen, int x, int y, std::uint8_t rgb[3]);
void postWindowQuit();

bool drawsOnWindowSurface(Screen*) { return false; }

bool windowSurfacePixel(Screen*, int, int, std::uint8_t[3]) { return false; }

void postWindowQuit() {}

std::unique_ptr<Screen> openWindow(const DisplaySettings&, std::string& why) {
  why = "this build has no window (SDL2 was not found when it was configured)";
  return nullptr;
}

}  // namespace tools
