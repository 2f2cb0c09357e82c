// The shown page drawn in the terminal: 5 x 10 pixels to a character cell, texts as
// characters, discs as blocks and lines as line glyphs, in 24-bit colour, rewriting only
// the cells that changed. The terminal's own state is restored on every way out.
#include "display/display_term.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace tools {

std::string statusRow(const std::string& status, std::size_t room) {
  std::string row;
  for (unsigned char c : status) row.push_back(c < 32 || c >= 127 ? '?' : static_cast<char>(c));
  for (std::size_t at = row.find(" | "); row.size() > room && at != std::string::npos; at = row.find(" | "))
    row.erase(0, at + 3);
  return row.substr(0, room);
}
namespace {

// Alternate screen, cursor hidden, no line wrap (so that the last column never scrolls),
// plain colours, and the mouse reported (presses, releases and every motion, in the SGR
// form that has no limit on the column); and the way back. The restore hook keeps a
// pointer, so these stay put.
constexpr char kEnterTerminal[] =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr char kLeaveTerminal[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kClear[] = "\x1b[0m\x1b[2J";

// Worst case of one cell: a cursor move, both colours and a three-byte glyph.
constexpr std::size_t kMaxBytesPerCell = 48;

struct Utf8Glyph {
  char bytes[4];
  std::size_t size;
};

// UTF-8 for every glyph a cell can hold: the code page 437 bytes, control bytes shown as
// their glyphs so that a text can never act on the terminal, then the drawing glyphs.
const std::array<Utf8Glyph, 260>& utf8Glyphs() {
  static const std::array<Utf8Glyph, 260> table = [] {
    std::array<Utf8Glyph, 260> t{};
    auto set = [&t](int i, const std::string& s) {
      t[i].size = std::min(s.size(), sizeof t[i].bytes);
      std::memcpy(t[i].bytes, s.data(), t[i].size);
    };
    for (int b = 0; b < 256; ++b) set(b, cp437GlyphsToUtf8(std::string(1, static_cast<char>(b))));
    set(' ', " ");
    set(kGlyphBlock, "\u2588");
    set(kGlyphLineTop, "\u2594");
    set(kGlyphLineMiddle, "\u2500");
    set(kGlyphLineBottom, "\u2581");
    return t;
  }();
  return table;
}

std::uint32_t rgbOf(const Rgb6& c) {
  return (std::uint32_t{to8bit(c.r)} << 16) | (std::uint32_t{to8bit(c.g)} << 8) | to8bit(c.b);
}

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void appendNumber(std::string& out, unsigned v) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  out.append(digits, end);
}

void appendRgb(std::string& out, std::uint32_t rgb) {
  appendNumber(out, (rgb >> 16) & 255);
  out.push_back(';');
  appendNumber(out, (rgb >> 8) & 255);
  out.push_back(';');
  appendNumber(out, rgb & 255);
}

// What a cell without text shows, from its pixels: a block when its centre holds a colour
// (a disc covers the centre of both its columns), else a line glyph when one of its pixel
// rows is a run of one colour across the cell (the line under the board), else a blank.
TermCell pixelCell(const Page& page, int column, int row, const std::array<std::uint32_t, 16>& colors) {
  const std::uint8_t* base = &page[static_cast<std::size_t>(row) * kCellHeight * kWidth + column * kCellWidth];
  std::uint32_t bg = colors[0];
  std::uint8_t centre = base[(kCellHeight / 2) * kWidth + kCellWidth / 2] & 15;
  if (centre != 0) return TermCell{kGlyphBlock, colors[centre], bg};
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t* line = base + y * kWidth;
    std::uint8_t v = line[0] & 15;
    if (v == 0) continue;
    bool across = true;
    for (int x = 1; x < kCellWidth && across; ++x) across = (line[x] & 15) == v;
    if (!across) continue;
    std::uint16_t glyph = y <= 2 ? kGlyphLineTop : y >= kCellHeight - 3 ? kGlyphLineBottom : kGlyphLineMiddle;
    return TermCell{glyph, colors[v], bg};
  }
  return TermCell{' ', 0, bg};
}

// Writes all of bytes to standard output, through interrupted and would-block writes;
// gives up on any other error (the terminal is gone).
void writeAll(const char* bytes, std::size_t size) {
  int stalls = 0;
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
      stalls = 0;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++stalls < 50) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

