// The command line of both programs: one table row per option, read by the parser and by
// the usage text alike, so that a new option is one row and a bad value is named with
// what was expected.
#include "common/options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace common {

namespace {

// The two ways a program runs; --batch chooses the second.
enum Mode : unsigned { kInteractive = 1, kBatch = 2 };
constexpr unsigned kEveryMode = kInteractive | kBatch;
constexpr char kBatchFlag[] = "--batch";

enum class Kind {
  answer,       // a flag that is answered at once (--help): the rest goes unchecked
  flag,         // a flag without value
  count,        // a decimal number of digits only, 0..max
  choice,       // one of words
  name,         // a non-empty word: a file name
  fileOf,       // a file name ending in one of words (".png")
  percentages,  // PCT,PCT1, each 0..100
  range,        // A..B, each 0..max, A <= B
  size,         // WxH, each 1..kMaxSide, at most kMaxCells in all
  breakpoints,  // B1,B2,B3,B4 (vekcell: L1,..,L4/D1,..,D4), finite and increasing
  real,         // a finite number, read as a 32-bit float
  degrees,      // D (vekcell: L,D): one or two such numbers
  point,        // X,Y, each 0..max
};

// What a row's check made of the value: the number (for a choice, the index of the
// word), the text as given, and the two percentages.
struct Value {
  std::uint64_t number = 0;
  std::string text;
  std::pair<int, int> pair;
  std::pair<std::uint64_t, std::uint64_t> range;
  std::vector<float> reals;
};

// One option. modes: where it has an effect; in any other mode it is refused, since it
// would do nothing there: "--x: only with --batch" or "--x: not with --batch". Each option
// may be given once. requiredIn: the modes that refuse a command line without it. help: its lines
// under the first heading (the interactive program and both modes); batchHelp: its lines
// under the batch heading, for rows that mean something else there.
struct Row {
  const char* name;
  const char* alias = nullptr;  // a short name
  Kind kind = Kind::flag;
  const char* value = nullptr;  // the value's name in the help, "N"; nullptr for flags
  std::uint64_t max = 0;        // count
  std::array<const char*, 3> words{};  // choice
  const char* needs = nullptr;  // name: what an empty value lacks ("a file name")
  unsigned modes = kEveryMode;
  unsigned requiredIn = 0;
  bool onlyWithViews = false;   // exists only in a program that has views (vekcell)
  bool positional = false;      // a word that is no option (the FILE); name is for the help
  void (*store)(Options&, const Value&) = nullptr;
  const char* help = nullptr;
  const char* batchHelp = nullptr;
};

// The order of the rows is the order of the help and of the checks between options.
constexpr Row kRows[] = {
    {.name = "--help",
     .alias = "-h",
     .kind = Kind::answer,
     .store = [](Options& o, const Value&) { o.help = true; },
     .help = "this text"},
    {.name = "--version",
     .kind = Kind::answer,
     .store = [](Options& o, const Value&) { o.version = true; },
     .help = "the program's version"},
    {.name = "--seed",
     .kind = Kind::count,
     .value = "N",
     .max = 4294967295u,
     .store = [](Options& o, const Value& v) { o.seed = static_cast<std::uint32_t>(v.number); },
     .help = "seed the random board generator with N (0..4294967295)\n"
             "instead of the clock, so the same board comes again"},
    {.name = "--cyclic",
     .kind = Kind::choice,
     .value = "on|off",
     .words = {"on", "off"},
     .store = [](Options& o, const Value& v) { o.cyclic = v.number == 0 ? 1 : 0; },
     .help = "wrap-around edges at the start (default on)"},
    {.name = "--size",
     .kind = Kind::size,
     .value = "WxH",
     .store = [](Options& o, const Value& v) { o.size = v.pair; },
     .help = "a board of W columns and H rows (default 64x32); a run shows\n"
             "it whole, with smaller cells when it is larger"},
    {.name = "--rule",
     .kind = Kind::breakpoints,
     .value = "RULE",
     .store = [](Options& o, const Value& v) { o.rule = v.reals; },
     .help = "the rule's breakpoints B1,B2,B3,B4 (default 1,2,3,4; vekcell:\n"
             "L1,L2,L3,L4/D1,D2,D3,D4, default 1,2,3,4/4,5,6,7), increasing"},
    {.name = "--live",
     .kind = Kind::real,
     .value = "T",
     .store = [](Options& o, const Value& v) { o.live = v.reals[0]; },
     .help = "the live line: live when the old degree is at least T (default\n"
             "0.5; vekcell: when the old life degree is above T, default 0)"},
    {.name = "--threads",
     .kind = Kind::count,
     .value = "N",
     .max = 1024,
     .store = [](Options& o, const Value& v) { o.threads = static_cast<int>(v.number); },
     .help = "threads for the step of a large board (default 0: one per\n"
             "processor; a board of 64 x 32 steps on one)"},
    {.name = "--display",
     .kind = Kind::choice,
     .value = "MODE",
     .words = {"auto", "window", "terminal"},
     .modes = kInteractive,
     .store = [](Options& o, const Value& v) { o.display = v.text; },
     .help = "where runs are drawn: auto (the window, else the terminal),\n"
             "window, or terminal (needs 128 x 35 characters)"},
    {.name = "--fps",
     .kind = Kind::count,
     .value = "N",
     .max = 1000,
     .modes = kInteractive,
     .store = [](Options& o, const Value& v) { o.fps = static_cast<int>(v.number); },
     .help = "at most N frames a second; 0: no limit, not even vsync\n"
             "(default: the window's vsync, 60 in the terminal)"},
    {.name = kBatchFlag,
     .modes = kBatch,
     .store = [](Options& o, const Value&) { o.batch = true; },
     .batchHelp = "run without the menu"},
    {.name = "--generations",
     .kind = Kind::count,
     .value = "N",
     .max = 2147483647u,
     .modes = kBatch,
     .requiredIn = kBatch,
     .store = [](Options& o, const Value& v) { o.generations = static_cast<std::int32_t>(v.number); },
     .batchHelp = "steps to compute (0..2147483647); one census row per step"},
    {.name = "--load",
     .kind = Kind::name,
     .value = "FILE",
     .needs = "a file name",
     .modes = kBatch,
     .store = [](Options& o, const Value& v) { o.load = v.text; },
     .batchHelp = "start from a pattern file, - : standard input (its echo goes to\n"
                  "standard error)"},
    {.name = "--random",
     .kind = Kind::percentages,
     .value = "PCT,PCT1",
     .modes = kBatch,
     .store = [](Options& o, const Value& v) { o.random = v.pair; },
     .batchHelp = "start from a random board: PCT percent of the cells get a\n"
                  "degree, PCT1 percent of those the full degree\n"
                  "(with neither: the board as at start, all empty)"},
    {.name = "--dump",
     .kind = Kind::name,
     .value = "FILE|-",
     .needs = "a file name, or - for standard output",
     .modes = kBatch,
     .store = [](Options& o, const Value& v) { o.dump = v.text; },
     .batchHelp = "after the last step write the board as CSV (- : standard output)"},
    {.name = "--save",
     .kind = Kind::name,
     .value = "FILE|-",
     .needs = "a file name, or - for standard output",
     .store = [](Options& o, const Value& v) { o.save = v.text; },
     .help = "the name key w writes the board under: FILE, else FILE-2 and so on\n"
             "before the ending (never replacing a file); FILE.rle: as RLE",
     .batchHelp = "after the last step write the board as a pattern file\n"
                  "(its degrees as key w writes them; - : standard output);\n"
                  "FILE.rle: as RLE, when every cell is a live or a dead cell\n"
                  "as --degree's default"},
    {.name = "--plot",
     .kind = Kind::fileOf,
     .value = "FILE.png|.svg",
     .words = {".png", ".svg"},
     .modes = kBatch,
     .store = [](Options& o, const Value& v) { o.plot = v.text; },
     .batchHelp = "draw the census over the generations as a chart"},
    {.name = "--summary",
     .modes = kBatch,
     .store = [](Options& o, const Value&) { o.summary = true; },
     .batchHelp = "one row instead of a row per step: the last census,\n"
                  "the first generation that repeats a board, the period"},
    {.name = "--seeds",
     .kind = Kind::range,
     .value = "A..B",
     .max = 4294967295u,
     .modes = kBatch,
     .store = [](Options& o, const Value& v) {
       o.seeds = std::make_pair(static_cast<std::uint32_t>(v.range.first), static_cast<std::uint32_t>(v.range.second));
     },
     .batchHelp = "with --random: a board for each seed from A to B,\n"
                  "a --summary row each, in the order of the seeds"},
    {.name = "--jobs",
     .kind = Kind::count,
     .value = "J",
     .max = 1024,
     .modes = kBatch,
     .store = [](Options& o, const Value& v) { o.jobs = static_cast<int>(v.number); },
     .batchHelp = "worker processes for --seeds; 0 (default): one per CPU"},
    {.name = "--record",
     .kind = Kind::name,
     .value = "FILE.gif",
     .needs = "a file name",
     .store = [](Options& o, const Value& v) { o.record = v.text; },
     .help = "record every frame shown as an animated GIF",
     .batchHelp = "render generations 0..N as paint draws them, at 10 frames a second"},
    {.name = "--view",
     .kind = Kind::choice,
     .value = "VIEW",
     .words = {"projection", "components"},
     .modes = kBatch,
     .onlyWithViews = true,
     .store = [](Options& o, const Value& v) { o.view = v.text; },
     .batchHelp = "the view recorded: projection (default) or components"},
    {.name = "--degree",
     .kind = Kind::degrees,
     .value = "DEGREE",
     .store = [](Options& o, const Value& v) { o.degree = std::pair(v.reals[0], v.reals.size() > 1 ? v.reals[1] : 0.0f); },
     .help = "the degree D of a live cell of a .rle, .cells, .lif or .life file\n"
             "(default 1; vekcell: its life and death degrees L,D, default 1,0)"},
    {.name = "--at",
     .kind = Kind::point,
     .value = "X,Y",
     .max = 1000000,
     .store = [](Options& o, const Value& v) {
       o.at = std::make_pair(static_cast<int>(v.range.first), static_cast<int>(v.range.second));
     },
     .help = "put the top-left corner of such a file's box at cell (X, Y)\n"
             "(default: the pattern centred on the board)"},
    {.name = "FILE",
     .kind = Kind::name,
     .needs = "a file name",
     .modes = kInteractive,
     .positional = true,
     .store = [](Options& o, const Value& v) { o.file = v.text; },
     .help = "load this pattern file as menu key 1 does (any path) and run it;\n"
             "Esc then shows the menu, as does a file that cannot be loaded.\n"
             "Here, at --load and at menu key 1, a name ending in .rle, .cells,\n"
             ".lif or .life is read as Life's pattern file of that format"},
};

constexpr bool sameName(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The row of an option's name; std::size(kRows) for a name that no row has.
constexpr std::size_t indexOf(const char* name) {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (sameName(kRows[i].name, name)) return i;
  return std::size(kRows);
}

// Options that exclude each other, in the mode where both have an effect.
constexpr std::array<const char*, 2> kOneOf[] = {{"--load", "--random"}};
// Options that mean something only beside another (--view chooses what a recording
// draws), and options that cannot go with another (--seeds chooses every seed itself and
// writes only its rows).
constexpr std::array<const char*, 2> kNeeds[] = {
    {"--seeds", "--random"}, {"--jobs", "--seeds"}, {"--view", "--record"}};
// The same in batch mode only: there a pattern is loaded by --load alone.
constexpr std::array<const char*, 2> kNeedsInBatch[] = {{"--degree", "--load"}, {"--at", "--load"}};
constexpr std::array<const char*, 2> kNotWith[] = {{"--seed", "--seeds"},   {"--summary", "--seeds"},
                                                   {"--dump", "--seeds"},   {"--save", "--seeds"},
                                                   {"--plot", "--seeds"},   {"--record", "--seeds"}};

// A misspelt name in these tables would check nothing: the build refuses it.
template <std::size_t N>
constexpr bool namesRows(const std::array<const char*, 2> (&pairs)[N]) {
  for (const auto& pair : pairs)
    for (const char* name : pair)
      if (indexOf(name) == std::size(kRows)) return false;
  return true;
}
static_assert(namesRows(kOneOf) && namesRows(kNeeds) && namesRows(kNeedsInBatch) && namesRows(kNotWith),
              "a name in kOneOf, kNeeds, kNeedsInBatch or kNotWith is no option of kRows");

bool exists(const Row& row, bool hasViews) { return hasViews || !row.onlyWithViews; }

// The row of an option word, or of a word that is no option: the first positional row
// not yet given.
const Row* findRow(const std::string& word, bool hasViews, const std::vector<bool>& seen) {
  const bool option = word.rfind("-", 0) == 0;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    if (!exists(row, hasViews)) continue;
    if (option ? !row.positional && (word == row.name || (row.alias && word == row.alias))
               : row.positional && !seen[i])
      return &row;
  }
  return nullptr;
}

// A decimal number of digits only, within 0..max.
bool parseCount(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

// A number as a 32-bit float, rounded to nearest, the whole text and finite.
bool parseReal(const std::string& text, float& value) {
  if (text.empty() || text.front() == '+') return false;
#if defined(__cpp_lib_to_chars)
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
#else
  // A library without from_chars for floats (the WebAssembly build's): the same texts,
  // [-]digits[.digits][e[+-]digits] with a digit before the exponent, and strtof, which
  // rounds to float once as from_chars does. A text that is not zero but reads as 0 is
  // out of range, as from_chars says; a subnormal result stays.
  std::size_t i = text.front() == '-' ? 1 : 0;
  bool digits = false, nonzero = false;
  for (bool point = false; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      nonzero = nonzero || c != '0';
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t first = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j == first) return false;
    i = j;
  }
  if (i != text.size()) return false;
  const float v = std::strtof(text.c_str(), nullptr);
  if (!std::isfinite(v) || (v == 0 && nonzero)) return false;
  value = v;
  return true;
#endif
}

// Comma-separated groups of four finite increasing numbers, groups split by '/'.
bool parseBreakpoints(const std::string& text, std::size_t groups, std::vector<float>& values) {
  values.clear();
  std::size_t start = 0;
  for (std::size_t g = 0; g < groups; g++) {
    const std::size_t slash = g + 1 < groups ? text.find('/', start) : text.size();
    if (slash == std::string::npos) return false;
    const std::string group = text.substr(start, slash - start);
    std::size_t at = 0;
    for (int k = 0; k < 4; k++) {
      const std::size_t comma = k < 3 ? group.find(',', at) : group.size();
      if (comma == std::string::npos) return false;
      float v = 0;
      if (!parseReal(group.substr(at, comma - at), v)) return false;
      if (k > 0 && !(values.back() < v)) return false;
      values.push_back(v);
      at = comma + 1;
    }
    start = slash + 1;
  }
  return true;
}

std::string expected(const std::string& option, const std::string& what, const std::string& got) {
  return option + ": expected " + what + ", got \"" + got + "\"";
}

// "a, b or c"
std::string wordList(const Row& row, const char* comma, const char* last) {
  std::string list;
  std::size_t count = 0;
  while (count < row.words.size() && row.words[count]) ++count;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? last : comma;
    list += row.words[i];
  }
  return list;
}

