// The display kit both programs share: entering graphics mode with its failure report,
// the two-page frame (BeforePaint, AfterPaint), the colour registers of the ramp, and the
// pace and status of a run.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "backend.h"

namespace tools {
namespace {

// "Error cargando gráficos: " in code page 437 (0xA0 is á); the literal is split so that
// the f does not join the hex escape.
constexpr const char* kGraphicsError = "Error cargando gr\xA0" "ficos: \n";
constexpr const char* kPressAnyKey = "Cualquier tecla para finalizar... ";
constexpr const char* kRampCaption = "Loading Color Palette...";

}  // namespace

}  // namespace tools

std::int16_t npage = 0;

void IniGraphics() {
  int gdriver = 3;  // EGA
  int gmode = 1;    // 640 x 350, 16 colours, two pages
  initgraph(&gdriver, &gmode, "");
  int errorcode = graphresult();
  if (errorcode == 0) {
    // A pace chosen in an earlier run lasts into this one.
    if (tools::Screen* screen = tools::currentScreen()) screen->setPace(tools::pace());
    return;
  }
  clrscr();
  writeOut(std::string(tools::kGraphicsError) + grapherrormsg(errorcode) + "\n" + tools::kPressAnyKey);
  getch();
  tools::exitProgram(1);
}

void BeforePaint() {
  setactivepage(npage);
  clearviewport();
}

void AfterPaint() {
  setvisualpage(npage);
  npage = npage == 0 ? 1 : 0;
}

// The registers hold 6 bits per component, so higher bits are dropped; register numbers
// past the 64 that the 16-colour mode shows change nothing.
void FP(tools::uint reg, tools::uchar r, tools::uchar g, tools::uchar b) {
  tools::Registers& registers = tools::device().registers;
  if (reg >= registers.size()) return;
  registers[reg] = tools::Rgb6{static_cast<std::uint8_t>(r & 63), static_cast<std::uint8_t>(g & 63),
                               static_cast<std::uint8_t>(b & 63)};
}

void loadRamp() {
  outtextxy(0, 0, tools::kRampCaption);
  for (int i = 0; i < 16; ++i) {
    FP(static_cast<tools::uint>(col(i)), static_cast<tools::uchar>(i), 0, static_cast<tools::uchar>(4 * i + 3));
  }
}

// The pace of a run. Paces below the display's rate are kept here, by waiting before a
// frame while watching the keys, so that a slow run still answers a key at once; the
// display keeps its own rate and the unlimited pace (Screen::setPace).
namespace tools {
namespace {

using PaceClock = std::chrono::steady_clock;
// While waiting for a frame, the keys are looked at this often.
constexpr int kPaceSliceMs = 10;

struct PaceState {
  int chosen = -1;                // -1: the display's default
  PaceClock::time_point lastFrame{};  // when kbhitPaced last let a frame through
};

PaceState& paceState() {
  static PaceState state;
  return state;
}

}  // namespace

int displayRate() {
  Screen* screen = currentScreen();
  return screen ? screen->rate() : 60;
}

int pace() {
  if (paceState().chosen >= 0) return paceState().chosen;
  int fps = displaySettings().fps;
  return fps >= 0 ? fps : displayRate();
}

void setPace(int fps) {
  paceState().chosen = std::max(fps, 0);
  if (Screen* screen = currentScreen()) screen->setPace(paceState().chosen);
}

void forgetPace() { paceState().chosen = -1; }

int kbhitPaced() {
  if (kbhit()) return 1;
  if (mouseWaiting()) return kMouseWaiting;
  PaceState& state = paceState();
  const int fps = pace();
  if (fps > 0 && fps < displayRate()) {
    const auto due = state.lastFrame + std::chrono::nanoseconds(1'000'000'000LL / fps);
    for (auto now = PaceClock::now(); now < due; now = PaceClock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
      const int ms = static_cast<int>(std::min<long long>(left, kPaceSliceMs));
      if (Screen* screen = currentScreen()) {
        screen->wait(ms);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      }
      if (kbhit()) return 1;
      if (mouseWaiting()) return kMouseWaiting;
    }
  }
  state.lastFrame = PaceClock::now();
  return 0;
}

void setStatus(const std::string& text) {
  if (Screen* screen = currentScreen()) screen->status(text);
}

void offerFile(const std::string& path) {
  if (Screen* screen = currentScreen()) screen->offerFile(path);
}

}  // namespace tools
