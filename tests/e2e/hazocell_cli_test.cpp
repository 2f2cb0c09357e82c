// The built hazocell as a user meets it: a whole session scripted through a pipe, batch
// mode with its CSV, and the report when no display can open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace {

const std::string kMenuOn =
    "Wellcome to Hazo Life!\n\n1) Load from file\n2) Random\n3) Cyclic (On)\n0) Exit\n";
const std::string kMenuOff =
    "Wellcome to Hazo Life!\n\n1) Load from file\n2) Random\n3) Cyclic (Off)\n0) Exit\n";

// A launch with no display reachable unless the test asks for SDL's dummy driver.
e2e::Launch hazocell(std::vector<std::string> args = {}) {
  e2e::Launch l;
  l.program = HAZOCELL_BIN;
  l.args = std::move(args);
  l.cwd = FIXTURES_DIR "/e2e";
  l.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  return l;
}

e2e::Launch withDummyWindow(e2e::Launch l) {
  l.env.push_back("SDL_VIDEODRIVER=dummy");
  return l;
}

}  // namespace

TEST(HazocellSession, MenuKeysThroughAPipe) {
  struct Case {
    const char* input;
    std::string out;
    int exitCode;
  };
  for (const Case& c : {Case{"0", kMenuOn, 0},
                        Case{"\x1b", kMenuOn, 0},
                        Case{"", kMenuOn, 0},  // end of input reads as Esc
                        Case{"3x30", kMenuOn + kMenuOff + kMenuOff + kMenuOn, 0}}) {
    SCOPED_TRACE(c.input);
    auto o = e2e::run(hazocell(), c.input);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.exitCode, c.exitCode);
  }
}

TEST(HazocellSession, LoadEchoesRecordsThenRuns) {
  REQUIRE_WINDOW();
  auto o = e2e::run(withDummyWindow(hazocell()), "1blinker.txt\n");
  EXPECT_EQ(o.out, kMenuOn + "Please enter the file name\n" +
                       "x:10 y:5 v:1\nx:11 y:5 v:1\nx:12 y:5 v:1\nx:E y: v:\n" + kMenuOn);
  EXPECT_EQ(o.exitCode, 0);
}

TEST(HazocellSession, RefusedLoadsReturnToTheMenu) {
  struct Case {
    const char* input;
    const char* errHas;
  };
  for (Case c : {Case{"1nothere.txt\nk0", "The file doesn't exist\n"},
                 Case{"1twelve_chars.txt\nk0", "longer than 11 characters"}}) {
    SCOPED_TRACE(c.input);
    auto o = e2e::run(hazocell(), c.input);
    EXPECT_EQ(o.out, kMenuOn + "Please enter the file name\n" + kMenuOn);
    EXPECT_NE(o.err.find(c.errHas), std::string::npos) << o.err;
    EXPECT_EQ(o.exitCode, 0);
  }
}

// hazocell FILE loads as the load entry does, without its prompt, and runs at once: the
// run takes the Esc, so the menu reads on. A file that cannot be loaded gets the entry's
// message and key wait ('k'), then the menu. The path is longer than a typed name may be.
TEST(HazocellSession, FileArgumentLoadsThenRuns) {
  REQUIRE_WINDOW();
  struct Case {
    std::string file;
    const char* input;
    std::string out, err;
  };
  for (const Case& c :
       {Case{FIXTURES_DIR "/e2e/blinker.txt", "\x1b" "30",
             "x:10 y:5 v:1\nx:11 y:5 v:1\nx:12 y:5 v:1\nx:E y: v:\n" + kMenuOn + kMenuOff, ""},
        Case{"nothere.txt", "k0", kMenuOn, "The file doesn't exist\nhazocell: nothere.txt: No such file or directory\n"}}) {
    SCOPED_TRACE(c.file);
    auto o = e2e::run(withDummyWindow(hazocell({c.file})), c.input);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.exitCode, 0);
  }
}

