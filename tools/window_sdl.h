// What the SDL window offers beyond the Screen interface, for its tests.
#pragma once

namespace tools {

// Queues the window system's quit request, as closing the window with the mouse does.
// Only meaningful while a window is open.
void postWindowQuit();

}  // namespace tools
