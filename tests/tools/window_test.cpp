// The SDL window on SDL's dummy driver: it opens and shows, closing it turns every key
// into Esc, and without a window system it refuses rather than open an invisible window.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "backend.h"
#include "display/displays.h"
#include "tests/support/window_probe.h"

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

INSTANTIATE_TEST_SUITE_P(Fps, DummyWindow, ::testing::Values(-1, 0), [](const auto& info) {
  return std::string(info.param < 0 ? "Vsync" : "NoLimit");
});

// The dummy driver has only SDL's software renderer, so the window draws the page into
// its own surface: at the default 1280 x 700 each page pixel is a 2 x 2 square of its
// colour register's colour. Naming a renderer in SDL_RENDER_DRIVER keeps the renderer.
TEST(Window, DrawsIntoItsSurfaceWhereTheRendererIsSoftware) {
  EnvVar driver("SDL_VIDEODRIVER", "dummy");
  EnvVar renderer("SDL_RENDER_DRIVER", nullptr);
  std::string why;
  std::unique_ptr<tools::Screen> screen = tools::openWindow(settings(0), why);
  ASSERT_NE(screen, nullptr) << why;
  ASSERT_TRUE(tools::drawsOnWindowSurface(screen.get()));

  tools::Page page{};
  tools::Palette palette = tools::defaultPalette();
  tools::Registers registers = tools::defaultRegisters();
  registers[palette[9]] = tools::Rgb6{1, 2, 62};
  struct Case { int x, y, index; };
  const Case cases[] = {{0, 0, 15}, {639, 0, 9}, {0, 349, 6}, {639, 349, 1}, {320, 175, 9}, {321, 175, 0}};
  for (Case c : cases) page[static_cast<std::size_t>(c.y) * tools::kWidth + c.x] = static_cast<std::uint8_t>(c.index);
  screen->show(page, palette, registers);
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const tools::Rgb6& want = registers[palette[c.index]];
    for (int k = 0; k < 4; ++k) {
      std::uint8_t rgb[3] = {};
      ASSERT_TRUE(tools::windowSurfacePixel(screen.get(), 2 * c.x + k % 2, 2 * c.y + k / 2, rgb));
      EXPECT_EQ(int(rgb[0]), int(tools::to8bit(want.r)));
      EXPECT_EQ(int(rgb[1]), int(tools::to8bit(want.g)));
      EXPECT_EQ(int(rgb[2]), int(tools::to8bit(want.b)));
    }
  }
  screen.reset();

  EnvVar named("SDL_RENDER_DRIVER", "software");
  screen = tools::openWindow(settings(0), why);
  ASSERT_NE(screen, nullptr) << why;
  EXPECT_FALSE(tools::drawsOnWindowSurface(screen.get()));
  screen->show(page, palette, registers);
}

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
