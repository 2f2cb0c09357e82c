// Two-component pattern files: the byte-by-byte reader with its echo and its checks, the
// menu's load entry, and the same reader for batch mode; Life's pattern files placed on
// the board.
#include "vekcell/load.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vekcell/board.h"
#include "common/life_formats.h"
#include "common/pattern_file.h"
#include "common/run.h"
#include "vekcell/screens.h"
#include "vekcell/texts.h"
#include "tools.h"

namespace vek {

common::FileName filename;

namespace {

constexpr int kEndOfData = -1;  // end of file, a byte 26, or a read error

// The file's bytes as the reader sees them: carriage returns dropped, a byte 26 ending the
// data, and the number of the line being read (from 1, counted by line feeds).
class ByteReader {
 public:
  explicit ByteReader(std::FILE* f) : f_(f) {}
  int next() {
    if (ended_) return kEndOfData;
    int c;
    do c = get();
    while (c == '\r');
    if (c == EOF || c == common::kCtrlZ) {
      ended_ = true;
      return kEndOfData;
    }
    if (c == '\n') line_++;
    return c;
  }
  long long line() const { return line_; }
  bool failed() const { return std::ferror(f_) != 0; }

 private:
  // The next byte of the file. A long read (standard input, a huge file) looks for
  // signals as it goes, and a read cut short by another signal goes on.
  int get() {
    for (;;) {
      if ((++count_ & 0xFFFF) == 0) tools::checkSignal();
      int c = std::fgetc(f_);
      if (c != EOF || !std::ferror(f_) || errno != EINTR) return c;
      std::clearerr(f_);
      tools::checkSignal();
    }
  }

