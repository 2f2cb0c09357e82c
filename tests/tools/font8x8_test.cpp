// The 8 x 8 font: every printable character has a glyph of its own, other bytes are blank.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "backend.h"

namespace {

bool blank(const std::array<std::uint8_t, 8>& g) {
  for (std::uint8_t row : g) {
    if (row != 0) return false;
  }
  return true;
}

// A sheet that slipped by a row or a column would leave glyphs empty or equal.
TEST(Glyph, PrintableCharactersAreDistinctAndOthersBlank) {
  std::map<std::array<std::uint8_t, 8>, int> seen;
  for (int c = 33; c <= 126; ++c) {
    SCOPED_TRACE(static_cast<char>(c));
    const auto& g = tools::glyph(static_cast<unsigned char>(c));
    EXPECT_FALSE(blank(g));
    auto [it, fresh] = seen.emplace(g, c);
    EXPECT_TRUE(fresh) << "same glyph as " << static_cast<char>(it->second);
  }
  for (int c : {0, 9, 31, 32, 127, 160, 255}) EXPECT_TRUE(blank(tools::glyph(static_cast<unsigned char>(c)))) << c;
}

}  // namespace
