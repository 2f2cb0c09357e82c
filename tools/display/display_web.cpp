// The displays of the WebAssembly builds: the page's canvas, which shows the visible page
// through the palette and colour registers as the window does, and the in-memory pages
// alone. Showing a page gives the browser its turn until its next frame is due.
//
// The page passes its side in Module.cellsPage (web/page.js); in Node there is none:
//   openCanvas(fps)           graphics mode begins; fps as --fps gives it (-1: none given)
//   closeCanvas()             graphics mode ends
//   status(text)              the line about the run (program, generation, pace ...), as
//                             the window's title shows it
//   offerFile(name, bytes)    a file the program has just written for the user, with its
//                             bytes, to list and offer for download
//   show(rgba, page, colours) draws the RGBA picture (640 x 350, 4 bytes a pixel); page
//                             holds its palette indexes and colours their 16 RGB triples,
//                             for the page's GIF recording
//   waitForFrame(wakeUp)      calls wakeUp when the next frame is due: at the display's
//                             refresh, at most fps a second, or at once for fps 0
//   waitForInput(ms, wakeUp)  as for the console
//   takeMouse(max)            at most max of the pointer's events on the canvas since, as
//                             an Int32Array of kind, button, x, y each (tools.h's
//                             MouseEvent: kind 0 press, 1 drag, 2 release, 3 move; button
//                             0 none, 1 left, 2 middle, 3 right; x, y the page's pixel)
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "display/displays.h"

// clang-format off
EM_JS(int, cellsHasPage, (), { return typeof Module.cellsPage === 'object' ? 1 : 0; });
EM_JS(void, cellsOpenCanvas, (int fps), { Module.cellsPage.openCanvas(fps); });
EM_JS(void, cellsCloseCanvas, (), { Module.cellsPage.closeCanvas(); });
EM_JS(void, cellsStatus, (const char* text), { Module.cellsPage.status(UTF8ToString(text)); });
EM_JS(void, cellsOfferFile, (const char* path), {
  var name = UTF8ToString(path);
  Module.cellsPage.offerFile(name.substring(name.lastIndexOf("/") + 1), FS.readFile(name));
});
EM_JS(void, cellsShow, (const std::uint8_t* rgba, const std::uint8_t* page, const std::uint8_t* colours), {
  Module.cellsPage.show(HEAPU8.subarray(rgba, rgba + 640 * 350 * 4), HEAPU8.subarray(page, page + 640 * 350),
                        HEAPU8.subarray(colours, colours + 48));
});
EM_JS(void, cellsWaitForFrame, (), {
  return Asyncify.handleSleep(function(wakeUp) { Module.cellsPage.waitForFrame(wakeUp); });
});
EM_JS(void, cellsScreenWait, (int ms), {
  return Asyncify.handleSleep(function(wakeUp) { Module.cellsPage.waitForInput(ms, wakeUp); });
});
EM_JS(int, cellsTakeMouse, (int* buffer, int events), {
  var taken = Module.cellsPage.takeMouse(events);
  HEAP32.set(taken, buffer >> 2);
  return taken.length / 4;
});
// clang-format on

namespace tools {
namespace {

class HeadlessScreen : public Screen {
 public:
  void show(const Page&, const Palette&, const Registers&) override {}
  // Nothing can happen in a display that shows nothing; a busy wait is all there is.
  void wait(int) override {}
};

// The canvas takes RGBA bytes; the 16 colours are looked up once per page and the page
// converted in one pass, then handed over in one call.
class CanvasScreen : public Screen {
 public:
  explicit CanvasScreen(int fps) { cellsOpenCanvas(fps); }
  ~CanvasScreen() override { cellsCloseCanvas(); }

  void status(const std::string& text) override { cellsStatus(text.c_str()); }
  void offerFile(const std::string& path) override { cellsOfferFile(path.c_str()); }

  void show(const Page& page, const Palette& palette, const Registers& registers) override {
    const std::array<std::uint8_t, 48> colours = shownColours(palette, registers);
    std::array<std::uint32_t, 16> pixel{};
    for (int i = 0; i < 16; ++i) {
      // Little-endian memory: red is the first byte of a pixel, alpha the last.
      pixel[i] = 0xFF000000u | std::uint32_t{colours[3 * i + 2]} << 16 | std::uint32_t{colours[3 * i + 1]} << 8 |
                 colours[3 * i];
    }
    for (std::size_t k = 0; k < page.size(); ++k) rgba_[k] = pixel[page[k] & 15];
    cellsShow(reinterpret_cast<const std::uint8_t*>(rgba_.data()), page.data(), colours.data());
    cellsWaitForFrame();
  }
  void wait(int ms) override { cellsScreenWait(ms); }
  // The canvas has no keys of its own (they come through the page's terminal), but its
  // pointer events are taken here, as the window takes them with its keys.
  bool keyReady() override {
    int taken[4 * 16];
    for (int n = cellsTakeMouse(taken, 16); n > 0; n = n == 16 ? cellsTakeMouse(taken, 16) : 0) {
      for (int k = 0; k < n; ++k) {
        const int* e = taken + 4 * k;
        if (e[0] < 0 || e[0] > 3 || e[1] < 0 || e[1] > 3) continue;
        MouseEvent event;
        event.kind = static_cast<MouseEvent::Kind>(e[0]);
        event.button = static_cast<MouseEvent::Button>(e[1]);
        event.x = e[2];
        event.y = e[3];
        pushMouse(event);
      }
    }
    return false;
  }

 private:
  static std::array<std::uint32_t, kWidth * kHeight> rgba_;
};

std::array<std::uint32_t, kWidth * kHeight> CanvasScreen::rgba_;

}  // namespace

std::unique_ptr<Screen> openHeadless() { return std::make_unique<HeadlessScreen>(); }

namespace {

// The page records on its own (its Record button); a GIF file named on the command line
// needs the native build's recorder.
std::unique_ptr<Screen> openWebScreen(const DisplaySettings& settings, std::string& why) {
  if (!settings.recordPath.empty()) {
    why = "recording to a file (" + settings.recordPath + ") needs the native build";
    return nullptr;
  }
  const std::string& choice = settings.display;
  if (choice == "none") return openHeadless();
  if (choice != "auto" && choice != "window") {
    why = "display \"" + choice + "\" is not part of the WebAssembly build (auto or none)";
    return nullptr;
  }
  if (!cellsHasPage()) {
    why = "no display: no web page to draw on";
    return nullptr;
  }
  return std::make_unique<CanvasScreen>(settings.fps);
}

}  // namespace

void configureDisplay(const DisplaySettings& settings) { useDisplayChoice(settings, openWebScreen); }

bool startRecording(const DisplaySettings& settings, std::string& why) {
  if (settings.recordPath.empty()) return true;
  why = "recording " + shownName(settings.recordPath) + ": a file needs the native build; nothing was recorded";
  return false;
}

long long recordingBytes() { return 0; }

bool finishRecording(std::string&) { return true; }

void forgetRecording() {}

}  // namespace tools
