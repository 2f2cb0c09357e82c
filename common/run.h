// The menu loop and run loop that both programs share, and the state they keep between
// runs. Each program supplies its own board, rules, drawing, statistics and loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/game.h"

namespace common {

// What g and g2 hold before a key is read, and what g is set to when no run is to start:
// the number 2, which is no key of the menu or the run (the menu key '2' is 50).
constexpr char kNoKey = 2;
// Menu text colour: light blue.
constexpr int kMenuColour = 9;

// Menu and run state. g is the last menu key (kNoKey: no run is to start), g2 the last key
// of the run loop. cyclic, pause and stats carry from one run to the next; gen counts the
// steps of the current run.
extern char g;
extern char g2;
extern std::int16_t cyclic;
extern std::int16_t pause;
extern std::int16_t stats;
extern std::int32_t gen;


// What sets the board apart from the default 64 x 32 board under the default rule, for the
// status and the plot's title: "size 128x64" and the program's ruleSettings; none for the
// default board.
std::vector<std::string> boardSettings(const Program& program);

// Resets g to kNoKey and runs the menu until '0'; Esc ends the program with exit code 0.
// With a file, that file is loaded first as the load entry loads a typed name (its echo,
// its messages and, when it cannot be loaded, the key wait), and a run starts on it
// before the menu is shown; the name may be of any length.
void menuLoop(const Program& program, const char* file = nullptr);
// One run: graphics, palette, frames and steps until Esc, then closegraph.
void run(const Program& program);

// Writes prompt, then reads whole numbers until one lies in 0..100 (the prompt is not
// repeated). A word that is no number is reported and the rest of its line discarded.
// False at the end of input.
bool readPercentage(const Program& program, const char* prompt, std::int16_t& pct);

// The name typed at the load entry: at most 11 characters (UTF-8 code points, up to four
// bytes each) and a terminating zero.
constexpr std::size_t kFileNameRoom = 11;
using FileName = char[4 * kFileNameRoom + 1];

// The shared part of the load entry: "Please enter the file name\n", then one word into
// filename (at most 11 characters). A longer word is refused with a message and a key
// wait. False when no name was taken (refused, or end of input).
bool readFileName(const Program& program, FileName& filename);
// The load entry, menu key 1: readFileName, then program.loadFile; g becomes kNoKey when
// no run is to start.
void loadEntry(const Program& program, FileName& filename);

// The "program: what: why" form of our own messages, written to standard error.
void complain(const Program& program, const std::string& message);
// Pattern files: a byte 26 (Ctrl-Z) ends the data, and an upper-case E wherever it
// stands ends the records.
constexpr char kCtrlZ = 26;
constexpr char kEndMark = 'E';
// Bytes from a file made harmless for a message, shown as the echo shows them: control
// bytes as their code page 437 glyphs, so that a message cannot act on the terminal.
std::string printable(const char* text);

// Keeps a 16-bit census counter's type honest when adding one.
inline void bump(std::int16_t& counter) { counter = static_cast<std::int16_t>(counter + 1); }

}  // namespace common
