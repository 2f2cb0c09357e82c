// Keeping and studying runs with the built programs: a dumped board loaded back bit for
// bit, a saved pattern, the census chart read back, and the rows of many seeds against
// single runs and against the same range split in two.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef CELLS_HAVE_CAIRO
#include <cairo.h>
#endif

#include "tests/e2e/process.h"
#include "tools.h"
#include "tests/support/temp_dir.h"

namespace {

struct Program {
  const char* name;
  const char* bin;
};
const Program kPrograms[] = {{"hazocell", HAZOCELL_BIN}, {"vekcell", VEKCELL_BIN}};

e2e::Outcome batch(const Program& p, const std::vector<std::string>& args) {
  e2e::Launch l;
  l.program = p.bin;
  l.args = {"--batch"};
  l.args.insert(l.args.end(), args.begin(), args.end());
  return e2e::run(l, "");
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The census counts of a row, without its generation.
std::string counts(const std::string& row) { return row.substr(row.find(',')); }

class Study : public testing::TestWithParam<Program> {
 protected:
  testing_support::TempDir scratch;
  std::string dir = scratch.path();
  std::string path(const std::string& name) { return dir + "/" + name; }
};

// A dump loaded back is the same board, from its file or from standard input: dumped again
// unchanged, and run on it gives the census the first run would have given.
TEST_P(Study, DumpLoadsBackBitForBit) {
  const Program& p = GetParam();
  ASSERT_EQ(batch(p, {"--generations", "40", "--random", "35,40", "--seed", "3", "--dump", path("a.csv")}).exitCode, 0);
  ASSERT_EQ(batch(p, {"--generations", "0", "--load", path("a.csv"), "--dump", path("b.csv")}).exitCode, 0);
  EXPECT_EQ(e2e::readFile(path("b.csv")), e2e::readFile(path("a.csv")));
  e2e::Launch fromInput;
  fromInput.program = p.bin;
  fromInput.args = {"--batch", "--generations", "0", "--load", "-", "--dump", "-"};
  const auto piped = e2e::run(fromInput, e2e::readFile(path("a.csv")));
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, lines(piped.out)[0] + "\n" + e2e::readFile(path("a.csv")));

  const auto whole = lines(batch(p, {"--generations", "65", "--random", "35,40", "--seed", "3"}).out);
  const auto after = lines(batch(p, {"--generations", "25", "--load", path("a.csv")}).out);
  ASSERT_EQ(whole.size(), 66u);
  ASSERT_EQ(after.size(), 26u);
  for (int k = 1; k <= 25; k++) EXPECT_EQ(counts(after[k]), counts(whole[40 + k])) << k;
}

// A dump read back is marked for the step like a loaded pattern: around (20, 10) the
// eight degrees, in the defined order, are 2^21, 1.5, 2^-40, 1, 0, 2^-23, 0, -2^21, whose
// sum the x87 keeps exactly (2.5 + 2^-23 + 2^-40, rounded up to 2.5 + 2^-22) where double
// sums would round to 2.5; the dead cell becomes 0.5 + 2^-22, not 0.5.
TEST(StudyHazocell, DumpReadBackTakesTheDefinedSums) {
  const std::string dir = e2e::tempDir();
  e2e::writeFile(dir + "/near.csv",
                 "x,y,v\n19,9,2097152\n19,10,1.5\n19,11,9.09494702e-13\n20,9,1\n21,9,1.1920929e-07\n"
                 "21,11,-2097152\n");
  const auto o = batch(kPrograms[0], {"--generations", "1", "--load", dir + "/near.csv", "--dump", "-"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("\n20,10,0.500000238\n"), std::string::npos) << o.out.substr(0, 200);
}

// --save writes the pattern format; a random board of generation 0 comes back exactly.
// --save - writes the same text to standard output, after the census.
TEST_P(Study, SavedPatternLoadsBack) {
  const Program& p = GetParam();
  ASSERT_EQ(batch(p, {"--generations", "0", "--random", "35,40", "--seed", "9", "--save", path("s.txt"), "--dump",
                      path("a.csv")})
                .exitCode,
            0);
  EXPECT_EQ(e2e::readFile(path("s.txt")).find('E'), e2e::readFile(path("s.txt")).size() - 2) << "one E, at the end";
  const auto o = batch(p, {"--generations", "0", "--load", path("s.txt"), "--dump", path("b.csv")});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(e2e::readFile(path("b.csv")), e2e::readFile(path("a.csv")));

  e2e::Launch toOutput;
  toOutput.program = p.bin;
  toOutput.cwd = dir;
  toOutput.args = {"--batch", "--generations", "0", "--random", "35,40", "--seed", "9", "--save", "-"};
  const auto out = e2e::run(toOutput, "");
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(out.out, lines(o.out)[0] + "\n" + e2e::readFile(path("s.txt")));
  EXPECT_EQ(e2e::shell("ls -A " + e2e::quoted(dir)), "a.csv\nb.csv\ns.txt\n");
}

// A dump with a bad row is refused whole, the row named by its line.
TEST_P(Study, BadDumpIsRefused) {
  const Program& p = GetParam();
  const bool vek = std::string(p.name) == "vekcell";
  const std::string header = vek ? "x,y,l,d" : "x,y,v", death = vek ? ",1" : "";
  struct Case {
    std::string row, says;
  };
  for (const Case& c : {Case{"1,2,nan" + death, "degree \"nan\" is not a finite 32-bit number"},
                        Case{"64,2,1" + death, "x \"64\" is not 0..63"},
                        Case{"1,2", "\"1,2\": expected " + header},
                        // A line of any length is read within the row's room.
                        Case{"1,2,0.5" + std::string(100000, '0') + death, "longer than 100 characters"}}) {
    SCOPED_TRACE(c.row.substr(0, 20));
    e2e::writeFile(path("bad.csv"), header + "\r\n1,2,0.5" + death + "\r\n" + c.row + "\r\n");
    const auto o = batch(p, {"--generations", "1", "--load", path("bad.csv")});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, std::string(p.name) + ": " + path("bad.csv") + " line 3: " + c.says + "; the board is refused\n");
  }
}

// The other program's dump is no pattern file: refused, from a file or standard input,
// with the program that wrote it.
TEST_P(Study, OtherProgramsDumpIsRefused) {
  const Program& p = GetParam();
  const bool vek = std::string(p.name) == "vekcell";
  const std::string other = vek ? "hazocell" : "vekcell", header = vek ? "x,y,v" : "x,y,l,d";
  e2e::writeFile(path("other.csv"), header + "\n1,2,1" + (vek ? "" : ",0") + "\n");
  const std::string says = other + " dumped (its header " + header + "), not " + p.name + "'s (" +
                           (vek ? "x,y,l,d" : "x,y,v") + "); nothing loaded\n";
  const auto o = batch(p, {"--generations", "1", "--load", path("other.csv")});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, std::string(p.name) + ": " + path("other.csv") + ": a board that " + says);
  EXPECT_EQ(o.out, "");
  e2e::Launch fromInput;
  fromInput.program = p.bin;
  fromInput.args = {"--batch", "--generations", "1", "--load", "-"};
  const auto piped = e2e::run(fromInput, e2e::readFile(path("other.csv")));
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.err, std::string(p.name) + ": standard input: a board that " + says);
}

