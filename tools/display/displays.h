// The display back ends inside tools/ and the default choice among them.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "backend.h"

namespace tools {

// The SDL window (window_sdl.cpp). Null, with why set, when no real display is reachable.
std::unique_ptr<Screen> openWindow(const DisplaySettings& settings, std::string& why);

// What initgraph opens when no test factory is set: the display settings.display names,
// wrapped in the recording (settings.recordPath) and the pace (settings.fps; in the
// terminal at most 60 frames a second by default). Null, with why in one line, when that
// display cannot open.
std::unique_ptr<Screen> openDefaultScreen(const DisplaySettings& settings, std::string& why);

// The part that a screen wrapping another (the pace, the recording) shares: keys, waits,
// the rate, the pace and the status go to the inner screen, and show is the wrapper's
// own, ending in inner().show. The status stays beside the picture, out of a recording.
class ScreenWrapper : public Screen {
 public:
  explicit ScreenWrapper(std::unique_ptr<Screen> inner) : inner_(std::move(inner)) {}
  bool keyReady() override { return inner_->keyReady(); }
  int nextKey() override { return inner_->nextKey(); }
  void wait(int ms) override { inner_->wait(ms); }
  int rate() override { return inner_->rate(); }
  void setPace(int fps) override { inner_->setPace(fps); }
  void status(const std::string& text) override { inner_->status(text); }

 protected:
  Screen& inner() { return *inner_; }

 private:
  std::unique_ptr<Screen> inner_;
};

// A screen that shows nothing: the pages stay in memory (batch recording).
std::unique_ptr<Screen> openHeadless();

// Shows through inner at most fps pages a second, sleeping before a page that comes too
// early.
std::unique_ptr<Screen> pacedScreen(std::unique_ptr<Screen> inner, int fps);

}  // namespace tools
