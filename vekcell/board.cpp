// Two-component board: the neighbourhood sums, the projection, the halo clearing and one
// generation step of both rules with its census.
#include "board.h"

#include <bit>
#include <cstdint>

#include "run.h"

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
// fixed order in long double (x87 extended) and is rounded once to float, because
// rounding after each add could change the census. The two chains are independent, so
// computing them side by side lets the additions overlap.
struct Sums {
  float v, w;
};

inline Sums sums(int x, int y) {
  const Neighbours k = neighbours(x, y);
  const bdlv* order[8] = {&n[k.x1][k.y1], &n[k.x1][y], &n[k.x1][k.y2], &n[x][k.y1],
                          &n[x][k.y2],    &n[k.x2][k.y1], &n[k.x2][y], &n[k.x2][k.y2]};
  long double v = order[0]->l;
  long double w = order[0]->d;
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
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) |
                              (std::bit_cast<std::uint32_t>(b) & ~mask));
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
  return 3 - (v >= 0.5f) - 2 * (v == 1) - 2 * (v == 0);
}
}  // namespace

float aroundl(int x, int y) { return sums(x, y).v; }
float aroundd(int x, int y) { return sums(x, y).w; }

long double projl(bdlv c) {
  long double p = static_cast<long double>(c.l) - c.d;
  p += 1;
  return p / 2;
}

void clearHalo() {
  for (int x = 0; x <= MAXX; x++) n[x][MAXY] = bdlv{0.0f, 0.0f};
  for (int y = 0; y <= MAXY; y++) n[MAXX][y] = bdlv{0.0f, 0.0f};
}

void trans() {
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) n[i][j] = m[i][j];
  // Tallied in ints and stored in the 16-bit counters once; each is at most 2048.
  int tally[3][4] = {};
  for (int i = 0; i < MAXX; i++) {
    // A column's sums first, then its rules: each sum is a long chain of dependent x87
    // additions, and kept apart from the rules the chains of neighbouring cells overlap
    // (this halves the step).
    Sums s[MAXY];
    for (int j = 0; j < MAXY; j++) s[j] = sums(i, j);
    for (int j = 0; j < MAXY; j++) {
      // Both rules branch on the old life degree, read from n: the new l never reaches
      // the death rule.
      const bdlv old = n[i][j];
      const bool live = old.l > 0;
      const bdlv c{lifeRule(live, s[j].v, old.l), deathRule(live, s[j].w, old.d)};
      m[i][j] = c;
      tally[0][censusClass(c.l)]++;
      tally[1][censusClass(c.d)]++;
      tally[2][censusClass(projl(c))]++;
    }
  }
  std::int16_t* counters[3][4] = {
      {&s1, &s2, &s3, &s4}, {&s12, &s22, &s32, &s42}, {&s13, &s23, &s33, &s43}};
  for (int row = 0; row < 3; row++)
    for (int k = 0; k < 4; k++) *counters[row][k] = static_cast<std::int16_t>(tally[row][k]);
}

}  // namespace vek
