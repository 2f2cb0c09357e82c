// Life's pattern files: what each reader makes of small files good and bad, the place of
// a pattern on a board, and RLE written and read back.
#include "common/life_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using common::LifeFormat;
using common::LifeRead;
using Cells = std::set<std::pair<int, int>>;

// Unrolls the runs into a set of (x, y) pairs, so run {0, 0, 3} gives (0,0), (1,0) and (2,0). A
// set forgets order, overlap and where one run ends and the next begins, so a test about the runs
// themselves has to compare p.runs instead.
Cells cellsOf(const common::LifePattern& p) {
  Cells cells;
  for (const common::LifeRun& r : p.runs)
    for (int k = 0; k < r.length; ++k) cells.insert({r.x + k, r.y});
  return cells;
}

// As (x, y) with y growing downward: the rows are .O., ..O and OOO, which is bob$2bo$3o! in RLE.
const Cells kGlider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};

TEST(LifeFormats, FormatByTheNamesEnding) {
  struct Case {
    const char* name;
    LifeFormat format;
  };
  // Case makes no difference, the last ending decides (x.rle.txt is none), and something must
  // stand before the dot: .rle and rle are none. The first entry spells out its type because the
  // loop deduces the list's element type from it.
  for (Case c : {Case{"gun.rle", LifeFormat::rle}, {"GUN.RLE", LifeFormat::rle}, {"a/b.cells", LifeFormat::cells},
                 {"x.lif", LifeFormat::life}, {"x.Life", LifeFormat::life}, {"glider.txt", LifeFormat::none},
                 {".rle", LifeFormat::none}, {"rle", LifeFormat::none}, {"-", LifeFormat::none},
                 {"x.rle.txt", LifeFormat::none}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(common::lifeFormatOf(c.name), c.format);
  }
}

// Each readable file: its box, its cells, its rule and a note.
TEST(LifeFormats, ReadsGoodFiles) {
  struct Case {
    const char* what;
    LifeFormat format;
    std::string data;
    // For RLE the box is what the header says, even where the cells fill less of it. The other
    // formats have no header size, so their box comes from the contents.
    int width, height;
    Cells cells;
    // The rule is expected as the file spells it, not brought to one form, and is empty where the
    // file gives none.
    std::string rule, note;
  };
  // Cells count from the box's corner whatever the file counts from. In the Life 1.05 case the
  // blocks put cells at (-4,7), (-3,8) and (-5..-3,9); less the corner (-5,7) that is the glider.
  // The 1.06 case subtracts (-1,-1) and lists one cell twice, as "+1 1" and "1 1". In "3$o3$!" the
  // last 3$ moves to row 6 of a box 4 high, which is accepted because no live cell follows.
  const std::vector<Case> cases = {
      {"rle glider", LifeFormat::rle, "#N Glider\n#C a comment\n#O us\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n", 3,
       3, kGlider, "B3/S23", ""},
      {"rle blanks, CRLF, counts across lines, text after !", LifeFormat::rle,
       "x=3,y=3\r\nb o b $ 2\r\nbo$3\no! trailing words\nmore\n", 3, 3, kGlider, "", ""},
      {"rle multi-state letters", LifeFormat::rle, "x = 3, y = 3\n.A.$..X$BCD!", 3, 3, kGlider, "", ""},
      {"rle #r rule, box larger than cells, row ends past the cells", LifeFormat::rle,
       "#r 23/36\nx = 5, y = 4\n3$o3$!", 5, 4, {{0, 3}}, "23/36", ""},
      {"rle header rule wins over #r", LifeFormat::rle, "#r 23/3\nx = 1, y = 1, rule = B36/S23\no!", 1, 1, {{0, 0}},
       "B36/S23", ""},
      {"rle bounded grid rule with its comma", LifeFormat::rle, "x = 1, y = 1, rule = B3/S23:T64,32\no!", 1, 1,
       {{0, 0}}, "B3/S23:T64,32", ""},
      {"rle without end mark", LifeFormat::rle, "x = 2, y = 1\n2o", 2, 1, {{0, 0}, {1, 0}}, "",
       "the data ends before the end mark !; the cells before it are used"},
      {"rle empty", LifeFormat::rle, "x = 0, y = 0\n!", 0, 0, {}, "", ""},
      {"cells glider with comments and * live", LifeFormat::cells, "!Name: glider\n!\n.O.\n..*\nOOO\n", 3, 3, kGlider,
       "", ""},
      {"cells short rows, blank row kept, trailing ones dropped", LifeFormat::cells, "O\n\n..O  \r\n\n\n", 3, 3,
       {{0, 0}, {2, 2}}, "", ""},
      {"life 1.06 relative to the centre", LifeFormat::life, "#Life 1.06\n#D glider\n0 -1\n1 0\n-1 1\n0 1\n+1 1\n1 1\n",
       3, 3, kGlider, "", ""},
      {"life 1.06 without cells", LifeFormat::life, "\n#Life 1.06\n", 0, 0, {}, "", ""},
      {"life 1.05 blocks", LifeFormat::life, "#Life 1.05\n#D glider in two blocks\n#R 23/3\n#P -5 7\n.*\n#P -5 8\n..*\n***\n",
       3, 3, kGlider, "23/3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LifeRead r = common::readLifeFormat(c.format, c.data);
    // An assertion, so a refused file ends the test here and the cases after it do not run; the
    // expectations below let the loop go on.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.pattern.width, c.width);
    EXPECT_EQ(r.pattern.height, c.height);
    EXPECT_EQ(cellsOf(r.pattern), c.cells);
    EXPECT_EQ(r.pattern.rule, c.rule);
    EXPECT_EQ(r.note, c.note);
  }
}

// The runs are joined: a row of 1000 live cells is one run.
TEST(LifeFormats, RunsStayFewForLongRows) {
  // Two counts with different live letters that touch: 500 + 500 must come out as one run of 1000.
  const LifeRead rle = common::readRle("x = 1000, y = 1\n500o500A!");
  ASSERT_EQ(rle.error, "");
  // Compared as runs, since cellsOf would give the same set for two runs of 500.
  EXPECT_EQ(rle.pattern.runs, (std::vector<common::LifeRun>{{0, 0, 1000}}));
  const LifeRead cells = common::readCells(std::string(1000, 'O'));
  ASSERT_EQ(cells.error, "");
  EXPECT_EQ(cells.pattern.runs, (std::vector<common::LifeRun>{{0, 0, 1000}}));
}

TEST(LifeFormats, RefusesBadFilesNamingTheLine) {
  struct Case {
    LifeFormat format;
    // A std::string rather than a C string, because one case holds a zero byte and needs its
    // length given.
    std::string data, error;
  };
  // Line numbers count the file's lines, comments included, not the pattern's rows. The 20-digit x
  // does not fit 64 bits and must still be reported as out of range. Coordinates of -1000000000
  // and 1000000000 are each allowed, but together span 2000000001 columns, so the span needs a
  // check of its own.
  const std::vector<Case> cases = {
      {LifeFormat::rle, "#C no header\n", "line 2: the file ends before the header \"x = W, y = H\""},
      {LifeFormat::rle, "#C\nbo$!", "line 2: expected the header \"x = W, y = H\""},
      {LifeFormat::rle, "x = 3\no!", "line 1: expected the header \"x = W, y = H\""},
      {LifeFormat::rle, "x = -3, y = 1\no!", "line 1: the header's x = \"-3\" is no whole number from 0 to 16777216"},
      {LifeFormat::rle, "x = 99999999999999999999, y = 1\n",
       "line 1: the header's x = \"99999999999999999999\" is no whole number from 0 to 16777216"},
      {LifeFormat::rle, "x = 3, y = 1, z = 2\n", "line 1: the header's field \"z\" is none of x, y and rule"},
      {LifeFormat::rle, "x = 3, y = 3\nbo$\n2bo$3oo!", "line 3: a cell right of the header's x = 3"},
      {LifeFormat::rle, "x = 3, y = 1\nbo$o!", "line 2: a cell below the header's y = 1"},
      {LifeFormat::rle, "x = 3, y = 1\n9999999999o!", "line 2: a run count larger than 16777216"},
      {LifeFormat::rle, "x = 3, y = 1\nbz!", "line 2: \"z\" is no RLE cell (b, o, ., A to X, $ or !)"},
      {LifeFormat::rle, "x = 3, y = 1\nY!", "line 2: \"Y\" is no RLE cell (b, o, ., A to X, $ or !)"},
      {LifeFormat::cells, "!c\n.O.\n.o.\n", "line 3: \"o\" is neither a dead cell . nor a live O or *"},
      {LifeFormat::cells, std::string(".\0O", 3), "line 1: byte 0 is neither a dead cell . nor a live O or *"},
      {LifeFormat::life, "0 0\n", "line 1: expected \"#Life 1.06\" or \"#Life 1.05\" first"},
      {LifeFormat::life, "", "line 1: expected \"#Life 1.06\" or \"#Life 1.05\" first"},
      {LifeFormat::life, "#Life 1.06\n1 2\n3\n",
       "line 3: expected \"x y\", two whole numbers of at most 1000000000 either way"},
      {LifeFormat::life, "#Life 1.06\n1 2 3\n",
       "line 2: expected \"x y\", two whole numbers of at most 1000000000 either way"},
      {LifeFormat::life, "#Life 1.06\n1000000001 0\n",
       "line 2: expected \"x y\", two whole numbers of at most 1000000000 either way"},
      {LifeFormat::life, "#Life 1.06\n-1000000000 0\n1000000000 0\n",
       "the cells span 2000000001 x 1, more than 16777216 a side"},
      {LifeFormat::life, "#Life 1.05\n#P 0 x\n*\n",
       "line 2: expected \"#P x y\", two whole numbers of at most 1000000000 either way"},
      {LifeFormat::life, "#Life 1.05\n#P 0 0\n.O\n", "line 3: \"O\" is neither a dead cell . nor a live *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // The whole message is compared, so rewording one in a reader means changing it here too.
    EXPECT_EQ(common::readLifeFormat(c.format, c.data).error, c.error);
  }
}

TEST(LifeFormats, LifesRuleInItsSpellings) {
  // With letters the halves may come in either order. Without them survival comes first, so 23/3
  // is Life and 3/23 below is not.
  for (const char* rule : {"B3/S23", "b3/s23", " B3 / S23 ", "S23/B3", "23/3"}) {
    SCOPED_TRACE(rule);
    EXPECT_TRUE(common::isLifeRule(rule));
  }
  // The bounded grid rule is refused here although readRle passes it on as a file's rule.
  for (const char* rule : {"B36/S23", "B3/S23:T64,32", "3/23", ""}) {
    SCOPED_TRACE(rule);
    EXPECT_FALSE(common::isLifeRule(rule));
  }
}

TEST(LifeFormats, PlacesCentredOrAtTheCorner) {
  struct Case {
    int width, height;
    // The corner asked for; nullopt centres the pattern.
    std::optional<std::pair<int, int>> at;
    int x, y;
    std::string error;
  };
  // Centring halves the free space and rounds down: 36 x 9 gives (64 - 36) / 2 = 14 and (32 - 9) /
  // 2 = 11. A corner may let the pattern just touch the edge: 28 + 36 = 64 fits, 29 + 36 = 65 does
  // not. A pattern larger than the board gets the size message even when a corner is given.
  const std::vector<Case> cases = {
      {36, 9, std::nullopt, 14, 11, ""},
      {3, 3, std::nullopt, 30, 14, ""},
      {64, 32, std::nullopt, 0, 0, ""},
      {0, 0, std::nullopt, 32, 16, ""},
      {36, 9, std::pair{28, 23}, 28, 23, ""},
      {36, 9, std::pair{0, 0}, 0, 0, ""},
      {65, 1, std::nullopt, 0, 0, "the pattern is 65 x 1 cells, larger than the board's 64 x 32"},
      {1, 33, std::pair{0, 0}, 0, 0, "the pattern is 1 x 33 cells, larger than the board's 64 x 32"},
      {36, 9, std::pair{29, 0}, 0, 0, "the pattern's 36 x 9 cells at (29, 0) pass the edge of the board's 64 x 32"},
      {36, 9, std::pair{0, 24}, 0, 0, "the pattern's 36 x 9 cells at (0, 24) pass the edge of the board's 64 x 32"},
      {1, 1, std::pair{1000000, 1000000}, 0, 0,
       "the pattern's 1 x 1 cells at (1000000, 1000000) pass the edge of the board's 64 x 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // No runs are set: the place follows from the box alone.
    common::LifePattern p;
    p.width = c.width;
    p.height = c.height;
    const common::LifePlace place = common::placeLife(p, 64, 32, c.at);
    EXPECT_EQ(place.error, c.error);
    // The x and y of a refused case are fillers and are not compared.
    if (!c.error.empty()) continue;
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.y, c.y);
  }
}

// Written RLE reads back as the same cells in the same box, rows longer than a line
// included, and holds no line over 70 characters.
TEST(LifeFormats, RleWrittenReadsBack) {
  struct Case {
    const char* what;
    int width, height;
    Cells cells;
  };
  // Corners has live cells in the last column and row, where a count off by one would show.
  // Stripes has 11 rows of 32 single cells, none of which join into longer runs, so its text has
  // to be broken over several lines.
  Cells stripes, corners = {{0, 0}, {63, 0}, {0, 31}, {63, 31}};
  for (int x = 0; x < 64; x += 2)
    for (int y = 0; y < 32; y += 3) stripes.insert({x, y});
  for (const Case& c : {Case{"empty", 64, 32, {}}, Case{"glider", 3, 3, kGlider}, Case{"corners", 64, 32, corners},
                        Case{"stripes", 64, 32, stripes}}) {
    SCOPED_TRACE(c.what);
    const std::string text =
        common::rleText(c.width, c.height, [&](int x, int y) { return c.cells.count({x, y}) > 0; });
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      // The length leaves out the newline, so a line of exactly 70 characters passes.
      EXPECT_LE(end - start, 70u);
      start = end + 1;
    }
    const LifeRead r = common::readRle(text);
    ASSERT_EQ(r.error, "");
    // An empty note also shows that the end mark ! was written, since readRle notes its absence.
    EXPECT_EQ(r.note, "");
    EXPECT_EQ(r.pattern.width, c.width);
    EXPECT_EQ(r.pattern.height, c.height);
    EXPECT_EQ(r.pattern.rule, "B3/S23");
    EXPECT_EQ(cellsOf(r.pattern), c.cells);
  }
  // Pins the exact spelling, which the round trip would not: dead cells at a row's end are dropped
  // (bo$, not bob$), a count of 1 is left out, and the last row ends in ! without a $.
  EXPECT_EQ(common::rleText(3, 3, [](int x, int y) { return kGlider.count({x, y}) > 0; }),
            "x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");
}

}  // namespace
