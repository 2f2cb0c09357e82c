// Chooses the display back end that initgraph opens (the window, the terminal or none)
// and wraps it in the recording and the pace the settings ask for.
#include "display/displays.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "display/display_term.h"
#include "display/record_gif.h"

namespace tools {
namespace {

// The terminal's pace when none is asked for: faster only costs bandwidth.
constexpr int kTerminalFps = 60;

class HeadlessScreen : public Screen {
 public:
  void show(const Page&, const Palette&, const Registers&) override {}
};

class PacedScreen : public ScreenWrapper {
 public:
  PacedScreen(std::unique_ptr<Screen> inner, int fps) : ScreenWrapper(std::move(inner)), period_(periodOf(fps)) {}
  void show(const Page& page, const Palette& palette, const Registers& registers) override {
    auto now = Clock::now();
    if (shown_ && now < last_ + period_) {
      std::this_thread::sleep_until(last_ + period_);
      now = Clock::now();
    }
    inner().show(page, palette, registers);
    last_ = now;
    shown_ = true;
  }
  // The run loop keeps paces below the display's rate while it watches the keys; a sleep
  // here would not see them, so the pace here never drops below that rate.
  void setPace(int fps) override {
    period_ = fps == 0 ? Clock::duration{} : periodOf(std::max(fps, inner().rate()));
    inner().setPace(fps);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static Clock::duration periodOf(int fps) { return std::chrono::nanoseconds(1'000'000'000LL / fps); }
  Clock::duration period_;
  Clock::time_point last_{};
  bool shown_ = false;
};

// A why becomes part of a one-line report.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::unique_ptr<Screen> openChosen(const DisplaySettings& settings, std::string& why, bool& terminal) {
  terminal = false;
  const std::string& choice = settings.display;
  if (choice == "none") return openHeadless();
  if (choice == "window") return openWindow(settings, why);
  if (choice == "terminal") {
    terminal = true;
    return openTerminal(settings, why);
  }
  if (choice != "auto") {
    why = "unknown display \"" + choice + "\" (auto, window, terminal or none)";
    return nullptr;
  }
  std::string windowWhy;
  if (auto window = openWindow(settings, windowWhy)) return window;
  std::string terminalWhy;
  if (auto screen = openTerminal(settings, terminalWhy)) {
    terminal = true;
    return screen;
  }
  why = "no window: " + oneLine(windowWhy) + "; no terminal: " + oneLine(terminalWhy);
  return nullptr;
}

}  // namespace

void configureDisplay(const DisplaySettings& settings) { useDisplayChoice(settings, openDefaultScreen); }

std::unique_ptr<Screen> openHeadless() { return std::make_unique<HeadlessScreen>(); }

std::unique_ptr<Screen> pacedScreen(std::unique_ptr<Screen> inner, int fps) {
  return std::make_unique<PacedScreen>(std::move(inner), fps);
}

// The pace wraps the recording, so that recorded delays are the paced ones.
std::unique_ptr<Screen> openDefaultScreen(const DisplaySettings& settings, std::string& why) {
  bool terminal = false;
  std::unique_ptr<Screen> screen = openChosen(settings, why, terminal);
  if (!screen) {
    why = oneLine(why);
    return nullptr;
  }
  if (!settings.recordPath.empty()) screen = recordingScreen(std::move(screen), settings);
  int fps = settings.fps >= 0 ? settings.fps : terminal ? kTerminalFps : 0;
  if (fps > 0) screen = pacedScreen(std::move(screen), fps);
  return screen;
}

}  // namespace tools
