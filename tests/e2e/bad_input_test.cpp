// Bad input against both built programs: one table of files, names, percentages and early
// ends of input, each tried in a session through a pipe and in batch mode, with the
// answer the user gets (the echo, the messages) and the exit code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

// What differs between the two programs: their texts and the form of a record (vekcell
// adds a death degree line to each).
struct Target {
  const char* name;
  const char* bin;
  const char* welcome;
  const char* pct;   // the first percentage prompt
  const char* pct1;  // the second
  const char* degree;  // the degree field's name in messages
  const char* death;   // the death line of a record, and its echo
  const char* deathEcho;
};

const Target kTargets[] = {
    {"hazocell", HAZOCELL_BIN, "Wellcome to Hazo Life!\n",
     "Around what percentage should be with cells? (0-100)\n",
     "Around what percentage of it should be with 1's? (0-100)\n", "degree", "", ""},
    {"vekcell", VEKCELL_BIN, "Wellcome to VEK Life!\n",
     "Around what percentage should be with life cells? (0-100)\n",
     "Around what percentage of it should be with (1,0)? (0-100)\n", "life degree", "0\n", ",0"},
};

// Placeholders in the table, filled in for each program: {p} its name, {d} the degree
// field's name, {0} the death line of a record, {,0} its echo and {,} the comma that
// vekcell's echo puts between two empty degrees; {P1} and {P2} the two prompts.
std::string expand(std::string s, const Target& t) {
  const std::pair<std::string, std::string> subs[] = {
      {"{p}", t.name}, {"{d}", t.degree}, {"{0}", t.death}, {"{,0}", t.deathEcho},
      {"{,}", t.deathEcho[0] ? "," : ""}, {"{P1}", t.pct}, {"{P2}", t.pct1}};
  for (const auto& [from, to] : subs)
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  return s;
}

// One record, x, y and degree lines (and vekcell's death line), and its echo line.
std::string rec(const std::string& x, const std::string& y, const std::string& v) {
  return x + "\n" + y + "\n" + v + "\n{0}";
}
std::string echo(const std::string& x, const std::string& y, const std::string& v) {
  return "x:" + x + " y:" + y + " v:" + v + "{,0}\n";
}
const std::string kEndEcho = "x:E y: v:{,}\n";
const std::string kMissing = "The file doesn't exist\n";

enum class Make { file, nothing, directory, fifo, unreadable, tenMegabytes };

// A row makes file in the program's directory, types its input in a session (by default
// "1", the file name, Enter, a key for a wait and "0") and runs batch mode with its
// arguments (by default --load with the file name; {"-"}: no batch form).
// transcript is what the session writes on standard error (the messages, which start with
// the program's name or are kMissing) merged with the echo lines that it writes on
// standard output between the name prompt and the next menu, in the order batch mode
// writes them all on standard error. tail: the transcript is only the end of it.
struct Row {
  std::string name{};  // the test's name: letters, digits, _ and - for a minus
  Make make = Make::file;
  std::string file{};
  std::string content{};   // Make::file
  std::string transcript{};
  bool loads = true;       // batch mode writes a census and exits 0, or refuses with 1
  std::string typed{};
  std::string sessionOut{};  // between the first and the last menu, when not the default;
                           // {M} is a menu
  std::vector<std::string> batchArgs{};
  int batchExit = -1;            // when not the default
  std::string batchTranscript{}; // when not the session's
  std::string vekTranscript{};   // vekcell's, when it differs beyond the placeholders
  bool tail = false;
};

const std::string kLong(5000, '1');
const std::string kDataEnds = "{p}: {f}: the data ends before the end mark E; the records before it are used\n";

std::string skipped(int line, const std::string& why) {
  return "{p}: {f} line " + std::to_string(line) + ": " + why + "; record skipped\n";
}

