// Graded board: an object that owns its cells (m), the scratch copy with its zero halo
// (n), the marks of the routes its step may take, its census, its wrap flag, its size and
// its rule; the neighbourhood sum and one generation step with its census.
#pragma once

#include <cstdint>
#include <vector>

#include "common/graded_rule.h"
#include "common/kernels.h"

namespace hazo {

constexpr int MAXX = 64;  // columns of the default board, x = 0..63 left to right
constexpr int MAXY = 32;  // rows of the default board, y = 0..31 top to bottom

// The rule of a board: the breakpoints of its pieces and the live line (live when the
// old degree is at least live).
struct Rule {
  common::Breakpoints breaks{};
  float live = 0.5f;
  bool operator==(const Rule&) const = default;
  bool isDefault() const { return *this == Rule{}; }
};

// Census of a board: exactly 1, exactly 0 (either sign), at least 0.5, the rest.
struct Census {
  std::int64_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  bool operator==(const Census&) const = default;
};

class Board;

// m[x][y] of a board, read and written as a float; a write keeps the board's marks true.
class CellRef {
 public:
  CellRef(Board& b, int x, int y) : b_(b), x_(x), y_(y) {}
  operator float() const;
  CellRef& operator=(float v);
  CellRef& operator=(const CellRef& o) { return *this = static_cast<float>(o); }

 private:
  Board& b_;
  int x_, y_;
};

// The cells of a board, indexed m[x][y] as the program names them.
class Cells {
 public:
  class Column {
   public:
    Column(Board& b, int x) : b_(b), x_(x) {}
    CellRef operator[](int y) const { return CellRef(b_, x_, y); }

   private:
    Board& b_;
    int x_;
  };
  explicit Cells(Board& b) : b_(b) {}
  Column operator[](int x) const { return Column(b_, x); }

 private:
  Board& b_;
};

// The board, W columns by H rows, stored column by column: cell (x, y) at x * H + y, one
// 32-bit degree each, meant to lie in [0, 1] but never clamped.
class Board {
 public:
  explicit Board(int width = MAXX, int height = MAXY, Rule rule = {});

  int width() const { return w_; }
  int height() const { return h_; }
  const Rule& rule() const { return rule_; }
  // Wrap-around: column W-1 joins column 0 and row H-1 row 0; without it every neighbour
  // off the board counts 0. The step reads it; the board keeps it across fills and loads.
  bool wrap = true;

  float at(int x, int y) const { return cells_[index(x, y)]; }
  // Column x, H degrees from row 0.
  const float* column(int x) const { return cells_.data() + static_cast<std::size_t>(x) * h_; }
  // All cells, x outer and y inner.
  const std::vector<float>& cells() const { return cells_; }

  // The mutators: each keeps the marks true, so that the next step takes the right route.
  void set(int x, int y, float v);
  void clear();  // every cell +0
  // Every cell from degrees, x outer and y inner (W * H of them).
  void assign(const float* degrees);
  // The random filler: per cell, x outer and y inner, pct % of the cells get a degree,
  // pct1 % of those 1 and the others k / 100 for a draw k of 0..100.
  void fill(int pct, int pct1);
  // Resizes (and clears) the board and sets its rule.
  void reset(int width, int height, Rule rule);

  // Sum of the eight neighbours of (x, y) as defined, from the copy in n, across the edges
  // with wrap: added with a 64-bit significand in the fixed order and rounded to float
  // once. 0 <= x < W, 0 <= y < H.
  float around(int x, int y) const;
  // One generation step, recounting the census over the new board. The sums come in
  // 32-bit fixed point or in double wherever that gives the defined bits, else from
  // the definition's arithmetic.
  void trans();
  // The same step by its definition: n copied from m, around for every cell, the rule.
  void transExtended();
  // Counts the census again over the board as it stands.
  void recount();
  // The census after the last step (or recount).
  Census census{};

