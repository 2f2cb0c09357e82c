// What batch mode keeps of a run beyond its census rows: the first repeat and the census
// row of --summary, the census over the generations for --plot, the last board for
// --save; and --seeds, which runs one board per seed on all processors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/batch.h"
#include "common/repeats.h"
#include "tools.h"

namespace common {

// "seed,s1,...,s4,first_repeat,period", the header of --summary and --seeds.
std::string summaryHeader(const BatchProgram& batch);
// One such row: the seed (empty when none was given), the census counters as they
// stand, and the first repeat (two empty fields when none was found).
std::string summaryRow(const std::string& seed, const BatchProgram& batch, const std::optional<Repeat>& repeat);

// The files a batch run writes at its end: --dump (but for standard output), --save and
// --plot.
struct RunFiles {
  tools::OutputFile dump, save, plot;
};
// Opens them before the run, and loads what a chart needs, so that an output that cannot
// be written is found before the first step. False once it has said why.
bool openRunFiles(const Options& options, const Program& program, RunFiles& files);

// Watches one batch run from the board now in m (generation 0), as the options ask.
class RunWatch {
 public:
  RunWatch(const Options& options, const Program& program, const BatchProgram& batch);
  // The board of generation gen is in m, and last is the run's last generation. Returns
  // the generation the run goes on from: gen, or, once the run is known to go round and
  // nothing needs the boards in between (no chart, no recording), gen plus as many whole
  // periods as fit before last, which is the same board.
  std::int32_t after(std::int32_t gen, std::int32_t last);
  // The first repeat within the generations so far (none when repeats are not watched);
  // to be sure, it may step the board on and put it back.
  const std::optional<Repeat>& repeat();
  // After the last step: the row of --summary on standard output, the board of --save
  // and the chart of --plot, each put in place whole. False, with the message written,
  // when one failed.
  bool finish(const Options& options, RunFiles& files);

 private:
  void sample();

  const Program& program_;
  const BatchProgram& batch_;
  std::optional<RepeatFinder> repeats_;
  bool mayJump_;
  // The chart's samples: for each census column, the least and greatest count of every
  // run of perColumn_ generations.
  bool plot_ = false;
  std::int64_t perColumn_ = 1;
  std::int64_t samples_ = 0;
  std::vector<std::vector<float>> low_, high_;
};

// The steps of a run that nothing but watch looks at, from the board now in m
// (generation 0) up to options.generations: after the first repeat only those that reach
// the last generation's board. --seeds steps each board so, and so does the Python module.
void stepWatched(const Options& options, const BatchProgram& batch, RunWatch& watch);

// One board of --seeds, from its seed to its row.
std::string seedRow(std::uint32_t seed, const Options& options, const Program& program, const BatchProgram& batch);

// --seeds A..B: a random board for each seed, stepped as asked, one summary row per
// seed in the order of the seeds, in worker processes (--jobs). The exit code.
int runSeeds(const Options& options, const Program& program, const BatchProgram& batch);

}  // namespace common
