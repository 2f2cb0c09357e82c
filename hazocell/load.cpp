// Graded pattern files: the menu's load entry, the reader that fills m from a file of
// three-line records (x, y, degree) ended by E, and its batch form; Life's pattern files
// placed on the board.
#include "hazocell/load.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hazocell/board.h"
#include "common/life_formats.h"
#include "common/pattern_file.h"
#include "common/run.h"
#include "hazocell/screens.h"
#include "hazocell/texts.h"
#include "tools.h"

namespace hazo {

common::FileName filename;

namespace {

// The data of one file after carriage returns are dropped and up to a byte 26: at most
// dataRoom() bytes. cut is set when more data followed.
std::vector<char> cad;

// The characters of a coordinate field: 2, or as many as the largest coordinate needs.
int coordinateRoom(int cells) { return std::max(2, static_cast<int>(std::to_string(cells - 1).size())); }

struct Data {
  int len = 0;
  bool cut = false;
};

// One field of a record: the bytes kept (at most room of them), how many the line held
// up to the line feed or the end mark, and the file line it started on.
struct Field {
  const char* label;  // for messages
  int room;
  char text[10];
  int seen;
  int line;
};

// Reads the whole data into cad; false, with errno set, when reading failed. A long read
// (standard input, a file of carriage returns) looks for signals as it goes.
bool readData(std::FILE* f, Data& data) {
  char chunk[4096];
  const int room = static_cast<int>(dataRoom());
  cad.clear();
  for (;;) {
    tools::checkSignal();
    std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
    for (std::size_t i = 0; i < got; i++) {
      char c = chunk[i];
      if (c == '\r') continue;
      if (c == common::kCtrlZ) return true;
      if (data.len == room) {
        data.cut = true;
        return true;
      }
      cad.push_back(c);
      data.len++;
    }
    if (got < sizeof chunk) {
      if (!std::ferror(f)) return true;
      if (errno != EINTR) return false;
      std::clearerr(f);  // interrupted: a signal that ends the program does so above
    }
  }
}

// Counts the file lines (from 1) up to a position of cad as the reader moves on.
class LineCounter {
 public:
  explicit LineCounter(int len) : len_(len) {}
  int lineAt(int pos) {
    for (; counted_ < pos && counted_ < len_; counted_++)
      if (cad[counted_] == '\n') line_++;
    return line_;
  }

