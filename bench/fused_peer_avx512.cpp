// The fused peer in 16 lanes: this file alone is compiled for AVX-512 (F, DQ, BW, VL).
#include "bench/fused_peer.h"

#if CELLS_X86_KERNELS
#include "bench/fused_peer_kernel.h"

namespace peer {
PeerCensus fusedPeerAvx512(float* cells) { return fusedStep<16>(cells); }
}  // namespace peer
#endif
