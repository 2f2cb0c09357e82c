// The command line of both programs: a table of options, each with its check, so that a
// bad value is named with what was expected.
#include "common/options.h"

#include <cstdlib>
#include <string_view>

namespace common {

namespace {

// A decimal number of digits only, within 0..max.
bool parseCount(const std::string& text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  value = v;
  return true;
}

std::string expected(const std::string& option, const char* what, const std::string& got) {
  return option + ": expected " + what + ", got \"" + got + "\"";
}

}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args, bool hasViews) {
  ParseResult result;
  Options& o = result.options;
  std::string& error = result.error;
  bool sawCyclic = false, sawDisplay = false, sawFps = false, sawView = false;

  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    std::string name = args[i];
    std::string value;
    bool inlineValue = false;
    if (name.rfind("--", 0) == 0) {
      std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inlineValue = true;
      }
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        error = name + ": needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto flag = [&](bool& target) {
      if (inlineValue) {
        error = name + ": takes no value";
        return;
      }
      target = true;
    };
    auto once = [&](bool seen) {
      if (seen) error = name + ": given twice";
      return !seen;
    };

    std::uint64_t n = 0;
    if (name == "--help" || name == "-h") {
      flag(o.help);
    } else if (name == "--version") {
      flag(o.version);
    } else if (name == "--batch") {
      flag(o.batch);
    } else if (name == "--seed") {
      if (!once(o.seed.has_value()) || !takeValue()) break;
      if (!parseCount(value, 4294967295u, n)) {
        error = expected(name, "0..4294967295", value);
      } else {
        o.seed = static_cast<std::uint32_t>(n);
      }
    } else if (name == "--generations") {
      if (!once(o.generations.has_value()) || !takeValue()) break;
      if (!parseCount(value, 2147483647u, n)) {
        error = expected(name, "0..2147483647", value);
      } else {
        o.generations = static_cast<std::int32_t>(n);
      }
    } else if (name == "--load") {
      if (!once(o.load.has_value()) || !takeValue()) break;
      if (value.empty()) {
        error = name + ": needs a file name";
      } else {
        o.load = value;
      }
    } else if (name == "--random") {
      if (!once(o.random.has_value()) || !takeValue()) break;
      std::size_t comma = value.find(',');
      std::uint64_t pct = 0, pct1 = 0;
      if (comma == std::string::npos || !parseCount(value.substr(0, comma), 100, pct) ||
          !parseCount(value.substr(comma + 1), 100, pct1)) {
        error = expected(name, "PCT,PCT1 with each 0..100", value);
      } else {
        o.random = std::make_pair(static_cast<int>(pct), static_cast<int>(pct1));
      }
    } else if (name == "--cyclic") {
      if (!once(sawCyclic) || !takeValue()) break;
      sawCyclic = true;
      if (value == "on") {
        o.cyclic = 1;
      } else if (value == "off") {
        o.cyclic = 0;
      } else {
        error = expected(name, "on or off", value);
      }
    } else if (name == "--dump") {
      if (!once(o.dump.has_value()) || !takeValue()) break;
      if (value.empty()) {
        error = name + ": needs a file name, or - for standard output";
      } else {
        o.dump = value;
      }
    } else if (name == "--display") {
      if (!once(sawDisplay) || !takeValue()) break;
      sawDisplay = true;
      if (value == "auto" || value == "window" || value == "terminal") {
        o.display = value;
      } else {
        error = expected(name, "auto, window or terminal", value);
      }
    } else if (name == "--record") {
      if (!once(!o.record.empty()) || !takeValue()) break;
      if (value.empty()) {
        error = name + ": needs a file name";
      } else {
        o.record = value;
      }
    } else if (name == "--fps") {
      if (!once(sawFps) || !takeValue()) break;
      sawFps = true;
      if (!parseCount(value, 1000, n)) {
        error = expected(name, "0..1000", value);
      } else {
        o.fps = static_cast<int>(n);
      }
    } else if (hasViews && name == "--view") {
      if (!once(sawView) || !takeValue()) break;
      sawView = true;
      if (value == "projection" || value == "components") {
        o.view = value;
      } else {
        error = expected(name, "projection or components", value);
      }
    } else if (name.rfind("-", 0) == 0) {
      error = "unknown option \"" + name + "\"";
    } else {
      error = "unexpected argument \"" + name + "\"";
    }
  }
  if (o.help || o.version || !error.empty()) return result;

  // Options that only mean something together.
  if (o.batch && !o.generations) {
    error = "--batch: needs --generations N";
  } else if (!o.batch) {
    const char* batchOnly = o.generations ? "--generations"
                            : o.load      ? "--load"
                            : o.random    ? "--random"
                            : o.dump      ? "--dump"
                            : sawView     ? "--view"
                                          : nullptr;
    if (batchOnly) error = std::string(batchOnly) + ": only with --batch";
  } else if (o.load && o.random) {
    error = "--load and --random: give one of them";
  }
  return result;
}

std::string usage(const char* program, bool hasViews) {
  std::string p = program;
  std::string text =
      "Usage: " + p + " [--seed N] [--cyclic on|off] [--display auto|window|terminal]\n" +
      std::string(p.size() + 8, ' ') + "[--fps N] [--record FILE.gif]\n" +
      "       " + p + " --batch --generations N [--load FILE | --random PCT,PCT1]\n" +
      std::string(p.size() + 8, ' ') + "[--seed N] [--cyclic on|off] [--dump FILE|-] [--record FILE.gif]" +
      (hasViews ? " [--view projection|components]" : "") + "\n" +
      "\n"
      "With no options, the interactive program: a menu in the terminal and runs in a window\n"
      "(or in the terminal where no window can open).\n"
      "\n"
      "  --help               this text\n"
      "  --version            the program's version\n"
      "  --seed N             seed the random board generator with N (0..4294967295)\n"
      "                       instead of the clock, so the same board comes again\n"
      "  --cyclic on|off      wrap-around edges at the start (default on)\n"
      "  --display MODE       where runs are drawn: auto (the window, else the terminal),\n"
      "                       window, or terminal (needs 128 x 35 characters)\n"
      "  --fps N              at most N frames a second; 0: no limit, not even vsync\n"
      "                       (default: the window's vsync, 60 in the terminal)\n"
      "  --record FILE.gif    append every frame shown to an animated GIF\n"
      "\n"
      "Batch mode (no graphics, no keys; the census as CSV on standard output):\n"
      "  --batch              run without the menu\n"
      "  --generations N      steps to compute (0..2147483647); one census row per step\n"
      "  --load FILE          start from a pattern file (its echo goes to standard error)\n"
      "  --random PCT,PCT1    start from a random board: PCT percent of the cells get a\n"
      "                       degree, PCT1 percent of those the full degree\n"
      "                       (with neither: the board as at start, all empty)\n"
      "  --dump FILE|-        after the last step write the board as CSV (- : standard output)\n"
      "  --record FILE.gif    render generations 0..N as paint draws them, at 10 frames a second\n";
  if (hasViews) {
    text += "  --view VIEW          the view recorded: projection (default) or components\n";
  }
  text +=
      "\n"
      "Exit codes: 0 success; 1 the file cannot be opened or is refused, or no display;\n"
      "2 a usage error.\n";
  return text;
}

}  // namespace common
