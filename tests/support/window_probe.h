// The window's test seam: what tests may ask of the SDL window beyond the Screen
// interface. The window (tools/display/window_sdl.cpp, or window_none.cpp in a build
// without SDL2) defines these for the tests alone; no program code calls them, so their
// declarations live here, beside the tests, and not in a header of tools/.
#pragma once

#include <cstdint>

#include "backend.h"

namespace tools {

// Whether this screen is the window drawing straight into its surface (where the
// renderer would draw on the processor) rather than through a renderer.
bool drawsOnWindowSurface(Screen* screen);
// The colour such a window shows at pixel (x, y) of the window; false when the screen
// is not one, or (x, y) is outside it.
bool windowSurfacePixel(Screen* screen, int x, int y, std::uint8_t rgb[3]);

// Queues the window system's quit request, as closing the window with the mouse does.
// Only meaningful while a window is open.
void postWindowQuit();

}  // namespace tools
