// The command line: valid combinations give the options asked for, and every malformed or
// contradictory one is refused with a message naming the option.
#include "common/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using common::Options;
using common::parseOptions;

namespace {
// Cuts a test's command line at spaces, the way a shell would for plain words. There is no
// quoting, so an argument that is empty or holds a space can't be written this way and has to be
// passed to parseOptions as a list.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::string w;
  for (char c : line) {
    // A space ends the current word. Empty words are dropped, so leading or doubled spaces add
    // nothing: "a  b" gives two words, not three.
    if (c == ' ') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w.push_back(c);
    }
  }
  // The last word has no space after it to push it out. Without this line "--batch" alone would
  // give an empty list.
  if (!w.empty()) out.push_back(w);
  return out;
}
}  // namespace

TEST(Options, NoArgumentsIsTheInteractiveProgram) {
  // The second argument tells the parser whether the program has views: false as for hazocell,
  // true as for vekcell.
  auto r = parseOptions({}, false);
  // An empty error means that the line was accepted; the tests read it before they trust the
  // options.
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.options.batch);
  EXPECT_EQ(r.options.cyclic, 1);
  EXPECT_FALSE(r.options.seed);
  EXPECT_EQ(r.options.display, "auto");
  // The default lies outside the values a user can give: 0 is a valid --fps, so -1 still tells
  // "not given" apart from it.
  EXPECT_EQ(r.options.fps, -1);
}

TEST(Options, BatchValuesAtTheirLimits) {
  // The numbers are the largest signed and unsigned 32-bit values. One more of either, 2147483648
  // generations or seed 4294967296, is in the table of refused lines further down. The pair 0,100
  // tries both ends of the percentage range at once.
  auto r = parseOptions(words("--batch --generations 2147483647 --seed 4294967295 --random 0,100 "
                              "--cyclic off --dump - --record a.gif"),
                        false);
  // ASSERT rather than EXPECT: it leaves the test on a refused line, before the optionals below
  // are dereferenced, which is undefined when they are empty.
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.batch);
  EXPECT_EQ(*r.options.generations, 2147483647);
  EXPECT_EQ(*r.options.seed, 4294967295u);
  EXPECT_EQ(r.options.random->first, 0);
  EXPECT_EQ(r.options.random->second, 100);
  EXPECT_EQ(r.options.cyclic, 0);
  EXPECT_EQ(*r.options.dump, "-");
  EXPECT_EQ(r.options.record, "a.gif");

  // The spelling with = must give the same as two separate words. Zero is the lowest count of
  // generations and must stay distinct from a missing --generations, which --batch refuses.
  auto eq = parseOptions(words("--batch --generations=0 --load=glider.txt"), false);
  ASSERT_EQ(eq.error, "");
  EXPECT_EQ(*eq.options.generations, 0);
  EXPECT_EQ(*eq.options.load, "glider.txt");
}

TEST(Options, StudyingRuns) {
  // The second percentage may be smaller than the first, as it is a share of the cells the first
  // one fills, not the end of a range. The seeds span all 32-bit values, and 1024 is the highest
  // --jobs accepted.
  auto r = parseOptions(words("--batch --generations 9 --random 30,10 --seeds 0..4294967295 --jobs 1024"), false);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.seeds->first, 0u);
  EXPECT_EQ(r.options.seeds->second, 4294967295u);
  EXPECT_EQ(r.options.jobs, 1024);
  // These outputs belong to a single run: the refused lines below include --summary and --plot
  // combined with --seeds.
  auto one = parseOptions(words("--batch --generations 9 --load a.csv --summary --save s.txt --plot c.svg"), false);
  ASSERT_EQ(one.error, "");
  EXPECT_TRUE(one.options.summary);
  EXPECT_EQ(*one.options.save, "s.txt");
  EXPECT_EQ(*one.options.plot, "c.svg");
  // Both ends of A..B may be the same seed. Only a range that runs backwards, such as 5..4, is
  // refused.
  EXPECT_EQ(parseOptions(words("--batch --generations 9 --random 1,1 --seeds 7..7"), false).error, "");
}

