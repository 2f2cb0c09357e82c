// Test doubles for the platform: a scripted source of keys and typed lines, and a screen
// that keeps every page it was asked to show. Both plug in through backend.h.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "backend.h"

namespace testing_support {

// Keys and lines from one scripted byte stream, as from a pipe: a key read takes one
// byte, a line read one line. idle(n) makes the next n kbhit polls report no key, so a
// run draws frames before the next key arrives. At the end of the script every key read
// is Esc and line reads fail.
class ScriptInput : public tools::Input {
 public:
  ScriptInput& text(const std::string& bytes) {
    for (char c : bytes) items_.push_back(Item{static_cast<unsigned char>(c), 0});
    return *this;
  }
  ScriptInput& idle(int polls) {
    items_.push_back(Item{-1, polls});
    return *this;
  }
  // A mouse event at the page's pixel (x, y), handed to the mouse queue when the script
  // reaches it, as a display hands over its events when the keys are looked at.
  ScriptInput& mouse(tools::MouseEvent::Kind kind, tools::MouseEvent::Button button, int x, int y) {
    Item item{-2, 0};
    item.event.kind = kind;
    item.event.button = button;
    item.event.x = x;
    item.event.y = y;
    items_.push_back(item);
    return *this;
  }
  bool keyReady() override {
    dropSpentIdle();
    if (takeMouse()) return false;
    if (!items_.empty() && items_.front().byte < 0) {
      if (--items_.front().idle == 0) items_.pop_front();
      return false;
    }
    return true;
  }
  int nextKey(int) override {
    skipIdle();
    if (items_.empty()) return 27;
    int c = items_.front().byte;
    items_.pop_front();
    return c;
  }
  bool nextLine(std::string& line) override {
    skipIdle();
    if (items_.empty()) return false;
    line.clear();
    while (!items_.empty()) {
      skipIdle();
      if (items_.empty()) break;
      int c = items_.front().byte;
      items_.pop_front();
      if (c == '\n') break;
      line.push_back(static_cast<char>(c));
    }
    return true;
  }
  bool finished() {
    skipIdle();
    return items_.empty();
  }

 private:
  struct Item {
    int byte;  // -1: an idle marker, -2: a mouse event
    int idle;
    tools::MouseEvent event{};
  };
  // Hands over the mouse events at the front; true when there were any.
  bool takeMouse() {
    bool any = false;
    while (!items_.empty() && items_.front().byte == -2) {
      tools::pushMouse(items_.front().event);
      items_.pop_front();
      any = true;
    }
    return any;
  }
  void dropSpentIdle() {
    while (!items_.empty() && items_.front().byte == -1 && items_.front().idle <= 0) items_.pop_front();
  }
  void skipIdle() {
    while (!items_.empty() && items_.front().byte < 0) {
      if (items_.front().byte == -2) tools::pushMouse(items_.front().event);
      items_.pop_front();
    }
  }
  std::deque<Item> items_;
};

// Keeps a copy of every page shown, with the palette and registers of that moment.
struct ShownFrame {
  tools::Page page;
  tools::Palette palette;
  tools::Registers registers;
};

// It also keeps every status line, every pace and every file offered it was given.
class RecordingScreen : public tools::Screen {
 public:
  explicit RecordingScreen(std::vector<ShownFrame>* frames, std::vector<std::string>* statuses = nullptr,
                           std::vector<int>* paces = nullptr, std::vector<std::string>* offered = nullptr)
      : frames_(frames), statuses_(statuses), paces_(paces), offered_(offered) {}
  void show(const tools::Page& page, const tools::Palette& palette,
            const tools::Registers& registers) override {
    frames_->push_back(ShownFrame{page, palette, registers});
  }
  void wait(int) override {}
  void status(const std::string& text) override {
    if (statuses_) statuses_->push_back(text);
  }
  void setPace(int fps) override {
    if (paces_) paces_->push_back(fps);
  }
  void offerFile(const std::string& path) override {
    if (offered_) offered_->push_back(path);
  }

 private:
  std::vector<ShownFrame>* frames_;
  std::vector<std::string>* statuses_;
  std::vector<int>* paces_;
  std::vector<std::string>* offered_;
};

// Installs a RecordingScreen factory for the test's lifetime; frames collects the shows
// of every run.
class RecordingDisplay {
 public:
  RecordingDisplay() {
    tools::useScreenFactory([this](const tools::DisplaySettings&, std::string&) {
      ++opened;
      return std::make_unique<RecordingScreen>(&frames, &statuses, &paces, &offered);
    });
  }
  ~RecordingDisplay() { tools::useScreenFactory({}); }
  std::vector<ShownFrame> frames;
  std::vector<std::string> statuses;
  std::vector<int> paces;
  std::vector<std::string> offered;
  int opened = 0;
};

// The palette index at (x, y) of a shown page.
inline int pixel(const ShownFrame& f, int x, int y) { return f.page[y * tools::kWidth + x]; }

}  // namespace testing_support
