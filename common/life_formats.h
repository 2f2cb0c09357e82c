// Life's own pattern files (RLE, plaintext .cells, Life 1.06 and 1.05): one reader per
// format, each making the same pattern object, its place on a board, and the RLE writer.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {

class Game;
using Program = Game;

// The format a file name asks for by its ending, in any case: .rle, .cells, or .lif and
// .life (Life 1.06 or 1.05, told apart by the first line). none: the program's own format.
enum class LifeFormat { none, rle, cells, life };
LifeFormat lifeFormatOf(const std::string& name);

// No side of a pattern's box may pass this many cells: a reader refuses a larger one, so
// that every coordinate and sum below stays well inside an int.
constexpr int kLifeMaxSide = 1 << 24;

// A row of live cells: x .. x + length - 1 in row y, counted from the box's top-left.
struct LifeRun {
  int x, y, length;
  bool operator==(const LifeRun&) const = default;
};

// A pattern as a reader found it. The box is the header's x by y (RLE), the rows as
// written (.cells), or the smallest box around the cells (Life 1.06 and 1.05); every run
// lies inside it. The runs go row by row, left to right, and never touch or overlap, so
// their memory grows with the file, not with the box.
struct LifePattern {
  int width = 0;
  int height = 0;
  std::vector<LifeRun> runs;
  std::string rule;  // the rule the file names, as written; empty without one
};

// What a reader made of a file: the pattern, or an error naming the line ("line 7: ...");
// a note for a pattern that is used but deserves a word (no end mark).
struct LifeRead {
  LifePattern pattern;
  std::string error;
  std::string note;
};

LifeRead readRle(std::string_view data);
LifeRead readCells(std::string_view data);
// Life 1.06 (#Life 1.06: one "x y" pair a line, relative to the centre) or 1.05 (#Life
// 1.05: #P blocks of . and * rows), as the first line says.
LifeRead readLife(std::string_view data);
LifeRead readLifeFormat(LifeFormat format, std::string_view data);

// Whether a rule text is Conway's own, B3/S23, in any of its usual spellings (b3/s23,
// S23/B3, 23/3).
bool isLifeRule(const std::string& rule);

// Where the pattern's top-left corner goes on a board of width x height: at, or centred
// (halves rounded down). Empty error when the pattern fits there.
struct LifePlace {
  int x = 0;
  int y = 0;
  std::string error;
};
LifePlace placeLife(const LifePattern& pattern, int width, int height, const std::optional<std::pair<int, int>>& at);

// What the command line asks of a Life pattern being loaded: the degrees of a live cell
// (hazocell reads the first) and where its box goes. Set once at the start.
struct LifeLoading {
  std::optional<std::pair<float, float>> degree;
  std::optional<std::pair<int, int>> at;
};
extern LifeLoading lifeLoading;

// Reads the Life pattern file name (format not none) and places it on a board of
// width x height as lifeLoading says. On success: true, with the pattern and its place,
// after a note on a rule other than Life's. False when the file cannot be opened (why is
// set: empty for a missing file) or was refused (refused is set, the message written:
// "hazocell: gun.rle line 7: ...; not loaded").
struct LifeFile {
  LifePattern pattern;
  LifePlace place;
  bool refused = false;
  std::string why;
};
bool readLifeFile(const Program& program, const char* name, LifeFormat format, int width, int height,
                  LifeFile& file);

// The board as an RLE file of width x height, every cell live(x, y) or dead, with Life's
// rule in the header: rows of at most 70 characters, no dead cells at a row's end and no
// empty rows before the end mark.
std::string rleText(int width, int height, const std::function<bool(int x, int y)>& live);

}  // namespace common
