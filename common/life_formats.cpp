// Life's own pattern files (RLE, plaintext .cells, Life 1.06 and 1.05): one reader per
// format, each making the same pattern object, its place on a board, and the RLE writer.
#include "common/life_formats.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/pattern_file.h"
#include "common/run.h"
#include "tools.h"

namespace common {

LifeLoading lifeLoading;

namespace {

// The file's lines one by one, numbered from 1, each without its line feed and a
// carriage return before it.
class Lines {
 public:
  explicit Lines(std::string_view data) : data_(data) {}
  bool next(std::string_view& line) {
    if (pos_ >= data_.size()) return false;
    std::size_t end = data_.find('\n', pos_);
    if (end == std::string_view::npos) end = data_.size();
    line = data_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string lineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// A byte of the file as a message shows it: "z", or the number of a control byte.
std::string shownByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u < 32 || u == 127) return "byte " + std::to_string(u);
  const char text[2] = {c, '\0'};
  return "\"" + tools::shownBytes(text) + "\"";
}

// A whole number of digits only, at most max; false for anything else.
bool readCount(std::string_view text, long long max, long long& value) {
  if (text.empty()) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > max) return false;
  }
  value = v;
  return true;
}

// An optionally signed whole number of at most kLifeMaxCoordinate in magnitude.
constexpr long long kLifeMaxCoordinate = 1000000000;
bool readCoordinate(std::string_view text, long long& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!readCount(text, kLifeMaxCoordinate, value)) return false;
  if (negative) value = -value;
  return true;
}

// Adds a live cell or run to the pattern's runs, joining it to the run it continues.
void addRun(LifePattern& p, int x, int y, int length) {
  if (!p.runs.empty()) {
    LifeRun& last = p.runs.back();
    if (last.y == y && last.x + last.length == x) {
      last.length += length;
      return;
    }
  }
  p.runs.push_back({x, y, length});
}

// The runs and the smallest box around a set of cells given relative to any origin.
LifeRead fromCells(std::vector<std::pair<long long, long long>> cells, const std::string& rule) {
  LifeRead r;
  r.pattern.rule = rule;
  if (cells.empty()) return r;
  long long x0 = cells[0].first, x1 = x0, y0 = cells[0].second, y1 = y0;
  for (const auto& [x, y] : cells) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  if (x1 - x0 >= kLifeMaxSide || y1 - y0 >= kLifeMaxSide) {
    r.error = "the cells span " + std::to_string(x1 - x0 + 1) + " x " + std::to_string(y1 - y0 + 1) +
              ", more than " + std::to_string(kLifeMaxSide) + " a side";
    return r;
  }
  std::sort(cells.begin(), cells.end(),
            [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  r.pattern.width = static_cast<int>(x1 - x0 + 1);
  r.pattern.height = static_cast<int>(y1 - y0 + 1);
  for (const auto& [x, y] : cells) addRun(r.pattern, static_cast<int>(x - x0), static_cast<int>(y - y0), 1);
  return r;
}

// The RLE header "x = W, y = H[, rule = R]", its fields in any order, blanks anywhere
// between them; the rule runs to the line's end, as a bounded grid's rule holds a comma
// (B3/S23:T64,32). An error text, or empty with the box and rule set.
std::string readRleHeader(std::string_view line, LifePattern& p) {
  bool haveX = false, haveY = false;
  while (!line.empty()) {
    const std::size_t comma = line.find(',');
    std::string_view field = line.substr(0, comma);
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos) return "expected the header \"x = W, y = H\"";
    const std::string_view key = trim(field.substr(0, eq));
    if (key == "rule") {
      p.rule = std::string(trim(line.substr(line.find('=') + 1)));
      break;
    }
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    const std::string_view value = trim(field.substr(eq + 1));
    if (key != "x" && key != "y")
      return "the header's field \"" + tools::shownBytes(std::string(key).c_str()) + "\" is none of x, y and rule";
    long long v = 0;
    if (!readCount(value, kLifeMaxSide, v))
      return "the header's " + std::string(key) + " = \"" + tools::shownBytes(std::string(value).c_str()) +
             "\" is no whole number from 0 to " + std::to_string(kLifeMaxSide);
    (key == "x" ? p.width : p.height) = static_cast<int>(v);
    (key == "x" ? haveX : haveY) = true;
  }
  if (!haveX || !haveY) return "expected the header \"x = W, y = H\"";
  return {};
}

// One line of RLE cells. count carries a run count that ends a line over to the next;
// x and y are where the next cell goes. Sets ended at the end mark.
std::string readRleCells(std::string_view line, LifePattern& p, long long& count, long long& x, long long& y,
                         bool& ended) {
  for (char c : line) {
    if (isSpace(c)) continue;
    if (c >= '0' && c <= '9') {
      count = count * 10 + (c - '0');
      if (count > kLifeMaxSide) return "a run count larger than " + std::to_string(kLifeMaxSide);
      continue;
    }
    const long long n = count == 0 ? 1 : count;
    count = 0;
    if (c == 'b' || c == '.') {
      x += n;
    } else if (c == 'o' || (c >= 'A' && c <= 'X')) {
      if (y >= p.height) return "a cell below the header's y = " + std::to_string(p.height);
      if (x + n > p.width) return "a cell right of the header's x = " + std::to_string(p.width);
      addRun(p, static_cast<int>(x), static_cast<int>(y), static_cast<int>(n));
      x += n;
    } else if (c == '$') {
      y += n;
      x = 0;
    } else if (c == '!') {
      ended = true;
      return {};
    } else {
      return shownByte(c) + " is no RLE cell (b, o, ., A to X, $ or !)";
    }
    // A dead run or a row end past the box is harmless until a cell lands there; a
    // bound keeps the sums small.
    x = std::min<long long>(x, kLifeMaxSide + 1);
    y = std::min<long long>(y, kLifeMaxSide + 1);
  }
  return {};
}

}  // namespace

