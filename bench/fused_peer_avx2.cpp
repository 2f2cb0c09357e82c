// The fused peer in 8 lanes: this file alone is compiled for AVX2.
#include "bench/fused_peer.h"

#if CELLS_X86_KERNELS
#include "bench/fused_peer_kernel.h"

namespace peer {
PeerCensus fusedPeerAvx2(float* cells) { return fusedStep<8>(cells); }
}  // namespace peer
#endif
