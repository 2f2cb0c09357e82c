// Every text of hazocell, byte for byte in code page 437 (all of them happen to be plain
// ASCII). Only the console converts them to UTF-8.
#pragma once

namespace hazo::texts {

// Menu
inline constexpr char kWelcome[] = "Wellcome to Hazo Life!\n";

// Random board
inline constexpr char kPromptPct[] = "Around what percentage should be with cells? (0-100)\n";
inline constexpr char kPromptPct1[] = "Around what percentage of it should be with 1's? (0-100)\n";

// Board frame legend
inline constexpr char kTitle[] = "Hazo Game of Life";
inline constexpr char kRunKeys[] = "(P)ause   (S)tats";
inline constexpr char kEscToExit[] = "Esc to exit";

// Statistics screen
inline constexpr char kStatsTitle[] = "Hazo Life Stats";
inline constexpr char kGenerations[] = "Number of Generations:";
inline constexpr char kCellsOne[] = "Number of cells=1:";
inline constexpr char kCellsZero[] = "Number of cells=0:";
inline constexpr char kCellsHigh[] = "Number of 0.5<=cells<1:";
inline constexpr char kCellsLow[] = "Number of 0<cells<0.5:";
inline constexpr char kPressAnyKey[] = "Press any key...";

// Pattern files
inline constexpr char kFileMissing[] = "The file doesn't exist\n";
inline constexpr char kEchoX[] = "x:";
inline constexpr char kEchoY[] = " y:";
inline constexpr char kEchoV[] = " v:";

// Batch mode
inline constexpr char kCensusHeader[] = "generation,s1,s2,s3,s4";
inline constexpr char kDumpHeader[] = "x,y,v";

}  // namespace hazo::texts
