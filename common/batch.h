// Batch mode: fill the board, step it N generations without graphics or key waits, and
// write the census of every step (and optionally the final board) as CSV.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "common/options.h"
#include "common/run.h"

namespace common {

class RunWatch;

// What a program plugs into batch mode and its own main.
struct BatchProgram {
  const char* censusHeader;  // "generation,s1,s2,s3,s4"
  const char* dumpHeader;    // "x,y,v"
  // Loads a pattern file with its echo lines on standard error; 0 loaded, 1 the file
  // cannot be opened, 2 the file was refused (the message is already written).
  int (*load)(const char* name);
  // The random filler without prompts, with percentages in 0..100.
  void (*fill)(int pct, int pct1);
  void (*trans)();
  // One census row after the header: "gen,s1,..." and a newline.
  void (*writeCensus)(std::FILE* out, std::int32_t gen);
  // The 2048 rows of the board after its header, x outer, y inner, degrees as %.9g.
  void (*writeDump)(std::FILE* out);
  // Draws generation gen of the board as paint does, without waiting for keys; used for
  // recording a batch run. componentView selects vekcell's second view.
  void (*drawFrame)(bool componentView);
  // Counts the census of the board in m again, as a step counts the board it makes.
  void (*recount)() = nullptr;
  // The census counters in the order of the census row, into counts; how many (4 or 12).
  int (*census)(std::int64_t* counts) = nullptr;
  // For a --dump file read back: the board emptied as a pattern file leaves the cells it
  // does not name, and one cell's degrees (degreesPerCell of them) stored.
  void (*clearBoard)() = nullptr;
  void (*setCell)(int x, int y, const float* degrees) = nullptr;
  // Marks the board in m afresh for the step's double route: whatever writes m other than
  // the step itself calls it before the next step (see the program's board.h).
  void (*boardChanged)() = nullptr;
  int degreesPerCell = 1;
  // The charts of --plot: a panel for each four census columns, their titles split by |.
  const char* censusPanels = nullptr;
  // Makes the board as the command line says (--size, --rule, --live, --threads) before
  // the first load or fill; a text saying why it cannot, or empty.
  std::string (*shape)(const Options& options) = nullptr;
};

// Writes one census row, "gen,c1,c2,...", and a newline, formatted without printf and
// written at once: batch mode writes a row for every step. At most 16 counts.
void writeCensusRow(std::FILE* out, std::int32_t gen, std::initializer_list<std::int64_t> counts);

int runBatch(const Options& options, const Program& program, const BatchProgram& batch);

// Flushes standard output at the end of a batch run. False once it has said why it could
// not ("standard output: cannot write the WHAT: WHY"); a signal meanwhile (a closed
// pipe's SIGPIPE) ends the program by it.
bool flushedAtEnd(const Program& program, const char* what);

// The steps of a batch run after generation done, up to options.generations: for each,
// trans, gen, its census row on standard output (but for --summary), its frame when
// recording, what watch makes of it (it may skip whole periods), and a check for signals. False, with the errno, when the census could not be written: the
// run stops at that generation. runBatch starts it at 0; a test can start it near the top
// of the range.
bool runSteps(const Options& options, const BatchProgram& batch, RunWatch& watch, std::int32_t done,
              int& writeError);

// The whole entry point: options, then --help, --version, batch mode or the menu loop;
// catches ProgramExit, and any other exception as an internal error (reported, exit code
// 1), closing the display, finishing a recording and restoring the terminal either way.
// Returns the exit code.
int programMain(int argc, char** argv, const Program& program, const BatchProgram& batch,
                bool hasViews, const char* version);

}  // namespace common
