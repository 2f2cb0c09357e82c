// A board kept with --dump read back with --load: the CSV that batch mode writes, which
// holds every degree exactly (%.9g), so that any state can be run on later bit for bit.
#include "common/dump.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools.h"

namespace common {

namespace {

// A dump's rows are short ("63,31,0.100000001,0.899999976"). A longer line keeps this
// many bytes and is read on to its end, so that a file of any size, however long its
// lines, is read within this room.
constexpr std::size_t kRowRoom = 100;

// The next line of in without its line end (LF or CR LF), at most kRowRoom bytes of it;
// false at the end of the file. cut says that more followed. Looks for signals as it
// reads, as any long read does.
bool readRow(std::istream& in, std::string& line, bool& cut) {
  static unsigned long long count = 0;
  line.clear();
  cut = false;
  int c = in.get();
  if (c == std::char_traits<char>::eof()) return false;
  for (; c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
    if ((++count & 0xFFFF) == 0) tools::checkSignal();
    if (line.size() < kRowRoom) {
      line.push_back(static_cast<char>(c));
    } else {
      cut = true;
    }
  }
  if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// A whole number of digits only, in 0..limit - 1.
bool readCoordinate(const std::string& field, int limit, int& value) {
  if (field.empty() || field.size() > 4) return false;
  value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value < limit;
}

// A degree as %.9g writes it: the whole field must be one finite number.
bool readDegree(const std::string& field, float& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtof(field.c_str(), &end);
  // Subnormal degrees set ERANGE but read back exactly; only an overflow is refused.
  return end == field.c_str() + field.size() && std::isfinite(value);
}

// Why a row cannot be stored, or "" with the cell and its degrees filled in.
std::string rowProblem(const Program& program, const BatchProgram& batch, const std::string& line, int& x, int& y,
                       float (&degrees)[2]) {
  const int columns = program.columns(), rows = program.rows();
  const std::vector<std::string> fields = split(line, ',');
  if (fields.size() != static_cast<std::size_t>(2 + batch.degreesPerCell))
    return "\"" + printable(line.substr(0, 60).c_str()) + "\": expected " + batch.dumpHeader;
  if (!readCoordinate(fields[0], columns, x))
    return "x \"" + printable(fields[0].c_str()) + "\" is not 0.." + std::to_string(columns - 1);
  if (!readCoordinate(fields[1], rows, y))
    return "y \"" + printable(fields[1].c_str()) + "\" is not 0.." + std::to_string(rows - 1);
  for (int k = 0; k < batch.degreesPerCell; ++k)
    if (!readDegree(fields[2 + k], degrees[k]))
      return "degree \"" + printable(fields[2 + k].c_str()) + "\" is not a finite 32-bit number";
  return {};
}

}  // namespace

bool isDump(const BatchProgram& batch, const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  bool cut = false;
  return readRow(in, line, cut) && !cut && line == batch.dumpHeader;
}

int loadDump(const Program& program, const BatchProgram& batch, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    complain(program, tools::shownName(path) + ": cannot read the board: " + std::strerror(errno));
    return 1;
  }
  batch.clearBoard();
  std::string line;
  bool cut = false;
  readRow(in, line, cut);  // the header, which isDump has seen
  for (long long number = 2; readRow(in, line, cut); ++number) {
    if (line.empty()) continue;
    int x = 0, y = 0;
    float degrees[2] = {};
    const std::string problem = cut ? "longer than " + std::to_string(kRowRoom) + " characters"
                                    : rowProblem(program, batch, line, x, y, degrees);
    if (!problem.empty()) {
      batch.clearBoard();
      complain(program, tools::shownName(path) + " line " + std::to_string(number) + ": " + problem + "; the board is refused");
      return 2;
    }
    batch.setCell(x, y, degrees);
  }
  if (in.bad()) {
    batch.clearBoard();
    complain(program, tools::shownName(path) + ": cannot read the board: " + std::strerror(errno));
    return 1;
  }
  batch.boardChanged();
  batch.recount();
  return 0;
}

std::vector<std::string> split(const std::string& text, char by) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == by)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

}  // namespace common