std::vector<Row> rows() {
  std::vector<Row> r;
  // Files that cannot be read at all.
  r.push_back({.name = "MissingFile", .make = Make::nothing, .file = "nothere.txt",
               .transcript = kMissing + "{p}: nothere.txt: No such file or directory\n", .loads = false});
  r.push_back({.name = "Directory", .make = Make::directory, .file = "adir",
               .transcript = kMissing + "{p}: adir: Is a directory\n", .loads = false});
  r.push_back({.name = "Unreadable", .make = Make::unreadable, .file = "mem.txt",
               .transcript = kMissing + "{p}: mem.txt: Input/output error\n", .loads = false});
  // Only a regular file is read: a FIFO or a device would make the load wait for ever, or
  // read without end.
  r.push_back({.name = "Fifo", .make = Make::fifo, .file = "fifo",
               .transcript = kMissing + "{p}: fifo: not a regular file\n", .loads = false});
  r.push_back({.name = "DevZero", .make = Make::nothing, .file = "/dev/zero",
               .transcript = kMissing + "{p}: /dev/zero: not a regular file\n", .loads = false});

  // Files that are read, whatever they hold.
  r.push_back({.name = "EmptyFile", .file = "empty.txt", .transcript = "x: y: v:{,}\n" + kDataEnds});
  // Control bytes and bytes above 127 are echoed as their code page 437 glyphs, never as
  // terminal controls; the x field keeps its first two bytes.
  r.push_back({.name = "BinaryBytes", .file = "binary.txt", .content = "\x01\x1b[2J\xff\n\x90\x91\n\xc3\xa9\n{0}E\n",
               .transcript = "x:\u263A\u2190 y:\u00C9\u00E6 v:\u251C\u2310{,0}\n" +
                             skipped(1, "x is longer than 2 characters") + kEndEcho});
  // A zero byte ends a field's text, as in any C string, but not the reading.
  r.push_back({.name = "NulBytes", .file = "nul.txt",
               .content = std::string("1\0\n2\n1\0junk\n", 12) + "{0}" + rec("3", "4", "1") + "E\n",
               .transcript = echo("1", "2", "1") + echo("3", "4", "1") + kEndEcho});
  // hazocell uses the first 20000 bytes; vekcell reads on to the end mark.
  r.push_back({.name = "TenMegabytes", .make = Make::tenMegabytes, .file = "big.txt",
               .transcript = echo("1", "2", "1") + "x:1 y: v:\n" +
                             "{p}: {f}: the data is cut at 20000 bytes before the end mark E; the records "
                             "before it are used\n",
               .vekTranscript = echo("1", "2", "1") + kEndEcho, .tail = true});
  r.push_back({.name = "LongX", .file = "longx.txt", .content = rec(kLong, "2", "1") + "E\n",
               .transcript = echo("11", "2", "1") + skipped(1, "x is longer than 2 characters") + kEndEcho});
  r.push_back({.name = "LongDegree", .file = "longv.txt", .content = rec("1", "2", "0." + kLong) + "E\n",
               .transcript = echo("1", "2", "0.1111111") + skipped(3, "{d} is longer than 9 characters") + kEndEcho});
  for (std::string v : {"nan", "inf", "1e39", "-1e39"})
    r.push_back({.name = "Degree_" + v, .file = v + ".txt", .content = rec("1", "2", v) + "E\n",
                 .transcript = echo("1", "2", v) + skipped(3, "{d} " + v + " is not a finite 32-bit number") +
                               kEndEcho});
  for (std::string c : {"-1", "64", "99"}) {
    r.push_back({.name = "X_" + c, .file = "x" + c + ".txt", .content = rec(c, "2", "1") + "E\n",
                 .transcript = echo(c, "2", "1") + skipped(1, "x " + c + " is off the board (0..63)") + kEndEcho});
    r.push_back({.name = "Y_" + c, .file = "y" + c + ".txt", .content = rec("2", c, "1") + "E\n",
                 .transcript = echo("2", c, "1") + skipped(2, "y " + c + " is off the board (0..31)") + kEndEcho});
  }
  r.push_back({.name = "X_2147483648", .file = "xbig.txt", .content = rec("2147483648", "2", "1") + "E\n",
               .transcript = echo("21", "2", "1") + skipped(1, "x is longer than 2 characters") + kEndEcho});
  r.push_back({.name = "Y_2147483648", .file = "ybig.txt", .content = rec("2", "2147483648", "1") + "E\n",
               .transcript = echo("2", "21", "1") + skipped(2, "y is longer than 2 characters") + kEndEcho});

  // A field is read as the number at its start, or 0 without one, as the format says; a
  // field that holds more than that gets a word, once per record (its first such field).
  struct ReadAs {
    const char* name;
    const char* x;
    const char* v;
    std::string said;
  };
  for (const ReadAs& c : {ReadAs{"DecimalComma", "1", "0,5", "line 3: {d} \"0,5\": read as 0"},
                          ReadAs{"NoNumber", "1", "abc", "line 3: {d} \"abc\": read as 0"},
                          ReadAs{"NumberThenJunk", "1", "0.5junk", "line 3: {d} \"0.5junk\": read as 0.5"},
                          ReadAs{"TwoFieldsNoted", "3a", "0,5", "line 1: x \"3a\": read as 3"}})
    r.push_back({.name = c.name, .file = "readas.txt", .content = rec(c.x, "2", c.v) + "E\n",
                 .transcript = echo(c.x, "2", c.v) + "{p}: {f} " + c.said + "\n" + kEndEcho});

  // Names. Only the menu limits a name to 11 characters; batch mode takes any path.
  r.push_back({.name = "NameLongerThan11", .file = "twelve_chars.txt", .content = rec("1", "2", "1") + "E\n",
               .transcript = "{p}: file name \"twelve_chars.txt\": longer than 11 characters; nothing loaded\n",
               .typed = "1twelve_chars.txt\nk0", .sessionOut = "Please enter the file name\n",
               .batchTranscript = echo("1", "2", "1") + kEndEcho});
  // The first word is the name; the rest of the line answers the next prompts. In batch
  // mode the whole argument is the name.
  r.push_back({.name = "NameWithSpaces", .file = "still.txt", .content = rec("1", "2", "1") + "E\n",
               .typed = "1still.txt 30 40\n\x1b" "2",
               .sessionOut = "Please enter the file name\n" + echo("1", "2", "1") + kEndEcho + "{M}{P1}{P2}",
               .batchArgs = {"--batch", "--generations", "1", "--load", "still.txt 30 40"}, .batchExit = 1,
               .batchTranscript = kMissing + "{p}: still.txt 30 40: No such file or directory\n"});
  // A name is shown as it is, in UTF-8, and its room counts characters: these ten take
  // sixteen bytes. A control character in a name is shown escaped, never sent to the
  // terminal.
  r.push_back({.name = "Utf8Name", .file = "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4.txt",
               .content = rec("64", "2", "1") + "E\n",
               .transcript = echo("64", "2", "1") + skipped(1, "x 64 is off the board (0..63)") + kEndEcho});
  r.push_back({.name = "ControlCharacterInName", .file = "e\x1b[1m.txt", .content = rec("64", "2", "1") + "E\n",
               .transcript = echo("64", "2", "1") +
                             "{p}: e\\x1b[1m.txt line 1: x 64 is off the board (0..63); record skipped\n" +
                             kEndEcho});
  // A leading dash makes no option of a name.
  r.push_back({.name = "NameWithLeadingDash", .file = "-dash.txt", .content = rec("1", "2", "1") + "E\n",
               .transcript = echo("1", "2", "1") + kEndEcho, .typed = "1-dash.txt\n"});

  // Percentages: each bad one is refused, at either prompt, until a good one comes; the
  // command line refuses it as a usage error.
  // A number too large for any integer is shown as typed.
  for (std::string p : {"-1", "101", "2147483648", "99999999999999999999999"}) {
    std::string refused = "{p}: percentage " + p + ": outside 0..100; type another\n";
    r.push_back({.name = "Percentage_" + p, .make = Make::nothing, .transcript = refused + refused,
                 .typed = "2" + p + "\n50\n" + p + "\n50\n", .sessionOut = "{P1}{P2}",
                 .batchArgs = {"--batch", "--generations", "1", "--random", p + ",50"}, .batchExit = 2});
  }
  for (std::string p : {"1e2", "abc"}) {
    std::string refused = "{p}: percentage \"" + p + "\": not a whole number; the rest of the line is ignored, "
                          "type another\n";
    r.push_back({.name = "Percentage_" + p, .make = Make::nothing, .transcript = refused + refused,
                 .typed = "2" + p + " 7\n50 " + p + "\n50\n", .sessionOut = "{P1}{P2}",
                 .batchArgs = {"--batch", "--generations", "1", "--random", "50," + p}, .batchExit = 2});
  }

  // The end of input at each prompt: no run, and the menu reads the end as Esc.
  const std::string endedAtPct = "{p}: percentage: the input ended; no random board\n";
  r.push_back({.name = "EndAtName", .make = Make::nothing,
               .transcript = "{p}: file name: the input ended; nothing loaded\n", .typed = "1",
               .sessionOut = "Please enter the file name\n", .batchArgs = {"-"}});
  r.push_back({.name = "EndAtFirstPercentage", .make = Make::nothing, .transcript = endedAtPct, .typed = "2",
               .sessionOut = "{P1}", .batchArgs = {"-"}});
  r.push_back({.name = "EndAtSecondPercentage", .make = Make::nothing, .transcript = endedAtPct,
               .typed = "250\n", .sessionOut = "{P1}{P2}", .batchArgs = {"-"}});
  return r;
}

