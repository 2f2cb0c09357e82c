// A yardstick for the graded step: one generation of the default 64 x 32 board under the
// default rule with wrap-around, written plainly in one fused pass (sums in double), in
// N float lanes, one build for each vector unit. It shares no code with hazocell's step.
#pragma once

#include <cstdint>

#include "tools.h"  // CELLS_X86_KERNELS of capabilities.h

namespace peer {

constexpr int kColumns = 64;
constexpr int kRows = 32;

// The census of the board a step made: exactly 1, exactly 0, at least 0.5, the rest.
struct PeerCensus {
  std::int64_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  bool operator==(const PeerCensus&) const = default;
};

// One step in place on cells, column by column (cell (x, y) at x * kRows + y), and the
// census of the new board.
using PeerStep = PeerCensus (*)(float* cells);

#if CELLS_X86_KERNELS
PeerCensus fusedPeerAvx512(float* cells);  // 16 lanes: AVX-512 F, DQ, BW and VL
PeerCensus fusedPeerAvx2(float* cells);    // 8 lanes: AVX2
#endif

// The peer of that many lanes (8 or 16), or null where this build lacks it or this
// processor cannot run it.
PeerStep fusedPeer(int lanes);

}  // namespace peer
