// The pattern reader on small files: what it stores, what it echoes and what it says.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/hazocell/hazo_test.h"
#include "common/life_formats.h"
#include "hazocell/load.h"
#include "tests/support/temp_dir.h"

namespace {

using hazo_test::nonzeroCells;
using Cells = std::map<std::pair<int, int>, float>;

const std::string kDir = FIXTURES_DIR "/hazocell/";

class Load : public hazo_test::HazoTest {
 protected:
  // Runs the interactive reader on path, keeping what it wrote.
  int load(const std::string& path) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = hazo::loadFile(path.c_str());
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return result;
  }
  // A temporary pattern file holding exactly these bytes.
  std::string write(const std::string& bytes) { return dir.write("pattern.txt", bytes); }
  std::string out, err;
  testing_support::TempDir dir;
};

// Messages as the reader writes them: the program, the file, then the message.
std::string said(const std::string& path, const std::vector<std::string>& messages) {
  std::string s;
  for (const auto& m : messages) s += "hazocell: " + path + m + "\n";
  return s;
}

const std::string kExampleEcho = "x:10 y:5 v:0.75\nx:11 y:5 v:1\nx:E y: v:\n";
const Cells kExampleCells = {{{10, 5}, 0.75f}, {{11, 5}, 1.0f}};