const std::vector<Row>& table() {
  static const std::vector<Row> t = rows();
  return t;
}

// A test name may hold letters, digits and _ only.
std::string rowName(const Row& row) {
  std::string n;
  for (char c : row.name) n += c == '-' ? 'm' : c;
  return n;
}

// The lines of a transcript that are messages, and those that are the echo.
void split(const std::string& transcript, const Target& t, std::string& echoLines, std::string& messages) {
  for (std::size_t at = 0; at < transcript.size();) {
    std::size_t end = transcript.find('\n', at);
    std::string line = transcript.substr(at, end == std::string::npos ? end : end - at + 1);
    at += line.size();
    bool message = line.rfind(std::string(t.name) + ": ", 0) == 0 || line == kMissing;
    (message ? messages : echoLines) += line;
  }
}

// Equal, or the first difference with a little around it, so that megabytes of output are
// never printed.
testing::AssertionResult same(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  std::size_t from = i < 40 ? 0 : i - 40;
  return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size()
                                     << ", first difference at " << i << ":\n got: \""
                                     << got.substr(from, 120) << "\"\nwant: \"" << want.substr(from, 120) << "\"";
}

testing::AssertionResult endsWith(const std::string& got, const std::string& want) {
  if (got.size() < want.size()) return same(got, want);
  return same(got.substr(got.size() - want.size()), want);
}

