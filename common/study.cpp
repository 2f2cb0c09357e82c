// What batch mode keeps of a run beyond its census rows: the first repeat and the census
// row of --summary, the census over the generations for --plot, the last board for
// --save; and --seeds, which runs one board per seed on all processors.
#include "common/study.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/dump.h"
#include "common/outputs.h"
#include "common/save.h"
#include "tools.h"

namespace common {

namespace {

// A chart reads well with up to this many columns of samples; longer runs share them.
constexpr std::int64_t kChartColumns = 2000;

// The census columns of the header, "s1,s2,s3,s4", without "generation,".
std::string censusColumns(const BatchProgram& batch) {
  const std::string header = batch.censusHeader;
  return header.substr(header.find(',') + 1);
}

// What the four classes of every census group count.
constexpr const char* kClasses[] = {"= 1", "= 0", "0.5 to under 1", "the rest"};

// The settings of the run, for the chart's title.
std::string runSettings(const Options& options, const Program& program) {
  std::string source = "an empty board";
  if (options.load) {
    source = printable(options.load->c_str());
  } else if (options.random) {
    source = "random " + std::to_string(options.random->first) + "," + std::to_string(options.random->second) +
             ", " + (options.seed ? "seed " + std::to_string(*options.seed) : "seed from the clock");
  }
  std::string settings = std::string(program.name) + ": " + source + ", wrap-around " + (options.cyclic ? "on" : "off");
  for (const std::string& setting : boardSettings(program)) settings += ", " + setting;
  return settings + ", " + std::to_string(*options.generations) + " generations";
}

}  // namespace

std::string summaryHeader(const BatchProgram& batch) {
  return "seed," + censusColumns(batch) + ",first_repeat,period";
}

std::string summaryRow(const std::string& seed, const BatchProgram& batch, const std::optional<Repeat>& repeat) {
  std::int64_t counts[16];
  const int n = batch.census(counts);
  std::string row = seed;
  for (int i = 0; i < n; ++i) row += "," + std::to_string(counts[i]);
  if (repeat)
    row += "," + std::to_string(repeat->at) + "," + std::to_string(repeat->period);
  else
    row += ",,";
  return row + "\n";
}

RunWatch::RunWatch(const Options& options, const Program& program, const BatchProgram& batch)
    : program_(program), batch_(batch), mayJump_(!options.plot && options.record.empty()) {
  const bool repeats = options.summary || options.seeds;
  plot_ = options.plot.has_value();
  if (!repeats && !plot_) return;
  // No step has counted the board of generation 0.
  batch.recount();
  if (repeats) repeats_.emplace(program, batch, boardHash, *options.generations);
  if (plot_) {
    const std::int64_t samples = static_cast<std::int64_t>(*options.generations) + 1;
    perColumn_ = (samples + kChartColumns - 1) / kChartColumns;
    std::int64_t counts[16];
    const int n = batch.census(counts);
    low_.resize(static_cast<std::size_t>(n));
    high_.resize(static_cast<std::size_t>(n));
    sample();
  }
}

void RunWatch::sample() {
  std::int64_t counts[16];
  batch_.census(counts);
  const bool fresh = samples_ % perColumn_ == 0;
  for (std::size_t k = 0; k < low_.size(); ++k) {
    const float v = static_cast<float>(counts[k]);
    if (fresh) {
      low_[k].push_back(v);
      high_[k].push_back(v);
    } else {
      low_[k].back() = std::min(low_[k].back(), v);
      high_[k].back() = std::max(high_[k].back(), v);
    }
  }
  ++samples_;
}

std::int32_t RunWatch::after(std::int32_t gen, std::int32_t last) {
  if (plot_) sample();
  if (!repeats_) return gen;
  const std::optional<Repeat> repeat = repeats_->see(gen);
  if (!repeat || !mayJump_) return gen;
  return gen + (last - gen) / repeat->period * repeat->period;
}

const std::optional<Repeat>& RunWatch::repeat() {
  static const std::optional<Repeat> none;
  return repeats_ ? repeats_->found() : none;
}

bool openRunFiles(const Options& options, const Program& program, RunFiles& files) {
  struct Output {
    const std::optional<std::string>& path;
    tools::OutputFile& file;
    const char* failure;
  };
  for (const Output& o : {Output{options.dump, files.dump, "cannot write the dump"},
                          Output{options.save, files.save, "cannot write the board"},
                          Output{options.plot, files.plot, "cannot draw the chart"}}) {
    // "-" for --dump and --save is standard output, which needs no opening.
    if (!o.path || (&o.file != &files.plot && *o.path == "-")) continue;
    std::string why;
    if (&o.file == &files.plot && !tools::chartReady(*o.path, why)) {
      complain(program, tools::shownName(*o.path) + ": " + o.failure + ": " + why);
      return false;
    }
    if (const int err = o.file.open(*o.path)) {
      complain(program, tools::shownName(*o.path) + ": " + o.failure + ": " + std::strerror(err));
      return false;
    }
  }
  return true;
}

bool RunWatch::finish(const Options& options, RunFiles& files) {
  if (options.summary)
    std::fputs(summaryRow(options.seed ? std::to_string(*options.seed) : "", batch_, repeat()).c_str(), stdout);
  if (options.save) {
    const std::string name = *options.save == "-" ? "standard output" : tools::shownName(*options.save);
    std::string why, note;
    if (*options.save == "-") {
      errno = 0;
      if (savePattern(program_, program_.board(), "-", stdout, why, note) && std::fflush(stdout) != 0)
        why = std::strerror(errno ? errno : EIO);
    } else if (savePattern(program_, program_.board(), *options.save, files.save.stream(), why, note)) {
      if (const int err = files.save.commit()) why = std::strerror(err);
    }
    if (!why.empty()) {
      complain(program_, name + ": cannot write the board: " + why);
      // A closed pipe (SIGPIPE) ends the program by its signal once this is said.
      tools::checkSignal();
      return false;
    }
    if (!note.empty()) complain(program_, name + ": " + note);
  }
  if (options.plot) {
    tools::Chart chart;
    chart.title = runSettings(options, program_);
    chart.xLabel = "generation";
    chart.x1 = static_cast<double>(*options.generations);
    chart.dx = static_cast<double>(perColumn_);
    const std::vector<std::string> names = split(censusColumns(batch_), ',');
    const std::vector<std::string> panels = split(batch_.censusPanels, '|');
    for (std::size_t p = 0; p < panels.size(); ++p) {
      tools::ChartPanel panel{panels[p], {}};
      for (std::size_t k = 4 * p; k < 4 * p + 4 && k < low_.size(); ++k)
        panel.lines.push_back(tools::ChartLine{names[k] + ": " + kClasses[k % 4], low_[k], high_[k]});
      chart.panels.push_back(std::move(panel));
    }
    std::string why;
    if (!tools::writeChart(*options.plot, files.plot.stream(), chart, why)) {
      complain(program_, tools::shownName(*options.plot) + ": cannot draw the chart: " + why);
      return false;
    }
    if (const int err = files.plot.commit()) {
      complain(program_, tools::shownName(*options.plot) + ": cannot draw the chart: " + std::strerror(err));
      return false;
    }
  }
  return true;
}

void stepWatched(const Options& options, const BatchProgram& batch, RunWatch& watch) {
  const std::int32_t last = *options.generations;
  for (std::int32_t step = 0; step < last;) {
    batch.trans();
    ++step;
    tools::checkSignal();
    step = watch.after(step, last);
  }
}

std::string seedRow(std::uint32_t seed, const Options& options, const Program& program, const BatchProgram& batch) {
  tools::srand(seed);
  batch.fill(options.random->first, options.random->second);
  RunWatch watch(options, program, batch);
  stepWatched(options, batch, watch);
  return summaryRow(std::to_string(seed), batch, watch.repeat());
}

namespace {

// The rows of --seeds on their way to standard output. They wait here rather than in the
// stream's buffer, so that a write that fails tells which row it cut: the rows of every
// seed before stoppedAt are whole in the output, and a run from stoppedAt gives the rest.
class SeedRows {
 public:
  explicit SeedRows(std::uint64_t first) : next_(first) {}
  // Adds the row of the next seed (or, with ofSeed false, the header); false once a write
  // has failed.
  bool add(const std::string& row, bool ofSeed = true) {
    text_ += row;
    if (ofSeed) ends_.push_back(text_.size());
    return text_.size() < kChunk || flush();
  }
  bool flush() {
    errno = 0;
    const std::size_t written = std::fwrite(text_.data(), 1, text_.size(), stdout);
    if (written < text_.size()) {
      error_ = errno ? errno : EIO;
      next_ += static_cast<std::uint64_t>(std::upper_bound(ends_.begin(), ends_.end(), written) - ends_.begin());
      return false;
    }
    next_ += ends_.size();
    text_.clear();
    ends_.clear();
    return true;
  }
  int error() const { return error_; }
  std::uint64_t stoppedAt() const { return next_; }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  std::uint64_t next_;  // the seed of the first row not yet written
  std::string text_;
  std::vector<std::size_t> ends_;  // where each row of text_ ends
  int error_ = 0;
};

}  // namespace

int runSeeds(const Options& options, const Program& program, const BatchProgram& batch) {
  cyclic = options.cyclic;
  const std::uint32_t first = options.seeds->first;
  const std::uint64_t count = std::uint64_t{options.seeds->second} - first + 1;
  const int jobs = options.jobs > 0 ? options.jobs : tools::processorCount();
  // Unbuffered: the rows are gathered in SeedRows. The header is written at once, so that
  // an output that cannot be written is found before the first run, not after them all;
  // the first row that cannot be written stops the run, as the rows after it would be lost.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  SeedRows rows(first);
  std::string why;
  bool ran = rows.add(summaryHeader(batch) + "\n", false) && rows.flush();
  if (ran)
    ran = tools::forEachInWorkers(
        count, jobs,
        [&](std::uint64_t i) { return seedRow(static_cast<std::uint32_t>(first + i), options, program, batch); },
        [&](std::uint64_t, const std::string& row) { return rows.add(row); }, why,
        [&](const std::string& fewer) { complain(program, "--seeds: " + fewer); });
  if (ran && !rows.error()) rows.flush();
  if (rows.error()) {
    // A write cut short by a signal that ends the program is no fault of the output.
    if (rows.error() == EINTR) tools::checkSignal();
    complain(program, std::string("standard output: cannot write the rows: ") + std::strerror(rows.error()) +
                          "; the run stopped at seed " + std::to_string(rows.stoppedAt()));
    // A closed pipe (SIGPIPE) ends the program by its signal once this is said.
    tools::checkSignal();
    return 1;
  }
  if (!ran) {
    std::fflush(stdout);
    complain(program, "--seeds: " + why);
    return 1;
  }
  return flushedAtEnd(program, "rows") ? 0 : 1;
}

}  // namespace common
