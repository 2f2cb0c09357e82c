// Two-component board: the cell record bdlv, and an object that owns its cells (m), the
// scratch copy with its zero halo (n), the marks of the routes its step may take, its
// census, its wrap flag, its size and its rules; the neighbourhood sums, the projection,
// and one generation step of both rules with its census.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/extended.h"
#include "common/graded_rule.h"
#include "common/kernels.h"

namespace vek {

constexpr int MAXX = 64;  // columns of the default board, x = 0..63 from the left
constexpr int MAXY = 32;  // rows of the default board, y = 0..31 from the top

// One cell: its life degree l and its death degree d, in this order. Degrees are meant to
// lie in [0, 1], but nothing clamps them: a pattern file can store any finite value, and
// a degree that a rule leaves alone keeps what it held.
struct bdlv {
  float l;
  float d;
};

// The rules of a board: the breakpoints of the life rule and of the death rule, and the
// live line (a cell is live when its old life degree is above live; both rules branch on
// that).
struct Rule {
  common::Breakpoints life{1, 2, 3, 4};
  common::Breakpoints death{4, 5, 6, 7};
  float live = 0;
  bool operator==(const Rule&) const = default;
  bool isDefault() const { return *this == Rule{}; }
};

// Census of a board, each row tested in the order = 1, = 0, >= 0.5, rest: life degrees
// s1..s4, death degrees s12..s42, projections s13..s43.
struct Census {
  std::int64_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  std::int64_t s12 = 0, s22 = 0, s32 = 0, s42 = 0;
  std::int64_t s13 = 0, s23 = 0, s33 = 0, s43 = 0;
  bool operator==(const Census&) const = default;
};

class Board;

// One degree of m[x][y] (l or d), read and written as a float; a write keeps the board's
// marks true.
class DegreeRef {
 public:
  DegreeRef(Board& b, int x, int y, bool death) : b_(b), x_(x), y_(y), death_(death) {}
  operator float() const;
  DegreeRef& operator=(float v);
  DegreeRef& operator=(const DegreeRef& o) { return *this = static_cast<float>(o); }

 private:
  Board& b_;
  int x_, y_;
  bool death_;
};

// m[x][y] of a board, read and written as a bdlv, its degrees as m[x][y].l and .d.
class CellRef {
 public:
  CellRef(Board& b, int x, int y) : l(b, x, y, false), d(b, x, y, true), b_(b), x_(x), y_(y) {}
  operator bdlv() const;
  CellRef& operator=(bdlv c);
  CellRef& operator=(const CellRef& o) { return *this = static_cast<bdlv>(o); }
  DegreeRef l, d;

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

// The board, W columns by H rows, stored column by column: cell (x, y) at x * H + y.
class Board {
 public:
  explicit Board(int width = MAXX, int height = MAXY, Rule rule = {});

  int width() const { return w_; }
  int height() const { return h_; }
  const Rule& rule() const { return rule_; }
  // Wrap-around: column W-1 joins column 0 and row H-1 row 0; without it every neighbour
  // off the board counts 0. The step reads it; the board keeps it across fills and loads.
  bool wrap = true;

  bdlv at(int x, int y) const { return cells_[index(x, y)]; }
  // Column x, H cells from row 0.
  const bdlv* column(int x) const { return cells_.data() + static_cast<std::size_t>(x) * h_; }
  // All cells, x outer and y inner.
  const std::vector<bdlv>& cells() const { return cells_; }

  // The mutators: each keeps the marks true, so that the next step takes the right route.
  void set(int x, int y, bdlv c);
  // Every cell c; by default (+0, 1), the cell a pattern file leaves where it names none.
  void clear(bdlv c = bdlv{0.0f, 1.0f});
  // Every cell from cells, x outer and y inner (W * H of them).
  void assign(const bdlv* cells);
  // The random filler: per cell, x outer and y inner, random(100) < pct makes a life
  // cell, which random(100) < pct1 makes (1, 0), else l and d are random(101) / 100 each
  // (the life draw first); other cells become (0, 1). One, two or four draws per cell.
  void fill(int pct, int pct1);
  // Resizes the board, every cell (+0, +0) as the program's board starts, and sets its
  // rules.
  void reset(int width, int height, Rule rule);

  // Sums of the l (or d) fields of the eight neighbours of (x, y) as defined, from the
  // copy in n, across the edges with wrap: added with a 64-bit significand in the fixed
  // order and rounded to float once. 0 <= x < W, 0 <= y < H.
  float aroundl(int x, int y) const;
  float aroundd(int x, int y) const;
  // One generation step: m becomes the next generation and the census its census. The
  // sums come in 32-bit fixed point or in double wherever that gives the defined bits,
  // else from the definition's arithmetic.
  void trans();
  // The same step by its definition: n copied from m, the sums of every cell from n, the
  // rules, the census with projl.
  void transExtended();
  // Counts the census again over the board as it stands (for a board that no step made).
  void recount();
  // The census after the last step (or recount).
  Census census{};

  // The cells of the definition's copy n, one column and one row wider than m: the extra
  // cells (the halo) stay (0, 0), so that off a non-wrapping board every neighbour reads
  // 0. copyToN copies m into it, as the definition's step does first.
  bdlv nAt(int x, int y) const { return n_[static_cast<std::size_t>(x) * (h_ + 1) + y]; }
  void copyToN();

