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


// Writes one census row, "gen,c1,c2,...", and a newline, formatted without printf and
// written at once: batch mode writes a row for every step. At most 16 counts.
void writeCensusRow(std::FILE* out, std::int32_t gen, std::initializer_list<std::int64_t> counts);

int runBatch(const Options& options, const Program& program, const BatchProgram& batch);


// The steps of a batch run after generation done, up to options.generations: for each,
// trans, gen, its census row on standard output (but for --summary), its frame when
// recording, what watch makes of it (it may skip whole periods), and a check for signals. False, with the errno, when the census could not be written: the
// run stops at that generation. runBatch starts it at 0; a test can start it near the top
// of the range.
bool runSteps(const Options& options, const BatchProgram& batch, RunWatch& watch, std::int32_t done,
              int& writeError);

// The random generator from --seed, else from the clock once, and the edges from
// --cyclic: the start of batch mode and of the menu alike.
void seedAndWrap(const Options& options);


}  // namespace common
