// Graded board: m, its scratch copy n with a zero halo, the neighbourhood sum, and one
// generation step with its census.
#include "board.h"

#include "run.h"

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
  // Sum in long double, in this order, and round to float once; rounding after each add
  // (or summing in double) can change the census.
  long double t = n[x1][y1];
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

void trans() {
  s4 = s3 = s2 = s1 = 0;
  for (int i = 0; i < MAXX; i++)
    for (int j = 0; j < MAXY; j++) n[i][j] = m[i][j];
  for (int i = 0; i < MAXX; i++) {
    for (int j = 0; j < MAXY; j++) {
      float v = around(i, j);
      float x = n[i][j];
      if (x >= 0.5f) {
        if (v <= 1.0f || v >= 4.0f)
          m[i][j] = 0.0f;
        else if (v > 1.0f && v < 2.0f)
          m[i][j] = v - 1.0f;
        else if (v >= 2.0f && v <= 3.0f)
          m[i][j] = 1.0f;
        else if (v > 3.0f && v < 4.0f)
          m[i][j] = 4.0f - v;
      } else {
        if (v > 2.0f && v <= 3.0f)
          m[i][j] = v - 2.0f;
        else if (v > 3.0f && v < 4.0f)
          m[i][j] = 4.0f - v;
      }
      countCell(m[i][j]);
    }
  }
}

void clearHalo() {
  for (int x = 0; x <= MAXX; x++) n[x][MAXY] = 0.0f;
  for (int y = 0; y <= MAXY; y++) n[MAXX][y] = 0.0f;
}

}  // namespace hazo