LifeFormat lifeFormatOf(const std::string& name) {
  auto endsWith = [&](const char* ending) {
    const std::size_t n = std::strlen(ending);
    if (name.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i]) return false;
    return true;
  };
  if (endsWith(".rle")) return LifeFormat::rle;
  if (endsWith(".cells")) return LifeFormat::cells;
  if (endsWith(".lif") || endsWith(".life")) return LifeFormat::life;
  return LifeFormat::none;
}

LifeRead readRle(std::string_view data) {
  LifeRead r;
  Lines lines(data);
  std::string_view line;
  std::string ruleLine;  // #r, for a header without a rule
  bool header = false, ended = false;
  long long count = 0, x = 0, y = 0;
  while (!ended && lines.next(line)) {
    if (!header) {
      const std::string_view t = trim(line);
      if (t.empty()) continue;
      if (t.front() == '#') {
        if (t.size() >= 2 && t[1] == 'r') ruleLine = std::string(trim(t.substr(2)));
        continue;
      }
      r.error = readRleHeader(t, r.pattern);
      if (!r.error.empty()) {
        r.error = lineError(lines.number(), r.error);
        return r;
      }
      header = true;
      if (r.pattern.rule.empty()) r.pattern.rule = ruleLine;
      continue;
    }
    r.error = readRleCells(line, r.pattern, count, x, y, ended);
    if (!r.error.empty()) {
      r.error = lineError(lines.number(), r.error);
      return r;
    }
  }
  if (!header) {
    r.error = lineError(lines.number() + 1, "the file ends before the header \"x = W, y = H\"");
  } else if (!ended) {
    r.note = "the data ends before the end mark !; the cells before it are used";
  }
  return r;
}

LifeRead readCells(std::string_view data) {
  LifeRead r;
  Lines lines(data);
  std::string_view line;
  int rows = 0, written = 0;  // written: the rows up to the last that is not empty
  while (lines.next(line)) {
    if (!line.empty() && line.front() == '!') continue;
    while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
    if (rows == kLifeMaxSide || line.size() > static_cast<std::size_t>(kLifeMaxSide)) {
      r.error = lineError(lines.number(), "the pattern passes " + std::to_string(kLifeMaxSide) + " cells a side");
      return r;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == 'O' || c == '*') {
        addRun(r.pattern, static_cast<int>(i), rows, 1);
      } else if (c != '.') {
        r.error = lineError(lines.number(), shownByte(c) + " is neither a dead cell . nor a live O or *");
        return r;
      }
    }
    r.pattern.width = std::max(r.pattern.width, static_cast<int>(line.size()));
    ++rows;
    if (!line.empty()) written = rows;
  }
  r.pattern.height = written;
  return r;
}