class TerminalScreen : public Screen {
 public:
  TerminalScreen() : signalAtOpen_(pendingSignal()) {
    // Console text still buffered must reach the terminal before the picture does.
    std::cout.flush();
    std::fflush(stdout);
    writeAll(kEnterTerminal, sizeof kEnterTerminal - 1);
    setTerminalRestoreSequence(kLeaveTerminal);
    setTerminalResumeSequence(kEnterTerminal);
    resized();  // takes the size the first frame is drawn at
  }
  ~TerminalScreen() override {
    setTerminalRestoreSequence("");
    setTerminalResumeSequence("");
    if (!restoredBySignal()) writeAll(kLeaveTerminal, sizeof kLeaveTerminal - 1);
  }
  // Once a signal has restored the terminal, frames drawn while the program unwinds
  // would land on the normal screen, so they are dropped; so are frames while the
  // program is stopped or in the background, where the terminal is the shell's.
  void show(const Page& page, const Palette& palette, const Registers& registers) override {
    if (restoredBySignal() || terminalReleased()) return;
    const bool retaken = takeRedrawRequest() || redrawNext_;
    redrawNext_ = false;
    if (resized() || retaken) {
      // The terminal may have reflowed or cleared the picture, or the shell has had it
      // meanwhile: start again from blank.
      writeAll(kClear, sizeof kClear - 1);
      encoder_.invalidate();
      if (tooSmall()) {
        // Short lines, since the terminal does not wrap while it shows the picture.
        char line[200];
        int n = std::snprintf(line, sizeof line,
                              "\x1b[HThe terminal has %d x %d characters,\x1b[2;1Hfewer than the %d x %d needed."
                              "\x1b[3;1HEnlarge it, or press Esc.",
                              size_.ws_col, size_.ws_row, kTermColumns, kTermRows);
        writeAll(line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
      }
      writeStatus();
    }
    // Frames wait until the terminal is large enough again: they would not fit.
    if (tooSmall()) return;
    const std::string& bytes = encoder_.encode(page, textsOf(page), palette, registers);
    writeAll(bytes.data(), bytes.size());
  }
  // A run that waits for a key (pause, statistics) shows the picture again at once when
  // the terminal is taken back after a stop.
  void wait(int ms) override {
    if (takeRedrawRequest()) {
      redrawNext_ = true;
      const Device& d = device();
      show(d.page(d.visual), d.palette, d.registers);
    }
    Screen::wait(ms);
  }

  void status(const std::string& text) override {
    if (text == status_) return;
    status_ = text;
    if (!restoredBySignal() && !terminalReleased()) writeStatus();
  }

 private:
  // The status goes on the row under the picture when the terminal has one, in plain
  // colours, fitted to the terminal's width (statusRow).
  void writeStatus() {
    if (size_.ws_row <= kTermRows || tooSmall()) return;
    std::string line = "\x1b[" + std::to_string(kTermRows + 1) + ";1H\x1b[0m";
    line += statusRow(status_, size_.ws_col);
    line += "\x1b[K";
    writeAll(line.data(), line.size());
  }

  // The signal handler writes the restore sequence, but only if it came while this
  // screen was open.
  bool restoredBySignal() const { return signalAtOpen_ == 0 && pendingSignal() != 0; }
  bool tooSmall() const { return size_.ws_col < kTermColumns || size_.ws_row < kTermRows; }
  bool resized() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
    bool changed = size.ws_col != size_.ws_col || size.ws_row != size_.ws_row;
    size_ = size;
    return changed;
  }
  // The texts drawn on the page being shown; a page that is not the device's own (a
  // copy) takes the texts of the visible page.
  static const TextLayer& textsOf(const Page& page) {
    const Device& d = device();
    const int number = d.pageNumber(page);
    return d.texts[number >= 0 ? number : d.visual & 1];
  }
  int signalAtOpen_;
  bool redrawNext_ = false;
  winsize size_{};
  TermFrameEncoder encoder_;
  std::string status_;
};

}  // namespace

TermFrameEncoder::TermFrameEncoder() {
  out_.reserve(kMaxBytesPerCell * kTermColumns * kTermRows);
  utf8Glyphs();
}

const std::string& TermFrameEncoder::encode(const Page& page, const TextLayer& texts, const Palette& palette,
                                            const Registers& registers) {
  for (int i = 0; i < 16; ++i) colors_[i] = rgbOf(registers[palette[i] & 63]);
  layOut(page, texts);
  emit();
  return out_;
}

