// What studying runs costs: the board hash, a step watched for repeats against a plain
// step, and many boards in worker processes against one board in this one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <string>

#include "common/options.h"
#include "common/repeats.h"
#include "common/run.h"
#include "common/study.h"
#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "tools.h"
#include "vekcell/board.h"
#include "vekcell/screens.h"

namespace {

void BM_BoardHash(benchmark::State& state) {
  const bool vek = state.range(0) != 0;
  tools::srand(7);
  if (vek)
    vek::fill(35, 40);
  else
    hazo::fill(35, 40);
  const void* board = vek ? static_cast<const void*>(vek::board.cells().data())
                          : static_cast<const void*>(hazo::board.cells().data());
  const std::size_t bytes =
      vek ? sizeof(vek::bdlv) * vek::board.cells().size() : sizeof(float) * hazo::board.cells().size();
  for (auto _ : state) benchmark::DoNotOptimize(common::boardHash(board, bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BoardHash)->Arg(0)->Arg(1)->ArgName("vekcell");

// A graded random board that never repeats, stepped on and on: plain (watched:0), and
// with every board looked up among all earlier ones (watched:1). The difference is what
// repeat detection costs a step, the hash, its table and the growing history included.
template <bool Vek>
void stepOn(benchmark::State& state) {
  common::cyclic = 1;
  tools::srand(3);
  if (Vek) {
    vek::fill(35, 40);
  } else {
    hazo::fill(35, 40);
      }
  const common::Program& program = Vek ? vek::program : hazo::program;
  const common::BatchProgram& batch = Vek ? vek::batchProgram : hazo::batchProgram;
  std::optional<common::RepeatFinder> finder;
  if (state.range(0)) finder.emplace(program, batch);
  std::int32_t gen = 0;
  for (auto _ : state) {
    batch.trans();
    if (finder && finder->see(++gen)) state.SkipWithError("the board repeated");
  }
}
void BM_HazoStepWatched(benchmark::State& state) { stepOn<false>(state); }
void BM_VekStepWatched(benchmark::State& state) { stepOn<true>(state); }
BENCHMARK(BM_HazoStepWatched)->Arg(0)->Arg(1)->ArgName("watched");
BENCHMARK(BM_VekStepWatched)->Arg(0)->Arg(1)->ArgName("watched");

// --summary against the plain run: N generations of a graded random board that never
// repeats, stepped as batch mode steps them, alone (watched:0) and watched as --summary
// watches them (watched:1: the repeat watch and its look past the last generation). On
// a busy machine read the CPU time; the peak memory of the programs themselves is
// measured with /usr/bin/time (bench/README.md).
template <bool Vek>
void summaryRun(benchmark::State& state) {
  const auto generations = static_cast<std::int32_t>(state.range(0));
  const bool watched = state.range(1) != 0;
  const common::Program& program = Vek ? vek::program : hazo::program;
  const common::BatchProgram& batch = Vek ? vek::batchProgram : hazo::batchProgram;
  for (auto _ : state) {
    common::Options options;
    options.batch = true;
    options.summary = watched;
    options.generations = generations;
    common::cyclic = 1;
    tools::srand(3);
    batch.fill(35, 40);
    std::optional<common::RunWatch> watch;
    if (watched) watch.emplace(options, program, batch);
    for (std::int32_t gen = 0; gen < generations;) {
      batch.trans();
      ++gen;
      if (watch) gen = watch->after(gen, generations);
    }
    if (watch && watch->repeat()) state.SkipWithError("the board repeated");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * generations);
}
void BM_HazoSummary(benchmark::State& state) { summaryRun<false>(state); }
void BM_VekSummary(benchmark::State& state) { summaryRun<true>(state); }
BENCHMARK(BM_HazoSummary)
    ->ArgsProduct({{2000000, 10000000}, {0, 1}})
    ->ArgNames({"generations", "watched"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_VekSummary)
    ->ArgsProduct({{2000000, 10000000}, {0, 1}})
    ->ArgNames({"generations", "watched"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// seeds boards of 100000 generations each (graded, never repeating, so every step is
// taken) in jobs worker processes, as --seeds runs them; wall time, and boards a second
// in items_per_second. 15 boards on 15 workers against 1 board on 1 is the speed-up.
void BM_HazoSeeds(benchmark::State& state) {
  const auto seeds = static_cast<std::uint64_t>(state.range(0));
  const int jobs = static_cast<int>(state.range(1));
  common::cyclic = 1;
    for (auto _ : state) {
    std::string why;
    const bool ran = tools::forEachInWorkers(
        seeds, jobs,
        [](std::uint64_t i) {
          tools::srand(static_cast<unsigned>(i + 1));
          hazo::fill(35, 40);
          for (int g = 0; g < 100000; g++) hazo::trans();
          return std::to_string(hazo::s1);
        },
        [](std::uint64_t, const std::string& row) {
          benchmark::DoNotOptimize(row.data());
          return true;
        },
        why, [&](const std::string& fewer) { state.SkipWithError(fewer.c_str()); });
    if (!ran) state.SkipWithError(why.c_str());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * seeds));
}
BENCHMARK(BM_HazoSeeds)
    ->Args({1, 1})
    ->Args({15, 1})
    ->Args({15, 15})
    ->ArgNames({"seeds", "jobs"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
