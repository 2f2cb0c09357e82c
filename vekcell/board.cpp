// Two-component board: the neighbourhood sums, the projection, the halo clearing and one
// generation step of both rules with its census.
#include "board.h"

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

// Adds the eight neighbours' field in the fixed order in long double (x87 extended) and
// rounds once to float: rounding after each add could change the census.
template <float bdlv::*field>
float around(int x, int y) {
  const Neighbours k = neighbours(x, y);
  long double v = n[k.x1][k.y1].*field;
  v += n[k.x1][y].*field;
  v += n[k.x1][k.y2].*field;
  v += n[x][k.y1].*field;
  v += n[x][k.y2].*field;
  v += n[k.x2][k.y1].*field;
  v += n[k.x2][y].*field;
  v += n[k.x2][k.y2].*field;
  return static_cast<float>(v);
}

// New life degree from the life sum v; a live cell (old l > 0) always gets one, another
// cell only when 2 < v < 4. The tests are made in this order; their intervals do not
// overlap.
float lifeRule(bool live, float v, float l0) {
  float l = l0;
  if (live) {
    if (v <= 1 || v >= 4) l = 0;
    if (1 < v && v < 2) l = v - 1;
    if (2 <= v && v <= 3) l = 1;
    if (3 < v && v < 4) l = 4 - v;
  } else {
    if (2 < v && v <= 3) l = v - 2;
    if (3 < v && v < 4) l = 4 - v;
  }
  return l;
}

// New death degree from the death sum w, the branch chosen by the old life degree.
float deathRule(bool live, float w, float d0) {
  float d = d0;
  if (live) {
    if (w <= 4 || w >= 7) d = 1;
    if (6 < w && w < 7) d = 7 - w;
    if (5 <= w && w <= 6) d = 0;
    if (4 < w && w < 5) d = w - 4;
  } else {
    if (5 <= w && w < 6) d = 6 - w;
    if (4 < w && w < 5) d = w - 4;
  }
  return d;
}

// One census row: = 1, otherwise = 0, otherwise >= 0.5, otherwise the rest. A NaN fails
// every test and lands in the rest.
template <typename T>
void countValue(T v, std::int16_t& one, std::int16_t& zero, std::int16_t& half,
                std::int16_t& rest) {
  if (v == 1)
    common::bump(one);
  else if (v == 0)
    common::bump(zero);
  else if (v >= 0.5f)
    common::bump(half);
  else
    common::bump(rest);
}

void clearCensus() {
  s1 = s2 = s3 = s4 = 0;
  s12 = s22 = s32 = s42 = 0;
  s13 = s23 = s33 = s43 = 0;
}

}  // namespace

float aroundl(int x, int y) { return around<&bdlv::l>(x, y); }
float aroundd(int x, int y) { return around<&bdlv::d>(x, y); }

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
  clearCensus();
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) n[i][j] = m[i][j];
  for (int i = 0; i < MAXX; i++) {
    for (int j = 0; j < MAXY; j++) {
      // Both rules branch on the old life degree, read from n: the new l never reaches
      // the death rule.
      const bool live = n[i][j].l > 0;
      const float v = aroundl(i, j);
      m[i][j].l = lifeRule(live, v, n[i][j].l);
      const float w = aroundd(i, j);
      m[i][j].d = deathRule(live, w, n[i][j].d);
      countValue(m[i][j].l, s1, s2, s3, s4);
      countValue(m[i][j].d, s12, s22, s32, s42);
      countValue(projl(m[i][j]), s13, s23, s33, s43);
    }
  }
}

}  // namespace vek