// Checks the value given to a row; an error message, or empty with value filled in.
std::string check(const Row& row, const std::string& name, const std::string& text, bool hasViews, Value& value) {
  value.text = text;
  switch (row.kind) {
    case Kind::answer:
    case Kind::flag:
      return {};
    case Kind::count:
      if (!parseCount(text, row.max, value.number))
        return expected(name, "0.." + std::to_string(row.max), text);
      return {};
    case Kind::choice:
      for (std::size_t i = 0; i < row.words.size() && row.words[i]; ++i) {
        if (text == row.words[i]) {
          value.number = i;
          return {};
        }
      }
      return expected(name, wordList(row, ", ", " or "), text);
    case Kind::name:
      if (text.empty()) return name + ": needs " + row.needs;
      return {};
    case Kind::fileOf:
      for (std::size_t i = 0; i < row.words.size() && row.words[i]; ++i) {
        const std::string end = row.words[i];
        if (text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) return {};
      }
      return expected(name, "a file name ending in " + wordList(row, ", ", " or "), text);
    case Kind::range: {
      const std::size_t dots = text.find("..");
      if (dots == std::string::npos || !parseCount(text.substr(0, dots), row.max, value.range.first) ||
          !parseCount(text.substr(dots + 2), row.max, value.range.second) || value.range.first > value.range.second)
        return expected(name, "A..B with 0 <= A <= B <= " + std::to_string(row.max), text);
      return {};
    }
    case Kind::size: {
      const std::size_t x = text.find('x');
      std::uint64_t w = 0, h = 0;
      if (x == std::string::npos || !parseCount(text.substr(0, x), kMaxSide, w) ||
          !parseCount(text.substr(x + 1), kMaxSide, h) || w == 0 || h == 0 ||
          static_cast<long long>(w * h) > kMaxCells)
        return expected(name,
                        "WxH with W and H in 1.." + std::to_string(kMaxSide) + " and at most " +
                            std::to_string(kMaxCells) + " cells",
                        text);
      value.pair = {static_cast<int>(w), static_cast<int>(h)};
      return {};
    }
    case Kind::breakpoints:
      if (!parseBreakpoints(text, hasViews ? 2 : 1, value.reals))
        return expected(name,
                        hasViews ? "L1,L2,L3,L4/D1,D2,D3,D4, each four finite and increasing"
                                 : "B1,B2,B3,B4, finite and increasing",
                        text);
      return {};
    case Kind::real:
      value.reals.assign(1, 0.0f);
      if (!parseReal(text, value.reals[0])) return expected(name, "a finite number", text);
      return {};
    case Kind::degrees: {
      value.reals.assign(hasViews ? 2 : 1, 0.0f);
      const std::size_t comma = hasViews ? text.find(',') : text.size();
      if (comma == std::string::npos || !parseReal(text.substr(0, comma), value.reals[0]) ||
          (hasViews && !parseReal(text.substr(comma + 1), value.reals[1])))
        return expected(name, hasViews ? "L,D, two finite numbers" : "a finite number", text);
      return {};
    }
    case Kind::point: {
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos || !parseCount(text.substr(0, comma), row.max, value.range.first) ||
          !parseCount(text.substr(comma + 1), row.max, value.range.second))
        return expected(name, "X,Y with each 0.." + std::to_string(row.max), text);
      return {};
    }
    case Kind::percentages: {
      std::size_t comma = text.find(',');
      std::uint64_t pct = 0, pct1 = 0;
      if (comma == std::string::npos || !parseCount(text.substr(0, comma), 100, pct) ||
          !parseCount(text.substr(comma + 1), 100, pct1))
        return expected(name, "PCT,PCT1 with each 0..100", text);
      value.pair = {static_cast<int>(pct), static_cast<int>(pct1)};
      return {};
    }
  }
  return {};
}

