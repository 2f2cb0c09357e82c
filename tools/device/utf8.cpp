// Names the user gave (file names, typed words) as the terminal may show them: valid
// UTF-8 as it is, anything that is not a printable character escaped, and their length
// in characters.
#include <cstdio>
#include <string>

#include "tools.h"

namespace tools {
namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point, or 0 when the byte
// there starts none (a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF, or a sequence cut short).
std::size_t sequenceAt(const std::string& s, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) >> 6) != 2) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// C0, DEL and C1: the characters that act on a terminal instead of showing.
bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::string shownName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    std::size_t n = sequenceAt(name, i, cp);
    if (n > 0 && !isControl(cp)) {
      out.append(name, i, n);
      i += n;
      continue;
    }
    for (std::size_t k = 0; k < (n > 0 ? n : 1); ++k) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(name[i + k]));
      out += escape;
    }
    i += n > 0 ? n : 1;
  }
  return out;
}

std::size_t nameLength(const std::string& name) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < name.size(); ++count) {
    char32_t cp = 0;
    std::size_t n = sequenceAt(name, i, cp);
    i += n > 0 ? n : 1;
  }
  return count;
}

}  // namespace tools