  // The cells of the definition's copy n, one column and one row wider than m: the extra
  // cells (the halo) stay 0, so that off a non-wrapping board every neighbour reads 0.
  // copyToN copies m into it, as the definition's step does first.
  float nAt(int x, int y) const { return n_[static_cast<std::size_t>(x) * (h_ + 1) + y]; }
  void copyToN();

  // Makes trans use this build of its fast route (one that runs here); at first it takes
  // the fastest.
  void useStepKernel(common::StepKernel kernel);
  // Threads for the step on a large board (at most; 1 for one thread).
  void useThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }
  int threads() const { return threads_; }

  // The route marks, for tests: whether (x, y) is marked as a degree that the
  // fixed-point sums cannot take, and one the double sums cannot.
  bool markedUnfixed(int x, int y) const;
  bool markedInexact(int x, int y) const;

  // The cells as the program names them.
  Cells m{*this};

  // A copy holds everything but the cells' view m, which stays its own: a benchmark puts
  // a board back, marks and census with it, by assigning a kept copy.
  Board(const Board& o) : Board(o.w_, o.h_, o.rule_) { *this = o; }
  Board& operator=(const Board& o);

 private:
  friend class CellRef;
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(x) * h_ + y; }
  // Whether the step takes the route of the default board (64 x 32, the default rule),
  // whose marks are bits in a word a column.
  bool compact() const { return compact_; }
  void markAll();
  void markCell(int x, int y);
  void transCompact();
  void transAny();

  int w_ = 0, h_ = 0;
  Rule rule_{};
  bool compact_ = false;
  int threads_ = 1;
  common::StepKernel kernel_;
  std::vector<float> cells_;
  std::vector<float> n_;  // (W + 1) x (H + 1), made on first use
  // Compact route: bit y of inexact_[x] and unfixed_[x] for (x, y), and the
  // neighbourhoods the last step found for those marks, kept while they stay.
  std::uint32_t inexact_[MAXX] = {};
  std::uint32_t unfixed_[MAXX] = {};
  struct CompactRoute {
    common::RouteMarks marks;  // what the route was found for
    bool fixed = false, defining = false;
    std::uint32_t needFixed[MAXX], needDefined[MAXX];
    // Each cell whose sum is the defined one (x * MAXY + y) and its 8 neighbours, in the
    // order the sum adds them (kOffBoard for a neighbour off a non-wrapping board).
    struct DefinedSum {
      static constexpr std::uint16_t kOffBoard = 0xffff;
      std::uint16_t cell;
      std::uint16_t at[8];
    };
    std::vector<DefinedSum> defined;
  } route_;
  static CompactRoute::DefinedSum definedSumOf(int x, int y, bool wrap);
  std::vector<float> sums_;  // the sums the sweep takes from outside, x * MAXY + y
  // Any other board: each cell's class (0 fixed, 1 exact in double, 2 neither) and the
  // highest class of each column (at least that: a column's class may stand higher until
  // the next step recounts it).
  std::vector<std::uint8_t> classes_;
  std::vector<std::uint8_t> columnClass_;
  std::vector<std::int32_t> columnUnfixed_;  // the cells of each column whose class is not 0
};

// The program's board: 64 x 32 with the default rule unless the command line says
// otherwise.
extern Board board;

// The default board's names as the program's readers look for them.
inline Cells& m = board.m;
inline std::int64_t& s1 = board.census.s1;
inline std::int64_t& s2 = board.census.s2;
inline std::int64_t& s3 = board.census.s3;
inline std::int64_t& s4 = board.census.s4;
inline void recount() { board.recount(); }

// The census class of a degree: 1 exactly 1, 2 exactly 0 (either sign), 3 at least 0.5,
// 4 the rest.
inline int censusClass(float v) {
  if (v == 1.0f) return 1;
  if (v == 0.0f) return 2;
  if (v >= 0.5f) return 3;
  return 4;
}

inline CellRef::operator float() const { return b_.at(x_, y_); }
inline CellRef& CellRef::operator=(float v) {
  b_.set(x_, y_, v);
  return *this;
}

}  // namespace hazo
