// vekcell's own texts, byte for byte in code page 437: the menu, the prompts, the legend
// and the statistics screen.
#pragma once

namespace vek::texts {

inline constexpr const char* kWelcome = "Wellcome to VEK Life!\n";
// The screen title: the first text of the legend, and the window title.
inline constexpr const char* kTitle = "VEK Game of Life";

inline constexpr const char* kLifePrompt =
    "Around what percentage should be with life cells? (0-100)\n";
inline constexpr const char* kOneZeroPrompt =
    "Around what percentage of it should be with (1,0)? (0-100)\n";

// The rest of the legend below the board.
inline constexpr const char* kLegendViews = "(V)EK/projection in FL  (S)tats";
inline constexpr const char* kLegendKeys = "(P)ause  Esc to exit";

// The statistics screen: heading, the generation count and the twelve census labels in
// screen order, then the key prompt.
inline constexpr const char* kStatsTitle = "VEK Life Stats";
inline constexpr const char* kGenerations = "Number of Generations:";
inline constexpr const char* kCensusLabels[12] = {
    "Number of life=1 :",       "Number of life=0 :",
    "Number of 0.5<=life<1 :",  "Number of 0<life<0.5 :",
    "Number of death=1 :",      "Number of death=0 :",
    "Number of 0.5<=death<1 :", "Number of 0<death<0.5 :",
    "Number of projl=1 :",      "Number of projl=0 :",
    "Number of 0.5<=projl<1 :", "Number of 0<projl<0.5 :",
};
inline constexpr const char* kPressAnyKey = "Press any key...";

// Pattern files.
inline constexpr const char* kFileMissing = "The file doesn't exist\n";

}  // namespace vek::texts
