// What sits behind tools.h: the in-memory pages, palette and colour registers that every
// drawing operation writes, and the two small interfaces a display back end and an input
// source implement. The window, the terminal display, the GIF recorder, tests and
// benchmarks use this header; game code never does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools.h"

namespace tools {

// A page: 640 x 350 palette indexes (0..15), row by row from the top, so the pixel
// (x, y) is at [y * kWidth + x].
using Page = std::array<std::uint8_t, kWidth * kHeight>;

// The 16-entry palette: palette index -> colour register (0..63).
using Palette = std::array<std::uint8_t, 16>;

// A colour register: 6-bit intensities, 0..63.
struct Rgb6 {
  std::uint8_t r, g, b;
};
// The 64 colour registers, initialised to the standard EGA 64-colour set: bits 2, 1, 0 of
// the register number add 42 to red, green, blue, and bits 5, 4, 3 add 21 (so 0, 21, 42
// or 63 per component; register 7 is light grey, 56 dark grey, 20 brown).
using Registers = std::array<Rgb6, 64>;

// The texts outtextxy drew on a page since its last clearviewport, for displays that show
// text as characters (the terminal). Fixed room, so drawing allocates nothing; texts past
// the room, or longer than it, keep their pixels only.
struct TextRun {
  int x, y, color;
  char text[96];  // zero-terminated, code page 437
};
struct TextLayer {
  std::array<TextRun, 48> runs;
  int count = 0;
};

// The lattice the device can hold discs on: cells of 10 x 10 pixels from the page's
// corner, 64 across and 35 down, the disc of cell (i, j) centred on (10i + 5, 10j + 5).
// It is used only while the game has declared that grid (declareCellGrid).
constexpr int kCell = 10;
constexpr int kLatticeColumns = kWidth / kCell;
constexpr int kLatticeRows = kHeight / kCell;
static_assert(kLatticeColumns * kCell == kWidth && kLatticeRows * kCell == kHeight && kLatticeColumns <= 64);

// The graphics device state shared by the drawing operations and the back ends.
//
// A page's pixels are read through page(), never directly: after clearviewport, while
// the lattice is the declared cell grid, the one-colour discs drawn at its centres with the radii of its first disc (at
// most 4, so that a disc stays inside its cell) are only noted as their cells' colours,
// and a band of ten pixel rows is written, all at once, when something else draws on it
// or when the page is read or shown. page() writes what is still noted first, so every
// reader sees the pixels that drawing each disc in turn would have left.
struct Device {
  // The pixels of page p (0 or 1; other numbers keep their low bit). The reference is
  // good until the next drawing operation.
  const Page& page(int p) const;
  // The same page to write directly (a test's background); good until the next drawing
  // operation, like page().
  Page& writablePage(int p) { return const_cast<Page&>(page(p)); }
  // 0 or 1 when page is one of the device's own, else -1 (a copy); writes nothing.
  int pageNumber(const Page& page) const { return &page == &pages_[0] ? 0 : &page == &pages_[1] ? 1 : -1; }

  Palette palette{};
  Registers registers{};
  int active = 0;   // page drawn on
  int visual = 0;   // page shown
  int color = 15;   // drawing colour
  int fill = 15;    // fill colour
  bool open = false;
  std::array<TextLayer, 2> texts{};

