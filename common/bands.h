// A board's columns split into bands for the step's threads: each band sweeps its columns
// in place, so the columns beside it, which its neighbours overwrite, are copied aside
// first with their classes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace common {

// Columns c0 .. c1-1, and the columns beside them as they were before the step (null past
// a non-wrapping edge).
template <typename Cell>
struct Band {
  int c0, c1;
  const Cell* left;
  const std::uint8_t* leftClasses;
  const Cell* right;
  const std::uint8_t* rightClasses;
};

// The bands of a board of w columns of h cells (column x at cells + x * h, its classes at
// classes + x * h), and the copies their edges point into.
template <typename Cell>
struct Bands {
  std::vector<Band<Cell>> parts;
  std::vector<Cell> edges;
  std::vector<std::uint8_t> edgeClasses;

  Bands(int count, int w, int h, bool wrap, const Cell* cells, const std::uint8_t* classes)
      : parts(static_cast<std::size_t>(count)), edges(2 * static_cast<std::size_t>(h) * count),
        edgeClasses(edges.size()) {
    const std::size_t n = static_cast<std::size_t>(h);
    for (int k = 0; k < count; k++) {
      Band<Cell>& band = parts[static_cast<std::size_t>(k)];
      band.c0 = static_cast<int>(static_cast<long long>(w) * k / count);
      band.c1 = static_cast<int>(static_cast<long long>(w) * (k + 1) / count);
      const int left = band.c0 > 0 ? band.c0 - 1 : wrap ? w - 1 : -1;
      const int right = band.c1 < w ? band.c1 : wrap ? 0 : -1;
      Cell* slot = edges.data() + 2 * n * static_cast<std::size_t>(k);
      std::uint8_t* classSlot = edgeClasses.data() + 2 * n * static_cast<std::size_t>(k);
      band.left = band.right = nullptr;
      band.leftClasses = band.rightClasses = nullptr;
      if (left >= 0) {
        std::copy_n(cells + static_cast<std::size_t>(left) * n, n, slot);
        std::copy_n(classes + static_cast<std::size_t>(left) * n, n, classSlot);
        band.left = slot;
        band.leftClasses = classSlot;
      }
      if (right >= 0) {
        std::copy_n(cells + static_cast<std::size_t>(right) * n, n, slot + n);
        std::copy_n(classes + static_cast<std::size_t>(right) * n, n, classSlot + n);
        band.right = slot + n;
        band.rightClasses = classSlot + n;
      }
    }
  }
  // The bands point into the copies: a copy of the whole would point into the original.
  Bands(const Bands&) = delete;
  Bands& operator=(const Bands&) = delete;
};

}  // namespace common
