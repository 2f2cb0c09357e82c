// Graded board: m, its scratch copy n with a zero halo, the neighbourhood sum, and one
// generation step with its census.
#pragma once

#include <cstdint>

#include "common/kernels.h"

namespace hazo {

constexpr int MAXX = 64;  // columns, x = 0..63 left to right
constexpr int MAXY = 32;  // rows, y = 0..31 top to bottom

// The board, indexed [x][y]: one 32-bit degree per cell, meant to lie in [0, 1] but
// never clamped.
extern float m[MAXX][MAXY];
// The copy of m that a step reads. It is one column and one row wider than m, and the
// extra cells (column 64, row 32: the halo) stay 0: off a non-wrapping board every
// neighbour reads 0, so around needs no bounds test.
extern float n[MAXX + 1][MAXY + 1];
// Census of the board after the last step: exactly 1, exactly 0, at least 0.5, the rest.
extern std::int16_t s1, s2, s3, s4;

// Sum of the eight neighbours of (x, y) in n, wrapping around when common::cyclic is
// set. 0 <= x < MAXX, 0 <= y < MAXY.
float around(int x, int y);
// Adds the degree v to the census class it belongs to.
void countCell(float v);
// One generation step of m, recounting s1..s4 over the new board. The sums come in 32-bit
// fixed point or in double wherever that gives the defined bits (see boardChanged), else
// from around.
void trans();
// The same step by its definition, each sum added with a 64-bit significand
// (common::Extended) cell by cell; tests hold the two to the same bits.
void transExtended();
// The cells of m whose degree trans cannot sum in double (not common::exactInDouble), and
// those it cannot sum in fixed point (not common::exactInFixed; every inexact cell is
// unfixed too): bit y of inexact[x] and of unfixed[x] for (x, y).
extern std::uint32_t inexact[MAXX];
extern std::uint32_t unfixed[MAXX];
// Marks the inexact and the unfixed degrees of m afresh. Whatever writes m other than
// trans must call it before the next trans (fill and loadFile do); trans keeps the marks
// true itself.
void boardChanged();
// Makes trans use this build of its fast route (one that runs here, see
// common/kernels.h); at start-up it takes the fastest.
void useStepKernel(common::StepKernel kernel);
// Writes +0.0 into all 97 halo cells of n.
void clearHalo();
// Counts s1..s4 again over m as it stands, as trans counts the board it makes (for a
// board that no step made: loaded, or put back).
void recount();

}  // namespace hazo