// The checks between options, once every word is read.
std::string checkTogether(const std::vector<bool>& seen, bool hasViews, unsigned mode) {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    if (exists(row, hasViews) && (row.requiredIn & mode) && !seen[i])
      return std::string(kBatchFlag) + ": needs " + row.name + " " + row.value;
  }
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    if (!seen[i] || (row.modes & mode)) continue;
    return std::string(row.name) + (mode == kInteractive ? ": only with " : ": not with ") + kBatchFlag;
  }
  for (const auto& names : kOneOf) {
    const std::size_t a = indexOf(names[0]), b = indexOf(names[1]);
    if (seen[a] && seen[b] && (kRows[a].modes & mode) && (kRows[b].modes & mode))
      return std::string(names[0]) + " and " + names[1] + ": give one of them";
  }
  for (const auto& names : kNeeds) {
    const std::size_t a = indexOf(names[0]), b = indexOf(names[1]);
    if (seen[a] && !seen[b]) return std::string(names[0]) + ": needs " + names[1] + " " + kRows[b].value;
  }
  for (const auto& names : kNeedsInBatch) {
    const std::size_t a = indexOf(names[0]), b = indexOf(names[1]);
    if (mode == kBatch && seen[a] && !seen[b])
      return std::string(names[0]) + ": needs " + names[1] + " " + kRows[b].value;
  }
  for (const auto& names : kNotWith) {
    if (seen[indexOf(names[0])] && seen[indexOf(names[1])])
      return std::string(names[0]) + ": not with " + names[1];
  }
  return {};
}

}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args, bool hasViews) {
  ParseResult result;
  Options& o = result.options;
  std::string& error = result.error;
  std::vector<bool> seen(std::size(kRows), false);
  bool answered = false;

  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    std::string name = args[i];
    std::string text;
    bool inlineValue = false;
    if (name.rfind("--", 0) == 0) {
      std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        text = name.substr(eq + 1);
        name = name.substr(0, eq);
        inlineValue = true;
      }
    }
    const Row* row = findRow(name, hasViews, seen);
    if (!row) {
      error = name.rfind("-", 0) == 0 ? "unknown option \"" + name + "\"" : "unexpected argument \"" + name + "\"";
      break;
    }
    const std::size_t index = static_cast<std::size_t>(row - kRows);
    if (row->positional) {
      text = name;
      name = row->name;
    } else if (row->kind == Kind::answer || row->kind == Kind::flag) {
      if (inlineValue) {
        error = name + ": takes no value";
        break;
      }
      if (row->kind == Kind::flag && seen[index]) {
        error = name + ": given twice";
        break;
      }
      answered = answered || row->kind == Kind::answer;
    } else {
      if (seen[index]) {
        error = name + ": given twice";
        break;
      }
      if (!inlineValue) {
        if (i + 1 >= args.size()) {
          error = name + ": needs a value";
          break;
        }
        text = args[++i];
      }
    }
    Value value;
    error = check(*row, name, text, hasViews, value);
    if (!error.empty()) break;
    seen[index] = true;
    row->store(o, value);
  }
  if (answered || !error.empty()) return result;
  error = checkTogether(seen, hasViews, o.batch ? kBatch : kInteractive);
  return result;
}