  // Makes trans use this build of its fast routes (one that runs here); at first it
  // takes the fastest.
  void useStepKernel(common::StepKernel kernel);
  // Threads for the step on a large board (at most; 1 for one thread).
  void useThreads(int threads) { threads_ = threads < 1 ? 1 : threads; }
  int threads() const { return threads_; }

  // The route marks, for tests: whether (x, y) is marked as a cell that the fixed-point
  // sums cannot take, and one the double sums cannot.
  bool markedUnfixed(int x, int y) const;
  bool markedInexact(int x, int y) const;

  // The cells as the program names them.
  Cells m{*this};

  // A copy holds everything but the cells' view m, which stays its own: a benchmark puts
  // a board back, marks and census with it, by assigning a kept copy.
  Board(const Board& o) : Board(o.w_, o.h_, o.rule_) { *this = o; }
  Board& operator=(const Board& o);

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(x) * h_ + y; }
  void markAll();
  void markCell(int x, int y);
  void transCompact();
  void keepRoute();
  void transAny();
  struct Sums {
    float v, w;
  };
  Sums sums(int x, int y) const;

  int w_ = 0, h_ = 0;
  Rule rule_{};
  // Whether the step takes the route of the default board (64 x 32, the default rules),
  // whose marks are bits in a word a column.
  bool compact_ = false;
  int threads_ = 1;
  common::StepKernel kernel_;
  std::vector<bdlv> cells_;
  std::vector<bdlv> n_;  // (W + 1) x (H + 1), made on first use
  // Compact route: bit y of inexact_[x] and unfixed_[x] for (x, y) (board.cpp).
  std::uint32_t inexact_[MAXX] = {};
  std::uint32_t unfixed_[MAXX] = {};
  // What the compact route's last step found, kept for the next (made on first use; a
  // copy of the board forms its own). The neighbourhoods come from the marks and the wrap
  // flag they were found for, and are found again when those change. Each sum that the
  // sweep does not form comes from the cells around it as they stand in read, and is
  // formed again when one of them differs from the board bit for bit; each marked cell's
  // recount of the census likewise comes from its degrees as they stood when it was
  // counted. So whatever the cells and marks, the route gives the board at hand its step.
  struct CompactRoute {
    common::RouteMarks marks;  // what the route was found for
    bool fixed = false;
    // The cells whose sums are given (need), those among them taking the defined sums,
    // and the cells those sums read (bit y of word x each).
    std::uint32_t need[MAXX], needDefined[MAXX], reads[MAXX];
    // The cells read, m[x][y] at read[x + 1][y + 1], with a halo all round: the cells
    // across the edges with wrap, else (0, 0).
    bdlv read[MAXX + 2][MAXY + 2];
    float sums[MAXX][2 * MAXY];  // l and d of each row in turn
    // A marked cell's recount after the step, for its new degrees was: whether they are
    // fixed, or exact (its marks go), and what it adds to each census counter (s1 .. s43,
    // and 0 in the last four).
    struct Recount {
      std::uint16_t x, y;
      bool known, fixed, exact;
      bdlv was;
      std::int16_t add[16];
      void count(bdlv c, bool fixedSweep);
    };
    std::vector<Recount> recounts;
    void haloOf(int x);
  };
  std::unique_ptr<CompactRoute> route_;
  // Any other board: each cell's class (the higher of its degrees' common::degreeClass:
  // 0 fixed, 1 exact in double, 2 neither) and the highest class of each column (at least
  // that: a column's class may stand higher until the next step recounts it).
  std::vector<std::uint8_t> classes_;
  std::vector<std::uint8_t> columnClass_;
};

// The program's board: 64 x 32 with the default rules unless the command line says
// otherwise.
extern Board board;

// The default board's names as the program's readers look for them.
inline Cells& m = board.m;
inline std::int64_t& s1 = board.census.s1;
inline std::int64_t& s2 = board.census.s2;
inline std::int64_t& s3 = board.census.s3;
inline std::int64_t& s4 = board.census.s4;
inline std::int64_t& s12 = board.census.s12;
inline std::int64_t& s22 = board.census.s22;
inline std::int64_t& s32 = board.census.s32;
inline std::int64_t& s42 = board.census.s42;
inline std::int64_t& s13 = board.census.s13;
inline std::int64_t& s23 = board.census.s23;
inline std::int64_t& s33 = board.census.s33;
inline std::int64_t& s43 = board.census.s43;
inline float aroundl(int x, int y) { return board.aroundl(x, y); }
inline float aroundd(int x, int y) { return board.aroundd(x, y); }
inline void recount() { board.recount(); }

// ((l - d) + 1) / 2 with a 64-bit significand, not rounded to float: the census and the
// projection view compare and colour the unrounded value.
common::Extended projl(bdlv c);

// Whether the 64 x 32 route takes a degree in fixed point: +0, or a whole multiple of
// 2^-23 in (0, 1] (so common::exactInFixed, and a value the census can count from its
// upper 16 bits). Every degree the default rules assign is fixed.
bool fixedDegree(float v);

inline DegreeRef::operator float() const {
  const bdlv c = b_.at(x_, y_);
  return death_ ? c.d : c.l;
}
inline DegreeRef& DegreeRef::operator=(float v) {
  bdlv c = b_.at(x_, y_);
  (death_ ? c.d : c.l) = v;
  b_.set(x_, y_, c);
  return *this;
}
inline CellRef::operator bdlv() const { return b_.at(x_, y_); }
inline CellRef& CellRef::operator=(bdlv c) {
  b_.set(x_, y_, c);
  return *this;
}

}  // namespace vek
