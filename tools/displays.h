// The display back ends inside tools/ and the default choice among them.
#pragma once

#include <memory>
#include <string>

#include "backend.h"

namespace tools {

// The SDL window (window_sdl.cpp). Null, with why set, when no real display is reachable.
std::unique_ptr<Screen> openWindow(const DisplaySettings& settings, std::string& why);

// What initgraph opens when no test factory is set.
std::unique_ptr<Screen> openDefaultScreen(const DisplaySettings& settings, std::string& why);

}  // namespace tools
