// The SDL window on SDL's dummy driver: it opens and shows, closing it turns every key
// into Esc, and without a window system it refuses rather than open an invisible window.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "backend.h"
#include "displays.h"
#include "window_sdl.h"

namespace {

// Sets or unsets an environment variable for one scope and restores it afterwards.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

tools::DisplaySettings settings(int fps) {
  tools::DisplaySettings s;
  s.title = "window test";
  s.fps = fps;
  return s;
}

// With and without vsync (fps 0 asks for no limit at all).
class DummyWindow : public ::testing::TestWithParam<int> {};

TEST_P(DummyWindow, OpensShowsAndReadsEscAfterClose) {
  EnvVar driver("SDL_VIDEODRIVER", "dummy");
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  std::string why;
  std::unique_ptr<tools::Screen> screen = tools::openWindow(settings(GetParam()), why);
  ASSERT_NE(screen, nullptr) << why;
  // The console, not SDL, handles Ctrl-C.
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);

  tools::Page page{};
  page[0] = 15;
  tools::Palette palette = tools::defaultPalette();
  tools::Registers registers = tools::defaultRegisters();
  screen->show(page, palette, registers);
  screen->show(page, palette, registers);
  screen->wait(1);
  EXPECT_FALSE(screen->keyReady());

  tools::postWindowQuit();
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(screen->keyReady());
    EXPECT_EQ(screen->nextKey(), 27);
  }
  screen.reset();

  // The next window opens afresh, not closed.
  screen = tools::openWindow(settings(GetParam()), why);
  ASSERT_NE(screen, nullptr) << why;
  EXPECT_FALSE(screen->keyReady());
}

INSTANTIATE_TEST_SUITE_P(Fps, DummyWindow, ::testing::Values(-1, 0));

// SDL falls back to its invisible offscreen driver when it reaches no window system;
// that is no display unless SDL_VIDEODRIVER asks for it.
TEST(Window, RefusesAnInvisibleDriverNobodyAskedFor) {
  struct Case {
    const char* display;
    const char* why;  // how the reason starts
  };
  for (Case c : {Case{nullptr, "no display: no window system is reachable (DISPLAY and WAYLAND_DISPLAY are unset)"},
                 {":12345", "no display: cannot reach the window system (DISPLAY=\":12345\")"}}) {
    SCOPED_TRACE(c.why);
    EnvVar driver("SDL_VIDEODRIVER", nullptr);
    EnvVar x11("DISPLAY", c.display);
    EnvVar wayland("WAYLAND_DISPLAY", nullptr);
    std::string why;
    std::unique_ptr<tools::Screen> screen = tools::openWindow(settings(-1), why);
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
  }
}

}  // namespace
