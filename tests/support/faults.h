// Test doubles for faults met in a run: an input that closes the SDL window while the
// program waits for a key, and a screen that keeps only the texts of the last statistics
// screen shown, so that very long runs cost no memory.
#pragma once

#include <cstring>
#include <string>

#include "backend.h"
#include "tests/support/script.h"
#include "tests/support/window_probe.h"

namespace testing_support {

// Keys and lines from before until it is spent; the next wait for a key then closes the
// window, as the window's close button does, and later reads come from after. A wait that
// the close does not end would spin for ever: after many polls it gives Esc and notes
// that it was stuck.
class CloseWindowWhenWaiting : public tools::Input {
 public:
  CloseWindowWhenWaiting(ScriptInput& before, ScriptInput& after) : before_(before), after_(after) {}
  bool keyReady() override {
    if (!before_.finished()) return before_.keyReady();
    return closed_ && after_.keyReady();
  }
  int nextKey(int waitMs) override {
    if (!before_.finished()) return before_.nextKey(waitMs);
    if (!closed_) {
      tools::postWindowQuit();
      closed_ = true;
      return -1;
    }
    if (tools::currentScreen() && ++pollsAfterClose_ > 1000) {
      stuck = true;
      return 27;
    }
    return after_.nextKey(waitMs);
  }
  bool nextLine(std::string& line) override {
    if (!before_.finished()) return before_.nextLine(line);
    return closed_ && after_.nextLine(line);
  }
  bool closed() const { return closed_; }
  bool stuck = false;

 private:
  ScriptInput& before_;
  ScriptInput& after_;
  bool closed_ = false;
  int pollsAfterClose_ = 0;
};

// Shows nothing; keeps the texts of the last page shown whose first text is title.
class StatsTextsScreen : public tools::Screen {
 public:
  StatsTextsScreen(const char* title, tools::TextLayer* kept) : title_(title), kept_(kept) {}
  void show(const tools::Page&, const tools::Palette&, const tools::Registers&) override {
    const tools::Device& d = tools::device();
    const tools::TextLayer& layer = d.texts[d.visual];
    if (layer.count > 0 && std::strcmp(layer.runs[0].text, title_) == 0) *kept_ = layer;
  }
  void wait(int) override {}

 private:
  const char* title_;
  tools::TextLayer* kept_;
};

// The text drawn at (x, y) in a kept layer, or "(none)".
inline std::string textAt(const tools::TextLayer& layer, int x, int y) {
  for (int i = 0; i < layer.count; i++)
    if (layer.runs[i].x == x && layer.runs[i].y == y) return layer.runs[i].text;
  return "(none)";
}

}  // namespace testing_support
