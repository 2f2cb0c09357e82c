// Keeping a board as a pattern file of the program's own format: the shortest degree
// texts that the loader reads back, and new file names that never overwrite.
#include "common/save.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/life_formats.h"
#include "tools.h"

namespace common {

namespace {

// What a loader makes of a degree line: atof, then the nearest float.
float readBack(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The shorter of the two ways to write digits × 10^(point - 1), where digits holds no
// trailing zero: plainly ("0.05" as ".05", "120") or with an exponent ("1e-5").
std::string layOut(bool negative, const std::string& digits, int point) {
  std::string plain;
  if (point <= 0) {
    plain = "." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    plain = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    plain = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  std::string scientific = digits.substr(0, 1);
  if (digits.size() > 1) scientific += "." + digits.substr(1);
  scientific += "e" + std::to_string(point - 1);
  const std::string& shorter = scientific.size() < plain.size() ? scientific : plain;
  return negative ? "-" + shorter : shorter;
}

// The texts of v rounded to p significant digits, and of the decimals one unit of the
// last digit below and above it: near a power of two the nearest decimal can read back
// to the neighbouring float while the next one does not.
void candidates(float v, int p, std::string (&out)[3]) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*e", p - 1, static_cast<double>(std::fabs(v)));
  // buffer is "d.ddde±x": the digits and the exponent.
  std::string digits;
  const char* c = buffer;
  for (; *c != 'e'; ++c)
    if (*c != '.') digits += *c;
  const int exponent = std::atoi(c + 1);
  const long long value = std::atoll(digits.c_str());
  for (int k = 0; k < 3; ++k) {
    const long long d = value + (k == 0 ? 0 : k == 1 ? -1 : 1);
    out[k].clear();
    if (d <= 0) continue;
    std::string ds = std::to_string(d);
    // A carry (999 + 1) moves the decimal point.
    const int point = exponent + 1 + static_cast<int>(ds.size()) - p;
    while (ds.size() > 1 && ds.back() == '0') ds.pop_back();
    out[k] = layOut(std::signbit(v), ds, point);
  }
}

}  // namespace

std::string degreeText(float v, bool& exact) {
  exact = true;
  if (v == 0.0f) return std::signbit(v) ? "-0" : "0";
  std::string nearest;
  double nearestOff = 0;
  for (int p = 1; p <= 9; ++p) {
    std::string texts[3];
    candidates(v, p, texts);
    std::string best;
    for (const std::string& t : texts) {
      if (t.empty() || t.size() > kDegreeRoom) continue;
      const float back = readBack(t);
      if (sameBits(back, v)) {
        if (best.empty() || t.size() < best.size()) best = t;
      } else if (std::isfinite(back)) {
        const double off = std::fabs(static_cast<double>(back) - static_cast<double>(v));
        if (nearest.empty() || off < nearestOff) {
          nearest = t;
          nearestOff = off;
        }
      }
    }
    // More digits never make a shorter text.
    if (!best.empty()) return best;
  }
  exact = false;
  return nearest;
}

std::string patternRecords(int columns, int rows, int count,
                           const std::function<bool(int x, int y, float* degrees)>& cell, int& inexact) {
  std::string text;
  inexact = 0;
  for (int x = 0; x < columns; x++) {
    for (int y = 0; y < rows; y++) {
      float degrees[2];
      if (!cell(x, y, degrees)) continue;
      text += std::to_string(x) + "\n" + std::to_string(y) + "\n";
      for (int k = 0; k < count; k++) {
        bool exact = true;
        text += degreeText(degrees[k], exact) + "\n";
        inexact += !exact;
      }
    }
  }
  return text + kEndMark + "\n";
}

namespace {

// Writes text into the open file and closes it; false, with why set, when either failed.
bool writeAndClose(std::FILE* out, const std::string& text, std::string& why) {
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
  int err = errno;
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) why = std::strerror(err);
  return ok;
}

// What the user should know about a pattern that was written, or "".
std::string patternNote(const Program& program, const std::string& text, int inexact) {
  std::string note;
  if (inexact > 0)
    note = std::to_string(inexact) + (inexact == 1 ? " degree" : " degrees") + " not exact in " +
           std::to_string(kDegreeRoom) + " characters";
  const std::size_t room = program.patternRoom();
  if (room > 0 && text.size() > room)
    note += std::string(note.empty() ? "" : ", ") + std::to_string(text.size()) + " bytes, more than the " +
            std::to_string(room) + " that loading reads";
  return note;
}

// The board in a Life format: RLE when the board is one of Life's, else empty with why;
// the other formats are not written, since a file under their name in the program's own
// format would not load back.
std::string lifeText(const Program& program, const void* board, LifeFormat format, std::string& why) {
  if (format != LifeFormat::rle) {
    why = "of Life's formats only .rle is written";
    return {};
  }
  return program.rleText(board, why);
}

// A chosen name split before its ending's dot: "runs/gun.rle" as "runs/gun" and ".rle";
// a name without an ending keeps it empty.
std::pair<std::string, std::string> stemAndEnding(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot <= slash + 1)) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

bool savePattern(const Program& program, const void* board, const std::string& path, std::FILE* out,
                 std::string& why, std::string& note) {
  const LifeFormat format = lifeFormatOf(path);
  int inexact = 0;
  const std::string text =
      format != LifeFormat::none ? lifeText(program, board, format, why) : program.patternText(board, inexact);
  if (text.empty()) return false;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
    why = std::strerror(errno ? errno : EIO);
    return false;
  }
  note = patternNote(program, text, inexact);
  return true;
}

std::string chosenSaveName;

std::string saveNewPattern(const Program& program, const void* board, std::int32_t gen) {
  const auto [stem, ending] = chosenSaveName.empty()
                                  ? std::pair(std::string(program.name) + "-" + std::to_string(gen), std::string(".txt"))
                                  : stemAndEnding(chosenSaveName);
  const LifeFormat format = lifeFormatOf(stem + ending);
  int inexact = 0;
  std::string why;
  const std::string text =
      format != LifeFormat::none ? lifeText(program, board, format, why) : program.patternText(board, inexact);
  if (text.empty()) {
    complain(program, tools::shownName(stem + ending) + ": cannot write the board: " + why);
    return "cannot write " + stem + ending + ": " + why;
  }
  for (int k = 1; k <= 1000; ++k) {
    const std::string name = stem + (k == 1 ? "" : "-" + std::to_string(k)) + ending;
    // "x": the file is made new or not at all, so a name taken meanwhile is never replaced.
    std::FILE* out = std::fopen(name.c_str(), "wx");
    if (!out && errno == EEXIST) continue;
    std::string why;
    if (!out) {
      why = std::strerror(errno);
    } else if (writeAndClose(out, text, why)) {
      tools::offerFile(name);
      const std::string note = patternNote(program, text, inexact);
      return "wrote " + name + (note.empty() ? "" : " (" + note + ")");
    }
    complain(program, tools::shownName(name) + ": cannot write the board: " + why);
    return "cannot write " + name + ": " + why;
  }
  complain(program, tools::shownName(stem + ending) + ": cannot write the board: 1000 names taken");
  return "cannot write " + stem + ending + ": 1000 names taken";
}

}  // namespace common