TEST_F(Load, Fixtures) {
  struct Case {
    const char* file;
    std::string echo;
    Cells cells;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"example.txt", kExampleEcho, kExampleCells, {}},
      {"only_e.txt", "x:E y: v:\n", {}, {}},
      {"e_inside_number.txt", "x:3 y:4 v:1E\n", {}, {}},
      {"e_lower_case.txt", "x:3 y:4 v:1e-3\nx:5 y:6 v:1\nx:E y: v:\n",
       {{{3, 4}, 0.001f}, {{5, 6}, 1.0f}}, {}},
      {"end_at_x.txt", "x:1 y:2 v:0.5\nx:E y: v:\n", {{{1, 2}, 0.5f}}, {}},
      {"shifted_after_empty_line.txt", "x:1 y:1 v:1\nx: y:2 v:2\nx:1 y:3 v:3\nx:E y: v:\n",
       {{{1, 1}, 1.0f}, {{0, 2}, 2.0f}, {{1, 3}, 3.0f}}, {" line 4: x \"\": read as 0"}},
      {"two_records_one_cell.txt", "x:4 y:4 v:0.25\nx:4 y:4 v:0.5\nx:E y: v:\n",
       {{{4, 4}, 0.5f}}, {}},
      {"outside_unit_range.txt", "x:3 y:7 v:1.5\nx:8 y:9 v:-0.25\nx:E y: v:\n",
       {{{3, 7}, 1.5f}, {{8, 9}, -0.25f}}, {}},
      {"overlong_field.txt", "x:12 y:4 v:1\nx:5 y:6 v:0.1234567\nx:7 y:8 v:0.5\nx:E y: v:\n",
       {{{7, 8}, 0.5f}},
       {" line 1: x is longer than 2 characters; record skipped",
        " line 6: degree is longer than 9 characters; record skipped"}},
      {"off_board.txt", "x:64 y:0 v:1\nx:0 y:32 v:1\nx:-1 y:0 v:1\nx:63 y:31 v:1\nx:E y: v:\n",
       {{{63, 31}, 1.0f}},
       {" line 1: x 64 is off the board (0..63); record skipped",
        " line 5: y 32 is off the board (0..31); record skipped",
        " line 7: x -1 is off the board (0..63); record skipped"}},
      {"not_finite.txt",
       "x:1 y:1 v:nan\nx:2 y:2 v:inf\nx:3 y:3 v:1e39\nx:4 y:4 v:-1e39\nx:5 y:5 v:3.4028e38\n"
       "x:E y: v:\n",
       {{{5, 5}, 3.4028e38f}},
       {" line 3: degree nan is not a finite 32-bit number; record skipped",
        " line 6: degree inf is not a finite 32-bit number; record skipped",
        " line 9: degree 1e39 is not a finite 32-bit number; record skipped",
        " line 12: degree -1e39 is not a finite 32-bit number; record skipped"}},
      {"no_end_mark.txt", "x:1 y:1 v:1\nx:2 y:2 v:0.5\nx: y: v:\n",
       {{{1, 1}, 1.0f}, {{2, 2}, 0.5f}},
       {": the data ends before the end mark E; the records before it are used"}},
      {"ends_inside_record.txt", "x:1 y:1 v:1\nx:2 y:2 v:\n", {{{1, 1}, 1.0f}},
       {": the data ends before the end mark E; the records before it are used"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    hazo::m[30][30] = 0.5f;  // cleared by every load
    std::string path = kDir + c.file;
    EXPECT_EQ(load(path), 0);
    EXPECT_EQ(out, c.echo);
    EXPECT_EQ(err, said(path, c.messages));
    EXPECT_EQ(nonzeroCells(), c.cells);
  }
  EXPECT_TRUE(script.finished()) << "no key is read after a successful load";
}

// Carriage returns are dropped wherever they stand, so CR LF files read like LF files.
TEST_F(Load, CarriageReturnsAreDropped) {
  for (const char* bytes : {"10\r\n5\r\n0.75\r\n11\r\n5\r\n1\r\nE\r\n",
                            "1\r0\n5\n0.7\r5\r\n11\n\r5\n1\nE"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(load(write(bytes)), 0);
    EXPECT_EQ(out, kExampleEcho);
    EXPECT_EQ(err, "");
    EXPECT_EQ(nonzeroCells(), kExampleCells);
  }
}

// A byte 26 ends the data like the end of the file.
TEST_F(Load, CtrlZEndsTheData) {
  std::string path = write("1\n1\n1\n\x1a" "2\n2\n1\nE\n");
  EXPECT_EQ(load(path), 0);
  EXPECT_EQ(out, "x:1 y:1 v:1\nx: y: v:\n");
  EXPECT_EQ(err, said(path, {": the data ends before the end mark E; the records before it are used"}));
  EXPECT_EQ(nonzeroCells(), (Cells{{{1, 1}, 1.0f}}));
}

// Only the first 20000 bytes (carriage returns not counted) are read: an E at byte
// 19999 still ends the data, one at byte 20000 is never seen.
TEST_F(Load, TwentyThousandByteLimit) {
  struct Case {
    std::string record;   // the last record before the E
    const char* lineEnd;  // of the 2499 filler records
    bool cut;
  };
  for (const Case& c : {Case{"1\n1\n1.\n", "\n", false}, Case{"1\n1\n1.\n", "\r\n", false},
                        Case{"1\n1\n1.0\n", "\n", true}}) {
    SCOPED_TRACE(testing::Message() << c.record.size() << (c.cut ? " cut" : ""));
    std::string data, echo;
    for (int i = 0; i < 2499; i++) {
      data += std::string("0") + c.lineEnd + "0" + c.lineEnd + "0.5" + c.lineEnd;
      echo += "x:0 y:0 v:0.5\n";
    }
    data += c.record + "E\n";
    echo += "x:1 y:1 v:" + c.record.substr(4, c.record.size() - 5) + "\n";
    echo += c.cut ? "x: y: v:\n" : "x:E y: v:\n";
    std::string path = write(data);
    EXPECT_EQ(load(path), 0);
    EXPECT_EQ(out, echo);
    EXPECT_EQ(err, c.cut ? said(path, {": the data is cut at 20000 bytes before the end mark E; "
                                       "the records before it are used"})
                         : "");
    EXPECT_EQ(nonzeroCells(), (Cells{{{0, 0}, 0.5f}, {{1, 1}, 1.0f}}));
  }
}

// Bytes of the file are echoed as glyphs, never as control bytes for the terminal.
TEST_F(Load, EchoShowsControlBytesAsGlyphs) {
  EXPECT_EQ(load(write("\x1b[\n2\n1\nE\n")), 0);
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(nonzeroCells(), (Cells{{{0, 2}, 1.0f}}));
}

// A file that cannot be read leaves the board all 0, says so with the reason and waits for
// one key.
TEST_F(Load, CannotOpen) {
  struct Case {
    std::string path;
    std::string extra;  // the line after "The file doesn't exist"
  };
  for (const Case& c : {Case{kDir + "missing.txt", "hazocell: " + kDir + "missing.txt: No such file or directory\n"},
                        Case{FIXTURES_DIR "/hazocell", "hazocell: " FIXTURES_DIR "/hazocell: Is a directory\n"}}) {
    SCOPED_TRACE(c.path);
    hazo::m[3][3] = 1;
    script.text("k");
    EXPECT_EQ(load(c.path), 1);
    EXPECT_EQ(err, "The file doesn't exist\n" + c.extra);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(nonzeroCells().empty());
    EXPECT_TRUE(script.finished()) << "one key is read";
  }
}

// The batch form echoes on standard error, in order with its messages, and never waits.
TEST_F(Load, BatchEchoesOnStandardError) {
  std::string path = kDir + "off_board.txt";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(hazo::batchLoad(path.c_str()), 0);
  script.text("k");
  EXPECT_EQ(hazo::batchLoad((kDir + "missing.txt").c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "x:64 y:0 v:1\nhazocell: " + path + " line 1: x 64 is off the board (0..63); record skipped\n"
            "x:0 y:32 v:1\nhazocell: " + path + " line 5: y 32 is off the board (0..31); record skipped\n"
            "x:-1 y:0 v:1\nhazocell: " + path + " line 7: x -1 is off the board (0..63); record skipped\n"
            "x:63 y:31 v:1\nx:E y: v:\nThe file doesn't exist\nhazocell: " + kDir + "missing.txt: No such file or directory\n");
  EXPECT_FALSE(script.finished()) << "no key is read";
}

// A Life pattern file, chosen by its name's ending: centred, or at --at; a live cell at
// 1 or at --degree, every other cell 0; nothing echoed, no key read.
TEST_F(Load, LifePatternFilesArePlaced) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<float> degree;
    std::optional<std::pair<int, int>> at;
    Cells cells;
  };
  const std::vector<Case> cases = {
      {"g.rle", "x = 3, y = 3\nbo$2bo$3o!\n", std::nullopt, std::nullopt,
       {{{31, 14}, 1.0f}, {{32, 15}, 1.0f}, {{30, 16}, 1.0f}, {{31, 16}, 1.0f}, {{32, 16}, 1.0f}}},
      {"g.cells", ".O\n..O\nOOO\n", 0.5f, std::pair{61, 29},
       {{{62, 29}, 0.5f}, {{63, 30}, 0.5f}, {{61, 31}, 0.5f}, {{62, 31}, 0.5f}, {{63, 31}, 0.5f}}},
      {"g.lif", "#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n", 0.25f, std::pair{0, 0},
       {{{1, 0}, 0.25f}, {{2, 1}, 0.25f}, {{0, 2}, 0.25f}, {{1, 2}, 0.25f}, {{2, 2}, 0.25f}}},
      {"g.LIFE", "#Life 1.05\n#P 0 0\n*\n", std::nullopt, std::pair{63, 31}, {{{63, 31}, 1.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hazo::m[5][5] = 0.5f;  // cleared by every load
    common::lifeLoading = {c.degree ? std::optional(std::pair{*c.degree, 0.0f}) : std::nullopt, c.at};
    EXPECT_EQ(load(dir.write(c.name, c.bytes)), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(nonzeroCells(), c.cells);
  }
  EXPECT_TRUE(script.finished()) << "no key is read after a successful load";
}

// A Life file that cannot be loaded leaves the board empty, says why with the file and
// line, and waits for a key as a missing file does; a rule other than Life's is noted.
TEST_F(Load, LifePatternFilesRefusedOrNoted) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::pair<int, int>> at;
    int code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"bad.rle", "#C\nx = 2, y = 1\n3o!", std::nullopt, 1,
       "hazocell: {} line 3: a cell right of the header's x = 2; not loaded\n"},
      {"big.cells", std::string(65, 'O'), std::nullopt, 1,
       "hazocell: {}: the pattern is 65 x 1 cells, larger than the board's 64 x 32; not loaded\n"},
      {"edge.rle", "x = 2, y = 2\n2o!", std::pair{63, 0}, 1,
       "hazocell: {}: the pattern's 2 x 2 cells at (63, 0) pass the edge of the board's 64 x 32; not loaded\n"},
      {"rule.rle", "x = 1, y = 1, rule = B36/S23\no!", std::nullopt, 0,
       "hazocell: {}: the file's rule \"B36/S23\" is not Life's B3/S23; the graded rule runs\n"},
      {"open.rle", "x = 1, y = 1\no", std::nullopt, 0,
       "hazocell: {}: the data ends before the end mark !; the cells before it are used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hazo::m[5][5] = 0.5f;
    common::lifeLoading = {std::nullopt, c.at};
    const std::string path = dir.write(c.name, c.bytes);
    if (c.code != 0) script.text("k");
    EXPECT_EQ(load(path), c.code);
    std::string want = c.err;
    want.replace(want.find("{}"), 2, path);
    EXPECT_EQ(err, want);
    EXPECT_EQ(nonzeroCells().size(), c.code == 0 ? 1u : 0u);
    EXPECT_TRUE(script.finished());
  }
  script.text("k");
  EXPECT_EQ(load(kDir + "missing.rle"), 1);
  EXPECT_EQ(err, "The file doesn't exist\nhazocell: " + kDir + "missing.rle: No such file or directory\n");
  EXPECT_TRUE(script.finished()) << "one key is read";
}

}  // namespace
