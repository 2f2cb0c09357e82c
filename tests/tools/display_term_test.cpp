// The terminal frame encoder: pages drawn with the real drawing operations, encoded, and
// played into a small terminal model that knows only what the encoder may send.
#include "display/display_term.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/displays.h"

namespace {

using tools::kTermColumns;
using tools::kTermRows;

// A 128 x 35 terminal that understands cursor moves (CSI r;c H), 24-bit colours
// (CSI 38;2;r;g;b / 48;2;r;g;b m) and UTF-8 characters. Anything else is a fault.
struct TermModel {
  struct Cell {
    std::string glyph = " ";
    std::uint32_t fg = 0, bg = 0;
  };
  std::vector<Cell> cells = std::vector<Cell>(kTermColumns * kTermRows);
  int row = 0, column = 0;
  std::uint32_t fg = 0, bg = 0;
  int written = 0;  // characters written by the last play
  std::string fault;

  const Cell& at(int c, int r) const { return cells[r * kTermColumns + c]; }
  std::string text(int c, int r, int length) const {
    std::string s;
    for (int i = 0; i < length; ++i) s += at(c + i, r).glyph;
    return s;
  }

  void play(const std::string& bytes) {
    written = 0;
    for (std::size_t i = 0; i < bytes.size() && fault.empty();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = sequence(bytes, i);
      } else if (b < 0x20 || b == 0x7f) {
        fault = "control byte " + std::to_string(b);
      } else {
        std::size_t length = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        put(bytes.substr(i, length));
        i += length;
      }
    }
  }

 private:
  std::size_t sequence(const std::string& bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      fault = "escape without [";
      return bytes.size();
    }
    std::vector<unsigned> args{0};
    std::size_t j = i + 2;
    for (; j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'); ++j) {
      if (bytes[j] == ';') args.push_back(0);
      else args.back() = args.back() * 10 + (bytes[j] - '0');
    }
    if (j >= bytes.size()) {
      fault = "unfinished sequence";
      return j;
    }
    if (bytes[j] == 'H' && args.size() == 2) {
      row = static_cast<int>(args[0]) - 1;
      column = static_cast<int>(args[1]) - 1;
    } else if (bytes[j] == 'm') {
      colours(args);
    } else {
      fault = "unexpected sequence " + bytes.substr(i + 1, j - i);
    }
    return j + 1;
  }
  void colours(const std::vector<unsigned>& args) {
    for (std::size_t k = 0; k < args.size(); k += 5) {
      if (k + 4 >= args.size() || (args[k] != 38 && args[k] != 48) || args[k + 1] != 2) {
        fault = "unexpected colour";
        return;
      }
      std::uint32_t rgb = (args[k + 2] << 16) | (args[k + 3] << 8) | args[k + 4];
      (args[k] == 38 ? fg : bg) = rgb;
    }
  }
  void put(const std::string& glyph) {
    if (row < 0 || row >= kTermRows || column < 0 || column >= kTermColumns) {
      fault = "write off the screen";
      return;
    }
    cells[row * kTermColumns + column] = Cell{glyph, glyph == " " ? 0u : fg, bg};
    ++column;
    ++written;
  }
};

std::uint32_t rgbOfIndex(int i) {
  const tools::Device& d = tools::device();
  const tools::Rgb6& c = d.registers[d.palette[i]];
  return (std::uint32_t{tools::to8bit(c.r)} << 16) | (std::uint32_t{tools::to8bit(c.g)} << 8) |
         tools::to8bit(c.b);
}

void disc(int x, int y, int xr, int color) {
  setcolor(color);
  setfillstyle(1, color);
  fillellipse(x, y, xr, 4);
}

// A board frame as paint draws one: the line, two legend texts, a projection disc in
// cell (3, 2), the component discs of cell (5, 4) and a life disc alone in cell (6, 4).
class TermEncode : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::useScreenFactory([](const tools::DisplaySettings&, std::string&) { return tools::openHeadless(); });
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
    setcolor(15);
    line(0, 320, 640, 320);
    outtextxy(0, 330, "Hazo Game of Life");
    outtextxy(502, 330, "(P)ause   (S)tats");
    disc(35, 25, 4, 7);
    disc(53, 45, 2, 9);
    disc(57, 45, 2, 4);
    disc(63, 45, 2, 9);
  }
  void TearDown() override {
    closegraph();
    tools::useScreenFactory({});
  }
  const std::string& encode() {
    const tools::Device& d = tools::device();
    return encoder.encode(d.page(0), d.texts[0], d.palette, d.registers);
  }
  tools::TermFrameEncoder encoder;
  TermModel term;
};

