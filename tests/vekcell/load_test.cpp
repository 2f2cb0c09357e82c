// The two-component pattern reader on small files: what it stores, what it echoes, what
// it says about records it skips, and the load entry of the menu.
#include "vekcell/load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/life_formats.h"
#include "vekcell/board.h"
#include "common/run.h"
#include "vekcell/screens.h"
#include "tests/support/run_state.h"
#include "tests/support/script.h"
#include "tools.h"
#include "tests/support/temp_dir.h"

namespace {

using vek::bdlv;
using vek::m;

const std::string kFixtures = FIXTURES_DIR "/vekcell/";

struct Cell {
  int x, y;
  bdlv c;
};

// Every cell is (0, 1) except those listed.
void expectBoard(const std::vector<Cell>& cells) {
  int wrong = 0;
  for (int x = 0; x < vek::MAXX; x++) {
    for (int y = 0; y < vek::MAXY; y++) {
      bdlv want{0, 1};
      for (const Cell& c : cells)
        if (c.x == x && c.y == y) want = c.c;
      const bdlv got = m[x][y];
      if (std::memcmp(&got, &want, sizeof want) != 0 && ++wrong <= 5)
        ADD_FAILURE() << "cell " << x << "," << y << " is (" << got.l << ", " << got.d
                      << "), expected (" << want.l << ", " << want.d << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Replaces every {} in text with the file's name.
std::string withName(std::string text, const std::string& name) {
  for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, name);
  return text;
}

class VekLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::resetRunState();
    vek::proj = 1;
    vek::board.clear(bdlv{0.7f, 0.7f});  // the reader must overwrite every cell
    tools::useInput(&script);
  }
  void TearDown() override {
    closegraph();
    tools::useInput(nullptr);
  }
  struct Result {
    int code;
    std::string out, err;
  };
  static Result load(const std::string& path, int (*reader)(const char*) = vek::loadFile) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = reader(path.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    return {code, out, testing::internal::GetCapturedStderr()};
  }

  testing_support::TempDir dir;
  testing_support::ScriptInput script;
};

constexpr const char* kExampleEcho = "x:10 y:5 v:1,0\nx:11 y:5 v:0.5,0.25\nx:E y: v:,\n";
const std::vector<Cell> kExampleCells = {{10, 5, {1, 0}}, {11, 5, {0.5f, 0.25f}}};
constexpr const char* kNoEndMark =
    "vekcell: {}: the data ends before the end mark E; the records before it are used\n";

TEST_F(VekLoad, ReadsRecords) {
  struct Case {
    const char* name;
    const char* fixture;  // a file in the fixtures, or null: write bytes
    std::string bytes;
    std::string echo, err;
    std::vector<Cell> cells;
  };
  const Case cases[] = {
      {"LF", "example.txt", "", kExampleEcho, "", kExampleCells},
      {"CR LF", nullptr, "10\r\n5\r\n1\r\n0\r\n11\r\n5\r\n0.5\r\n0.25\r\nE\r\n", kExampleEcho, "",
       kExampleCells},
      {"CR inside a field", nullptr, "1\r0\n5\n1\n0\r\r\nE", "x:10 y:5 v:1,0\nx:E y: v:,\n", "",
       {{10, 5, {1, 0}}}},
      {"E inside a number", "e_inside_number.txt", "", "x:10 y:5 v:1E,\n", "", {}},
      {"only E", "only_e.txt", "", "x:E y: v:,\n", "", {}},
      {"empty x and y", "empty_x_and_y.txt", "", "x: y: v:0.5,0.25\nx:E y: v:,\n",
       "vekcell: {} line 1: x \"\": read as 0\n", {{0, 0, {0.5f, 0.25f}}}},
      // Values stand as atoi and atof read them; the first field that is more than a
      // number is named, once for the record.
      {"fields read as their number", nullptr, "3a\n2\n0,5\n0.5junk\nE\n", "x:3a y:2 v:0,5,0.5junk\nx:E y: v:,\n",
       "vekcell: {} line 1: x \"3a\": read as 3\n", {{3, 2, {0.0f, 0.5f}}}},
      {"two records, one cell", "two_records_one_cell.txt", "",
       "x:3 y:4 v:1,0\nx:3 y:4 v:0.5,0.5\nx:E y: v:,\n", "", {{3, 4, {0.5f, 0.5f}}}},
      {"degrees as read", "degrees_as_read.txt", "",
       "x:1 y:2 v:1.5,-0.2\nx:3 y:4 v:5e-1, 0.25\nx:E y: v:,\n", "",
       {{1, 2, {1.5f, -0.2f}}, {3, 4, {0.5f, 0.25f}}}},
      {"no end mark", "no_end_mark.txt", "", "x:10 y:5 v:1,0\nx: y: v:,\n", kNoEndMark,
       {{10, 5, {1, 0}}}},
      {"byte 26", nullptr, "10\n5\n1\n0\n\x1a" "11\n5\n1\n0\nE\n", "x:10 y:5 v:1,0\nx: y: v:,\n",
       kNoEndMark, {{10, 5, {1, 0}}}},
      {"ends inside a record", nullptr, "10\n5\n1\n0\n11\n5\n0.5", "x:10 y:5 v:1,0\nx:11 y:5 v:0.5,\n",
       kNoEndMark, {{10, 5, {1, 0}}}},
      {"empty file", nullptr, "", "x: y: v:,\n", kNoEndMark, {}},
      {"overlong fields", "overlong_field.txt", "",
       "x:10 y:5 v:1,0\nx:3 y:4 v:0.1234567,0.5\nx:3 y:5 v:1,0\nx:E y: v:,\n",
       "vekcell: {} line 1: x is longer than 2 characters; record skipped\n"
       "vekcell: {} line 7: life degree is longer than 9 characters; record skipped\n",
       {{3, 5, {1, 0}}}},
      {"off the board", "off_board.txt", "",
       "x:70 y:5 v:1,0\nx:3 y:40 v:1,0\nx:-1 y:0 v:1,0\nx:2 y:2 v:1,0\nx:E y: v:,\n",
       "vekcell: {} line 1: x 70 is off the board (0..63); record skipped\n"
       "vekcell: {} line 6: y 40 is off the board (0..31); record skipped\n"
       "vekcell: {} line 9: x -1 is off the board (0..63); record skipped\n",
       {{2, 2, {1, 0}}}},
      {"not finite", "not_finite.txt", "",
       "x:1 y:1 v:nan,0\nx:2 y:2 v:1,inf\nx:3 y:3 v:1e39,0\nx:4 y:4 v:-1e39,0\n"
       "x:5 y:5 v:3.4e38,0\nx:E y: v:,\n",
       "vekcell: {} line 3: life degree nan is not a finite 32-bit number; record skipped\n"
       "vekcell: {} line 8: death degree inf is not a finite 32-bit number; record skipped\n"
       "vekcell: {} line 11: life degree 1e39 is not a finite 32-bit number; record skipped\n"
       "vekcell: {} line 15: life degree -1e39 is not a finite 32-bit number; record skipped\n",
       {{5, 5, {static_cast<float>(3.4e38), 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::string path = c.fixture ? kFixtures + c.fixture : dir.write(c.name, c.bytes);
    const Result r = load(path);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, c.echo);
    EXPECT_EQ(r.err, withName(c.err, path));
    expectBoard(c.cells);
  }
}

// A file that cannot be read: the message, one key, result 1 and a board of (0, 1). A
// directory opens but cannot be read, so it is said why.
TEST_F(VekLoad, FileThatCannotBeRead) {
  struct Case {
    std::string path, err;
  };
  const std::string dir = FIXTURES_DIR "/vekcell";
  for (const Case& c : {Case{kFixtures + "no_such_file.txt",
                             "The file doesn't exist\nvekcell: " + kFixtures + "no_such_file.txt: No such file or directory\n"},
                        Case{dir, "The file doesn't exist\nvekcell: " + dir + ": Is a directory\n"}}) {
    SCOPED_TRACE(c.path);
    SetUp();
    script.text("k");
    const Result r = load(c.path);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(script.finished());  // the key was taken
    expectBoard({});
  }
}

// Batch mode echoes on standard error, which keeps standard output for the census, and
// never waits for a key.
TEST_F(VekLoad, BatchReaderEchoesOnStandardError) {
  Result r = load(kFixtures + "example.txt", vek::batchLoad);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kExampleEcho);
  expectBoard(kExampleCells);

  script.text("k");
  r = load(kFixtures + "no_such_file.txt", vek::batchLoad);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "The file doesn't exist\nvekcell: " + kFixtures + "no_such_file.txt: No such file or directory\n");
  EXPECT_FALSE(script.finished());
}

// Key 1 at the menu: a missing file brings the menu back without a run; a file of only E
// starts a run whose projection view shows the legend alone.
TEST_F(VekLoad, MenuEntry) {
  testing_support::RecordingDisplay display;
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(kFixtures);
  script.text("1").text("missing.txt\n").text("k");
  script.text("1").text("only_e.txt\n").idle(1).text("\x1b");
  const testing_support::MenuSession session = testing_support::runMenu(vek::program);
  const int code = session.exitCode;
  const std::string& out = session.out;
  const std::string& err = session.err;
  std::filesystem::current_path(cwd);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err, "The file doesn't exist\nvekcell: missing.txt: No such file or directory\n");
  EXPECT_NE(out.find("x:E y: v:,\n"), std::string::npos);
  EXPECT_EQ(std::string(vek::filename), "only_e.txt");
  EXPECT_EQ(display.opened, 1);
  ASSERT_EQ(display.frames.size(), 1u);
  for (int y = 0; y < 320; y++)
    for (int x = 0; x < 640; x++)
      if (testing_support::pixel(display.frames[0], x, y) != 0) {
        ADD_FAILURE() << "pixel " << x << "," << y << " drawn on the board";
        return;
      }
}

// A Life pattern file: live cells (1, 0) or --degree, every other cell (0, 1), placed as
// in hazocell; a refused one leaves the board cleared.
TEST_F(VekLoad, LifePatternFiles) {
  const std::string glider = dir.write("g.rle", "x = 3, y = 3, rule = b3/s23\nbo$2bo$3o!\n");
  Result r = load(glider);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out + r.err, "");
  expectBoard({{31, 14, {1, 0}}, {32, 15, {1, 0}}, {30, 16, {1, 0}}, {31, 16, {1, 0}}, {32, 16, {1, 0}}});

