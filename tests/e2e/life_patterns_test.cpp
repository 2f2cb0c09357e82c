// Life's pattern files with the built programs: the glider gun of patterns/ loaded by
// name at the menu and in batch mode, placed and graded as asked, and a board kept as RLE
// and loaded back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/gif_read.h"
#include "tests/e2e/process.h"
#include "tests/support/temp_dir.h"

namespace {

struct Program {
  const char* name;
  const char* bin;
  const char* live;  // a live cell's degrees in the dump
  const char* dead;
};
const Program kPrograms[] = {{"hazocell", HAZOCELL_BIN, "1", "0"}, {"vekcell", VEKCELL_BIN, "1,0", "0,1"}};

const std::string kGun = PATTERNS_DIR "/gun.rle";

// The gun's 36 cells, relative to its box's top-left.
std::set<std::pair<int, int>> gunCells(int x0, int y0) {
  const char* rows[] = {"........................O...........", "......................O.O...........",
                        "............OO......OO............OO", "...........O...O....OO............OO",
                        "OO........O.....O...OO..............", "OO........O...O.OO....O.O...........",
                        "..........O.....O.......O...........", "...........O...O....................",
                        "............OO......................"};
  std::set<std::pair<int, int>> cells;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 36; ++x)
      if (rows[y][x] == 'O') cells.insert({x0 + x, y0 + y});
  return cells;
}

e2e::Launch launch(const Program& p, std::vector<std::string> args) {
  e2e::Launch l;
  l.program = p.bin;
  l.args = std::move(args);
  l.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return l;
}

e2e::Outcome batch(const Program& p, std::vector<std::string> args) {
  args.insert(args.begin(), "--batch");
  return e2e::run(launch(p, std::move(args)), "");
}

// The cells of a dump that are not dead, and whether every one of them is degree.
std::set<std::pair<int, int>> liveCells(const std::string& dump, const Program& p, const std::string& degree,
                                        bool& allAtDegree) {
  std::set<std::pair<int, int>> cells;
  allAtDegree = true;
  std::istringstream in(dump);
  std::string row;
  std::getline(in, row);  // header
  while (std::getline(in, row)) {
    const std::size_t a = row.find(','), b = row.find(',', a + 1);
    const std::string value = row.substr(b + 1);
    if (value == p.dead) continue;
    cells.insert({std::stoi(row.substr(0, a)), std::stoi(row.substr(a + 1, b - a - 1))});
    allAtDegree = allAtDegree && value == degree;
  }
  return cells;
}

class LifePatterns : public testing::TestWithParam<Program> {
 protected:
  testing_support::TempDir scratch;
  std::string path(const std::string& name) { return scratch.file(name); }
};