  std::FILE* f_;
  long long line_ = 1;
  unsigned long long count_ = 0;
  bool ended_ = false;
};

// One line of a record. The reader keeps at most room bytes of it; the rest of the line
// is still read, watching for the end mark.
struct Field {
  const char* what;  // for messages
  int room;
  char text[10];
  long long line;  // where the field stands
  bool overlong;
};

// The characters of a coordinate field: 2, or as many as the largest coordinate of the
// board needs.
int coordinateRoom(int cells) { return std::max(2, static_cast<int>(std::to_string(cells - 1).size())); }

// The four fields of a record and how its reading ended.
struct Record {
  Field fields[4] = {{"x", coordinateRoom(board.width()), {}, 0, false},
                     {"y", coordinateRoom(board.height()), {}, 0, false},
                     {"life degree", 9, {}, 0, false},
                     {"death degree", 9, {}, 0, false}};
  bool endMark = false;     // an E stood in one of its fields
  bool dataEnded = false;   // the data ended before the record was complete
};

// Reads one field up to its line feed. Stops at the end mark (the E is kept in the field)
// and at the end of the data.
void readField(ByteReader& in, Field& f, Record& r) {
  int pos = 0;
  f.line = in.line();
  for (int c = in.next();; c = in.next()) {
    if (c == kEndOfData) {
      r.dataEnded = true;
      break;
    }
    if (c == '\n') break;
    // Past its room a line is only looked through for the end mark, so that a line of
    // any length is read within the field.
    if (pos < f.room) {
      f.text[pos++] = static_cast<char>(c);
    } else {
      f.overlong = true;
    }
    if (c == common::kEndMark) {
      r.endMark = true;
      break;
    }
  }
  f.text[pos] = '\0';
}

Record readRecord(ByteReader& in) {
  Record r;
  for (Field& f : r.fields) {
    if (r.endMark || r.dataEnded) break;
    readField(in, f, r);
  }
  return r;
}

// Stores a complete record in m, or says why it is skipped.
void storeRecord(const std::string& name, const Record& r) {
  const std::string where = name + " line ";
  for (const Field& f : r.fields) {
    if (f.overlong) {
      common::complain(program, where + std::to_string(f.line) + ": " + f.what + " is longer than " +
                                    std::to_string(f.room) + " characters; record skipped");
      return;
    }
  }
  const Field& fx = r.fields[0];
  const Field& fy = r.fields[1];
  const int x = std::atoi(fx.text);
  const int y = std::atoi(fy.text);
  if (x < 0 || x >= board.width()) {
    common::complain(program, where + std::to_string(fx.line) + ": x " + std::to_string(x) +
                                  " is off the board (0.." + std::to_string(board.width() - 1) +
                                  "); record skipped");
    return;
  }
  if (y < 0 || y >= board.height()) {
    common::complain(program, where + std::to_string(fy.line) + ": y " + std::to_string(y) +
                                  " is off the board (0.." + std::to_string(board.height() - 1) +
                                  "); record skipped");
    return;
  }
  float degree[2];
  for (int k = 0; k < 2; k++) {
    const Field& f = r.fields[2 + k];
    // Below this magnitude a double rounds to a finite float (FLT_MAX plus half its ulp,
    // where ties go to the even infinity); testing first keeps the conversion defined.
    const double v = std::atof(f.text);
    if (!(std::fabs(v) < 0x1.ffffffp127)) {
      common::complain(program, where + std::to_string(f.line) + ": " + f.what + " " +
                                    common::printable(f.text) +
                                    " is not a finite 32-bit number; record skipped");
      return;
    }
    degree[k] = static_cast<float>(v);
  }
  board.set(x, y, bdlv{degree[0], degree[1]});
  // The values stand as the format reads them, but a field that is more than a number,
  // or none, gets a word: the first such field of the record.
  const std::string values[4] = {std::to_string(x), std::to_string(y), common::floatText(degree[0]),
                                 common::floatText(degree[1])};
  for (int k = 0; k < 4; k++) {
    const Field& f = r.fields[k];
    if (!common::plainNumber(f.text, k < 2)) {
      common::complain(program, where + std::to_string(f.line) + ": " + common::readAs(f.what, f.text, values[k]));
      return;
    }
  }
}

void echoRecord(const Record& r, bool toStderr) {
  const std::string text = std::string("x:") + r.fields[0].text + " y:" + r.fields[1].text +
                           " v:" + r.fields[2].text + "," + r.fields[3].text;
  if (toStderr) {
    writeErrGlyphs(text);
    writeErr("\n");
  } else {
    writeOutGlyphs(text);
    writeOut("\n");
  }
}

// Reports a file that cannot be read, with the reason. Standard input is no file that
// could be missing: it gets the reason alone.
void reportUnreadable(const std::string& name, const std::string& why, bool fromInput) {
  if (!fromInput) writeErr(texts::kFileMissing);
  common::complain(program, name + ": " + why);
}

void clearBoard() { board.clear(); }

// Clears m to (0, 1) and sets the pattern's live cells to degree, its box's top-left at
// (x0, y0): the one place a Life pattern is written into the board.
void setLifeCells(const common::LifePattern& pattern, int x0, int y0, bdlv degree) {
  board.clear();
  for (const common::LifeRun& r : pattern.runs)
    for (int k = 0; k < r.length; k++) board.set(x0 + r.x + k, y0 + r.y, degree);
}

// A Life pattern file; a live cell gets --degree, else (1, 0).
int readLifePattern(const char* name, common::LifeFormat format, bool batch) {
  common::LifeFile file;
  if (!common::readLifeFile(program, name, format, board.width(), board.height(), file)) {
    if (!file.refused) reportUnreadable(tools::shownName(name), file.why, false);
    if (!batch) getch();
    return 1;
  }
  const auto& degree = common::lifeLoading.degree;
  setLifeCells(file.pattern, file.place.x, file.place.y,
               degree ? bdlv{degree->first, degree->second} : bdlv{1.0f, 0.0f});
  return 0;
}

// The reader shared by the menu and batch mode. In batch mode the echo goes to standard
// error, which leaves standard output to the census.
int readPattern(const char* name, bool batch) {
  clearBoard();
  const common::LifeFormat format = common::lifeFormatOf(name);
  if (format != common::LifeFormat::none) return readLifePattern(name, format, batch);
  const std::string shown = common::patternName(name, batch);
  const bool fromInput = batch && std::strcmp(name, "-") == 0;
  std::string why;
  std::FILE* f = common::openPattern(name, batch, why);
  if (!f) {
    reportUnreadable(shown, why, fromInput);
    if (!batch) getch();
    return 1;
  }
  ByteReader in(f);
  for (;;) {
    errno = 0;
    const Record r = readRecord(in);
    // A read error anywhere refuses the file.
    if (in.failed()) {
      const int err = errno ? errno : EIO;
      common::closePattern(f);
      clearBoard();
      reportUnreadable(shown, std::strerror(err), fromInput);
      if (!batch) getch();
      return 1;
    }
    echoRecord(r, batch);
    if (!r.endMark && !r.dataEnded) storeRecord(shown, r);
    if (r.dataEnded && !r.endMark) {
      common::complain(program, shown + ": the data ends before the end mark E; the records before it are used");
    }
    if (r.endMark || r.dataEnded) break;
  }
  common::closePattern(f);
  return 0;
}

}  // namespace

int loadFile(const char* name) { return readPattern(name, false); }

int batchLoad(const char* name) { return readPattern(name, true); }

void loadEntry() { common::loadEntry(program, filename); }

}  // namespace vek
