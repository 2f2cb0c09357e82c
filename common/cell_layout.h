// Where a board's cells lie on the page: the square of pixels each cell owns above the
// legend, and the cell a pixel falls in. The frame draws through it and the pointer maps
// through it, so that the two always agree.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

namespace common {

// The board's part of the page: pixel columns 0..639 and rows 0..319 (the legend is below).
constexpr int kBoardPixelsWide = 640;
constexpr int kBoardPixelsHigh = 320;
// Cells are pitch x pitch squares from the top-left corner: 10 pixels on every board that
// fits the page at that pitch (64 x 32 and smaller), fewer on larger boards, down to 2.
constexpr int kLargestPitch = 10;
constexpr int kSmallestPitch = 2;
// From this pitch up a cell is a disc of radius (pitch - 1) / 2 centred in its square
// (radius 2 and more); below it a filled square, since a disc of radius 1 is a cross.
constexpr int kSmallestDiscPitch = 5;
// The largest board shown: 320 columns by 160 rows.
constexpr int kLargestShownColumns = kBoardPixelsWide / kSmallestPitch;
constexpr int kLargestShownRows = kBoardPixelsHigh / kSmallestPitch;

struct CellLayout {
  int columns = 0, rows = 0;
  int pitch = 0;  // pixels a cell across and down; below kSmallestPitch: not shown

  bool shown() const { return pitch >= kSmallestPitch; }
  bool discs() const { return pitch >= kSmallestDiscPitch; }
  int radius() const { return (pitch - 1) / 2; }
  // The top-left pixel of cell (x, y)'s square, and its disc's centre.
  int left(int x) const { return pitch * x; }
  int top(int y) const { return pitch * y; }
  int centreX(int x) const { return pitch * x + pitch / 2; }
  int centreY(int y) const { return pitch * y + pitch / 2; }
  // The cell whose square holds pixel (px, py), for any pixel: off the board's squares a
  // cell off the board, so that a stroke of the pointer can be joined across its edge.
  std::pair<int, int> cellOf(int px, int py) const {
    const int p = std::max(pitch, 1);
    const auto floorDiv = [p](int a) { return a >= 0 ? a / p : -((-a + p - 1) / p); };
    return {floorDiv(px), floorDiv(py)};
  }
  bool onBoard(int x, int y) const { return x >= 0 && x < columns && y >= 0 && y < rows; }
};

// The layout of a board of columns x rows: pitch min(640 / W, 320 / H), at most 10.
constexpr CellLayout cellLayout(int columns, int rows) {
  const int pitch = columns < 1 || rows < 1 ? 0 : std::min({kLargestPitch, kBoardPixelsWide / columns, kBoardPixelsHigh / rows});
  return CellLayout{columns, rows, pitch};
}

// Why a board of this size cannot be shown, naming the largest that can; empty when it can.
inline std::string unshownSize(int columns, int rows) {
  if (cellLayout(columns, rows).shown()) return {};
  return "--size " + std::to_string(columns) + "x" + std::to_string(rows) + ": too large to show (at most " +
         std::to_string(kLargestShownColumns) + "x" + std::to_string(kLargestShownRows) + ", " +
         std::to_string(kSmallestPitch) + " pixels a cell); batch mode without --record takes any size";
}

}  // namespace common