TEST(Options, InteractiveDisplayOptions) {
  // --display and --fps are for the interactive program only and are refused with --batch, while
  // --record and --seed are taken in both modes.
  auto r = parseOptions(words("--display terminal --fps 0 --record run.gif --seed 7 --cyclic on"), false);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.display, "terminal");
  EXPECT_EQ(r.options.fps, 0);
  EXPECT_EQ(*r.options.seed, 7u);
  EXPECT_EQ(*parseOptions(words("--save gun.rle"), false).options.save, "gun.rle");
}

// A word that is no option is the pattern file of the interactive program, at any length.
TEST(Options, FileArgument) {
  // The path comes to 9 + 300 + 4 = 313 characters, far past the 11 that the interactive menu
  // allows for a typed name.
  const std::string path = "patterns/" + std::string(300, 'x') + ".txt";
  // The path stands between two options, so the check of cyclic below shows that the scan goes on
  // after it.
  auto r = parseOptions({"--seed", "3", path, "--cyclic", "off"}, false);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(*r.options.file, path);
  EXPECT_EQ(r.options.cyclic, 0);
  EXPECT_FALSE(parseOptions({}, false).options.file);
}

// --view chooses what a recording draws, so it needs one.
TEST(Options, ViewOnlyWhereTheProgramHasViews) {
  EXPECT_EQ(parseOptions(words("--batch --generations 1 --view components --record a.gif"), true).error, "");
  EXPECT_EQ(parseOptions(words("--batch --generations 1 --view components"), true).error,
            "--view: needs --record FILE.gif");
  // The same line that passes above is refused once the program has no views. Only the refusal is
  // checked, not its wording.
  EXPECT_NE(parseOptions(words("--batch --generations 1 --view components --record a.gif"), false).error, "");
}

