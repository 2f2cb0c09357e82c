// The console: words and numbers over typed lines, standard input as a pipe or file,
// code page 437 output, and the terminal-only escapes.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <cstdio>
#include <string>

#include "backend.h"
#include "tests/support/command.h"
#include "tests/support/script.h"
#include "tools.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ScriptInput;

class ConsoleWords : public ::testing::Test {
 protected:
  void SetUp() override { tools::useInput(&script); }
  void TearDown() override { tools::useInput(nullptr); }
  ScriptInput script;
};

// The rest of a line stays for the next word read; getch reads past it, not into it.
TEST_F(ConsoleWords, RestOfLineIsForWordsNotKeys) {
  script.text("5 rest\nk12 34\n");
  long v = 0;
  ASSERT_EQ(readInt(v), IntRead::ok);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(getch(), 'k');
  std::string w;
  ASSERT_TRUE(readWord(w));
  EXPECT_EQ(w, "rest");
  ASSERT_EQ(readInt(v), IntRead::ok);
  EXPECT_EQ(v, 12);  // the line after the key
  ASSERT_EQ(readInt(v), IntRead::ok);
  EXPECT_EQ(v, 34);  // two numbers on one line answer two reads
  EXPECT_EQ(readInt(v), IntRead::end);
  EXPECT_FALSE(readWord(w));
  EXPECT_EQ(getch(), 27);
}

// One readInt on a script: the result, the value, and the bad word.
TEST_F(ConsoleWords, ReadIntTable) {
  struct Case {
    const char* input;
    IntRead result;
    long value;
    const char* bad;
  };
  const Case cases[] = {
      {"42\n", IntRead::ok, 42, ""},
      {"-1\n", IntRead::ok, -1, ""},
      {"+7\n", IntRead::ok, 7, ""},
      {"-0\n", IntRead::ok, 0, ""},
      {"2147483648\n", IntRead::ok, 2147483648L, ""},
      {"99999999999999999999\n", IntRead::ok, LONG_MAX, ""},
      {"-99999999999999999999\n", IntRead::ok, LONG_MIN, ""},
      {"-9223372036854775808\n", IntRead::ok, LONG_MIN, ""},
      {"\n\n  \t\n  8  \n", IntRead::ok, 8, ""},  // empty lines are skipped
      {"9\r\n", IntRead::ok, 9, ""},
      {"17", IntRead::ok, 17, ""},  // a last line without its newline
      {"abc\n", IntRead::notANumber, 0, "abc"},
      {"1e2\n", IntRead::notANumber, 0, "1e2"},
      {"12x\n", IntRead::notANumber, 0, "12x"},
      {"-\n", IntRead::notANumber, 0, "-"},
      {"", IntRead::end, 0, ""},
      {"\n \n", IntRead::end, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScriptInput input;
    input.text(c.input);
    tools::useInput(&input);
    long v = 0;
    std::string bad;
    EXPECT_EQ(readInt(v, &bad), c.result);
    if (c.result == IntRead::ok) {
      EXPECT_EQ(v, c.value);
      // The word as typed, for a message about a number out of range.
      std::istringstream words(c.input);
      std::string word;
      words >> word;
      EXPECT_EQ(bad, word);
    } else {
      EXPECT_EQ(bad, c.bad);
    }
  }
}

// A word that is no number takes the rest of its line with it, so the next read starts
// on a fresh line.
TEST_F(ConsoleWords, NotANumberDiscardsItsLine) {
  script.text("abc 5 6\n7\n");
  long v = 0;
  EXPECT_EQ(readInt(v), IntRead::notANumber);
  ASSERT_EQ(readInt(v), IntRead::ok);
  EXPECT_EQ(v, 7);
}

// Changing the input forgets what was kept of the old one's line.
TEST_F(ConsoleWords, UseInputForgetsKeptRest) {
  script.text("1 2\n");
  long v = 0;
  ASSERT_EQ(readInt(v), IntRead::ok);
  ScriptInput other;
  other.text("9\n");
  tools::useInput(&other);
  ASSERT_EQ(readInt(v), IntRead::ok);
  EXPECT_EQ(v, 9);
}

TEST(Cp437, ConvertsToUtf8) {
  struct Case {
    std::string in, out, glyphs;
  };
  const Case cases[] = {
      {"\xA0", "\xC3\xA1", "\xC3\xA1"},                        // á
      {"\x80\x9B", "\xC3\x87\xC2\xA2", "\xC3\x87\xC2\xA2"},    // Ç ¢
      {"\xB0\xDB\xFE", "\xE2\x96\x91\xE2\x96\x88\xE2\x96\xA0", "\xE2\x96\x91\xE2\x96\x88\xE2\x96\xA0"},  // ░ █ ■
      {"\xE1\xFF", "\xC3\x9F\xC2\xA0", "\xC3\x9F\xC2\xA0"},    // ß, no-break space
      {"ab\n", "ab\n", "ab\xE2\x97\x99"},                      // ◙ for the line feed
      {"\x01\x1A\x7F", "\x01\x1A\x7F", "\xE2\x98\xBA\xE2\x86\x92\xE2\x8C\x82"},  // ☺ → ⌂
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(tools::cp437ToUtf8(c.in), c.out);
    EXPECT_EQ(tools::cp437GlyphsToUtf8(c.in), c.glyphs);
  }
}

// ---- Standard input and output of a real process ----

// Runs a shell command and returns what it wrote to standard output, then "rc=N".
std::string runShell(const std::string& command) {
  return testing_support::commandOutput(command + "; echo rc=$?");
}


const std::string kProbe = CONSOLE_PROBE_BIN;

// From a pipe or file, keys and lines share one stream in order: a byte per key, a line
// per line read, and at the end every key is Esc and kbhit says so.
TEST(ConsolePipe, KeysAndLinesShareTheStream) {
  struct Case {
    const char* name;
    std::string input;
    const char* ops;
    std::string expected;
  };
  const Case cases[] = {
      {"bytes_then_sticky_end", "a\n\x1b[A", "kkkkkkhkw",
       "key 97\nkey 10\nkey 27\nkey 91\nkey 65\nkey 27\nhit 1\nkey 27\nword end\n"},
      {"line_then_keys", "12 34\nxy\n", "ikik", "int 12\nkey 120\nint 34\nkey 121\n"},
      {"line_without_newline", "5 6", "iiik", "int 5\nint 6\nint end\nkey 27\n"},
      // The end is known once read: through a pipe, kbhit cannot tell before the writer
      // has closed it.
      {"empty", "", "khiw", "key 27\nhit 1\nint end\nword end\n"},
      {"bad_word", "ten 3\n4\n", "ii", "bad ten\nint 4\n"},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.write(c.name, c.input);
    EXPECT_EQ(runShell(kProbe + " " + c.ops + " < " + file), c.expected + "rc=0\n");
    EXPECT_EQ(runShell("cat " + file + " | " + kProbe + " " + c.ops), c.expected + "rc=0\n");
  }
}

// kbhit on a pipe that is open but quiet says no at once; getch then waits for the byte.
TEST(ConsolePipe, KbhitDoesNotWaitForAQuietPipe) {
  EXPECT_EQ(runShell("{ sleep 1; printf x; } | " + kProbe + " hkk"), "hit 0\nkey 120\nkey 27\nrc=0\n");
}

// Output that is not a terminal holds only the texts: no screen clearing, no colours.
TEST(ConsolePipe, NoEscapesWhenNotATerminal) {
  EXPECT_EQ(runShell(kProbe + " cck < /dev/null"), "key 27\nrc=0\n");
}

}  // namespace
