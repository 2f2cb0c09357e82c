// The extended arithmetic of the steps: the extended step of both programs on a busy board
// (labelled with the arithmetic this build uses), and the 2048 eight-float sums of a
// step in each arithmetic this processor has, side by side.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "common/extended.h"
#include "common/run.h"
#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "tools.h"
#include "vekcell/board.h"
#include "vekcell/screens.h"

namespace {

const char* arithmetic() { return common::kNativeExtended ? "x87 long double" : "portable"; }

// transExtended, which trans takes whenever a degree leaves the double route, from the
// same busy board every time (the copy is part of the figure).
void BM_HazoTransExtended(benchmark::State& state) {
  static hazo::Board busy;
  common::cyclic = 1;
  tools::srand(2024);
  hazo::fill(60, 33);
  busy = hazo::board;
  for (auto _ : state) {
    hazo::board = busy;
    hazo::transExtended();
    benchmark::DoNotOptimize(hazo::board.cells().data());
  }
  state.SetLabel(arithmetic());
}
BENCHMARK(BM_HazoTransExtended);

void BM_VekTransExtended(benchmark::State& state) {
  static vek::Board busy;
  common::cyclic = 1;
  tools::srand(2024);
  vek::fill(50, 30);
  busy = vek::board;
  for (auto _ : state) {
    vek::board = busy;
    vek::transExtended();
    benchmark::DoNotOptimize(vek::board.cells().data());
  }
  state.SetLabel(arithmetic());
}
BENCHMARK(BM_VekTransExtended);

// A step's worth of neighbourhood sums: 2048 sums of eight floats each, every one added in
// order in T and rounded once to float.
template <typename T>
void BM_EightFloatSums(benchmark::State& state) {
  constexpr int kSums = 2048;
  static float terms[kSums + 8];
  static float sums[kSums];
  std::mt19937 random(1);
  std::uniform_real_distribution<float> degree(0.0f, 1.0f);
  for (float& t : terms) t = degree(random);
  for (auto _ : state) {
    for (int i = 0; i < kSums; i++) {
      T s = terms[i];
      for (int k = 1; k < 8; k++) s += terms[i + k];
      sums[i] = static_cast<float>(s);
    }
    benchmark::DoNotOptimize(sums);
  }
  state.SetItemsProcessed(state.iterations() * kSums);
}
BENCHMARK(BM_EightFloatSums<common::PortableExtended>)->Name("BM_EightFloatSums/portable");
// Only where long double is the x87's format is it the native arithmetic to compare with.
const bool kNativeRegistered = common::kLongDoubleIsX87 &&
    benchmark::RegisterBenchmark("BM_EightFloatSums/x87", BM_EightFloatSums<long double>) != nullptr;

}  // namespace