// --degree takes one degree in hazocell and two in vekcell, read as a pattern file's
// degree line; --at a cell. Both only where a pattern is loaded.
TEST(Options, PlacingALifePattern) {
  struct Case {
    const char* line;
    bool hasViews;
    // A pair in both programs: where only one degree is taken, the second is expected to be 0. An
    // empty optional means that the option was not given.
    std::optional<std::pair<float, float>> degree;
    std::optional<std::pair<int, int>> at;
    // The whole message, compared exactly; empty for a line that must be accepted.
    std::string error;
  };
  // The flag changes what is valid: "1,0" is good with views and refused without, and "1" the
  // other way round. 1e39 is a fine double but exceeds the largest 32-bit float, about 3.4e38. nan
  // and 0x1p0 are forms that the C library's number readers take, so the parser has to turn them
  // away itself. For --at, 1000000 is the last coordinate accepted and 1000001 the first refused.
  const std::vector<Case> cases = {
      {"gun.rle --degree .5 --at 3,4", false, std::pair{0.5f, 0.0f}, std::pair{3, 4}, ""},
      {"--degree=-1e-3 --at 0,0", false, std::pair{-0.001f, 0.0f}, std::pair{0, 0}, ""},
      {"--batch --generations 1 --load gun.rle --degree 1,0", true, std::pair{1.0f, 0.0f}, std::nullopt, ""},
      {"--degree 0.75,.25 --at 1000000,7", true, std::pair{0.75f, 0.25f}, std::pair{1000000, 7}, ""},
      {"--degree 1,0", false, std::nullopt, std::nullopt, "--degree: expected a finite number, got \"1,0\""},
      {"--degree 1", true, std::nullopt, std::nullopt, "--degree: expected L,D, two finite numbers, got \"1\""},
      {"--degree 1e39", false, std::nullopt, std::nullopt, "--degree: expected a finite number, got \"1e39\""},
      {"--degree nan", false, std::nullopt, std::nullopt, "--degree: expected a finite number, got \"nan\""},
      {"--degree 0x1p0", false, std::nullopt, std::nullopt, "--degree: expected a finite number, got \"0x1p0\""},
      {"--degree 1,", true, std::nullopt, std::nullopt, "--degree: expected L,D, two finite numbers, got \"1,\""},
      {"--at 3", false, std::nullopt, std::nullopt, "--at: expected X,Y with each 0..1000000, got \"3\""},
      {"--at -1,2", false, std::nullopt, std::nullopt, "--at: expected X,Y with each 0..1000000, got \"-1,2\""},
      {"--at 1000001,0", false, std::nullopt, std::nullopt,
       "--at: expected X,Y with each 0..1000000, got \"1000001,0\""},
      {"--batch --generations 1 --random 1,1 --degree 1", false, std::nullopt, std::nullopt,
       "--degree: needs --load FILE"},
      {"--batch --generations 1 --at 1,1", true, std::nullopt, std::nullopt, "--at: needs --load FILE"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows fail at the same source lines.
    SCOPED_TRACE(c.line);
    auto r = parseOptions(words(c.line), c.hasViews);
    EXPECT_EQ(r.error, c.error);
    // After a refusal nothing is expected of the options, so their values are compared for
    // accepted lines only.
    if (!c.error.empty()) continue;
    // Compares the optionals themselves: two empty ones are equal, so a nullopt row also proves
    // that the option stayed unset. The floats must match exactly, which holds for -1e-3 only if
    // it is rounded to the same float as the literal.
    EXPECT_EQ(r.options.degree, c.degree);
    EXPECT_EQ(r.options.at, c.at);
  }
}

// The scan stops at the first bad word, so --help after it still reports the error.
TEST(Options, HelpAnswersBeforeLaterWords) {
  // Looks at the help flag alone and leaves open what the error holds.
  EXPECT_TRUE(parseOptions(words("--help --bogus"), false).options.help);
  EXPECT_NE(parseOptions(words("--bogus --help"), false).error, "");
}

TEST(Options, RefusesMalformedAndContradictoryLines) {
  struct Case {
    const char* line;
    // A part of the message, not all of it. Just an option's name pins down which option is
    // blamed; a longer text pins the reason too.
    const char* mentions;
  };
  // Many rows sit just past a limit or break one rule only. 16384x16384 has both sides in range
  // but makes 268435456 cells, four times the 67108864 allowed. 1e2 equals 100, yet a percentage
  // must be written in plain digits. 1,2,2,4 fails because breakpoints must strictly increase, and
  // .png because nothing stands before the ending.
  for (Case c : {Case{"--seed 4294967296", "--seed"},
                 {"--seed -1", "--seed"},
                 {"--seed", "--seed: needs a value"},
                 {"--seed 12x", "--seed"},
                 {"--batch --generations 2147483648", "--generations"},
                 {"--batch --generations ten", "--generations: expected 0..2147483647, got \"ten\""},
                 {"--batch", "--batch: needs --generations"},
                 {"--generations 5", "only with --batch"},
                 {"--load x.txt", "only with --batch"},
                 {"--batch --generations 1 --random 50", "--random"},
                 {"--batch --generations 1 --random 101,5", "--random"},
                 {"--batch --generations 1 --random 5,-1", "--random"},
                 {"--batch --generations 1 --random 1e2,5", "--random"},
                 {"--batch --generations 1 --load a --random 1,1", "give one of them"},
                 {"--cyclic maybe", "--cyclic"},
                 {"--display x11", "--display"},
                 {"--fps fast", "--fps"},
                 {"--fps 1001", "--fps"},
                 {"--batch --generations 1 --generations 2", "given twice"},
                 {"--batch --batch --generations 1", "--batch: given twice"},
                 {"--batch --generations 1 --fps 30", "--fps: not with --batch"},
                 {"--batch --generations 1 --display window", "--display: not with --batch"},
                 {"--batch=yes --generations 1", "takes no value"},
                 {"--frobnicate", "unknown option \"--frobnicate\""},
                 {"a.txt b.txt", "unexpected argument \"b.txt\""},
                 {"--batch --generations 1 a.txt", "FILE: not with --batch"},
                 {"--dump=", "--dump"},
                 {"--batch --generations 1 --random 1,1 --seeds 5..4", "--seeds: expected A..B"},
                 {"--batch --generations 1 --random 1,1 --seeds 5", "--seeds: expected A..B"},
                 {"--batch --generations 1 --random 1,1 --seeds 1..4294967296", "--seeds: expected A..B"},
                 {"--batch --generations 1 --seeds 1..2", "--seeds: needs --random PCT,PCT1"},
                 {"--batch --generations 1 --random 1,1 --jobs 2", "--jobs: needs --seeds A..B"},
                 {"--batch --generations 1 --random 1,1 --seeds 1..2 --jobs 1025", "--jobs: expected 0..1024"},
                 {"--batch --generations 1 --random 1,1 --seeds 1..2 --seed 3", "--seed: not with --seeds"},
                 {"--batch --generations 1 --random 1,1 --seeds 1..2 --plot a.png", "--plot: not with --seeds"},
                 {"--batch --generations 1 --random 1,1 --seeds 1..2 --summary", "--summary: not with --seeds"},
                 {"--batch --generations 1 --plot chart.pdf", "--plot: expected a file name ending in .png or .svg"},
                 {"--batch --generations 1 --plot .png", "--plot: expected a file name"},
                 {"--size 0x32", "--size: expected WxH with W and H in 1..16384"},
                 {"--size 16385x1", "--size"},
                 {"--size 16384x16384", "at most 67108864 cells"},
                 {"--size 64", "--size"},
                 {"--size 64x32x2", "--size"},
                 {"--rule 1,2,3", "--rule: expected B1,B2,B3,B4, finite and increasing"},
                 {"--rule 1,2,2,4", "--rule"},
                 {"--rule 1,2,3,inf", "--rule"},
                 {"--rule 1,2,3,nan", "--rule"},
                 {"--rule 1,2,3,4,5", "--rule"},
                 {"--rule 1,2,3,4/4,5,6,7", "--rule"},
                 {"--rule 1e39,2e39,3e39,4e39", "--rule"},
                 {"--live 0.5x", "--live: expected a finite number"},
                 {"--live inf", "--live"},
                 {"--threads 1025", "--threads: expected 0..1024"},
                 {"--summary", "--summary: only with --batch"}}) {
    SCOPED_TRACE(c.line);
    // Parsed without views throughout, which is why the two-group rule 1,2,3,4/4,5,6,7 counts as
    // malformed here.
    auto r = parseOptions(words(c.line), false);
    // A line that is wrongly accepted fails as well: its error is empty, and no fragment is found
    // in an empty text.
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
  }
}

// The board's options: a size, breakpoints read as 32-bit floats (vekcell's in two
// groups), a live line and threads, in both modes.
TEST(Options, BoardSizeRuleAndLiveLine) {
  // 1x16384 takes the lowest and the highest side at once. The -1 after --rule and the -0.25 after
  // --live must be read as values, though they start with a dash.
  auto r = parseOptions(words("--batch --generations 1 --size 1x16384 --rule -1,0.1,2.5e0,4 --live -0.25 --threads 3"),
                        false);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.size, std::make_pair(1, 16384));
  EXPECT_EQ(r.options.rule, (std::vector<float>{-1, 0.1f, 2.5f, 4}));
  EXPECT_EQ(r.options.live, -0.25f);
  EXPECT_EQ(r.options.threads, 3);
  auto v = parseOptions(words("--size 100x37 --rule 1,2,3,4/4,5.5,6,7.5"), true);
  ASSERT_EQ(v.error, "");
  // The two groups end up in one flat list, the four before the slash first. The second group
  // starts at 4, where the first ended, so values need to increase only within a group.
  EXPECT_EQ(v.options.rule, (std::vector<float>{1, 2, 3, 4, 4, 5.5f, 6, 7.5f}));
  EXPECT_NE(parseOptions(words("--rule 1,2,3,4"), true).error.find("L1,L2,L3,L4/D1,D2,D3,D4"), std::string::npos);
  // The first group is valid; the repeated 5 in the second is enough to refuse the rule.
  EXPECT_NE(parseOptions(words("--rule 1,2,3,4/4,5,5,7"), true).error, "");
}

TEST(Options, UsageDescribesEveryOption) {
  std::string text = common::usage("vekcell", true);
  // Beside the options the list holds keys of the interactive program. A bare w would be found
  // inside many words, so the line break and indent around it tie the match to the start of a line
  // of its own.
  for (const char* option : {"--help", "--version", "--seed", "--cyclic", "--display", "--fps",
                             "--record", "--batch", "--generations", "--load", "--random", "--dump",
                             "--view", "FILE", "--save", "--degree DEGREE", "--at X,Y", "--plot", "--summary", "--seeds", "--jobs",
                             "Space ", "n, Right", "+, =", "\n  w "}) {
    SCOPED_TRACE(option);
    EXPECT_NE(text.find(option), std::string::npos);
  }
  // The help must not offer an option that the parser refuses for a program without views.
  EXPECT_EQ(common::usage("hazocell", false).find("--view"), std::string::npos);
}
