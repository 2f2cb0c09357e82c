// The choice of display, its failure reports, the headless screen and the pace.
#include "display/displays.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/record_gif.h"
#include "tests/support/temp_dir.h"

namespace {

bool stdoutIsTerminal() {
  std::error_code error;
  std::string target = std::filesystem::read_symlink("/proc/self/fd/1", error).string();
  return target.rfind("/dev/pts/", 0) == 0 || target.rfind("/dev/tty", 0) == 0;
}

// Sets environment variables for the scope of a test and puts the old values back.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr, old ? old : ""});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) setenv(it->name, it->value.c_str(), 1);
      else unsetenv(it->name);
    }
  }

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// No window system and no terminal on standard output: every choice that needs one
// fails with a one-line why that names the reasons.
TEST(Displays, FailureSaysWhyForEachChoice) {
  if (stdoutIsTerminal()) GTEST_SKIP() << "standard output is a terminal";
  ScopedEnv env;
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  env.set("SDL_VIDEODRIVER", "no-such-driver");
  struct Case { const char* display; std::vector<std::string> parts; };
  for (const Case& c : {Case{"auto", {"no window: ", "; no terminal: standard output is not a terminal"}},
                        Case{"terminal", {"standard output is not a terminal"}},
                        Case{"window", {}},
                        Case{"tty", {"unknown display \"tty\""}}}) {
    SCOPED_TRACE(c.display);
    tools::DisplaySettings settings;
    settings.display = c.display;
    std::string why;
    EXPECT_EQ(tools::openDefaultScreen(settings, why), nullptr);
    EXPECT_NE(why, "");
    for (const std::string& part : c.parts) EXPECT_NE(why.find(part), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
}

// "none" opens without any display and still records what is shown.
TEST(Displays, NoneShowsNothingButRecords) {
  tools::processRecording().reset();
  testing_support::TempDir dir;
  std::string path = dir.file("none.gif");
  tools::DisplaySettings settings;
  settings.display = "none";
  settings.recordPath = path;
  settings.recordFps = 10;
  std::string why;
  auto screen = tools::openDefaultScreen(settings, why);
  ASSERT_NE(screen, nullptr) << why;
  EXPECT_FALSE(screen->keyReady());
  tools::Page page{};
  for (int k = 0; k < 2; ++k) screen->show(page, tools::defaultPalette(), tools::defaultRegisters());
  ASSERT_TRUE(tools::finishRecording(why)) << why;

  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->ImageCount, 2);
  DGifCloseFile(gif, nullptr);
  tools::processRecording().reset();
}

// --fps 50: six shows cannot take less than five periods of 20 ms.
TEST(Displays, FpsLimitsTheShows) {
  tools::DisplaySettings settings;
  settings.display = "none";
  settings.fps = 50;
  std::string why;
  auto screen = tools::openDefaultScreen(settings, why);
  ASSERT_NE(screen, nullptr) << why;
  tools::Page page{};
  auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 6; ++k) screen->show(page, tools::defaultPalette(), tools::defaultRegisters());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

}  // namespace
