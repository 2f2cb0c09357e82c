// Graded board: m, its scratch copy n with a zero halo, the neighbourhood sum, and one
// generation step with its census.
//
// One step, two routes. The reference is transExtended, the step as defined: around adds
// the eight neighbours in their fixed order with a 64-bit significand (common::Extended:
// the x87's long double, or its portable form) and rounds once to float, cell by cell.
// The fast route, transDouble, forms the sums in double, separably and vectorised; trans
// takes it only when sumsExactInDouble holds (every degree 0, or of magnitude in
// [2^-22, 16)), because then every partial sum is exact in both formats, so both round the
// same exact real sum to the same float (the full argument follows, at "The sums in
// double"). tests/hazocell/fast_path_test.cpp proves it: both routes side by side over
// many steps of random and edge-of-range boards, m, n and census bit for bit.
#include "hazocell/board.h"

#include <cstring>

#include "common/bit_cast.h"
#include "common/extended.h"
#include "common/run.h"
#include "common/vectors.h"

namespace hazo {

float m[MAXX][MAXY];
float n[MAXX + 1][MAXY + 1];
std::int16_t s1, s2, s3, s4;

float around(int x, int y) {
  int x1, x2, y1, y2;
  if (common::cyclic) {
    x1 = x - 1 < 0 ? MAXX - 1 : x - 1;
    x2 = x + 1 >= MAXX ? 0 : x + 1;
    y1 = y - 1 < 0 ? MAXY - 1 : y - 1;
    y2 = y + 1 >= MAXY ? 0 : y + 1;
  } else {
    x1 = x - 1 < 0 ? MAXX : x - 1;
    x2 = x + 1 >= MAXX ? MAXX : x + 1;
    y1 = y - 1 < 0 ? MAXY : y - 1;
    y2 = y + 1 >= MAXY ? MAXY : y + 1;
  }
  // Sum with a 64-bit significand, in this order, and round to float once; rounding after
  // each add (or summing in double, or in a 113-bit long double) can change the census.
  common::Extended t = n[x1][y1];
  t += n[x1][y];
  t += n[x1][y2];
  t += n[x][y1];
  t += n[x][y2];
  t += n[x2][y1];
  t += n[x2][y];
  t += n[x2][y2];
  float v = static_cast<float>(t);
  return v;
}

namespace {

// The new degree of a cell from its sum v and old degree x: the live column of the rule
// when x >= 0.5, else the dead one. The tests run in this order, and a dead cell whose
// sum is in none of them keeps x.
float rule(float v, float x) {
  if (x >= 0.5f) {
    if (v <= 1.0f || v >= 4.0f) return 0.0f;
    if (v > 1.0f && v < 2.0f) return v - 1.0f;
    if (v >= 2.0f && v <= 3.0f) return 1.0f;
    if (v > 3.0f && v < 4.0f) return 4.0f - v;
    return x;  // a NaN sum
  }
  if (v > 2.0f && v <= 3.0f) return v - 2.0f;
  if (v > 3.0f && v < 4.0f) return 4.0f - v;
  return x;
}

}  // namespace

void countCell(float v) {
  if (v == 1.0f)
    common::bump(s1);
  else if (v == 0.0f)  // -0.0 too
    common::bump(s2);
  else if (v >= 0.5f)
    common::bump(s3);
  else
    common::bump(s4);
}

// The sums in double, and why they give the same bits. A float of magnitude at least
// 2^-22 has an exponent e >= -22 and so is an integer multiple of 2^(e-23), hence of
// 2^-45. When every degree is 0 or such a float below 16, every partial sum of up to 9 of
// them is a multiple of 2^-45 of magnitude below 144 < 2^8: it needs at most 53 bits and
// is exact in double, as it is in the x87 sum of around. Both are then the exact real
// sum, and rounding that once to float gives the same float. (Only the sign of a zero
// sum can differ, and a zero sum reaches the rule's comparisons alone.) With every
// partial sum exact, the order of the additions no longer matters either: the sums are
// formed separably, column triples first, then three columns side by side minus the
// centre, in loops the compiler vectorises. Where the compiler has vector types, the rule
// and the census then take four cells at a time; else one.
namespace {

constexpr std::int32_t kMagnitude = 0x7FFFFFFF;  // all bits but the sign
constexpr std::int32_t kLowest = 0x34800000;     // 2^-22
constexpr std::int32_t kBound = 0x41800000;      // 16; NaN and infinities lie above

// The vertical triple n[c][y-1] + n[c][y] + n[c][y+1] of every column c (0..63), at
// index c + 1; indexes 0 and MAXX + 1 hold the columns left of 0 and right of 63.
double triples[MAXX + 2][MAXY];

CELLS_CLONES void sumTriples() {
  const bool wrap = common::cyclic != 0;
  for (int c = 0; c < MAXX; c++) {
    const float* col = n[c];
    double* t = triples[c + 1];
    for (int y = 1; y < MAXY - 1; y++)
      t[y] = static_cast<double>(col[y - 1]) + static_cast<double>(col[y]) + static_cast<double>(col[y + 1]);
    // The rows above 0 and below 31: across the edge, or the zero halo row.
    const double above = wrap ? col[MAXY - 1] : 0.0, below = wrap ? col[0] : 0.0;
    t[0] = above + static_cast<double>(col[0]) + static_cast<double>(col[1]);
    t[MAXY - 1] = static_cast<double>(col[MAXY - 2]) + static_cast<double>(col[MAXY - 1]) + below;
  }
  for (int y = 0; y < MAXY; y++) {
    triples[0][y] = wrap ? triples[MAXX][y] : 0.0;  // the halo column
    triples[MAXX + 1][y] = wrap ? triples[1][y] : 0.0;
  }
}

// The neighbourhood sums of column i from the triples: three columns minus the centre,
// each rounded once to float.
inline void columnSums(int i, float (&v)[MAXY]) {
  for (int j = 0; j < MAXY; j++)
    v[j] = static_cast<float>(triples[i][j] + triples[i + 1][j] + triples[i + 2][j] - static_cast<double>(n[i][j]));
}

#if CELLS_VECTORS
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The rule for four cells at once: the same tests and differences as the one for one cell.
F4 rule(F4 v, F4 x) {
  const F4 zero = F4{} + 0.0f, half = F4{} + 0.5f, one = F4{} + 1.0f, two = F4{} + 2.0f,
           three = F4{} + 3.0f, four = F4{} + 4.0f;
  const F4 t1 = v - one, t2 = v - two, t4 = four - v;
  F4 live = v < two ? t1 : (v <= three ? one : t4);
  live = ((v <= one) | (v >= four)) ? zero : live;
  F4 dead = x;
  dead = ((v > two) & (v <= three)) ? t2 : dead;
  dead = ((v > three) & (v < four)) ? t4 : dead;
  return x >= half ? live : dead;
}

CELLS_CLONES void transDouble() {
  for (int i = 0; i < MAXX; i++) std::memcpy(n[i], m[i], sizeof m[i]);
  sumTriples();
  I4 ones{}, zeros{}, highs{};
  for (int i = 0; i < MAXX; i++) {
    float v[MAXY];
    columnSums(i, v);
    for (int j = 0; j < MAXY; j += 4) {
      const F4 r = rule(load4(&v[j]), load4(&n[i][j]));
      std::memcpy(&m[i][j], &r, sizeof r);
      // Census masks are -1 where they hold.
      const I4 isOne = r == 1.0f, isZero = r == 0.0f;
      ones -= isOne;
      zeros -= isZero;
      highs -= (r >= 0.5f) & ~isOne;
    }
  }
  const auto total = [](I4 c) { return static_cast<std::int16_t>(c[0] + c[1] + c[2] + c[3]); };
  s1 = total(ones);
  s2 = total(zeros);
  s3 = total(highs);
  s4 = static_cast<std::int16_t>(MAXX * MAXY - s1 - s2 - s3);
}

}  // namespace

CELLS_CLONES bool sumsExactInDouble() {
  I4 outside{};
  for (int i = 0; i < MAXX; i++) {
    for (int j = 0; j < MAXY; j += 4) {
      const I4 b = common::bitCast<I4>(load4(&m[i][j])) & kMagnitude;
      outside |= (b != 0) & ((b < kLowest) | (b >= kBound));
    }
  }
  return (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
}

#else  // one cell at a time

void transDouble() {
  for (int i = 0; i < MAXX; i++) std::memcpy(n[i], m[i], sizeof m[i]);
  sumTriples();
  s4 = s3 = s2 = s1 = 0;
  for (int i = 0; i < MAXX; i++) {
    float v[MAXY];
    columnSums(i, v);
    for (int j = 0; j < MAXY; j++) {
      m[i][j] = rule(v[j], n[i][j]);
      countCell(m[i][j]);
    }
  }
}

}  // namespace

bool sumsExactInDouble() {
  for (const auto& column : m) {
    for (float v : column) {
      const std::int32_t b = common::bitCast<std::int32_t>(v) & kMagnitude;
      if (b != 0 && (b < kLowest || b >= kBound)) return false;
    }
  }
  return true;
}

#endif

void trans() {
  if (sumsExactInDouble())
    transDouble();
  else
    transExtended();
}

void transExtended() {
  s4 = s3 = s2 = s1 = 0;
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) n[i][j] = m[i][j];
  for (int i = 0; i < MAXX; i++) {
    for (int j = 0; j < MAXY; j++) {
      float v = around(i, j);
      float x = n[i][j];
      m[i][j] = rule(v, x);
      countCell(m[i][j]);
    }
  }
}

void clearHalo() {
  for (int x = 0; x <= MAXX; x++) n[x][MAXY] = 0.0f;
  for (int y = 0; y <= MAXY; y++) n[MAXX][y] = 0.0f;
}

void recount() {
  s4 = s3 = s2 = s1 = 0;
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) countCell(m[i][j]);
}

}  // namespace hazo
