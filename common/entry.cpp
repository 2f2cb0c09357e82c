// The entry point both programs share: the command line, then --help, --version, batch
// mode or the menu, with the faults that escape them reported and the terminal restored.
#include "common/entry.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/batch.h"
#include "common/life_formats.h"
#include "common/outputs.h"
#include "common/save.h"
#include "tools.h"

namespace common {

namespace {

// A fault that escaped a run (a bug, or memory ran out): the display closes and the
// terminal comes back before the report, so that the report is readable and the shell
// usable.
void reportFault(const Program& program, const char* what) {
  closegraph();
  tools::restoreTerminal();
  complain(program, std::string("internal error: ") + what);
}

// --degree and --at place a Life pattern: with a batch run's --load of another format
// they would do nothing, a usage error; or empty.
std::string placesNoLifePattern(const Options& options) {
  if (!options.batch || !options.load || lifeFormatOf(*options.load) != LifeFormat::none) return {};
  const char* option = options.degree ? "--degree" : options.at ? "--at" : nullptr;
  if (!option) return {};
  return std::string(option) + ": only for a .rle, .cells, .lif or .life file, not --load \"" + *options.load + "\"";
}

// The interactive program: the display settings, the recording's file, then the menu
// (or a run of the pattern file named on the command line).
int runMenu(const Options& options, const Program& program) {
  tools::DisplaySettings settings;
  settings.title = program.title ? program.title : program.name;
  settings.display = options.display;
  settings.recordPath = options.record;
  settings.fps = options.fps;
  tools::configureDisplay(settings);
  std::string why;
  if (!tools::startRecording(settings, why)) {
    complain(program, why);
    return 1;
  }
  seedAndWrap(options);
  chosenSaveName = options.save.value_or("");
  menuLoop(program, options.file ? options.file->c_str() : nullptr);
  return 0;
}

}  // namespace

int programMain(int argc, char** argv, const Program& program, const BatchProgram& batch,
                bool hasViews, const char* version) {
  tools::openMissingStandardStreams();
  tools::installSignalHandlers();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParseResult parsed = parseOptions(args, hasViews);
  const Options& options = parsed.options;
  int code = 0;
  int signal = 0;
  if (!options.help && !options.version && parsed.error.empty()) parsed.error = outputsCollide(options);
  if (!options.help && !options.version && parsed.error.empty()) parsed.error = placesNoLifePattern(options);
  if (options.help) {
    // Through writeOut, which keeps the reason of a failed write for the report at the end
    // (the help is longer than the stream's buffer, so the first write already fails).
    writeOut(usage(program.name, hasViews));
  } else if (!parsed.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name,
                 tools::shownName(parsed.error).c_str(), program.name);
    code = 2;
  } else if (options.version) {
    std::printf("%s\n", version);
  } else {
    lifeLoading = {options.degree, options.at};
    try {
      // The board's size, rule and threads, before anything is loaded or filled.
      const std::string refused = batch.shape(options);
      if (!refused.empty()) {
        complain(program, refused);
        code = 2;
      } else {
        code = options.batch ? runBatch(options, program, batch) : runMenu(options, program);
      }
    } catch (const tools::ProgramExit& exit) {
      code = exit.code;
      signal = exit.signal;
    } catch (const std::exception& e) {
      reportFault(program, e.what());
      code = 1;
    } catch (...) {
      reportFault(program, "unknown exception");
      code = 1;
    }
    closegraph();
    std::string why;
    if (!tools::finishRecording(why)) {
      complain(program, why);
      if (code == 0) code = 1;
    }
  }
  if (signal) {
    std::fflush(stdout);
    tools::dieBySignal(signal);
  }
  // Output that never arrived is a failure, however well the rest went.
  std::string why;
  if (!tools::flushStandardOutput(why) && code == 0) {
    complain(program, "standard output: " + why);
    code = 1;
  }
  return tools::endProgram(code);
}

}  // namespace common
