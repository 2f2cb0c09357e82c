// The fused peer (fused_peer.h) on the settled board that BM_HazoPersist/ring:0 steps, and
// vekcell's step on a settled board of its own, so that the three compare in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/fused_peer.h"
#include "hazocell/board.h"
#include "tools.h"
#include "vekcell/board.h"

namespace {

// The board of BM_HazoPersist/ring:0: a random board after 220 generations, whose step
// takes the fixed-point sweep.
hazo::Board settledHazoBoard() {
  tools::srand(5);
  hazo::Board b;
  b.fill(35, 40);
  for (int gen = 0; gen < 220; gen++) b.trans();
  return b;
}

// Whether the peer steps the board as hazo::Board::trans does, bit for bit, board and
// census, over `steps` steps; why not, if not.
bool peerAgrees(peer::PeerStep step, hazo::Board b, int steps, std::string& why) {
  std::vector<float> cells = b.cells();
  for (int k = 1; k <= steps; k++) {
    b.trans();
    const peer::PeerCensus census = step(cells.data());
    const peer::PeerCensus want{b.census.s1, b.census.s2, b.census.s3, b.census.s4};
    if (std::memcmp(cells.data(), b.cells().data(), cells.size() * sizeof(float)) != 0 || !(census == want)) {
      why = "fused peer: step " + std::to_string(k) + " differs from hazo::Board::trans";
      return false;
    }
  }
  return true;
}

// One step of the peer of `lanes` lanes, in place, stepping on from the settled board;
// first checked on it and on the first generations of a board just filled, whose dead
// cells keep degrees between 0 and 0.5 beside sums all over the rule's pieces.
void BM_FusedPeer(benchmark::State& state) {
  const peer::PeerStep step = peer::fusedPeer(static_cast<int>(state.range(0)));
  const hazo::Board settled = settledHazoBoard();
  tools::srand(5);
  hazo::Board filled;
  filled.fill(35, 40);
  std::string why;
  if (!peerAgrees(step, settled, 16, why) || !peerAgrees(step, filled, 100, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  std::vector<float> cells = settled.cells();
  peer::PeerCensus census;
  for (auto _ : state) {
    census = step(cells.data());
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(census);
}

// The 8 lanes wherever the build has them; the 16 only where this processor runs them.
const bool kFusedPeerRegistered = [] {
  if (peer::fusedPeer(8) == nullptr) return false;
  auto* b = benchmark::RegisterBenchmark("BM_FusedPeer", BM_FusedPeer)->ArgName("lanes")->Arg(8);
  if (peer::fusedPeer(16) != nullptr) b->Arg(16);
  return true;
}();

// vekcell's step in place on a random board after 220 generations, as BM_HazoPersist/ring:0
// steps hazocell's.
void BM_VekSettled(benchmark::State& state) {
  tools::srand(5);
  static vek::Board b;
  b.reset(vek::MAXX, vek::MAXY, vek::Rule{});
  b.fill(35, 40);
  for (int gen = 0; gen < 220; gen++) b.trans();
  for (auto _ : state) {
    b.trans();
    benchmark::DoNotOptimize(b.cells().data());
  }
}
BENCHMARK(BM_VekSettled);

}  // namespace
