// Which builds of the fused peer this processor runs.
#include "bench/fused_peer.h"

namespace peer {

PeerStep fusedPeer(int lanes) {
#if CELLS_X86_KERNELS
  __builtin_cpu_init();  // may be called before main, from a static initialiser
  if (lanes == 16 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt"))
    return fusedPeerAvx512;
  if (lanes == 8 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return fusedPeerAvx2;
#endif
  (void)lanes;
  return nullptr;
}

}  // namespace peer
