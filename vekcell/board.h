// Two-component board: the cell record bdlv, the board m, its scratch copy n with a zero
// halo, the neighbourhood sums, the projection, and one generation step with its census.
#pragma once

#include <cstdint>

#include "common/extended.h"
#include "common/kernels.h"

namespace vek {

constexpr int MAXX = 64;  // columns, x = 0..63 from the left
constexpr int MAXY = 32;  // rows, y = 0..31 from the top

// One cell: its life degree l and its death degree d, in this order. Degrees are meant to
// lie in [0, 1], but nothing clamps them: a pattern file can store any finite value, and
// a degree that a rule leaves alone keeps what it held.
struct bdlv {
  float l;
  float d;
};

// The board, indexed [x][y].
extern bdlv m[MAXX][MAXY];
// Scratch board: trans copies m into cells x < MAXX, y < MAXY and reads the old generation
// from there. Column MAXX and row MAXY are the halo, 97 cells held at (0, 0): off a
// non-wrapping board every neighbour is read from it and adds 0, so the sums need no
// bounds test.
extern bdlv n[MAXX + 1][MAXY + 1];

// Census of the board trans produced, each row tested in the order = 1, = 0, >= 0.5, rest:
// life degrees s1..s4, death degrees s12..s42, projections s13..s43.
extern std::int16_t s1, s2, s3, s4;
extern std::int16_t s12, s22, s32, s42;
extern std::int16_t s13, s23, s33, s43;

// Sum of the l (or d) fields of the eight neighbours of (x, y) in n, x in 0..63 and
// y in 0..31, wrapping when common::cyclic is set.
float aroundl(int x, int y);
float aroundd(int x, int y);
// ((l - d) + 1) / 2 with a 64-bit significand, not rounded to float: the census and the
// projection view compare and colour the unrounded value.
common::Extended projl(bdlv c);
// Sets both fields of the 97 halo cells of n to +0.0; the interior is left alone.
void clearHalo();
// Counts the twelve counters again over m as it stands, as trans counts the board it
// makes (for a board that no step made: loaded, or put back).
void recount();
// One generation step: m becomes the next generation and the twelve counters its census.
// The sums come in 32-bit integers or in double wherever that gives the defined bits (see
// boardChanged), else from the definition's arithmetic.
void trans();
// The same step by its definition, each sum added with a 64-bit significand
// (common::Extended) cell by cell; tests hold the two to the same bits.
void transExtended();
// Whether trans takes a degree in fixed point: +0, or a whole multiple of 2^-23 in
// (0, 1] (so common::exactInFixed, and a value the census can count from its upper 16
// bits). Every degree a rule assigns is fixed.
bool fixedDegree(float v);
// The cells of m that trans cannot take in double (a degree not common::exactInDouble),
// and those it cannot take in fixed point (a degree not fixedDegree): bit y of
// inexact[x] and of unfixed[x] for (x, y). Every inexact cell is unfixed.
extern std::uint32_t inexact[MAXX];
extern std::uint32_t unfixed[MAXX];
// Marks the inexact and the unfixed cells of m afresh. Whatever writes m other than trans
// must call it before the next trans (fill and loadFile do); trans keeps the marks true
// itself.
void boardChanged();
// Makes trans use this build of its fast routes (one that runs here, see
// common/kernels.h); at start-up it takes the fastest.
void useStepKernel(common::StepKernel kernel);

}  // namespace vek
