// The command line that both programs accept, parsed without side effects so that the
// parser can be tested and fuzzed on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace common {

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::uint32_t> seed;
  std::int16_t cyclic = 1;
  // The board: its size, the rule's breakpoints (4 values; vekcell 8, life then death),
  // the live line, and the threads of a step on a large board (0: one per processor).
  std::optional<std::pair<int, int>> size;  // W, H
  std::optional<std::vector<float>> rule;
  std::optional<float> live;
  int threads = 0;
  // Batch mode
  bool batch = false;
  std::optional<std::int32_t> generations;
  std::optional<std::string> load;
  std::optional<std::pair<int, int>> random;  // PCT, PCT1
  std::optional<std::string> dump;            // "-" is standard output
  std::optional<std::string> save;            // the last board as a pattern file; "-" as dump
  std::optional<std::string> plot;            // the census chart, .png or .svg
  bool summary = false;                       // one row: census, first repeat, period
  std::optional<std::pair<std::uint32_t, std::uint32_t>> seeds;  // --seeds A..B
  int jobs = 0;                               // worker processes; 0: one per processor
  // Display
  std::string display = "auto";               // auto, window, terminal
  std::string record;                         // GIF file, empty: none
  int fps = -1;                               // -1: the display's default pace
  std::string view = "projection";            // vekcell: projection or components
  // Life pattern files: a live cell's degrees (hazocell: the first), the box's top-left
  std::optional<std::pair<float, float>> degree;
  std::optional<std::pair<int, int>> at;
  // Interactive: a pattern file loaded as menu key 1 loads it, then run at once
  std::optional<std::string> file;

  bool operator==(const Options&) const = default;
};

// The largest board: columns and rows each, and cells in all.
constexpr int kMaxSide = 16384;
constexpr long long kMaxCells = 1LL << 26;

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is valid
};

// args excludes the program name. hasViews: the program knows --view (vekcell).
ParseResult parseOptions(const std::vector<std::string>& args, bool hasViews);

// The usage text, ending in a newline.
std::string usage(const char* program, bool hasViews);

}  // namespace common
