// The one place where the Python module meets the engine: a board of either program with
// what the module does to it. The binding (_cells.cpp) sees only this interface, so that
// pointing the module at another engine touches this file and _engine.cpp alone.
//
// The batch code steps and writes each program's one board (hazo::board, vek::m, with
// the wrap flag common::cyclic): a Board keeps its own board here while another Board of
// its program is in the program's, and is copied back in when it is used again, so that
// any number of Boards live side by side. Every call holds one lock for the whole engine:
// calls from many threads are safe, and follow one another.
//
// hazocell's board takes any size and rule (as --size, --rule and --live make it), but
// its frame draws 64 x 32 boards alone, so record refuses others (Unsupported) for now.
// vekcell's board is 64 x 32 with the default rule.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vek {
class Board;
}
namespace hazo {
class Board;
}

namespace cells {

enum class Game { hazo, vek };

// A size, rule or live line that the engine cannot take (yet).
struct Unsupported : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// What load made of a file: 0 loaded, 1 it could not be opened or read, 2 it was
// refused; and the program's messages about it, one a line, without the echo of its
// records.
struct Loaded {
  int code = 0;
  std::vector<std::string> messages;
};

class Board {
 public:
  // width x height cells; rule: four breakpoints (hazo) or eight (vek, life then death);
  // live: the degree from which a cell counts as live (vek: the projection's). Throws
  // Unsupported for what the engine does not do, std::invalid_argument for a rule that
  // is not one (breakpoints not finite and increasing).
  Board(Game game, int width, int height, const std::vector<double>& rule, double live, bool cyclic);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  Game game() const { return game_; }
  const char* name() const;  // "hazocell"
  int width() const { return width_; }
  int height() const { return height_; }
  int degreesPerCell() const;  // 1, or 2 (life, death)
  // The census columns, "s1,s2,s3,s4" (vek twelve), and the header of summary and seed
  // rows, "seed,s1,...,first_repeat,period".
  std::string censusColumns() const;
  std::string summaryHeader() const;

  bool cyclic() const { return cyclic_; }
  void setCyclic(bool cyclic);
  // Steps taken since the board was last filled, loaded or set.
  std::int64_t generation() const { return generation_; }

  // The degrees, width * height * degreesPerCell floats, x outer, y inner, the
  // components of a cell together; bit for bit.
  void getDegrees(float* out);
  void setDegrees(const float* in);
  // The random filler as --random pct,pct1 (--seed seed; without one, seeded from the
  // clock). pct and pct1 in 0..100.
  void fillRandom(int pct, int pct1, std::optional<std::uint32_t> seed);
  // A pattern file or a --dump file, as --load reads it.
  Loaded load(const std::string& path);

  // n steps; run also writes the census after each into rows (n * censusWidth()).
  void step(std::int64_t n);
  void run(std::int64_t n, std::int32_t* rows);
  int censusWidth() const { return degreesPerCell() == 1 ? 4 : 12; }
  std::vector<std::int32_t> census();

  // n steps watched as --summary watches them; the row of --summary, with the seed of
  // the last fillRandom (empty without one), and a newline.
  std::string summary(std::int32_t n);
  // The board as --dump and --save write it; empty on success, else why not. save's
  // note says what the user should know about a file written (inexact degrees, ...).
  std::string dump(const std::string& path);
  std::string save(const std::string& path, std::string& note);
  // n steps recorded as --record does in batch mode (components: vekcell's component
  // view), or drawn as --plot draws their census. Empty on success, else why not.
  std::string record(const std::string& path, std::int32_t n, bool components);
  std::string plot(const std::string& path, std::int32_t n);

  // The rows of --seeds (without the header) for these seeds, on boards of this size and
  // rule (checked as the constructor checks them).
  static std::string seedRows(Game game, int width, int height, const std::vector<double>& rule, double live,
                              const std::vector<std::uint32_t>& seeds, std::int32_t generations, int pct, int pct1,
                              bool cyclic);

  // The engine of a program (opaque here).
  struct Engine;

 private:
  void use();      // makes this board the program's
  void keep();     // copies the program's board, which is this one, into this Board
  void restore();  // the other way

  Game game_;
  int width_, height_;
  bool cyclic_;
  std::int64_t generation_ = 0;
  std::unique_ptr<vek::Board> keptVek_;  // vek: the board while another is the program's
  std::unique_ptr<hazo::Board> keptHazo_;  // hazo: the board while another is the program's
  // What the board came from, for the seed of summary rows and the chart's title.
  std::optional<std::pair<int, int>> random_;
  std::optional<std::uint32_t> seed_;
  std::optional<std::string> loaded_;
};

}  // namespace cells
