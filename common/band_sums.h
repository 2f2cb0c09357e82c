// The sums of a band kernel's columns, for both programs: a column of h rows of kStride
// floats each (hazocell one degree a row, vekcell its life and death), its pairs P (the
// row above plus the row below, component by component) and triples T (P plus the row) in
// a sum format E (int32 counts of 2^-23 for fixed degrees, double for exact ones), and a
// column's sums from its neighbour columns' triples and its own pairs. Written in plain
// loops that the compiler turns into each vector unit's lanes; everything here is local to
// the including file, which is built for one vector unit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/kernels.h"

namespace common {
namespace {

// A float in the sum format E. In fixed point it is exact for a fixed degree; with
// kClamp any other (a column whose few unfixed cells take their sums one by one) gives a
// number the step does not use, held to the integers' range first so that the conversion
// stays defined (a NaN to the lower end); without, the column must hold fixed degrees only.
template <typename E, bool kClamp>
CELLS_INLINE E scaledOf(float v) {
  if constexpr (sizeof(E) == 4) {
    float f = v * 0x1p23f;
    if constexpr (kClamp) {
      f = f > -0x1p30f ? f : -0x1p30f;
      f = f < 0x1p30f ? f : 0x1p30f;
    }
    return static_cast<E>(f);
  } else {
    return static_cast<E>(v);
  }
}

// From the column's h rows v (null: a column of zeros past an edge), with the rows beyond
// its ends across the edge with wrap, else 0; scaled has room for h + 2 rows.
template <typename E, int kStride, bool kClamp>
void pairsAndTriples(const float* v, int h, bool wrap, std::vector<E>& scaled, std::vector<E>& p, std::vector<E>& t) {
  if (v == nullptr) {
    std::fill(p.begin(), p.end(), E{});
    std::fill(t.begin(), t.end(), E{});
    return;
  }
  const int n = kStride * h;
  E* s = scaled.data();
  for (int k = 0; k < n; k++) s[k + kStride] = scaledOf<E, kClamp>(v[k]);
  for (int j = 0; j < kStride; j++) {
    s[j] = wrap ? s[n + j] : E{};
    s[n + kStride + j] = wrap ? s[kStride + j] : E{};
  }
  E* pp = p.data();
  E* tt = t.data();
  for (int k = 0; k < n; k++) {
    const E pair = s[k] + s[k + 2 * kStride];
    pp[k] = pair;
    tt[k] = pair + s[k + kStride];
  }
}

// The n sums of a column from the triples of its neighbour columns and its own pairs,
// each rounded once to float.
template <typename E>
void sumsOf(const E* left, const E* right, const E* pair, int n, float* sums) {
  for (int k = 0; k < n; k++) {
    const E s = left[k] + right[k] + pair[k];
    if constexpr (sizeof(E) == 4)
      sums[k] = static_cast<float>(static_cast<std::int32_t>(s)) * 0x1p-23f;
    else
      sums[k] = static_cast<float>(s);
  }
}

}  // namespace
}  // namespace common
