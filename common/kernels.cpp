// Which builds of the double route this processor runs.
#include "common/kernels.h"

#include <cmath>
#include <cstring>

namespace common {

const char* stepKernelName(StepKernel kernel) {
  switch (kernel) {
    case StepKernel::avx512: return "avx512";
    case StepKernel::avx2: return "avx2";
    // Leaves the switch for the shared return, so a value outside the enum is also named
    // "portable".
    case StepKernel::portable: break;
  }
  return "portable";
}

bool stepKernelRuns(StepKernel kernel) {
  switch (kernel) {
    case StepKernel::portable: return true;
#if CELLS_X86_KERNELS
    case StepKernel::avx512:
      __builtin_cpu_init();  // may be called before main, from a static initialiser
      // All five features must be present: a processor with avx512f but no avx512vl is refused
      // here and falls through to the AVX2 test in fastestStepKernel.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("popcnt");
    case StepKernel::avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    default: return false;
#endif
  }
  return false;
}

StepKernel fastestStepKernel() {
  // The first match wins, so the choice rests on kStepKernels staying ordered fastest first.
  for (StepKernel kernel : kStepKernels)
    if (stepKernelRuns(kernel)) return kernel;
  return StepKernel::portable;
}

namespace {
// 0, or finite, below 256/9 in magnitude and a whole multiple of 1 / scale, a power of two.
bool wholeMultipleBelowBound(float v, double scale) {
  if (v == 0.0f) return true;
  // NaN and infinities fail here; 28.4 passes (255.6), 28.5 does not (256.5).
  if (!std::isfinite(v) || 9.0 * std::fabs(static_cast<double>(v)) >= 256.0) return false;
  const double scaled = static_cast<double>(v) * scale;  // exact: a power of two
  // With scale 2^23, 0.1f becomes 838860.8125 and is refused; with 2^45 it is whole.
  return scaled == std::trunc(scaled);
}
}  // namespace

bool exactInDouble(float v) { return wholeMultipleBelowBound(v, 0x1p45); }

bool exactInFixed(float v) { return wholeMultipleBelowBound(v, 0x1p23); }

// need must not overlap marks, since column x + 1 still reads marks[x] after need[x] is written.
void markedNeighbourhoods(const std::uint32_t* marks, int columns, bool wrap, std::uint32_t* need) {
  for (int x = 0; x < columns; x++) {
    std::uint32_t near = marks[x];
    if (x > 0 || wrap) near |= marks[x > 0 ? x - 1 : columns - 1];
    if (x + 1 < columns || wrap) near |= marks[x + 1 < columns ? x + 1 : 0];
    // near already joins three columns, so shifting it covers the diagonals too. A lone mark at
    // row 0 gives need 3, or 0x80000003 with wrap.
    const std::uint32_t above = near << 1 | (wrap ? near >> 31 : 0);
    const std::uint32_t below = near >> 1 | (wrap ? near << 31 : 0);
    need[x] = near | above | below;
  }
}

bool RouteMarks::renew(const std::uint32_t* unfixedNow, const std::uint32_t* inexactNow, bool wrapNow) {
  // Testing valid first keeps a fresh object's zeroed arrays from matching an unmarked board. Both
  // arguments must hold kColumns words, whatever the board's width.
  if (valid && wrap == wrapNow && std::memcmp(unfixed, unfixedNow, sizeof unfixed) == 0 &&
      std::memcmp(inexact, inexactNow, sizeof inexact) == 0)
    return false;
  valid = true;
  wrap = wrapNow;
  std::memcpy(unfixed, unfixedNow, sizeof unfixed);
  std::memcpy(inexact, inexactNow, sizeof inexact);
  return true;
}

}  // namespace common
