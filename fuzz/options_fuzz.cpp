// Fuzzes the command-line parser with argument lists split at NUL bytes, for both
// programs. A command line that is accepted must hold only values the programs can use,
// and one that hazocell accepts vekcell accepts the same way (it only knows --view more),
// but for --degree, which takes one degree in hazocell and two in vekcell.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "common/options.h"

namespace {

// Once the list holds 64 arguments, a further NUL byte is dropped, and the bytes after it run on
// in the last argument.
constexpr std::size_t kMaxArgs = 64;

bool oneOf(const std::string& s, std::initializer_list<const char*> values) {
  for (const char* v : values)
    if (s == v) return true;
  return false;
}

void checkAccepted(const common::Options& o) {
  if (o.help || o.version) return;
  fuzz::check(o.cyclic == 0 || o.cyclic == 1, "--cyclic gave neither on nor off");
  fuzz::check(o.fps >= -1 && o.fps <= 1000, "--fps out of 0..1000");
  fuzz::check(oneOf(o.display, {"auto", "window", "terminal"}), "--display took an unknown mode");
  fuzz::check(oneOf(o.view, {"projection", "components"}), "--view took an unknown view");
  if (o.batch) {
    fuzz::check(o.generations.has_value(), "--batch accepted without --generations");
    fuzz::check(*o.generations >= 0, "--generations below 0");
    fuzz::check(!(o.load && o.random), "--load and --random accepted together");
    fuzz::check(!o.file, "a pattern FILE accepted with --batch");
  } else {
    fuzz::check(!o.generations && !o.load && !o.random && !o.dump, "a batch option accepted without --batch");
  }
  if (o.seeds) {
    fuzz::check(o.batch && o.random.has_value(), "--seeds accepted without --batch and --random");
    fuzz::check(o.seeds->first <= o.seeds->second, "--seeds accepted a range A > B");
    fuzz::check(!o.seed && !o.summary && !o.dump && !o.save && !o.plot && o.record.empty(),
                "--seeds accepted beside an option of a single run");
  }
  fuzz::check(o.jobs >= 0 && o.jobs <= 1024, "--jobs out of 0..1024");
  fuzz::check(o.jobs == 0 || o.seeds, "--jobs accepted without --seeds");
  if (o.plot) {
    const std::string& p = *o.plot;
    fuzz::check(p.size() > 4 && (p.ends_with(".png") || p.ends_with(".svg")), "--plot took a name without .png or .svg");
  }
  if (o.load) fuzz::check(!o.load->empty(), "--load accepted an empty name");
  if (o.file) fuzz::check(!o.file->empty(), "an empty FILE accepted");
  if (o.dump) fuzz::check(!o.dump->empty(), "--dump accepted an empty name");
  if (o.degree)
    fuzz::check(std::isfinite(o.degree->first) && std::isfinite(o.degree->second), "--degree took a number not finite");
  if (o.at) fuzz::check(o.at->first >= 0 && o.at->second >= 0, "--at took a cell left of or above the board");
  if (o.random) {
    fuzz::check(o.random->first >= 0 && o.random->first <= 100, "--random PCT out of 0..100");
    fuzz::check(o.random->second >= 0 && o.random->second <= 100, "--random PCT1 out of 0..100");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; i++) {
    if (data[i] != 0) {
      args.back().push_back(static_cast<char>(data[i]));
    } else if (args.size() < kMaxArgs) {
      args.emplace_back();
    }
  }
  if (size == 0) args.clear();

  common::ParseResult plain = common::parseOptions(args, false);
  common::ParseResult views = common::parseOptions(args, true);
  for (const common::ParseResult* r : {&plain, &views})
    if (r->error.empty()) checkAccepted(r->options);
  // --degree is one number in hazocell and two in vekcell, and --rule four breakpoints
  // against four and four: a line with either parses apart.
  bool apart = false;
  for (const std::string& a : args) apart = apart || a.rfind("--degree", 0) == 0 || a.rfind("--rule", 0) == 0;
  if (plain.error.empty() && !apart) {
    fuzz::check(views.error.empty(), "vekcell refused what hazocell accepted");
    fuzz::check(plain.options == views.options, "the two programs read one command line apart");
  }
  return 0;
}