namespace {

LifeRead readLife106(Lines& lines) {
  std::vector<std::pair<long long, long long>> cells;
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == '#') continue;
    std::size_t gap = 0;
    while (gap < t.size() && !isSpace(t[gap])) ++gap;
    long long x = 0, y = 0;
    if (!readCoordinate(t.substr(0, gap), x) || !readCoordinate(trim(t.substr(gap)), y)) {
      LifeRead r;
      r.error = lineError(lines.number(), "expected \"x y\", two whole numbers of at most " +
                                              std::to_string(kLifeMaxCoordinate) + " either way");
      return r;
    }
    cells.emplace_back(x, y);
  }
  return fromCells(std::move(cells), {});
}

LifeRead readLife105(Lines& lines) {
  std::vector<std::pair<long long, long long>> cells;
  std::string rule;
  long long x0 = 0, y = 0;  // the block's left edge and the row being read
  std::string_view line;
  while (lines.next(line)) {
    const std::string_view t = trim(line);
    if (t.empty()) continue;
    if (t.front() == '#') {
      if (t.size() >= 2 && t[1] == 'R') rule = std::string(trim(t.substr(2)));
      if (t.size() >= 2 && t[1] == 'P') {
        const std::string_view at = trim(t.substr(2));
        std::size_t gap = 0;
        while (gap < at.size() && !isSpace(at[gap])) ++gap;
        if (!readCoordinate(at.substr(0, gap), x0) || !readCoordinate(trim(at.substr(gap)), y)) {
          LifeRead r;
          r.error = lineError(lines.number(), "expected \"#P x y\", two whole numbers of at most " +
                                                  std::to_string(kLifeMaxCoordinate) + " either way");
          return r;
        }
      }
      continue;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '*') {
        cells.emplace_back(x0 + static_cast<long long>(i), y);
      } else if (t[i] != '.') {
        LifeRead r;
        r.error = lineError(lines.number(), shownByte(t[i]) + " is neither a dead cell . nor a live *");
        return r;
      }
    }
    // Rows past the coordinates' bound are caught by the box's size.
    y = std::min(y + 1, 4 * kLifeMaxCoordinate);
  }
  return fromCells(std::move(cells), rule);
}

}  // namespace

LifeRead readLife(std::string_view data) {
  Lines lines(data);
  std::string_view line;
  while (lines.next(line) && trim(line).empty()) {
  }
  const std::string_view first = trim(line);
  if (first == "#Life 1.06") return readLife106(lines);
  if (first == "#Life 1.05") return readLife105(lines);
  LifeRead r;
  r.error = lineError(std::max(lines.number(), 1), "expected \"#Life 1.06\" or \"#Life 1.05\" first");
  return r;
}

LifeRead readLifeFormat(LifeFormat format, std::string_view data) {
  switch (format) {
    case LifeFormat::rle: return readRle(data);
    case LifeFormat::cells: return readCells(data);
    case LifeFormat::life: return readLife(data);
    case LifeFormat::none: break;
  }
  LifeRead r;
  r.error = "not a Life pattern file";
  return r;
}

bool isLifeRule(const std::string& rule) {
  std::string t;
  for (char c : rule)
    if (!isSpace(c)) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t == "b3/s23" || t == "s23/b3" || t == "23/3";
}