// Fills next_: first the cells that a text's glyph pixels touch are blanked (the 8-pixel
// glyphs are wider than the 5-pixel columns), then the pixel cells, then each text's
// characters from column x / 5 and row y / 10, one per column, later texts over earlier.
void TermFrameEncoder::layOut(const Page& page, const TextLayer& texts) {
  std::uint32_t bg = colors_[0];
  textArea_.fill(false);
  int count = std::clamp(texts.count, 0, static_cast<int>(texts.runs.size()));
  for (int k = 0; k < count; ++k) {
    const TextRun& run = texts.runs[k];
    int length = static_cast<int>(strnlen(run.text, sizeof run.text));
    int x0 = std::max(run.x, 0), x1 = std::min(run.x + 8 * length - 1, kWidth - 1);
    int y0 = std::max(run.y, 0), y1 = std::min(run.y + 7, kHeight - 1);
    if (length == 0 || x0 > x1 || y0 > y1) continue;
    for (int r = y0 / kCellHeight; r <= y1 / kCellHeight; ++r)
      for (int c = x0 / kCellWidth; c <= x1 / kCellWidth; ++c) textArea_[r * kTermColumns + c] = true;
  }
  for (int r = 0; r < kTermRows; ++r)
    for (int c = 0; c < kTermColumns; ++c) {
      int i = r * kTermColumns + c;
      next_[i] = textArea_[i] ? TermCell{' ', 0, bg} : pixelCell(page, c, r, colors_);
    }
  for (int k = 0; k < count; ++k) {
    const TextRun& run = texts.runs[k];
    int row = floorDiv(run.y, kCellHeight), column = floorDiv(run.x, kCellWidth);
    if (row < 0 || row >= kTermRows) continue;
    std::uint32_t fg = colors_[run.color & 15];
    for (std::size_t j = 0; j < sizeof run.text && run.text[j] != 0; ++j) {
      int c = column + static_cast<int>(j);
      if (c < 0 || c >= kTermColumns) continue;
      auto byte = static_cast<unsigned char>(run.text[j]);
      next_[row * kTermColumns + c] = byte == ' ' ? TermCell{' ', 0, bg} : TermCell{byte, fg, bg};
    }
  }
}

// Writes the cells of next_ that differ from shown_ (all of them after invalidate), moving
// the cursor only where a cell does not follow the last one written and changing a
// colour only when it differs from the one in effect.
void TermFrameEncoder::emit() {
  const auto& glyphs = utf8Glyphs();
  out_.clear();
  int atRow = -1, atColumn = -1;
  bool fgKnown = false, bgKnown = false;
  std::uint32_t fg = 0, bg = 0;
  for (int r = 0; r < kTermRows; ++r)
    for (int c = 0; c < kTermColumns; ++c) {
      int i = r * kTermColumns + c;
      const TermCell& cell = next_[i];
      if (valid_ && cell == shown_[i]) continue;
      if (r != atRow || c != atColumn) {
        out_ += "\x1b[";
        appendNumber(out_, r + 1);
        out_.push_back(';');
        appendNumber(out_, c + 1);
        out_.push_back('H');
      }
      bool setFg = cell.glyph != ' ' && (!fgKnown || cell.fg != fg);
      bool setBg = !bgKnown || cell.bg != bg;
      if (setFg || setBg) {
        out_ += "\x1b[";
        if (setFg) {
          out_ += "38;2;";
          appendRgb(out_, cell.fg);
        }
        if (setFg && setBg) out_.push_back(';');
        if (setBg) {
          out_ += "48;2;";
          appendRgb(out_, cell.bg);
        }
        out_.push_back('m');
      }
      if (setFg) fg = cell.fg, fgKnown = true;
      if (setBg) bg = cell.bg, bgKnown = true;
      const Utf8Glyph& g = glyphs[cell.glyph < glyphs.size() ? cell.glyph : ' '];
      out_.append(g.bytes, g.size);
      shown_[i] = cell;
      atRow = r;
      atColumn = c + 1;
    }
  valid_ = true;
}

bool terminalFits(std::string& why) {
  if (::isatty(STDOUT_FILENO) == 0) {
    why = "standard output is not a terminal";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) {
    why = "the terminal (TERM=dumb) cannot show colours";
    return false;
  }
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    why = std::string("the terminal's size cannot be read: ") + std::strerror(errno);
    return false;
  }
  if (size.ws_col < kTermColumns || size.ws_row < kTermRows) {
    why = "the terminal has " + std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
          " characters, fewer than the " + std::to_string(kTermColumns) + " x " + std::to_string(kTermRows) +
          " needed";
    return false;
  }
  return true;
}

std::unique_ptr<Screen> openTerminal(const DisplaySettings&, std::string& why) {
  if (!terminalFits(why)) return nullptr;
  return std::make_unique<TerminalScreen>();
}

}  // namespace tools
