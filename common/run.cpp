// The text menu and the run loop of both programs, and the prompts they share.
#include "common/run.h"

#include <string>

#include "common/controls.h"
#include "tools.h"

namespace common {

char g = kNoKey;
char g2 = kNoKey;
std::int16_t cyclic = 1;
std::int16_t pause = 0;
std::int16_t stats = 0;
std::int32_t gen = 0;

namespace {
void writeMenu(const Program& program) {
  clrscr();
  textcolor(kMenuColour);
  writeOut(program.welcome);
  writeOut("\n");
  writeOut("1) Load from file\n");
  writeOut("2) Random\n");
  writeOut(cyclic ? "3) Cyclic (On)\n" : "3) Cyclic (Off)\n");
  writeOut("0) Exit\n");
}
}  // namespace

void complain(const Program& program, const std::string& message) {
  writeErrUtf8(std::string(program.name) + ": " + message + "\n");
}

std::string printable(const char* text) { return tools::shownBytes(text); }

std::vector<std::string> boardSettings(const Program& program) {
  std::vector<std::string> settings;
  const int columns = program.columns(), rows = program.rows();
  if (columns != 64 || rows != 32) settings.push_back("size " + std::to_string(columns) + "x" + std::to_string(rows));
  for (std::string& rule : program.ruleSettings()) settings.push_back(std::move(rule));
  return settings;
}

void menuLoop(const Program& program, const char* file) {
  g = kNoKey;
  if (file) {
    g = program.loadFile(file) == 0 ? '1' : kNoKey;
    if (g == '1') run(program);
  }
  while (g != '0') {
    writeMenu(program);
    g = static_cast<char>(getch());
    if (g == tools::kEsc) tools::exitProgram(0);
    switch (g) {
      case '1': program.loadEntry(); break;
      case '2': program.rnd(); break;
      case '3': cyclic = cyclic ? 0 : 1; break;
      default: break;
    }
    if (g == '1' || g == '2') run(program);
  }
}

namespace {

// One pass of the run: the statistics screen when asked for, the board frame, then the
// step to the next generation.
void frame(const Program& program, RunControls& controls) {
  if (stats) program.stts();
  controls.beforeFrame();
  program.paint();
  program.trans();
  // 32-bit count that wraps like the original long rather than overflowing.
  gen = static_cast<std::int32_t>(static_cast<std::uint32_t>(gen) + 1u);
}

}  // namespace

void run(const Program& program) {
  IniGraphics();
  program.iniPalette();
  g2 = kNoKey;
  gen = 0;
  RunControls controls(program);
  const auto draw = [&] { frame(program, controls); };
  while (g2 != tools::kEsc) {
    // Frames go on until a key comes (while held, none go); the mouse is taken between
    // them, and an edit draws its frame at once.
    for (;;) {
      const int input = controls.held() ? tools::waitForInput() : tools::kbhitPaced();
      if (input == 1) break;
      if (input == tools::kMouseWaiting) {
        controls.pointer(draw);
      } else {
        frame(program, controls);
      }
    }
    g2 = static_cast<char>(getch());
    // The second byte of a two-byte key goes through p, s and the program's keys as
    // every byte does, but never through the controls.
    const bool scanCode = controls.scanCode(g2);
    if (g2 == 'p') {
      pause = 1;
    } else if (g2 == 's') {
      stats = 1;
    } else {
      program.runKey(g2);
      if (controls.key(g2, scanCode) == RunControls::step) frame(program, controls);
    }
    controls.keyDone();
  }
  closegraph();
}

bool readPercentage(const Program& program, const char* prompt, std::int16_t& pct) {
  pct = -1;
  writeOut(prompt);
  while (pct < 0 || pct > 100) {
    long value = 0;
    std::string word;
    switch (readInt(value, &word)) {
      case IntRead::end:
        complain(program, "percentage: the input ended; no random board");
        return false;
      case IntRead::notANumber:
        complain(program, "percentage \"" + tools::shownName(word) +
                              "\": not a whole number; the rest of the line is ignored, type another");
        break;
      case IntRead::ok:
        if (value < 0 || value > 100) {
          complain(program, "percentage " + tools::shownName(word) + ": outside 0..100; type another");
        } else {
          pct = static_cast<std::int16_t>(value);
        }
        break;
    }
  }
  return true;
}

bool readFileName(const Program& program, FileName& filename) {
  // A refused name is shown up to this many bytes: a pasted megabyte stays off the screen.
  constexpr std::size_t kNameShown = 64;
  writeOut("Please enter the file name\n");
  std::string word;
  if (!readWord(word)) {
    complain(program, "file name: the input ended; nothing loaded");
    return false;
  }
  const char* why = nullptr;
  if (tools::nameLength(word) > kFileNameRoom) {
    why = "longer than 11 characters";
  } else if (word.find('\0') != std::string::npos) {
    why = "holds a zero byte";
  }
  if (why) {
    complain(program, "file name \"" + tools::shownName(word.substr(0, kNameShown)) +
                          (word.size() > kNameShown ? "...\"" : "\"") + ": " + why + "; nothing loaded");
    getch();
    return false;
  }
  word.copy(filename, word.size());
  filename[word.size()] = '\0';
  return true;
}

void loadEntry(const Program& program, FileName& filename) {
  if (!readFileName(program, filename) || program.loadFile(filename) != 0) g = kNoKey;
}

}  // namespace common