TEST(HazocellSession, PromptsTakeTwoNumbersFromOneLine) {
  REQUIRE_WINDOW();
  auto o = e2e::run(withDummyWindow(hazocell()), "2abc\n101 50 50\n0");
  EXPECT_EQ(o.out, kMenuOn + "Around what percentage should be with cells? (0-100)\n" +
                       "Around what percentage of it should be with 1's? (0-100)\n" + kMenuOn);
  EXPECT_NE(o.err.find("\"abc\""), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("101"), std::string::npos) << o.err;
  EXPECT_EQ(o.exitCode, 0);
}

TEST(HazocellSession, EndOfInputAtAPromptReturnsToTheMenu) {
  for (const char* input : {"2", "250\n", "1"}) {
    SCOPED_TRACE(input);
    auto o = e2e::run(hazocell(), input);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err.find("Error cargando"), std::string::npos);
  }
}

TEST(HazocellSession, NoDisplayGivesTheFailureReport) {
  auto o = e2e::run(hazocell(), "2100 100\n");
  const std::string prompts = "Around what percentage should be with cells? (0-100)\n"
                              "Around what percentage of it should be with 1's? (0-100)\n";
  ASSERT_EQ(o.out.substr(0, kMenuOn.size() + prompts.size()), kMenuOn + prompts);
  std::string report = o.out.substr(kMenuOn.size() + prompts.size());
  const std::string head = "Error cargando gr\xC3\xA1" "ficos: \n";  // á in UTF-8
  const std::string tail = "\nCualquier tecla para finalizar... ";
  ASSERT_GE(report.size(), head.size() + tail.size());
  EXPECT_EQ(report.substr(0, head.size()), head);
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  std::string why = report.substr(head.size(), report.size() - head.size() - tail.size());
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  EXPECT_EQ(o.exitCode, 1);
}

TEST(HazocellBatch, CensusOfEveryStep) {
  auto o = e2e::run(hazocell({"--batch", "--generations", "3", "--load", "blinker.txt"}), "");
  EXPECT_EQ(o.out, "generation,s1,s2,s3,s4\n1,3,2045,0,0\n2,3,2045,0,0\n3,3,2045,0,0\n");
  EXPECT_EQ(o.err, "x:10 y:5 v:1\nx:11 y:5 v:1\nx:12 y:5 v:1\nx:E y: v:\n");
  EXPECT_EQ(o.exitCode, 0);
}

TEST(HazocellBatch, DumpOfTheFinalBoard) {
  auto o = e2e::run(hazocell({"--batch", "--generations", "1", "--load", "blinker.txt", "--dump", "-"}), "");
  ASSERT_EQ(o.exitCode, 0);
  const std::string census = "generation,s1,s2,s3,s4\n1,3,2045,0,0\n";
  ASSERT_EQ(o.out.substr(0, census.size()), census);
  std::string dump = o.out.substr(census.size());
  EXPECT_EQ(dump.substr(0, 6), "x,y,v\n");
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 2049);
  EXPECT_NE(dump.find("\n11,4,1\n11,5,1\n11,6,1\n"), std::string::npos);
  EXPECT_NE(dump.find("\n10,5,0\n"), std::string::npos);
  EXPECT_NE(dump.find("\n0,0,0\n0,1,0\n"), std::string::npos);
}

TEST(HazocellBatch, SameSeedSameBoard) {
  auto args = std::vector<std::string>{"--batch", "--generations", "5", "--random", "40,30",
                                       "--seed", "2024", "--dump", "-"};
  auto a = e2e::run(hazocell(args), "");
  auto b = e2e::run(hazocell(args), "");
  ASSERT_EQ(a.exitCode, 0);
  EXPECT_EQ(a.out, b.out);
  args[6] = "2025";
  EXPECT_NE(e2e::run(hazocell(args), "").out, a.out);
}

// The version comes from the build, written once for both programs.
TEST(HazocellCli, VersionIsTheBuildsVersion) {
  auto o = e2e::run(hazocell({"--version"}), "");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.out, std::string("hazocell ") + CELLS_VERSION + "\n");
}