TEST_F(TermEncode, FirstFrameShowsDiscsLineAndTextsAtTheirCells) {
  term.play(encode());
  ASSERT_EQ(term.fault, "");
  EXPECT_EQ(term.written, kTermColumns * kTermRows);
  std::uint32_t bg = rgbOfIndex(0);

  struct Case { int column, row; const char* glyph; int color; };
  for (Case c : {Case{6, 2, "█", 7}, {7, 2, "█", 7},  // projection: both columns
                 {10, 4, "█", 9}, {11, 4, "█", 4},    // life left, death right
                 {12, 4, "█", 9}, {13, 4, " ", 0},    // no death disc: blank
                 {5, 2, " ", 0}, {8, 2, " ", 0},
                 {0, 32, "▔", 15}, {127, 32, "▔", 15},
                 {17, 33, " ", 0}, {27, 33, " ", 0}, {99, 33, " ", 0}, {127, 33, " ", 0}}) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    EXPECT_EQ(term.at(c.column, c.row).glyph, c.glyph);
    if (c.color != 0) {
      EXPECT_EQ(term.at(c.column, c.row).fg, rgbOfIndex(c.color));
    }
    EXPECT_EQ(term.at(c.column, c.row).bg, bg);
  }
  EXPECT_EQ(term.text(0, 33, 17), "Hazo Game of Life");
  EXPECT_EQ(term.text(100, 33, 17), "(P)ause   (S)tats");
  EXPECT_EQ(term.at(0, 33).fg, rgbOfIndex(15));
}

// A board of cells smaller than a character (2 x 2 squares, as 320 x 160 cells draw)
// shows, in every character above the line, a block in the colour of the cell under the
// character's centre.
TEST_F(TermEncode, FineCellsShowAsTheCellUnderEachCharacter) {
  clearviewport();
  const auto colour = [](int x, int y) { return 1 + (3 * x + y) % 15; };
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 160; ++y) {
      setfillstyle(1, colour(x, y));
      bar(2 * x, 2 * y, 2 * x + 1, 2 * y + 1);
    }
  term.play(encode());
  ASSERT_EQ(term.fault, "");
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < kTermColumns; ++c) {
      SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
      ASSERT_EQ(term.at(c, r).glyph, "█");
      ASSERT_EQ(term.at(c, r).fg, rgbOfIndex(colour((5 * c + 2) / 2, (10 * r + 5) / 2)));
    }
}

// A second frame rewrites only what changed, and the terminal then looks exactly as a
// full redraw of the new page would make it.
TEST_F(TermEncode, RewritesOnlyChangedCells) {
  term.play(encode());
  EXPECT_EQ(encode(), "");

  disc(105, 105, 4, 12);                     // a new disc in cell (10, 10)
  FP(static_cast<tools::uint>(col(7)), 63, 63, 0);  // the colour of the old disc
  term.play(encode());
  ASSERT_EQ(term.fault, "");
  EXPECT_EQ(term.written, 4);
  EXPECT_EQ(term.at(20, 10).fg, rgbOfIndex(12));
  EXPECT_EQ(term.at(6, 2).fg, 0xffff00u);

  tools::TermFrameEncoder fresh;
  TermModel full;
  const tools::Device& d = tools::device();
  full.play(fresh.encode(d.page(0), d.texts[0], d.palette, d.registers));
  for (int i = 0; i < kTermColumns * kTermRows; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(term.cells[i].glyph, full.cells[i].glyph);
    ASSERT_EQ(term.cells[i].fg, full.cells[i].fg);
    ASSERT_EQ(term.cells[i].bg, full.cells[i].bg);
  }
}

// Text bytes are shown, never obeyed: an Esc in a text is its glyph, not a sequence.
TEST_F(TermEncode, ControlBytesInTextsShowAsGlyphs) {
  setcolor(15);
  outtextxy(0, 200, "\x1b[2J\x07");
  term.play(encode());
  ASSERT_EQ(term.fault, "");
  EXPECT_EQ(term.text(0, 20, 5), "←[2J•");
}

// invalidate makes the next frame a full redraw, as after the terminal was cleared.
TEST_F(TermEncode, InvalidateRedrawsEverything) {
  term.play(encode());
  encoder.invalidate();
  TermModel again;
  again.play(encode());
  EXPECT_EQ(again.written, kTermColumns * kTermRows);
  EXPECT_EQ(again.text(0, 33, 17), "Hazo Game of Life");
}

}  // namespace

// The status row keeps its end, where the last key's outcome stands, when the terminal is
// too narrow for all of it: whole fields go from the front, the program's name first.
TEST(StatusRow, FitsTheRowKeepingItsEnd) {
  const std::string full =
      "VEK Game of Life | frame of generation 204272 | 60 fps | wrap-around on | projection | held | "
      "cannot write vekcell-204272.txt: No such file or directory";
  struct Case {
    std::string status;
    std::size_t room;
    std::string row;
  };
  for (const Case& c : {Case{full, 200, full},
                        Case{full, 128,
                             "60 fps | wrap-around on | projection | held | "
                             "cannot write vekcell-204272.txt: No such file or directory"},
                        Case{full, 60, "cannot write vekcell-204272.txt: No such file or directory"},
                        Case{full, 20, "cannot write vekcell"},
                        Case{"a | b\x1b[2J", 10, "a | b?[2J"},
                        Case{"a | \xc3\xa4.txt", 6, "??.txt"}}) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(tools::statusRow(c.status, c.room), c.row);
  }
}