namespace {

// "  --seed N             seed the ...", continuation lines under the text.
void helpLines(std::string& text, const Row& row, const char* lines) {
  std::string label = std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
  std::string pad(label.size() < 21 ? 21 - label.size() : 1, ' ');
  text += "  " + label + pad;
  for (const char* p = lines; *p; ++p) {
    text += *p;
    if (*p == '\n') text += std::string(23, ' ');
  }
  text += "\n";
}

// The usage line of one mode: "[--seed N]" for every row with an effect there, the
// required rows and the alternatives first, wrapped at 80 columns.
std::string synopsis(const std::string& program, bool hasViews, unsigned mode, bool first) {
  std::vector<std::string> parts;
  std::vector<bool> listed(std::size(kRows), false);
  auto shown = [&](const Row& row) {
    std::string s = row.name;
    if (row.kind == Kind::choice) s += " " + wordList(row, "|", "|");
    else if (row.value) s += " " + std::string(row.value);
    return s;
  };
  if (mode == kBatch) {
    parts.push_back(kBatchFlag);
    listed[indexOf(kBatchFlag)] = true;
  }
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (exists(kRows[i], hasViews) && (kRows[i].requiredIn & mode)) {
      parts.push_back(shown(kRows[i]));
      listed[i] = true;
    }
  }
  for (const auto& names : kOneOf) {
    const std::size_t a = indexOf(names[0]), b = indexOf(names[1]);
    if ((kRows[a].modes & mode) && (kRows[b].modes & mode)) {
      parts.push_back("[" + shown(kRows[a]) + " | " + shown(kRows[b]) + "]");
      listed[a] = listed[b] = true;
    }
  }
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    if (listed[i] || !exists(row, hasViews) || row.kind == Kind::answer || !(row.modes & mode)) continue;
    parts.push_back("[" + shown(row) + "]");
  }
  std::string text = (first ? "Usage: " : "       ") + program;
  std::size_t column = text.size();
  for (const std::string& part : parts) {
    if (column + 1 + part.size() > 80) {
      text += "\n" + std::string(program.size() + 7, ' ');
      column = program.size() + 7;
    }
    text += " " + part;
    column += 1 + part.size();
  }
  return text + "\n";
}

}  // namespace

