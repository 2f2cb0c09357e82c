// Batch mode: the census of every step as CSV, the final board on request, and a headless
// recording of the frames.
#include "common/batch.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/dump.h"
#include "common/outputs.h"
#include "common/save.h"
#include "common/study.h"
#include "tools.h"

namespace common {

namespace {

// Writes the final board, to standard output or into its file (opened before the run) put
// in place whole; false (with a message) when it could not be written.
bool writeDumpTo(const Program& program, const BatchProgram& batch, const std::string& path,
                 tools::OutputFile& file) {
  const bool toStdout = path == "-";
  const std::string name = toStdout ? "standard output" : tools::shownName(path);
  std::FILE* out = toStdout ? stdout : file.stream();
  errno = 0;
  std::fprintf(out, "%s\n", batch.dumpHeader);
  batch.writeDump(out);
  int err = 0;
  if (toStdout) {
    if (std::fflush(out) != 0 || std::ferror(out)) err = errno ? errno : EIO;
  } else {
    err = file.commit();
  }
  if (err) {
    endIfInterrupted(err);
    complain(program, name + ": cannot write the dump: " + std::strerror(err));
    // A closed pipe (SIGPIPE) ends the program by its signal once this is said.
    tools::checkSignal();
  }
  return err == 0;
}

// The census could not be written: says why, and where the run stopped when it had
// begun. A closed pipe (SIGPIPE) ends the program by its signal once this is said.
int censusLost(const Program& program, int err, const std::string& stopped) {
  endIfInterrupted(err);
  complain(program, std::string("standard output: cannot write the census: ") + std::strerror(err) + stopped);
  tools::checkSignal();
  return 1;
}

// "3.4 GB": a byte count in decimal units, to two or three figures.
std::string sizeText(long long bytes) {
  const char* units[] = {"bytes", "kB", "MB", "GB", "TB"};
  double v = static_cast<double>(bytes);
  int u = 0;
  while (v >= 1000 && u < 4) {
    v /= 1000;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, u > 0 && v < 100 ? "%.1f %s" : "%.0f %s", v, units[u]);
  return text;
}

// "42 s", "12 min 05 s", "11 h 27 min", "31 days 10 h".
std::string durationText(double seconds) {
  long long s = static_cast<long long>(std::min(seconds, 1e15) + 0.5);
  char text[48];
  if (s < 60) {
    std::snprintf(text, sizeof text, "%lld s", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  } else if (s < 2 * 86400) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld days %lld h", s / 86400, s / 3600 % 24);
  }
  return text;
}

// The progress line of a long run on a terminal: generations done, the rate, the time left
// and the recording's size so far. It appears once the run has lasted a second, is
// rewritten a few times a second and is erased when the steps end, however they end.
class Progress {
 public:
  Progress(std::int32_t done, std::int32_t steps, bool recording)
      : wanted_(tools::progressLineWanted()), recording_(recording), first_(done), steps_(steps), start_(Clock::now()) {}
  ~Progress() { tools::clearProgress(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void after(std::int32_t gen) {
    // The clock is read every 64 steps: a step can take a microsecond.
    if (!wanted_ || (gen & 63) != 0) return;
    Clock::time_point now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    double rate = static_cast<double>(gen - first_) / seconds;
    std::string text = std::to_string(gen) + " of " + std::to_string(steps_) + " generations, " +
                       std::to_string(static_cast<long long>(rate)) + "/s, " +
                       durationText(static_cast<double>(steps_ - gen) / rate) + " left";
    if (recording_) text += ", " + sizeText(tools::recordingBytes()) + " recorded";
    tools::showProgress(text);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool wanted_;
  bool recording_;
  std::int32_t first_, steps_;
  Clock::time_point start_;
  Clock::time_point shown_{};
};

// The frame of the current generation, when recording.
void recordFrame(const Options& options, const BatchProgram& batch) {
  if (!options.record.empty()) batch.drawFrame(options.view == "components");
}

}  // namespace

// The random generator from --seed, else from the clock once, and the edges from --cyclic:
// the start of batch mode and of the menu alike.
void seedAndWrap(const Options& options) {
  if (options.seed) {
    tools::srand(*options.seed);
  } else {
    tools::randomize();
  }
  cyclic = options.cyclic;
}

void writeCensusRow(std::FILE* out, std::int32_t gen, std::initializer_list<std::int64_t> counts) {
  // 11 characters for gen and 21 (",-9223372036854775808") for each count, and the newline.
  char line[11 + 16 * 21 + 1];
  char* end = line + sizeof line - 1;
  char* p = std::to_chars(line, end, gen).ptr;
  for (std::int64_t count : counts) {
    if (end - p < 21) break;
    *p++ = ',';
    p = std::to_chars(p, end, count).ptr;
  }
  *p++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(p - line), out);
}

int runBatch(const Options& options, const Program& program, const BatchProgram& batch) {
  if (options.seeds) return runSeeds(options, program, batch);
  seedAndWrap(options);
  tools::DisplaySettings settings;
  settings.title = program.name;
  settings.display = "none";
  settings.recordPath = options.record;
  settings.recordFps = 10;
  std::string why;
  if (!tools::startRecording(settings, why)) {
    complain(program, why);
    return 1;
  }
  RunFiles files;
  if (!openRunFiles(options, program, files)) return 1;
  if (options.load) {
    if (loadBoard(program, batch, *options.load) != 0) return 1;
  } else if (options.random) {
    batch.fill(options.random->first, options.random->second);
  }

  if (!options.record.empty()) {
    tools::configureDisplay(settings);
    IniGraphics();
    program.iniPalette();
  }

  // The census can run to millions of rows: a large buffer keeps the writes few. A
  // recorded step costs a frame's encoding, next to which a write per row is nothing, and
  // a census that cannot be written is then found at once, not thousands of frames on.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, options.record.empty() ? _IOFBF : _IOLBF, sizeof buffer);
  // --summary gives one row at the end instead of a row for every step.
  errno = 0;
  std::printf("%s\n", options.summary ? summaryHeader(batch).c_str() : batch.censusHeader);
  // An output that cannot be written is found before the first step, not after them all.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return censusLost(program, errno ? errno : EIO, "");
  gen = 0;
  recordFrame(options, batch);
  RunWatch watch(options, program, batch);
  int writeError = 0;
  if (!runSteps(options, batch, watch, 0, writeError))
    return censusLost(program, writeError, "; the run stopped at generation " + std::to_string(gen));
  // The summary row comes before a dump to standard output.
  if (!watch.finish(options, files)) return 1;
  if (options.dump && !writeDumpTo(program, batch, *options.dump, files.dump)) return 1;
  return flushedAtEnd(program, "census") ? 0 : 1;
}

bool runSteps(const Options& options, const BatchProgram& batch, RunWatch& watch, std::int32_t done,
              int& writeError) {
  const std::int32_t steps = *options.generations;
  Progress progress(done, steps, !options.record.empty());
  // Counting up to steps, never past it, so that steps may be the largest int32.
  for (std::int32_t step = done; step < steps;) {
    ++step;
    batch.trans();
    gen = step;
    errno = 0;
    if (!options.summary) batch.writeCensus(stdout, gen);
    if (std::ferror(stdout)) {
      writeError = errno ? errno : EIO;
      endIfInterrupted(writeError);
      return false;
    }
    recordFrame(options, batch);
    step = watch.after(step, steps);
    // A signal is a flag read, cheap enough for every step; a frame being recorded makes a
    // step slow enough that waiting for the next thousand would be felt.
    tools::checkSignal();
    progress.after(step);
  }
  return true;
}

}  // namespace common
