// The colours the adapter starts with: the 16-entry default palette (col) and the 64
// standard EGA colour registers, and the 6-bit to 8-bit conversion every display uses.
#include "backend.h"

namespace tools {

Palette defaultPalette() {
  Palette palette{};
  for (int i = 0; i < 16; ++i) palette[i] = static_cast<std::uint8_t>(col(i));
  return palette;
}

// Register bits 2, 1, 0 are the strong red, green, blue (42 each) and bits 5, 4, 3 the
// weak ones (21 each), so every component is 0, 21, 42 or 63.
Registers defaultRegisters() {
  Registers registers{};
  for (int reg = 0; reg < 64; ++reg) {
    auto component = [reg](int strongBit, int weakBit) {
      return static_cast<std::uint8_t>(((reg >> strongBit) & 1) * 42 + ((reg >> weakBit) & 1) * 21);
    };
    registers[reg] = Rgb6{component(2, 5), component(1, 4), component(0, 3)};
  }
  return registers;
}

std::uint8_t to8bit(std::uint8_t v6) {
  int v = v6 & 63;
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

std::array<std::uint8_t, 48> shownColours(const Palette& palette, const Registers& registers) {
  std::array<std::uint8_t, 48> colours{};
  for (int i = 0; i < 16; ++i) {
    const Rgb6& c = registers[palette[i] & 63];
    colours[3 * i] = to8bit(c.r);
    colours[3 * i + 1] = to8bit(c.g);
    colours[3 * i + 2] = to8bit(c.b);
  }
  return colours;
}

}  // namespace tools

int col(int i) {
  if (i == 6) return 20;
  if (i >= 8 && i <= 15) return 56 + (i - 8);
  return i;
}