 private:
  int len_;
  int counted_ = 0;
  int line_ = 1;
};

// Why a complete record cannot be stored, or empty when it can.
std::string recordProblem(const Field (&fields)[3], int x, int y, const char* degree,
                          float& v) {
  for (const Field& f : fields)
    if (f.seen > f.room)
      return "line " + std::to_string(f.line) + ": " + f.label + " is longer than " +
             std::to_string(f.room) + " characters";
  if (x < 0 || x >= board.width())
    return "line " + std::to_string(fields[0].line) + ": x " + std::to_string(x) +
           " is off the board (0.." + std::to_string(board.width() - 1) + ")";
  if (y < 0 || y >= board.height())
    return "line " + std::to_string(fields[1].line) + ": y " + std::to_string(y) +
           " is off the board (0.." + std::to_string(board.height() - 1) + ")";
  // Below this magnitude a double rounds to a finite float (FLT_MAX plus half its ulp,
  // where ties go to the even infinity); testing first keeps the conversion defined.
  double d = std::strtod(degree, nullptr);
  if (!(std::fabs(d) < 0x1.ffffffp127))
    return "line " + std::to_string(fields[2].line) + ": degree " + common::printable(degree) +
           " is not a finite 32-bit number";
  v = static_cast<float>(d);
  return {};
}

// A stored record whose fields are not all plain numbers gets a word on its first such
// field ('line 3: degree "0,5": read as 0'); empty when all are.
std::string readAsNote(const Field (&fields)[3], int x, int y, float v) {
  const std::string values[3] = {std::to_string(x), std::to_string(y), common::floatText(v)};
  for (int k = 0; k < 3; k++)
    if (!common::plainNumber(fields[k].text, k < 2))
      return "line " + std::to_string(fields[k].line) + ": " + common::readAs(fields[k].label, fields[k].text, values[k]);
  return {};
}

// One line, written in two pieces instead of seven: the labels hold no control bytes, so
// they go through the glyph writer with the fields unchanged, and only the line end must
// stay a real newline.
void echo(const Field (&fields)[3], bool toErr) {
  const std::string line = std::string(texts::kEchoX) + fields[0].text + texts::kEchoY + fields[1].text +
                           texts::kEchoV + fields[2].text;
  (toErr ? ::writeErrGlyphs : ::writeOutGlyphs)(line);
  (toErr ? ::writeErr : ::writeOut)("\n");
}

// Splits the data into records of three lines and stores each complete one. A field
// runs to its line feed; an E anywhere ends the data, and so does its end. Reading a
// field stops right after an E, and the byte that follows it is passed over.
void readRecords(const std::string& name, const Data& data, bool toErr) {
  LineCounter lines(data.len);
  int pos = 0;
  bool flag = true;
  bool ended = false;  // the data ran out before an E
  while (flag) {
    Field fields[3] = {{"x", coordinateRoom(board.width()), {}, 0, 0},
                       {"y", coordinateRoom(board.height()), {}, 0, 0},
                       {"degree", 9, {}, 0, 0}};
    for (Field& f : fields) {
      f.line = lines.lineAt(pos);
      int k = 0;
      while (flag) {
        if (pos >= data.len) {
          flag = false;
          ended = true;
          break;
        }
        char c = cad[pos];
        if (c == '\n') break;
        if (c == common::kEndMark) flag = false;
        if (k < f.room) f.text[k] = c;
        k++;
        pos++;
      }
      f.text[k < f.room ? k : f.room] = '\0';
      f.seen = k;
      pos++;
    }
    std::string problem, note;
    if (flag) {
      int x = std::atoi(fields[0].text);
      int y = std::atoi(fields[1].text);
      float v = 0.0f;
      problem = recordProblem(fields, x, y, fields[2].text, v);
      if (problem.empty()) {
        m[x][y] = v;
        note = readAsNote(fields, x, y, v);
      }
    }
    echo(fields, toErr);
    if (!problem.empty()) common::complain(program, name + " " + problem + "; record skipped");
    if (!note.empty()) common::complain(program, name + " " + note);
  }
  if (ended) {
    if (data.cut)
      common::complain(program, std::string(name) + ": the data is cut at " +
                                    std::to_string(dataRoom()) +
                                    " bytes before the end mark E; the records before it are used");
    else
      common::complain(program, std::string(name) +
                                    ": the data ends before the end mark E; the records before it are used");
  }
}

// Reports a file that cannot be read, with the reason. Standard input is no file that
// could be missing: it gets the reason alone.
int cannotOpen(const std::string& name, const std::string& why, bool waitKey, bool fromInput) {
  if (!fromInput) writeErr(texts::kFileMissing);
  common::complain(program, name + ": " + why);
  if (waitKey) getch();
  return 1;
}

// Clears the board and sets the pattern's live cells to degree, its box's top-left at
// (x0, y0): the one place a Life pattern is written into the board.
void setLifeCells(const common::LifePattern& pattern, int x0, int y0, float degree) {
  board.clear();
  for (const common::LifeRun& r : pattern.runs)
    for (int k = 0; k < r.length; k++) board.set(x0 + r.x + k, y0 + r.y, degree);
}

// A Life pattern file; a live cell gets --degree, else 1.
int readLifePattern(const char* name, common::LifeFormat format, bool batch) {
  common::LifeFile file;
  if (!common::readLifeFile(program, name, format, board.width(), board.height(), file)) {
    if (!file.refused) return cannotOpen(tools::shownName(name), file.why, !batch, false);
    if (!batch) getch();
    return 1;
  }
  const auto& degree = common::lifeLoading.degree;
  setLifeCells(file.pattern, file.place.x, file.place.y, degree ? degree->first : 1.0f);
  return 0;
}

int readPattern(const char* name, bool batch) {
  board.clear();  // the empty board, should the file be refused
  const common::LifeFormat format = common::lifeFormatOf(name);
  if (format != common::LifeFormat::none) return readLifePattern(name, format, batch);
  const std::string shown = common::patternName(name, batch);
  const bool fromInput = batch && std::strcmp(name, "-") == 0;
  std::string why;
  std::FILE* f = common::openPattern(name, batch, why);
  if (!f) return cannotOpen(shown, why, !batch, fromInput);
  Data data;
  errno = 0;
  bool ok = readData(f, data);
  int err = errno ? errno : EIO;
  common::closePattern(f);
  // A file that opens but cannot be read counts as one that cannot be opened.
  if (!ok) return cannotOpen(shown, std::strerror(err), !batch, fromInput);
  readRecords(shown, data, batch);
  return 0;
}

}  // namespace

std::size_t dataRoom() {
  const int w = board.width(), h = board.height();
  if (w <= 100 && h <= 100) return kDataRoom;
  // Room for a record of every cell, its fields as long as they may be, and the E.
  const std::size_t record = static_cast<std::size_t>(coordinateRoom(w) + coordinateRoom(h) + 9 + 3);
  return std::max<std::size_t>(kDataRoom, static_cast<std::size_t>(w) * h * record + 2);
}

int loadFile(const char* name) { return readPattern(name, false); }

int batchLoad(const char* name) { return readPattern(name, true); }

void loadEntry() { common::loadEntry(program, filename); }

}  // namespace hazo