class BadInput : public testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    t = &kTargets[std::get<0>(GetParam())];
    row = &table()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    dir = e2e::tempDir();
    make();
  }
  void TearDown() override { e2e::shell("rm -rf '" + dir + "'"); }

  void make() {
    const std::string path = dir + "/" + row->file;
    switch (row->make) {
      case Make::file:
        e2e::writeFile(path, expand(row->content, *t));
        break;
      case Make::directory:
        ::mkdir(path.c_str(), 0755);
        break;
      case Make::fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
      case Make::unreadable:
        ASSERT_EQ(::symlink("/proc/self/mem", path.c_str()), 0);
        break;
      case Make::tenMegabytes: {
        std::string one = expand(rec("1", "2", "1"), *t);
        std::string bytes;
        while (bytes.size() + one.size() <= (10u << 20) - 2) bytes += one;
        e2e::writeFile(path, bytes + "E\n");
        break;
      }
      case Make::nothing:
        break;
    }
  }

  // Reading /proc/self/mem at its start fails (nothing is mapped at address 0); where
  // /proc is missing or behaves otherwise the row cannot be made.
  static bool memIsUnreadable() {
    int fd = ::open("/proc/self/mem", O_RDONLY);
    if (fd < 0) return false;
    char c;
    bool failed = ::read(fd, &c, 1) < 0;
    ::close(fd);
    return failed;
  }

  e2e::Launch launch(std::vector<std::string> args) const {
    e2e::Launch l;
    l.program = t->bin;
    l.args = std::move(args);
    l.cwd = dir;
    l.env = {"SDL_VIDEODRIVER=dummy"};
    l.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    // Ten megabytes echoed record by record take seconds, minutes on a loaded machine.
    if (row->make == Make::tenMegabytes) l.timeoutSeconds = 600;
    return l;
  }

  // A text of the row with its file's name and the program's texts filled in.
  std::string fill(std::string s) const {
    for (std::size_t at = s.find("{f}"); at != std::string::npos; at = s.find("{f}")) s.replace(at, 3, row->file);
    for (std::size_t at = s.find("{M}"); at != std::string::npos; at = s.find("{M}")) s.replace(at, 3, menu());
    return expand(s, *t);
  }
  std::string sessionTranscript() const {
    bool vek = std::string(t->name) == "vekcell";
    return fill(vek && !row->vekTranscript.empty() ? row->vekTranscript : row->transcript);
  }
  std::string batchTranscript() const {
    return row->batchTranscript.empty() ? sessionTranscript() : fill(row->batchTranscript);
  }

  std::string menu() const {
    return std::string(t->welcome) + "\n1) Load from file\n2) Random\n3) Cyclic (On)\n0) Exit\n";
  }

  const Target* t = nullptr;
  const Row* row = nullptr;
  std::string dir;
};