 private:
  friend struct PageWriter;  // the drawing operations (device/device.cpp)
  // The cells noted on a page since its clearviewport.
  struct Lattice {
    std::uint64_t pending = 0;  // bit j: pixel rows 10j .. 10j + 9 are still only noted
    int xr = -1, yr = -1;       // radii of the noted discs; -1 before the first
    int radii = -1;             // xr * 8 + yr, or -1: one comparison for both
    // The noted colour of each cell of the pending rows (0: no disc, or a disc of colour 0).
    std::array<std::array<std::uint8_t, kLatticeColumns>, kLatticeRows> colours{};
  };
  alignas(64) std::array<Page, 2> pages_{};
  std::array<Lattice, 2> lattices_{};
  bool latticeDeclared_ = false;  // the declared cell grid is the lattice
  Lattice* activeLattice_ = &lattices_[0];  // the active page's, kept by setactivepage
};
Device& device();

// 6-bit component to 8-bit: round(v * 255 / 63).
std::uint8_t to8bit(std::uint8_t v6);
// The 16 colours a page shows in, as 8-bit red, green, blue for each palette index:
// palette index -> register -> to8bit.
std::array<std::uint8_t, 48> shownColours(const Palette& palette, const Registers& registers);

// A display back end. initgraph creates one; setvisualpage hands it the shown page.
class Screen {
 public:
  virtual ~Screen() = default;
  // Shows this page through palette and registers.
  virtual void show(const Page& page, const Palette& palette, const Registers& registers) = 0;
  // Keys typed into the display itself (a window); a terminal display leaves keys to the
  // console. keyReady never blocks; nextKey is called only after keyReady said yes.
  virtual bool keyReady() { return false; }
  virtual int nextKey() { return kEsc; }
  // Waits up to ms milliseconds for something to happen in the display (an event); used
  // by getch so that waiting does not spin. The default sleeps.
  virtual void wait(int ms);
  // The most pages a second the display shows of its own pace: the window's refresh rate;
  // 60 for the others.
  virtual int rate() { return 60; }
  // From now on at most fps pages a second; 0: as fast as they come, so the window stops
  // waiting for the vertical retrace. Paces below rate() are kept by kbhitPaced instead.
  virtual void setPace(int) {}
  // A line about the run, shown beside the picture and never in it: the window's title,
  // or the row under the picture in a terminal that has one. Recordings never see it.
  virtual void status(const std::string&) {}
  // The program has just written this file for the user (the run key w), by a path the
  // program's file functions open: a display that keeps files apart from the user's own
  // (the web page) lists it and offers it for download. The others leave it.
  virtual void offerFile(const std::string&) {}
};

// Makes a screen for initgraph, or returns null and sets why.
using ScreenFactory = std::function<std::unique_ptr<Screen>(const DisplaySettings&, std::string& why)>;
// The display choice: what initgraph opens, and the settings it hands to it. The device
// knows no display of its own, so that it builds and links without SDL: configureDisplay
// (display/displays.cpp) hands it the window, terminal and headless back ends. Until a
// choice is made, initgraph fails with "no display".
void useDisplayChoice(const DisplaySettings& settings, ScreenFactory choice);
// Stands in for the display choice (tests, benchmarks); an empty factory goes back to it.
void useScreenFactory(ScreenFactory factory);
// The screen initgraph opened, or null.
Screen* currentScreen();
// What configureDisplay was last given.
const DisplaySettings& displaySettings();
// Forgets the pace chosen by setPace, so that the display's default holds again (tests).
void forgetPace();

// Adds a mouse event to the queue that nextMouse empties (tools.h): the displays call it
// as their events come, tests to script the pointer. mouseWaiting never blocks and looks at
// nothing but the queue; clearMouse empties it (a display that closes).
void pushMouse(const MouseEvent& event);
bool mouseWaiting();
void clearMouse();
// Takes the oldest event from the queue without looking at the display (nextMouse does).
bool popMouse(MouseEvent& event);

// The terminal display's character cell covers this many pixels of the page, so the
// terminal's mouse reports (in character cells) come up as that cell's pixels.
constexpr int kTermCellWidth = 5;
constexpr int kTermCellHeight = 10;

// Where keys and typed lines come from: the terminal, a pipe, or a test script.
class Input {
 public:
  virtual ~Input() = default;
  // A key (or the end of input) is waiting. Never blocks.
  virtual bool keyReady() = 0;
  // The next key byte; waits up to waitMs (negative: for ever) and returns -1 when none
  // came. At the end of input, kEsc.
  virtual int nextKey(int waitMs) = 0;
  // The next typed line, without its line end. False at the end of input.
  virtual bool nextLine(std::string& line) = 0;
};
// Replaces standard input as the source of keys and lines (tests); null restores it.
// Also forgets the rest of a line kept by readWord/readInt.
void useInput(Input* input);

// ---- Terminal ownership and signals (console/console_term.cpp) ----
// Bytes written to the terminal whenever it is restored (at exit, on a signal, at
// closegraph): the terminal display leaves the alternate screen and shows the cursor this
// way. Empty: nothing. The pointer must stay valid.
void setTerminalRestoreSequence(const char* bytes);
// Bytes written when the program takes the terminal back after a stop (Ctrl-Z, then fg):
// the terminal display enters the alternate screen again this way. Empty: nothing. The
// pointer must stay valid.
void setTerminalResumeSequence(const char* bytes);
// True while the program is stopped or continued in the background: the terminal is the
// shell's, and the picture must not be drawn.
bool terminalReleased();
// True once after the terminal was taken back: the picture must be drawn whole again.
bool takeRedrawRequest();
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE restore the terminal at once and are then
// remembered: every wait for a key or a line, and checkSignal (tools.h), throws
// ProgramExit{128 + sig, sig} so that the program unwinds (closing the window, finishing
// a recording) before it re-raises. installSignalHandlers and restoreTerminal are in
// tools.h.
int pendingSignal();

// Converts code page 437 text to UTF-8. Control bytes are kept as they are.
std::string cp437ToUtf8(const std::string& text);
// The same, with control bytes (below 32, and 127) shown as their code page 437 glyphs:
// for echoing bytes that came from a file.
std::string cp437GlyphsToUtf8(const std::string& text);

// The 8 x 8 font: 8 rows of 8 bits for each byte, bit 7 the leftmost pixel.
const std::array<std::uint8_t, 8>& glyph(unsigned char c);

// What initgraph loads: palette index i -> register col(i), and the standard EGA set of
// 64 registers described above.
Palette defaultPalette();
Registers defaultRegisters();

}  // namespace tools
