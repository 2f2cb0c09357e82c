// The outputs of a run: the files a command line names, checked against each other before
// anything runs, and standard output's last flush.
#include "common/outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/run.h"

#include "tools.h"

namespace common {

namespace {

// Ties a path to the option that gave it, so that a message can name both.
struct Named {
  const char* option;
  std::string path;  // "-": standard output
};

std::string quoted(const Named& f) { return std::string(f.option) + " \"" + f.path + "\""; }

}  // namespace

// The first collision found is the one reported: inputs against outputs, then outputs in pairs,
// then outputs against standard output.
std::string outputsCollide(const Options& options) {
  std::vector<Named> outputs, inputs;
  if (options.dump) outputs.push_back({"--dump", *options.dump});
  if (options.save) outputs.push_back({"--save", *options.save});
  if (options.plot) outputs.push_back({"--plot", *options.plot});
  if (!options.record.empty()) outputs.push_back({"--record", options.record});
  // Standard input has no path to compare, so "-" is left out here; FILE gets no such exception.
  if (options.load && *options.load != "-") inputs.push_back({"--load", *options.load});
  if (options.file) inputs.push_back({"FILE", *options.file});

  for (const Named& in : inputs) {
    for (const Named& out : outputs)
      if (out.path != "-" && tools::sameFile(out.path, in.path))
        return quoted(out) + ": the same file as " + quoted(in) + ", which it would overwrite";
    if (tools::isStandardOutput(in.path))
      return quoted(in) + ": the same file as standard output, which would overwrite it";
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      const Named &a = outputs[i], &b = outputs[j];
      // Two "-" collide without a file lookup. A "-" beside a real name passes here: with --dump -
      // --save a.txt and standard output sent to a.txt, the last loop reports --save.
      const bool bothOut = a.path == "-" && b.path == "-";
      if (bothOut || (a.path != "-" && b.path != "-" && tools::sameFile(a.path, b.path)))
        return quoted(a) + " and " + quoted(b) + ": the same file; give each output a file of its own";
    }
  }
  const char* written = options.batch ? "the census" : "the menu";
  for (const Named& out : outputs)
    if (out.path != "-" && tools::isStandardOutput(out.path))
      return quoted(out) + ": the same file as standard output, where " + written +
             " goes; give each output a file of its own";
  return {};
}

void endIfInterrupted(int err) {
  if (err == EINTR) tools::checkSignal();
}

bool flushedAtEnd(const Program& program, const char* what) {
  // Cleared so that an old errno is not taken for the reason of this failure.
  errno = 0;
  // The stream's error flag stays set after an earlier failed write, so that loss counts even when
  // this flush succeeds. errno may then still be 0, and EIO is reported.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  const int err = errno ? errno : EIO;
  endIfInterrupted(err);
  complain(program, std::string("standard output: cannot write the ") + what + ": " + std::strerror(err));
  // A closed pipe (SIGPIPE) ends the program by its signal once this is said.
  tools::checkSignal();
  return false;
}

}  // namespace common
