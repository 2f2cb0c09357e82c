// Which builds of the double route this processor runs.
#include "common/kernels.h"

namespace common {

const char* stepKernelName(StepKernel kernel) {
  switch (kernel) {
    case StepKernel::avx512: return "avx512";
    case StepKernel::avx2: return "avx2";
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
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    case StepKernel::avx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#else
    default: return false;
#endif
  }
  return false;
}

StepKernel fastestStepKernel() {
  for (StepKernel kernel : kStepKernels)
    if (stepKernelRuns(kernel)) return kernel;
  return StepKernel::portable;
}

}  // namespace common