// The gun by its name: centred at 1, or where --at puts it at --degree.
TEST_P(LifePatterns, GliderGunInBatch) {
  const Program& p = GetParam();
  const bool vek = std::string(p.name) == "vekcell";
  struct Case {
    std::vector<std::string> args;
    std::string degree;
    int x0, y0;
  };
  for (const Case& c : {Case{{}, p.live, 14, 11},
                        Case{{"--at", "28,23", "--degree", vek ? "0.5,0.25" : "0.5"}, vek ? "0.5,0.25" : "0.5", 28,
                             23}}) {
    SCOPED_TRACE(c.degree);
    std::vector<std::string> args = {"--generations", "0", "--load", kGun, "--dump", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const e2e::Outcome o = batch(p, args);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    bool atDegree = false;
    EXPECT_EQ(liveCells(o.out.substr(o.out.find('\n') + 1), p, c.degree, atDegree), gunCells(c.x0, c.y0));
    EXPECT_TRUE(atDegree);
  }
  const e2e::Outcome edge = batch(p, {"--generations", "0", "--load", kGun, "--at", "29,0"});
  EXPECT_EQ(edge.exitCode, 1);
  EXPECT_EQ(edge.err, std::string(p.name) + ": " + kGun +
                          ": the pattern's 36 x 9 cells at (29, 0) pass the edge of the board's 64 x 32; not loaded\n");
  const e2e::Outcome other = batch(p, {"--generations", "0", "--load", PATTERNS_DIR "/glider.txt", "--at", "1,1"});
  EXPECT_EQ(other.exitCode, 2);
  EXPECT_EQ(other.err.substr(0, other.err.find('\n')),
            std::string(p.name) + ": --at: only for a .rle, .cells, .lif or .life file, not --load \"" PATTERNS_DIR
                                  "/glider.txt\"");
}

// Typed at the menu's load entry, the short name loads the gun: the run's first frame
// shown is one that batch mode records for the gun's first generations.
TEST_P(LifePatterns, GliderGunByNameAtTheMenu) {
  REQUIRE_WINDOW();
  const Program& p = GetParam();
  e2e::Launch l = launch(p, {"--record", path("menu.gif"), "--fps", "10"});
  l.cwd = PATTERNS_DIR;
  l.env.push_back("SDL_VIDEODRIVER=dummy");
  e2e::Running running(l);
  running.write("1gun.rle\n");
  ASSERT_TRUE(e2e::waitForRecording(path("menu.gif")));
  running.write("\x1b" "0");
  const e2e::Outcome o = running.wait();
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  ASSERT_EQ(batch(p, {"--generations", "60", "--load", kGun, "--record", path("batch.gif")}).exitCode, 0);
  e2e::Gif menu, recorded;
  std::string why;
  ASSERT_TRUE(e2e::readGif(path("menu.gif"), menu, why)) << why;
  ASSERT_TRUE(e2e::readGif(path("batch.gif"), recorded, why)) << why;
  ASSERT_FALSE(menu.frames.empty());
  // The board's 320 rows; the legend below them is the same in both.
  const std::size_t boardPixels = 640 * 320;
  const auto& shown = menu.frames[0].pixels;
  const bool found = std::any_of(recorded.frames.begin(), recorded.frames.end(), [&](const e2e::Frame& f) {
    return std::equal(shown.begin(), shown.begin() + boardPixels, f.pixels.begin());
  });
  EXPECT_TRUE(found) << "the menu's run shows no frame of the gun's first 60 generations";
}

// --save FILE.rle keeps a board of live and dead cells, which loads back as the same
// board; a board of other degrees is not written, and the message says which cell.
TEST_P(LifePatterns, SavedRleLoadsBack) {
  const Program& p = GetParam();
  // vekcell's death rule makes degrees other than 0 and 1 from the first step on.
  const bool vek = std::string(p.name) == "vekcell";
  const e2e::Outcome saved = batch(p, {"--generations", vek ? "0" : "45", "--cyclic", "off", "--load", kGun, "--at",
                                       "3,20", "--save", path("gun45.rle"), "--dump", path("a.csv")});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_EQ(e2e::readFile(path("gun45.rle")).rfind("x = 64, y = 32, rule = B3/S23\n", 0), 0u);
  const e2e::Outcome loaded =
      batch(p, {"--generations", "0", "--load", path("gun45.rle"), "--dump", path("b.csv")});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  EXPECT_EQ(loaded.err, "");
  EXPECT_EQ(e2e::readFile(path("b.csv")), e2e::readFile(path("a.csv")));

  const e2e::Outcome graded =
      batch(p, {"--generations", "0", "--random", "35,40", "--seed", "9", "--save", path("r.rle")});
  EXPECT_EQ(graded.exitCode, 1);
  EXPECT_NE(graded.err.find(std::string(p.name) + ": " + path("r.rle") + ": cannot write the board: cell ("),
            std::string::npos)
      << graded.err;
  EXPECT_NE(graded.err.find(", and RLE holds only "), std::string::npos) << graded.err;
  EXPECT_FALSE(std::filesystem::exists(path("r.rle")));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LifePatterns, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
