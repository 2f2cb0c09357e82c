// The run-time library's random generator, kept to the ISO C sample one so that a seed
// gives the same boards everywhere.
#include <cstdint>
#include <ctime>

#include "tools.h"

namespace tools {
namespace {

std::uint32_t next = 1;

}  // namespace

int rand() {
  next = next * 1103515245u + 12345u;
  return static_cast<int>((next / 65536) % 32768);
}

void srand(unsigned seed) { next = seed; }

// The product is formed in 64 bits: for |n| up to 65536 that is the 32-bit result,
// and past it a 32-bit product would overflow, so the result still stays in 0..n-1.
int random(int n) { return static_cast<int>(static_cast<std::int64_t>(rand()) * n / 32768); }

void randomize() { srand(static_cast<unsigned>(std::time(nullptr))); }

}  // namespace tools
