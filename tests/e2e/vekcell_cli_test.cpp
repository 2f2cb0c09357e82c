// The built vekcell as a user meets it: a session scripted through a pipe and batch mode
// with its thirteen-column census and its two-component dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

const std::string kMenuOn =
    "Wellcome to VEK Life!\n\n1) Load from file\n2) Random\n3) Cyclic (On)\n0) Exit\n";
const std::string kMenuOff =
    "Wellcome to VEK Life!\n\n1) Load from file\n2) Random\n3) Cyclic (Off)\n0) Exit\n";
// Both questions stand together in the expected output because piped answers are not echoed
// between them.
const std::string kPrompts =
    "Around what percentage should be with life cells? (0-100)\n"
    "Around what percentage of it should be with (1,0)? (0-100)\n";
const std::string kHeader = "generation,s1,s2,s3,s4,s12,s22,s32,s42,s13,s23,s33,s43\n";

// The fixtures directory is the working directory, so tests can name pattern files without a path.
// With the display variables unset, a test that needs a window has to ask for the dummy driver
// itself.
e2e::Launch vekcell(std::vector<std::string> args = {}) {
  e2e::Launch l;
  l.program = VEKCELL_BIN;
  l.args = std::move(args);
  l.cwd = FIXTURES_DIR "/e2e";
  l.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return l;
}

}  // namespace

TEST(VekcellSession, MenuLoadAndPromptsThroughAPipe) {
  REQUIRE_WINDOW();
  auto dummy = vekcell();
  dummy.env.push_back("SDL_VIDEODRIVER=dummy");
  struct Case {
    const char* input;
    std::string out;
  };
  // Each input string holds the menu key and what follows it: in "230 10\n0" the 2 picks Random,
  // 30 and 10 answer the two prompts, and 0 leaves. In the last case the k brings up no further
  // menu.
  for (const Case& c :
       {Case{"3\x1b", kMenuOn + kMenuOff},
        Case{"1vblink.txt\n0", kMenuOn + "Please enter the file name\n" +
                                   "x:10 y:10 v:1,0\nx:11 y:10 v:1,0\nx:12 y:10 v:1,0\nx:E y: v:,\n" + kMenuOn},
        Case{"230 10\n0", kMenuOn + kPrompts + kMenuOn},
        Case{"1nothere.txt\nk0", kMenuOn + "Please enter the file name\n" + kMenuOn}}) {
    SCOPED_TRACE(c.input);
    auto o = e2e::run(dummy, c.input);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.exitCode, 0);
  }
}

// vekcell FILE: the echo, a run that takes the Esc, then the menu, which reads on.
TEST(VekcellSession, FileArgumentLoadsThenRuns) {
  REQUIRE_WINDOW();
  auto l = vekcell({FIXTURES_DIR "/e2e/vblink.txt"});
  l.env.push_back("SDL_VIDEODRIVER=dummy");
  // The literal is split because \x takes every hex digit after it, so "\x1b30" would be a single
  // escape. Esc ends the run, 3 switches Cyclic off and 0 exits.
  auto o = e2e::run(l, "\x1b" "30");
  EXPECT_EQ(o.out, "x:10 y:10 v:1,0\nx:11 y:10 v:1,0\nx:12 y:10 v:1,0\nx:E y: v:,\n" + kMenuOn + kMenuOff);
  EXPECT_EQ(o.exitCode, 0);
}

TEST(VekcellSession, NoDisplayGivesTheFailureReport) {
  auto o = e2e::run(vekcell(), "1vblink.txt\n");
  EXPECT_NE(o.out.find("Error cargando gr\xC3\xA1" "ficos: \n"), std::string::npos);
  EXPECT_EQ(o.exitCode, 1);
}

// The blinker of (1, 0) cells: its ends turn (1, 1) and the census settles after two steps.
TEST(VekcellBatch, BlinkerCensusOverFourSteps) {
  // After the generation come three groups of four counts, each adding up to the 64 x 32 = 2048
  // cells. In row 1 they are 3+2045, 2047+1 and 1+2045+2. The middle cell is still (1, 0) after
  // the first step and joins the two ends from the second on, which moves the last group to
  // 2045+3.
  auto o = e2e::run(vekcell({"--batch", "--generations", "4", "--load", "vblink.txt"}), "");
  EXPECT_EQ(o.out, kHeader +
                       "1,3,2045,0,0,2047,1,0,0,1,2045,2,0\n"
                       "2,3,2045,0,0,2048,0,0,0,0,2045,3,0\n"
                       "3,3,2045,0,0,2048,0,0,0,0,2045,3,0\n"
                       "4,3,2045,0,0,2048,0,0,0,0,2045,3,0\n");
  // In batch mode the echo of the loaded cells goes to the error stream, so standard output holds
  // nothing but the census.
  EXPECT_EQ(o.err, "x:10 y:10 v:1,0\nx:11 y:10 v:1,0\nx:12 y:10 v:1,0\nx:E y: v:,\n");
  EXPECT_EQ(o.exitCode, 0);
}