std::string usage(const char* program, bool hasViews) {
  std::string text = synopsis(program, hasViews, kInteractive, true) + synopsis(program, hasViews, kBatch, false) +
                     "\n"
                     "Without --batch, the interactive program: a menu in the terminal and runs in a window\n"
                     "(or in the terminal where no window can open).\n"
                     "\n";
  for (const Row& row : kRows)
    if (exists(row, hasViews) && row.help) helpLines(text, row, row.help);
  text += "\nBatch mode (no graphics, no keys; the census as CSV on standard output):\n";
  for (const Row& row : kRows) {
    if (!exists(row, hasViews) || !(row.modes & kBatch)) continue;
    if (row.batchHelp) helpLines(text, row, row.batchHelp);
    else if (!row.help) helpLines(text, row, "");
  }
  text +=
      "\nKeys during a run (those marked * are extensions):\n"
      "  p                    hold the next frame until a key\n"
      "  s                    the statistics screen before the next frame\n";
  if (hasViews) text += "  v                    switch between the projection and the component view\n";
  text +=
      "  Space              * hold the run at the frame on screen; again: go on\n"
      "  n, Right           * while held: the next generation, exactly one\n"
      "  +, =               * faster: the display's rate halved (60, 30, 15, 7, 3, 1),\n"
      "                       up to the rate, then no limit\n"
      "  -                  * slower, on the same steps, down to 1 frame a second\n"
      "  w                  * write the board on screen to a new pattern file,\n"
      "                       " + std::string(program) + "-GEN.txt (or the --save name), in the folder\n"
      "                       the program started in\n"
      "  [, ]               * the brush one of the 16 colour steps down, up" + (hasViews ? " (its life)" : "") + "\n" +
      (hasViews ? "  {, }               * the brush's death degree one step down, up\n" : "") +
      (hasViews ? "  1, 5, 0            * the brush (1, 0), (0.5, 0.5), (0, 1)\n" : "  1, 5, 0            * the brush 1, 0.5, 0\n") +
      "  r                  * put back the board the run started from, generation 0\n"
      "  c                  * clear the board\n"
      "  u                  * take back the last stroke, c or r\n"
      "  left button        * paint the cells under the pointer with the brush\n"
      "  right button       * erase them (" + (hasViews ? "(0, 1)" : "0") + ")\n"
      "  Esc                  back to the menu\n"
      "\n"
      "Exit codes: 0 success; 1 the file cannot be opened or is refused, or no display;\n"
      "2 a usage error.\n";
  return text;
}

}  // namespace common