TEST_P(BadInput, InASession) {
  REQUIRE_WINDOW();
  if (row->make == Make::unreadable && !memIsUnreadable()) GTEST_SKIP() << "/proc/self/mem reads here";
  std::string echoLines, messages;
  split(sessionTranscript(), *t, echoLines, messages);
  std::string typed = row->typed.empty() ? "1" + row->file + "\nk0" : row->typed;
  std::string between =
      row->sessionOut.empty() ? "Please enter the file name\n" + echoLines : fill(row->sessionOut);
  auto o = e2e::run(launch({}), typed);
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(o.exitCode, 0) << o.err.substr(0, 2000);
  if (row->tail) {
    EXPECT_EQ(o.out.substr(0, menu().size() + 27), menu() + "Please enter the file name\n");
    EXPECT_TRUE(endsWith(o.out, echoLines + menu()));
    EXPECT_TRUE(endsWith(o.err, messages));
  } else {
    EXPECT_TRUE(same(o.out, menu() + between + menu()));
    EXPECT_TRUE(same(o.err, messages));
  }
}

// The rows that have a batch form.
class BadInputInBatchMode : public BadInput {};

TEST_P(BadInputInBatchMode, Load) {
  if (row->make == Make::unreadable && !memIsUnreadable()) GTEST_SKIP() << "/proc/self/mem reads here";
  std::vector<std::string> args = row->batchArgs;
  if (args.empty()) args = {"--batch", "--generations", "1", "--load", row->file};
  int exitCode = row->batchExit >= 0 ? row->batchExit : row->loads ? 0 : 1;
  auto o = e2e::run(launch(args), "");
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(o.exitCode, exitCode) << o.err.substr(0, 2000);
  if (exitCode == 2) {
    // A bad option: its message, then where to find the usage.
    std::string option = args[4];
    EXPECT_TRUE(same(o.err, std::string(t->name) + ": --random: expected PCT,PCT1 with each 0..100, got \"" +
                                option + "\"\nTry '" + t->name + " --help' for more information.\n"));
    EXPECT_EQ(o.out, "");
    return;
  }
  if (row->tail) {
    EXPECT_TRUE(endsWith(o.err, batchTranscript()));
  } else {
    EXPECT_TRUE(same(o.err, batchTranscript()));
  }
  if (exitCode == 0) {
    EXPECT_EQ(o.out.rfind("generation,", 0), 0u) << o.out.substr(0, 200);
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2);
  } else {
    EXPECT_EQ(o.out, "");
  }
}

// Every row for each program; withBatchForm keeps the rows that have one.
std::vector<std::tuple<int, int>> cases(bool withBatchForm) {
  std::vector<std::tuple<int, int>> c;
  for (int target = 0; target < 2; target++)
    for (int row = 0; row < static_cast<int>(table().size()); row++)
      if (!withBatchForm || table()[static_cast<std::size_t>(row)].batchArgs != std::vector<std::string>{"-"})
        c.emplace_back(target, row);
  return c;
}

std::string caseName(const testing::TestParamInfo<std::tuple<int, int>>& info) {
  return std::string(kTargets[std::get<0>(info.param)].name) + "_" +
         rowName(table()[static_cast<std::size_t>(std::get<1>(info.param))]);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(cases(false)), caseName);
INSTANTIATE_TEST_SUITE_P(Table, BadInputInBatchMode, testing::ValuesIn(cases(true)), caseName);

}  // namespace