TEST(HazocellBatch, ExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* errHas;
  };
  for (const Case& c : {Case{{"--batch", "--generations", "1", "--load", "nothere.txt"}, 1,
                             "The file doesn't exist\n"},
                        Case{{"--batch"}, 2, "hazocell: --batch: needs --generations N\nTry 'hazocell --help' for more information.\n"},
                        Case{{"--batch", "--generations", "-5"}, 2, "--generations"},
                        Case{{"--nonsense"}, 2, "hazocell: unknown option \"--nonsense\"\nTry 'hazocell --help' for more information.\n"},
                        // The null device takes any number of outputs: nothing there is lost.
                        Case{{"--batch", "--generations", "1", "--dump", "/dev/null", "--save", "/dev/null",
                              "--record", "/dev/null"},
                             0, ""},
                        Case{{"--help"}, 0, ""},
                        Case{{"--version"}, 0, ""}}) {
    SCOPED_TRACE(c.args[0]);
    auto o = e2e::run(hazocell(c.args), "");
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_NE(o.err.find(c.errHas), std::string::npos) << o.err;
  }
}

// SDL and the dozens of libraries behind it are loaded when the first window opens, so a
// batch run (recording or not) and a menu that starts no run never load them. The loader
// names every library it opens when LD_DEBUG=files is set.
TEST(HazocellStartUp, LoadsTheWindowsLibrariesOnlyForAWindow) {
  REQUIRE_WINDOW();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* input;
    bool window;
  };
  const std::string gif = e2e::tempDir() + "/r.gif";
  for (const Case& c : {Case{"batch", {"--batch", "--generations", "5", "--random", "30,20"}, "", false},
                        Case{"batch recording", {"--batch", "--generations", "2", "--record", gif}, "", false},
                        Case{"menu only", {}, "0", false},
                        Case{"window run", {}, "2100 100\n\x1b" "0", true}}) {
    SCOPED_TRACE(c.what);
    e2e::Launch l = c.window ? withDummyWindow(hazocell(c.args)) : hazocell(c.args);
    l.env.push_back("LD_DEBUG=files");
    auto o = e2e::run(l, c.input);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err.find("libSDL2") != std::string::npos, c.window) << o.err.substr(0, 2000);
  }
}

// A board of another size or rule in batch mode: --size 64x32 and the default rule given
// by name are the default board exactly; a larger board's dump and pattern file name its
// cells with as many characters as its coordinates need, and are read back (the dump bit
// for bit; the pattern file holds 9 characters a degree).
TEST(HazocellBatch, OtherSizesAndRules) {
  const std::vector<std::string> run = {"--batch", "--generations", "30", "--random", "35,40", "--seed", "3"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    return e2e::run(hazocell(args), "");
  };
  const auto plain = with({});
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_EQ(with({"--size", "64x32", "--rule", "1,2,3,4", "--live", "0.5", "--threads", "4"}).out, plain.out);
  EXPECT_NE(with({"--rule", "0.5,2,3,4.5"}).out, plain.out);
  EXPECT_NE(with({"--live", "0.4"}).out, plain.out);

  const std::string dir = testing::TempDir();
  const std::string dump = dir + "/big.csv", saved = dir + "/big.txt";
  const auto big = with({"--size", "150x120", "--dump", dump, "--save", saved});
  ASSERT_EQ(big.exitCode, 0) << big.err;
  EXPECT_EQ(std::count(big.out.begin(), big.out.end(), '\n'), 31);
  const auto back = [&](const std::string& file) {
    return e2e::run(hazocell({"--batch", "--generations", "0", "--size", "150x120", "--load", file, "--dump", "-"}), "");
  };
  const auto fromDump = back(dump);
  ASSERT_EQ(fromDump.exitCode, 0) << fromDump.err;
  EXPECT_EQ(fromDump.out.substr(fromDump.out.find("x,y,v")), e2e::readFile(dump));
  const auto fromPattern = back(saved);
  EXPECT_EQ(fromPattern.exitCode, 0);
  EXPECT_EQ(fromPattern.err.find("record skipped"), std::string::npos);
  EXPECT_NE(fromPattern.err.find("x:149 y:119 v:"), std::string::npos);
  // The same file on the default board names cells off it.
  const auto off = e2e::run(hazocell({"--batch", "--generations", "0", "--load", saved}), "");
  EXPECT_NE(off.err.find("longer than 2 characters"), std::string::npos);
}
