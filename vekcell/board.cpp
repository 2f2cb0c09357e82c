// Two-component board: the neighbourhood sums, the projection, the halo clearing and one
// generation step of both rules with its census.
//
// One step, two routes. The reference is transExtended, the step as defined: sums adds
// each component of the eight neighbours in their fixed order with a 64-bit significand
// (common::Extended: the x87's long double, or its portable form) and rounds once to
// float, and projl forms the projection so too. The fast route, transDouble, forms sums
// and projections in double, separably and eight cells at a time; trans takes it only
// when sumsExactInDouble holds (every degree 0, or of magnitude in [2^-22, 16)), because
// then every partial sum and every projection is exact in both formats, so both give the
// same floats and the same census (the full argument follows, at "The sums in double").
// tests/vekcell/fast_path_test.cpp proves it: both routes side by side over many steps of
// random and edge-of-range boards, m, n and all twelve counters bit for bit.
#include "vekcell/board.h"

#include <cstdint>
#include <cstring>

#include "common/bit_cast.h"
#include "common/extended.h"
#include "common/run.h"
#include "common/vectors.h"

namespace vek {

bdlv m[MAXX][MAXY];
bdlv n[MAXX + 1][MAXY + 1];

std::int16_t s1, s2, s3, s4;
std::int16_t s12, s22, s32, s42;
std::int16_t s13, s23, s33, s43;

namespace {

// The neighbour columns and rows of (x, y): across the edge with wrap-around, else the
// halo column MAXX or halo row MAXY.
struct Neighbours {
  int x1, x2, y1, y2;
};

Neighbours neighbours(int x, int y) {
  const bool wrap = common::cyclic != 0;
  Neighbours k;
  k.x1 = x - 1 < 0 ? (wrap ? MAXX - 1 : MAXX) : x - 1;
  k.x2 = x + 1 >= MAXX ? (wrap ? 0 : MAXX) : x + 1;
  k.y1 = y - 1 < 0 ? (wrap ? MAXY - 1 : MAXY) : y - 1;
  k.y2 = y + 1 >= MAXY ? (wrap ? 0 : MAXY) : y + 1;
  return k;
}

// The life and death sums of (x, y): each adds its field of the eight neighbours in the
// fixed order with a 64-bit significand (common::Extended) and is rounded once to float,
// because rounding after each add could change the census. The two chains are
// independent, so computing them side by side lets the additions overlap.
struct Sums {
  float v, w;
};

inline Sums sums(int x, int y) {
  const Neighbours k = neighbours(x, y);
  const bdlv* order[8] = {&n[k.x1][k.y1], &n[k.x1][y], &n[k.x1][k.y2], &n[x][k.y1],
                          &n[x][k.y2],    &n[k.x2][k.y1], &n[k.x2][y], &n[k.x2][k.y2]};
  common::Extended v = order[0]->l;
  common::Extended w = order[0]->d;
  for (int i = 1; i < 8; i++) {
    v += order[i]->l;
    w += order[i]->d;
  }
  return Sums{static_cast<float>(v), static_cast<float>(w)};
}

// c ? a : b without a branch, bit for bit: on a mixed board the rules' tests cannot be
// predicted, and the compiler turns the plain conditional back into jumps.
inline float pick(bool c, float a, float b) {
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(c);
  return common::bitCast<float>((common::bitCast<std::uint32_t>(a) & mask) |
                              (common::bitCast<std::uint32_t>(b) & ~mask));
}

// New life degree from the life sum v; a live cell (old l > 0) always gets one, another
// cell only when 2 < v < 4. The tests are made in this order and their intervals do not
// overlap; a NaN sum passes none and leaves l0.
inline float lifeRule(bool live, float v, float l0) {
  float live1 = l0;
  live1 = pick((v <= 1) | (v >= 4), 0.0f, live1);
  live1 = pick((1 < v) & (v < 2), v - 1, live1);
  live1 = pick((2 <= v) & (v <= 3), 1.0f, live1);
  live1 = pick((3 < v) & (v < 4), 4 - v, live1);
  float other = l0;
  other = pick((2 < v) & (v <= 3), v - 2, other);
  other = pick((3 < v) & (v < 4), 4 - v, other);
  return pick(live, live1, other);
}

// New death degree from the death sum w, the branch chosen by the old life degree.
inline float deathRule(bool live, float w, float d0) {
  float live1 = d0;
  live1 = pick((w <= 4) | (w >= 7), 1.0f, live1);
  live1 = pick((6 < w) & (w < 7), 7 - w, live1);
  live1 = pick((5 <= w) & (w <= 6), 0.0f, live1);
  live1 = pick((4 < w) & (w < 5), w - 4, live1);
  float other = d0;
  other = pick((5 <= w) & (w < 6), 6 - w, other);
  other = pick((4 < w) & (w < 5), w - 4, other);
  return pick(live, live1, other);
}

// The census class of a value: 0 for = 1, else 1 for = 0, else 2 for >= 0.5, else 3 (NaN
// included). Formed from the three tests without branches: = 1 implies >= 0.5, and = 0
// excludes both.
template <typename T>
inline int censusClass(T v) {
  return 3 - (v >= 0.5f) - 2 * (v == 1.0f) - 2 * (v == 0.0f);
}

// Both rules for column i from its sums: the new cells into m and their census classes
// into tally (life, death, projection, formed by project from the new cell).
template <typename Projection>
void updateColumn(int i, const Sums (&s)[MAXY], int (&tally)[3][4], Projection project) {
  for (int j = 0; j < MAXY; j++) {
    // Both rules branch on the old life degree, read from n: the new l never reaches the
    // death rule.
    const bdlv old = n[i][j];
    const bool live = old.l > 0;
    const bdlv c{lifeRule(live, s[j].v, old.l), deathRule(live, s[j].w, old.d)};
    m[i][j] = c;
    tally[0][censusClass(c.l)]++;
    tally[1][censusClass(c.d)]++;
    tally[2][censusClass(project(c))]++;
  }
}

// The tallies into the 16-bit counters; each is at most 2048.
void storeCensus(const int (&tally)[3][4]) {
  std::int16_t* counters[3][4] = {
      {&s1, &s2, &s3, &s4}, {&s12, &s22, &s32, &s42}, {&s13, &s23, &s33, &s43}};
  for (int row = 0; row < 3; row++)
    for (int k = 0; k < 4; k++) *counters[row][k] = static_cast<std::int16_t>(tally[row][k]);
}

}  // namespace

float aroundl(int x, int y) { return sums(x, y).v; }
float aroundd(int x, int y) { return sums(x, y).w; }

common::Extended projl(bdlv c) {
  common::Extended p = c.l;
  p -= c.d;
  p += 1.0f;
  return common::half(p);
}

void clearHalo() {
  for (int x = 0; x <= MAXX; x++) n[x][MAXY] = bdlv{0.0f, 0.0f};
  for (int y = 0; y <= MAXY; y++) n[MAXX][y] = bdlv{0.0f, 0.0f};
}

// The sums in double, and why they give the same bits. A float of magnitude at least
// 2^-22 has an exponent e >= -22 and so is an integer multiple of 2^(e-23), hence of
// 2^-45. When every degree is 0 or such a float below 16, every partial sum of up to 9 of
// one component is a multiple of 2^-45 of magnitude below 144 < 2^8: it needs at most 53
// bits and is exact in double, as it is in the x87 sums. Both are then the exact real sum,
// and rounding that once to float gives the same float (only the sign of a zero sum can
// differ, and a zero sum reaches the rules' comparisons alone). With every partial sum
// exact, the order no longer matters: the sums are formed separably, column triples,
// then three columns minus the centre, both components side by side. Where the compiler
// has vector types, the rules and the census then take eight cells at a time; else one.
// The new degrees are then the old ones or rule results, differences of a sum and a small
// integer that are multiples of 2^-23 in [0, 1]; so l - d is a multiple of 2^-45 below 32
// in magnitude, and ((l - d) + 1) / 2 is exact in double as in long double: the census
// of the projection compares the same value.
namespace {

static_assert(sizeof(bdlv) == 2 * sizeof(float), "a column is 2 * MAXY floats, l and d in turn");

constexpr std::int32_t kMagnitude = 0x7FFFFFFF;  // all bits but the sign
constexpr std::int32_t kLowest = 0x34800000;     // 2^-22
constexpr std::int32_t kBound = 0x41800000;      // 16; NaN and infinities lie above

// Column c of a board as its 2 * MAXY floats: l, d of row 0, then of row 1, ...
const float* floats(const bdlv* column) { return reinterpret_cast<const float*>(column); }

// The vertical triples of every column c (0..63) at index c + 1, both components in
// turn (index 2y for l, 2y + 1 for d); indexes 0 and MAXX + 1 hold the columns left of 0
// and right of 63.
double triples[MAXX + 2][2 * MAXY];

CELLS_CLONES void sumTriples() {
  const bool wrap = common::cyclic != 0;
  constexpr int kLast = 2 * MAXY - 2;  // row 31's l
  for (int c = 0; c < MAXX; c++) {
    const float* col = floats(n[c]);
    double* t = triples[c + 1];
    for (int k = 2; k < kLast; k++)
      t[k] = static_cast<double>(col[k - 2]) + static_cast<double>(col[k]) + static_cast<double>(col[k + 2]);
    // The rows above 0 and below 31: across the edge, or the zero halo row.
    for (int k = 0; k < 2; k++) {
      const double above = wrap ? col[kLast + k] : 0.0, below = wrap ? col[k] : 0.0;
      t[k] = above + static_cast<double>(col[k]) + static_cast<double>(col[k + 2]);
      t[kLast + k] = static_cast<double>(col[kLast + k - 2]) + static_cast<double>(col[kLast + k]) + below;
    }
  }
  for (int k = 0; k < 2 * MAXY; k++) {
    triples[0][k] = wrap ? triples[MAXX][k] : 0.0;  // the halo column
    triples[MAXX + 1][k] = wrap ? triples[1][k] : 0.0;
  }
}

// The life and death sums of column i from the triples, three columns minus the centre,
// each rounded once to float: row j's l at 2j, its d at 2j + 1.
inline void columnSums(int i, float (&s)[2 * MAXY]) {
  const float* old = floats(n[i]);
  for (int k = 0; k < 2 * MAXY; k++)
    s[k] = static_cast<float>(triples[i][k] + triples[i + 1][k] + triples[i + 2][k] - static_cast<double>(old[k]));
}

#if CELLS_VECTORS
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
using D4 = double __attribute__((vector_size(32)));
using L4 = long long __attribute__((vector_size(32)));

// The hot loops are built for AVX2 and for the baseline, and the two builds pass a
// 32-byte vector to a function differently, which garbles it wherever a call remains
// (clang refuses such a call outright). So the helpers below take and give their
// vectors by reference only, and are inlined.
#define VEK_INLINE [[gnu::always_inline]] inline

// Eight floats from p, or their bits.
template <typename V>
VEK_INLINE void load8(V& v, const float* p) {
  static_assert(sizeof v == 8 * sizeof(float));
  std::memcpy(&v, p, sizeof v);
}

// The rules for eight cells at once, the same tests in the same order as lifeRule and
// deathRule.
VEK_INLINE void lifeRules(const I8& live, const F8& v, const F8& l0, F8& l) {
  const F8 zero = F8{} + 0.0f, one = F8{} + 1.0f, two = F8{} + 2.0f, three = F8{} + 3.0f, four = F8{} + 4.0f;
  F8 live1 = l0;
  live1 = ((v <= one) | (v >= four)) ? zero : live1;
  live1 = ((one < v) & (v < two)) ? v - one : live1;
  live1 = ((two <= v) & (v <= three)) ? one : live1;
  live1 = ((three < v) & (v < four)) ? four - v : live1;
  F8 other = l0;
  other = ((two < v) & (v <= three)) ? v - two : other;
  other = ((three < v) & (v < four)) ? four - v : other;
  l = live ? live1 : other;
}

VEK_INLINE void deathRules(const I8& live, const F8& w, const F8& d0, F8& d) {
  const F8 zero = F8{} + 0.0f, one = F8{} + 1.0f, four = F8{} + 4.0f, five = F8{} + 5.0f, six = F8{} + 6.0f,
           seven = F8{} + 7.0f;
  F8 live1 = d0;
  live1 = ((w <= four) | (w >= seven)) ? one : live1;
  live1 = ((six < w) & (w < seven)) ? seven - w : live1;
  live1 = ((five <= w) & (w <= six)) ? zero : live1;
  live1 = ((four < w) & (w < five)) ? w - four : live1;
  F8 other = d0;
  other = ((five <= w) & (w < six)) ? six - w : other;
  other = ((four < w) & (w < five)) ? w - four : other;
  d = live ? live1 : other;
}

// Census masks are -1 where they hold, so subtracting them counts. atLeastHalf counts the
// ones too; they are taken off at the end.
struct Tally {
  I8 ones{}, zeros{}, atLeastHalf{};
  VEK_INLINE void count(const F8& v) {
    ones -= v == 1.0f;
    zeros -= v == 0.0f;
    atLeastHalf -= v >= 0.5f;
  }
};
// The projection's classes from the exact difference l - d: ((l - d) + 1) / 2 is 1 when
// it is 1, 0 when it is -1, and at least 0.5 when it is at least 0.
struct ProjectionTally {
  L4 ones{}, zeros{}, atLeastHalf{};
  // The doubles are built lane by lane, which GCC makes one conversion each, where
  // __builtin_convertvector gives it two half conversions and a shuffle.
  VEK_INLINE void count(const F8& l, const F8& d) {
    count(D4{l[0], l[1], l[2], l[3]} - D4{d[0], d[1], d[2], d[3]});
    count(D4{l[4], l[5], l[6], l[7]} - D4{d[4], d[5], d[6], d[7]});
  }
  VEK_INLINE void count(const D4& difference) {
    ones -= difference == 1.0;
    zeros -= difference == -1.0;
    atLeastHalf -= difference >= 0.0;
  }
};

template <typename V>
VEK_INLINE std::int16_t total(const V& c) {
  long long sum = 0;
  for (int k = 0; k < static_cast<int>(sizeof c / sizeof c[0]); k++) sum += c[k];
  return static_cast<std::int16_t>(sum);
}

void store(std::int16_t& one, std::int16_t& zero, std::int16_t& high, std::int16_t& rest, std::int16_t a,
           std::int16_t b, std::int16_t c) {
  one = a;
  zero = b;
  high = c;
  rest = static_cast<std::int16_t>(MAXX * MAXY - a - b - c);
}

CELLS_CLONES void transDouble() {
  for (int i = 0; i < MAXX; i++) std::memcpy(n[i], m[i], sizeof m[i]);
  sumTriples();
  Tally life, death;
  ProjectionTally projection;
  for (int i = 0; i < MAXX; i++) {
    const float* old = floats(n[i]);
    float s[2 * MAXY];
    columnSums(i, s);
    for (int k = 0; k < 2 * MAXY; k += 16) {  // eight cells
      F8 sa, sb, oa, ob;
      load8(sa, &s[k]);
      load8(sb, &s[k + 8]);
      load8(oa, &old[k]);
      load8(ob, &old[k + 8]);
      const F8 v = __builtin_shufflevector(sa, sb, 0, 2, 4, 6, 8, 10, 12, 14);
      const F8 w = __builtin_shufflevector(sa, sb, 1, 3, 5, 7, 9, 11, 13, 15);
      const F8 l0 = __builtin_shufflevector(oa, ob, 0, 2, 4, 6, 8, 10, 12, 14);
      const F8 d0 = __builtin_shufflevector(oa, ob, 1, 3, 5, 7, 9, 11, 13, 15);
      // Both rules branch on the old life degree: the new l never reaches the death rule.
      const I8 live = l0 > 0.0f;
      F8 l, d;
      lifeRules(live, v, l0, l);
      deathRules(live, w, d0, d);
      const F8 ra = __builtin_shufflevector(l, d, 0, 8, 1, 9, 2, 10, 3, 11);
      const F8 rb = __builtin_shufflevector(l, d, 4, 12, 5, 13, 6, 14, 7, 15);
      std::memcpy(&m[i][k / 2], &ra, sizeof ra);
      std::memcpy(&m[i][k / 2 + 4], &rb, sizeof rb);
      life.count(l);
      death.count(d);
      projection.count(l, d);
    }
  }
  store(s1, s2, s3, s4, total(life.ones), total(life.zeros), total(life.atLeastHalf - life.ones));
  store(s12, s22, s32, s42, total(death.ones), total(death.zeros), total(death.atLeastHalf - death.ones));
  store(s13, s23, s33, s43, total(projection.ones), total(projection.zeros),
        total(projection.atLeastHalf - projection.ones));
}

}  // namespace

CELLS_CLONES bool sumsExactInDouble() {
  I8 outside{};
  for (int i = 0; i < MAXX; i++) {
    const float* col = floats(m[i]);
    for (int k = 0; k < 2 * MAXY; k += 8) {
      I8 b;
      load8(b, &col[k]);
      b &= kMagnitude;
      outside |= (b != 0) & ((b < kLowest) | (b >= kBound));
    }
  }
  std::int32_t any = 0;
  for (int k = 0; k < 8; k++) any |= outside[k];
  return any == 0;
}

#else  // one cell at a time

void transDouble() {
  for (int i = 0; i < MAXX; i++) std::memcpy(n[i], m[i], sizeof m[i]);
  sumTriples();
  int tally[3][4] = {};
  for (int i = 0; i < MAXX; i++) {
    float s[2 * MAXY];
    columnSums(i, s);
    Sums sums[MAXY];
    for (int j = 0; j < MAXY; j++) sums[j] = Sums{s[2 * j], s[2 * j + 1]};
    // The projection exact in double, as above.
    updateColumn(i, sums, tally, [](bdlv c) { return (static_cast<double>(c.l) - c.d + 1) / 2; });
  }
  storeCensus(tally);
}

}  // namespace

bool sumsExactInDouble() {
  for (const auto& column : m) {
    for (const bdlv& c : column) {
      for (float v : {c.l, c.d}) {
        const std::int32_t b = common::bitCast<std::int32_t>(v) & kMagnitude;
        if (b != 0 && (b < kLowest || b >= kBound)) return false;
      }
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
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) n[i][j] = m[i][j];
  // Tallied in ints and stored in the 16-bit counters once.
  int tally[3][4] = {};
  for (int i = 0; i < MAXX; i++) {
    // A column's sums first, then its rules: each sum is a long chain of dependent
    // additions, and kept apart from the rules the chains of neighbouring cells overlap
    // (this halves the step).
    Sums s[MAXY];
    for (int j = 0; j < MAXY; j++) s[j] = sums(i, j);
    updateColumn(i, s, tally, projl);
  }
  storeCensus(tally);
}

void recount() {
  int tally[3][4] = {};
  for (int i = 0; i < MAXX; i++) {
    for (int j = 0; j < MAXY; j++) {
      const bdlv c = m[i][j];
      tally[0][censusClass(c.l)]++;
      tally[1][censusClass(c.d)]++;
      tally[2][censusClass(projl(c))]++;
    }
  }
  storeCensus(tally);
}

}  // namespace vek