  common::lifeLoading = {std::pair{0.75f, 0.5f}, std::pair{0, 29}};
  r = load(glider, vek::batchLoad);
  EXPECT_EQ(r.code, 0);
  expectBoard({{1, 29, {0.75f, 0.5f}}, {2, 30, {0.75f, 0.5f}}, {0, 31, {0.75f, 0.5f}}, {1, 31, {0.75f, 0.5f}},
               {2, 31, {0.75f, 0.5f}}});

  r = load(dir.write("bad.lif", "#Life 1.06\n1 x\n"), vek::batchLoad);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, withName("vekcell: {} line 2: expected \"x y\", two whole numbers of at most 1000000000 "
                            "either way; not loaded\n",
                            dir.file("bad.lif")));
  expectBoard({});
}

}  // namespace

namespace {

// On a board of another size the reader takes the cells of that board and refuses those
// off it, naming its bounds; a coordinate takes as many characters as the board needs.
TEST_F(VekLoad, OtherSizesBoundTheCells) {
  testing_support::TempDir dir;
  struct Case {
    int w, h;
    std::string bytes;
    int x, y;  // the cell stored
    std::string complaint;
  };
  const Case cases[] = {
      {5, 3, "4\n2\n0.5\n0.25\n5\n0\n1\n1\nE\n", 4, 2, "vekcell: {} line 5: x 5 is off the board (0..4); record skipped\n"},
      {5, 3, "0\n3\n1\n1\n1\n1\n0.5\n0.5\nE\n", 1, 1, "vekcell: {} line 2: y 3 is off the board (0..2); record skipped\n"},
      {200, 2, "199\n1\n0.5\n0.25\nE\n", 199, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    vek::board.reset(c.w, c.h, vek::Rule{});
    const std::string path = dir.write("board.txt", c.bytes);
    const Result r = load(path, vek::batchLoad);
    EXPECT_EQ(r.code, 0);
    if (c.complaint.empty())
      EXPECT_EQ(r.err.find("vekcell:"), std::string::npos) << r.err;
    else
      EXPECT_NE(r.err.find(withName(c.complaint, path)), std::string::npos) << r.err;
    for (int x = 0; x < c.w; x++)
      for (int y = 0; y < c.h; y++) {
        const vek::bdlv got = vek::board.at(x, y);
        const bool stored = x == c.x && y == c.y;
        EXPECT_EQ(got.l, stored ? 0.5f : 0.0f) << x << "," << y;
      }
  }
  vek::board.reset(vek::MAXX, vek::MAXY, vek::Rule{});
}

}  // namespace
