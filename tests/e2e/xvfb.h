// A virtual X display for the real-window tests, and screenshots of a window on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Starts Xvfb on a free display number; stops it when destroyed. ok() is false when Xvfb
// is not installed or did not come up.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  bool ok() const { return pid_ > 0; }
  std::string display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// A screenshot of one window, found by its title.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(int x, int y) const {
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Waits up to timeoutSeconds for a window whose title starts with title, then captures
// it again and again until ready says the picture is the one wanted (a window shows a
// black frame before the program's first, and a new view comes a frame after its key).
bool captureWindow(const std::string& display, const std::string& title, Shot& shot,
                   const std::function<bool(const Shot&)>& ready, int timeoutSeconds = 60);

}  // namespace e2e
