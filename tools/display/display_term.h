// The terminal display: the shown page drawn as 128 x 35 character cells in 24-bit colour,
// for runs where no window can open. The frame encoder is separate from the terminal so
// that tests and benchmarks can feed it pages.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "backend.h"

namespace tools {

// One character cell covers 5 x 10 pixels, so a 10 x 10 board cell is two columns of one
// row and the 8 x 8 glyphs of a text fall on columns x / 5, one character per column.
constexpr int kCellWidth = kTermCellWidth;
constexpr int kCellHeight = kTermCellHeight;
constexpr int kTermColumns = kWidth / kCellWidth;  // 128
constexpr int kTermRows = kHeight / kCellHeight;   // 35

// What a character cell shows: a glyph (a code page 437 byte, or one of the drawing glyphs
// below) in fg on bg, both 0xRRGGBB. A blank has glyph ' ' and fg 0, since its foreground
// never shows.
struct TermCell {
  std::uint16_t glyph = ' ';
  std::uint32_t fg = 0;
  std::uint32_t bg = 0;
  bool operator==(const TermCell&) const = default;
};
constexpr std::uint16_t kGlyphBlock = 256;      // █ a disc
constexpr std::uint16_t kGlyphLineTop = 257;    // ▔ a line along the top of the cell
constexpr std::uint16_t kGlyphLineMiddle = 258; // ─
constexpr std::uint16_t kGlyphLineBottom = 259; // ▁

// The status as the row under the picture shows it in room columns: control and non-ASCII
// bytes as '?'. A status too long for the row loses its first fields (" | " between them,
// the program's name first), so that what the last key did, at its end, stays readable; a
// field too long on its own is cut at the row's end.
std::string statusRow(const std::string& status, std::size_t room);

// Turns pages into the bytes that redraw only the cells that changed since the last page
// it encoded. Every frame starts with a cursor move and both colours, so nothing written
// to the terminal in between can put it off. The buffers are made once; encoding
// allocates nothing.
class TermFrameEncoder {
 public:
  TermFrameEncoder();
  // The bytes that turn the previous picture into this page with these texts. The result
  // stays valid until the next call.
  const std::string& encode(const Page& page, const TextLayer& texts, const Palette& palette,
                            const Registers& registers);
  // The next encode rewrites every cell (the terminal was cleared).
  void invalidate() { valid_ = false; }

 private:
  void layOut(const Page& page, const TextLayer& texts);
  void emit();

  using Cells = std::array<TermCell, kTermColumns * kTermRows>;
  Cells shown_{};
  Cells next_{};
  std::array<bool, kTermColumns * kTermRows> textArea_{};
  std::array<std::uint32_t, 16> colors_{};
  std::string out_;
  bool valid_ = false;
};

// Whether standard output is a terminal that can show the page; why says what is missing.
bool terminalFits(std::string& why);

// The screen drawing into the terminal on standard output, or null with why. It switches
// to the alternate screen with the cursor hidden, and switches back on destruction and
// on every restore of the terminal (exit, signal).
std::unique_ptr<Screen> openTerminal(const DisplaySettings& settings, std::string& why);

}  // namespace tools