LifePlace placeLife(const LifePattern& p, int width, int height, const std::optional<std::pair<int, int>>& at) {
  LifePlace place;
  const std::string sizes = std::to_string(p.width) + " x " + std::to_string(p.height);
  const std::string board = std::to_string(width) + " x " + std::to_string(height);
  if (p.width > width || p.height > height) {
    place.error = "the pattern is " + sizes + " cells, larger than the board's " + board;
    return place;
  }
  if (!at) {
    place.x = (width - p.width) / 2;
    place.y = (height - p.height) / 2;
    return place;
  }
  const long long x = at->first, y = at->second;
  if (x < 0 || y < 0 || x + p.width > width || y + p.height > height) {
    place.error = "the pattern's " + sizes + " cells at (" + std::to_string(x) + ", " + std::to_string(y) +
                  ") pass the edge of the board's " + board;
    return place;
  }
  place.x = static_cast<int>(x);
  place.y = static_cast<int>(y);
  return place;
}

namespace {

// A Life file is read whole: no reader needs more than the text, and the runs it makes are
// fewer than its bytes. Larger files are refused.
constexpr std::size_t kLifeFileRoom = std::size_t{16} << 20;

// Reads the whole file into text; false, with why set, when reading failed or the file
// passes the room.
bool readWhole(std::FILE* f, std::string& text, std::string& why) {
  char chunk[1 << 16];
  for (;;) {
    tools::checkSignal();
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
    if (text.size() + got > kLifeFileRoom) {
      why = "longer than " + std::to_string(kLifeFileRoom) + " bytes";
      return false;
    }
    text.append(chunk, got);
    if (got < sizeof chunk) {
      if (!std::ferror(f)) return true;
      if (errno != EINTR) {
        why = std::strerror(errno ? errno : EIO);
        return false;
      }
      std::clearerr(f);  // interrupted: a signal that ends the program does so above
    }
  }
}

}  // namespace

bool readLifeFile(const Program& program, const char* name, LifeFormat format, int width, int height,
                  LifeFile& file) {
  file = LifeFile{};
  const std::string shown = tools::shownName(name);
  std::FILE* f = tools::openRegularFile(name, file.why);
  if (!f) return false;
  std::string text, why;
  errno = 0;
  const bool ok = readWhole(f, text, why);
  std::fclose(f);
  if (!ok) {
    // A file too long to read is refused; one that cannot be read counts as one that
    // cannot be opened, as in the program's own format.
    file.refused = why.rfind("longer", 0) == 0;
    if (file.refused) complain(program, shown + ": " + why + "; not loaded");
    else file.why = why;
    return false;
  }
  LifeRead read = readLifeFormat(format, text);
  if (!read.error.empty()) {
    complain(program, shown + " " + read.error + "; not loaded");
    file.refused = true;
    return false;
  }
  if (!read.note.empty()) complain(program, shown + ": " + read.note);
  file.place = placeLife(read.pattern, width, height, lifeLoading.at);
  if (!file.place.error.empty()) {
    complain(program, shown + ": " + file.place.error + "; not loaded");
    file.refused = true;
    return false;
  }
  if (!read.pattern.rule.empty() && !isLifeRule(read.pattern.rule))
    complain(program, shown + ": the file's rule \"" + tools::shownBytes(read.pattern.rule.c_str()) +
                          "\" is not Life's B3/S23; the graded rule runs");
  file.pattern = std::move(read.pattern);
  return true;
}

std::string rleText(int width, int height, const std::function<bool(int x, int y)>& live) {
  std::string text = "x = " + std::to_string(width) + ", y = " + std::to_string(height) + ", rule = B3/S23\n";
  std::string line;
  auto put = [&](long long count, char tag) {
    const std::string item = (count > 1 ? std::to_string(count) : "") + tag;
    if (line.size() + item.size() > 70) {
      text += line + "\n";
      line.clear();
    }
    line += item;
  };
  long long rowEnds = 0;  // row ends owed before the next live cell
  for (int y = 0; y < height; ++y) {
    int x = 0;
    bool any = false;
    while (x < width) {
      const bool state = live(x, y);
      int run = 1;
      while (x + run < width && live(x + run, y) == state) ++run;
      if (state || x + run < width) {
        if (!any && rowEnds > 0) put(rowEnds, '$');
        if (!any) rowEnds = 0;
        any = true;
        put(run, state ? 'o' : 'b');
      }
      x += run;
    }
    ++rowEnds;
  }
  put(1, '!');
  return text + line + "\n";
}

}  // namespace common