// A line too long for a row refuses the dump at once, without reading the rest of it: here
// standard input that never ends.
TEST_P(Study, OverlongDumpLineIsRefusedWithoutReadingOn) {
  const Program& p = GetParam();
  const bool vek = std::string(p.name) == "vekcell";
  e2e::Launch l;
  l.program = p.bin;
  l.args = {"--batch", "--generations", "1", "--load", "-"};
  l.timeoutSeconds = 20;
  e2e::Running running(l);
  running.write(std::string(vek ? "x,y,l,d" : "x,y,v") + "\n1,2,0." + std::string(1 << 16, '5'));
  const auto o = running.wait();
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.err, std::string(p.name) + ": standard input line 2: longer than 100 characters; the board is refused\n");
}

// A dump cut short (by a full disk, say) is refused, naming where it was cut: inside its
// last row, which has no line end, or at the end of a row, where the cells that follow
// are missing. A board of a few cells in the dump's order still loads.
TEST_P(Study, CutDumpIsRefused) {
  const Program& p = GetParam();
  ASSERT_EQ(batch(p, {"--generations", "5", "--random", "35,40", "--seed", "3", "--dump", path("a.csv")}).exitCode, 0);
  const std::string whole = e2e::readFile(path("a.csv"));
  // The end of line 1000, which holds the cell x 31 y 6 (the header is line 1).
  std::size_t end = 0;
  for (int k = 0; k < 1000; ++k) end = whole.find('\n', end) + 1;
  struct Case {
    std::string text, says;
  };
  const Case cases[] = {
      {whole.substr(0, end - 4), " line 1000: the last row has no line end, as in a dump cut short"},
      {whole.substr(0, end), ": the cells from x 31 y 7 on are missing, as in a dump cut short"},
      {whole.substr(0, whole.size() - 1), " line 2049: the last row has no line end, as in a dump cut short"},
      {whole.substr(0, whole.find('\n', whole.find('\n') + 1) + 1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    e2e::writeFile(path("cut.csv"), c.text);
    const auto o = batch(p, {"--generations", "0", "--load", path("cut.csv")});
    if (c.says.empty()) {
      EXPECT_EQ(o.exitCode, 0) << o.err;
      continue;
    }
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, std::string(p.name) + ": " + path("cut.csv") + c.says + "; the board is refused\n");
  }
}

// --dump, --save and --plot over files that hold an earlier run's, with a limit on the
// size of a file that the new one passes: the write fails, is reported, and the earlier
// file stays as it was, with nothing left beside it.
TEST_P(Study, FailedOutputsLeaveTheEarlierFile) {
  const Program& p = GetParam();
  struct Case {
    const char* option;
    const char* name;
    const char* failure;
  };
  std::vector<Case> cases = {{"--dump", "board.csv", "cannot write the dump"},
                             {"--save", "board.txt", "cannot write the board"}};
#ifdef CELLS_HAVE_CAIRO
  cases.push_back({"--plot", "chart.svg", "cannot draw the chart"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string earlier = "an earlier run's file\n";
    e2e::writeFile(path(c.name), earlier);
    const std::string code = e2e::shell(
        "cd " + e2e::quoted(dir) + " && bash -c " +
        e2e::quoted("ulimit -f 4; exec env --ignore-signal=XFSZ " + e2e::quoted(p.bin) +
                    " --batch --generations 20 --random 35,40 --seed 3 " + c.option + " " + c.name) +
        " >/dev/null 2>err; echo $?");
    EXPECT_EQ(code, "1\n");
    EXPECT_EQ(e2e::readFile(path("err")), std::string(p.name) + ": " + c.name + ": " + c.failure + ": File too large\n");
    EXPECT_EQ(e2e::readFile(path(c.name)), earlier);
    EXPECT_EQ(e2e::shell("ls -A " + e2e::quoted(dir) + " | grep -F " + e2e::quoted(std::string(c.name) + ".")), "");
  }
}

#ifdef CELLS_HAVE_CAIRO
// The chart as a PNG: its size, a picture that is not blank, and each line's colour; as an
// SVG: a drawing of the same width.
TEST_P(Study, ChartReadsBack) {
  const Program& p = GetParam();
  const auto o = batch(p, {"--generations", "120", "--random", "35,40", "--seed", "3", "--plot", path("c.png"),
                           "--summary"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path("c.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, std::string(p.name) == "hazocell" ? 428 : 1120);
  std::set<std::uint32_t> colours;
  int ink = 0;
  const unsigned char* data = cairo_image_surface_get_data(png);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      std::uint32_t v;
      std::memcpy(&v, data + y * cairo_image_surface_get_stride(png) + 4 * x, 4);
      v &= 0xFFFFFF;
      colours.insert(v);
      ink += v != 0xFFFFFF;
    }
  }
  cairo_surface_destroy(png);
  EXPECT_GT(ink, width * height / 50);
  for (std::uint32_t c : tools::kChartColours) EXPECT_TRUE(colours.count(c)) << std::hex << c;

  ASSERT_EQ(batch(p, {"--generations", "20", "--random", "35,40", "--plot", path("c.svg")}).exitCode, 0);
  const std::string svg = e2e::readFile(path("c.svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"960pt\""), std::string::npos) << svg.substr(0, 300);
}
#endif

// The rows of a range of seeds: the same in any number of workers, each the row of a
// single run with that seed (whose census is the last census row of a plain run, also
// after a repeat let the run skip its periods), and the rows of the range split in two
// concatenated after their headers.
TEST_P(Study, SeedRowsMatchSingleRunsAndSplitRanges) {
  const Program& p = GetParam();
  const std::vector<std::string> board = {"--generations", "400", "--random", "35,100"};
  auto withSeeds = [&](const std::string& range, const std::string& jobs) {
    auto args = board;
    args.insert(args.end(), {"--seeds", range, "--jobs", jobs});
    const auto o = batch(p, args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    return o.out;
  };
  const std::string all = withSeeds("1..6", "4");
  EXPECT_EQ(withSeeds("1..6", "1"), all);
  const std::string first = withSeeds("1..2", "0"), rest = withSeeds("3..6", "2");
  EXPECT_EQ(first + rest.substr(rest.find('\n') + 1), all);

  const auto rows = lines(all);
  ASSERT_EQ(rows.size(), 7u);
  int repeating = 0;
  for (int seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE(seed);
    auto args = board;
    args.insert(args.end(), {"--seed", std::to_string(seed)});
    const auto plain = lines(batch(p, args).out);
    args.push_back("--summary");
    const auto single = lines(batch(p, args).out);
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[0], rows[0]);
    EXPECT_EQ(single[1], rows[seed]);
    // seed,census...,first_repeat,period: the census between the seed and the last two.
    const std::string row = single[1];
    const std::size_t end = row.rfind(',', row.rfind(',') - 1);
    EXPECT_EQ(row.substr(row.find(','), end - row.find(',')), counts(plain.back()));
    repeating += row.back() != ',';
  }
  EXPECT_GT(repeating, 0) << "no seed repeats: the skip after a repeat goes untested";
}

// A glider on a 61 x 67 torus is back where it began after 4 * 61 * 67 = 16348 steps: a
// long period of a real board, found exactly when the run ends at it, not one generation
// before, and along a longer run (which then skips the rest of its rounds).
TEST(StudyLongPeriod, GliderOnALargeTorus) {
  const std::string glider = std::string(PATTERNS_DIR) + "/glider.txt";
  struct Case {
    const char* generations;
    const char* repeat;
  };
  for (const Case& c : {Case{"16347", ",,"}, Case{"16348", ",16348,16348"}, Case{"40000", ",16348,16348"}}) {
    SCOPED_TRACE(c.generations);
    const auto o = batch(kPrograms[0], {"--size", "61x67", "--load", glider, "--generations", c.generations, "--summary"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(lines(o.out).back(), std::string(",5,4082,0,0") + c.repeat);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Study, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