TEST(VekcellBatch, DumpOfTheFinalBoard) {
  auto o = e2e::run(vekcell({"--batch", "--generations", "1", "--load", "vblink.txt", "--dump", "-"}), "");
  ASSERT_EQ(o.exitCode, 0);
  // With "--dump -" the board follows the census on the same stream, so the dump is cut out from
  // its own header on.
  std::size_t at = o.out.find("x,y,l,d\n");
  ASSERT_NE(at, std::string::npos);
  std::string dump = o.out.substr(at);
  // One header line and 64 x 32 = 2048 cell rows.
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 2049);
  // Rows run through y before x, so the three cells of the blinker, now upright at x 11, are
  // neighbours in the text and one search checks them all.
  EXPECT_NE(dump.find("\n11,9,1,1\n11,10,1,0\n11,11,1,1\n"), std::string::npos);
  // The leading newline ties the match to the start of a row; without it "10,0,0,1" would match
  // too.
  EXPECT_NE(dump.find("\n0,0,0,1\n"), std::string::npos);
}

TEST(VekcellBatch, EmptyStartAndSeededRandomBoards) {
  // With neither --load nor --random every field is +0.0: no cell is live, and the death
  // rule turns every inner cell's death sum of 0 into nothing new.
  auto empty = e2e::run(vekcell({"--batch", "--generations", "0", "--dump", "-"}), "");
  ASSERT_EQ(empty.exitCode, 0);
  // This is the last cell of the board. No step runs for 0 generations, so its death is still 0,
  // whereas one step gives an empty cell death 1, as the dump test above expects.
  EXPECT_NE(empty.out.find("\n63,31,0,0\n"), std::string::npos);

  std::vector<std::string> args{"--batch", "--generations", "3", "--random", "50,20",
                                "--seed", "99", "--dump", "-"};
  auto a = e2e::run(vekcell(args), "");
  ASSERT_EQ(a.exitCode, 0);
  // The whole output is compared, census and dump, so the same seed has to repeat every generation
  // and not just the final board.
  EXPECT_EQ(e2e::run(vekcell(args), "").out, a.out);
}

TEST(VekcellBatch, ExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  for (const Case& c : {Case{{"--batch", "--generations", "1", "--load", "nothere.txt"}, 1},
                        Case{{"--batch", "--generations", "1", "--view", "sideways"}, 2},
                        Case{{"--view", "components"}, 2},
                        Case{{"--batch", "--generations", "1", "--view", "components"}, 2},
                        Case{{"--batch", "--generations", "1", "--view", "components", "--record", "/dev/null"}, 0}}) {
    SCOPED_TRACE(c.args.size() > 5 ? c.args[5] + " " + c.args.back() : c.args.back());
    EXPECT_EQ(e2e::run(vekcell(c.args), "").exitCode, c.exitCode);
  }
}

// vekcell on a board of another size and rule: --size 64x32 with the default rules given
// by name is the default board exactly; a 150 x 120 board's dump reads back bit for bit;
// a rule with other breakpoints gives another census.
TEST(VekcellBatch, OtherSizesAndRules) {
  const std::vector<std::string> run = {"--batch", "--generations", "30", "--random", "35,40", "--seed", "3"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    return e2e::run(vekcell(args), "");
  };
  const auto plain = with({});
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_EQ(with({"--size", "64x32", "--rule", "1,2,3,4/4,5,6,7", "--live", "0", "--threads", "4"}).out, plain.out);
  EXPECT_NE(with({"--rule", "1,2,3,4/4,5.5,6,7.5"}).out, plain.out);
  EXPECT_NE(with({"--live", "0.25"}).out, plain.out);

  const std::string dump = testing::TempDir() + "/vek_big.csv";
  const auto big = with({"--size", "150x120", "--dump", dump});
  ASSERT_EQ(big.exitCode, 0) << big.err;
  EXPECT_EQ(std::count(big.out.begin(), big.out.end(), '\n'), 31);
  const auto back =
      e2e::run(vekcell({"--batch", "--generations", "0", "--size", "150x120", "--load", dump, "--dump", "-"}), "");
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(back.out.substr(back.out.find("x,y,l,d")), e2e::readFile(dump));
  // Interactively, a board too large for the page is refused, naming the largest.
  const auto refused = e2e::run(vekcell({"--size", "320x161"}), "");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("vekcell: --size 320x161: too large to show (at most 320x160"), std::string::npos) << refused.err;
}
