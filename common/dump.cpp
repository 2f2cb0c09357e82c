// A board kept with --dump read back with --load: the CSV that batch mode writes, which
// holds every degree exactly (%.9g), so that any state can be run on later bit for bit.
#include "common/dump.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "common/pattern_file.h"
#include "tools.h"

namespace common {

namespace {

// A dump's rows are short ("63,31,0.100000001,0.899999976"). A longer line is no row:
// reading stops at its first byte past this room, however long the line would go on.
constexpr std::size_t kRowRoom = 100;

// The next line of in without its line end (LF or CR LF), at most kRowRoom bytes of it;
// false at the end of the file. cut says that the line goes on past kRowRoom bytes, and
// reading stops at the byte that showed it; ended that a line end closed it. Looks for
// signals as it goes, as any long read does.
bool readRow(std::istream& in, std::string& line, bool& cut, bool* ended = nullptr) {
  static unsigned long long count = 0;
  if ((++count & 0x3FF) == 0) tools::checkSignal();
  line.clear();
  cut = false;
  if (ended) *ended = false;
  int c = in.get();
  if (c == std::char_traits<char>::eof()) return false;
  for (; c != std::char_traits<char>::eof(); c = in.get()) {
    if (c == '\n') {
      if (ended) *ended = true;
      break;
    }
    if (line.size() == kRowRoom) {
      cut = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The header lines of both programs' dumps, to tell the other program's dump from a
// pattern file.
struct Dumper {
  const char* header;
  const char* program;
};
constexpr Dumper kDumpers[] = {{"x,y,v", "hazocell"}, {"x,y,l,d", "vekcell"}};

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

// The rows of a dump after its header line, from in, into the board.
int readDump(const Program& program, const BatchProgram& batch, std::istream& in, const std::string& name) {
  batch.clearBoard();
  std::string line;
  bool cut = false;
  // A dump holds every cell, in the order x outer, y inner. A file whose rows follow that
  // order from the first cell for at least a column, but stop short of the last, is a dump
  // cut short, not a board of a few cells: its missing cells would read as empty.
  const int rows = program.rows();
  long long inOrder = 0;
  bool ordered = true;
  bool ended = true;
  auto refuse = [&](const std::string& where, const std::string& problem) {
    batch.clearBoard();
    complain(program, name + where + ": " + problem + "; the board is refused");
    return 2;
  };
  for (long long number = 2; readRow(in, line, cut, &ended); ++number) {
    if (line.empty()) continue;
    int x = 0, y = 0;
    float degrees[2] = {};
    std::string problem = cut ? "longer than " + std::to_string(kRowRoom) + " characters"
                              : rowProblem(program, batch, line, x, y, degrees);
    // A last row without its line end may have lost the rest of its degree.
    if (!cut && !ended) problem = "the last row has no line end, as in a dump cut short";
    if (!problem.empty()) return refuse(" line " + std::to_string(number), problem);
    ordered = ordered && static_cast<long long>(x) * rows + y == inOrder;
    if (ordered) ++inOrder;
    batch.setCell(x, y, degrees);
  }
  // A signal that cut the read short ends the program here, not the board.
  tools::checkSignal();
  if (in.bad() || (&in == &std::cin && std::ferror(stdin))) {
    batch.clearBoard();
    complain(program, name + ": cannot read the board: " + std::strerror(errno));
    return 1;
  }
  if (ordered && inOrder >= rows && inOrder < static_cast<long long>(program.columns()) * rows)
    return refuse("", "the cells from x " + std::to_string(inOrder / rows) + " y " + std::to_string(inOrder % rows) +
                          " on are missing, as in a dump cut short");
  batch.boardChanged();
  batch.recount();
  return 0;
}

}  // namespace

int loadBoard(const Program& program, const BatchProgram& batch, const std::string& path) {
  const bool fromInput = path == "-";
  std::error_code error;
  std::ifstream file;
  if (!fromInput) {
    if (!std::filesystem::is_regular_file(path, error)) return batch.load(path.c_str());
    file.open(path, std::ios::binary);
    if (!file) return batch.load(path.c_str());
  } else {
    std::string why;
    if (!tools::openStandardInput(why)) return batch.load(path.c_str());
  }
  // Standard input's first line is read past nothing, so that the rows of a dump follow it
  // in std::cin and a pattern file is handed on whole.
  std::string header, taken;
  bool cut = false;
  if (fromInput) {
    taken = tools::readStandardInputLine(kRowRoom);
    std::istringstream line(taken);
    readRow(line, header, cut);
  } else {
    readRow(file, header, cut);
  }
  const std::string name = fromInput ? "standard input" : tools::shownName(path);
  if (!cut && header == batch.dumpHeader) return readDump(program, batch, fromInput ? std::cin : file, name);
  for (const Dumper& d : kDumpers) {
    if (cut || header != d.header) continue;
    complain(program, name + ": a board that " + d.program + " dumped (its header " + d.header + "), not " +
                          program.name + "'s (" + batch.dumpHeader + "); nothing loaded");
    return 2;
  }
  if (fromInput) unreadStandardInput(taken);
  return batch.load(path.c_str());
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
