// Compiler extensions for hot loops outside the boards' double route (which has its own
// builds per vector unit, common/kernels.h), each with a plain C++ fallback: GCC's vector
// types, which GCC and clang give on every processor, and AVX2 clones on x86-64.
#pragma once

// CELLS_VECTORS is 1 where the compiler has vector types with their shuffles (GCC 12 and
// clang): the loops work on several cells at once. Else they go cell by cell.
#define CELLS_VECTORS 0
#if (defined(__GNUC__) || defined(__clang__)) && defined(__has_builtin) && !defined(CELLS_PLAIN_CXX)
#if __has_builtin(__builtin_shufflevector)
#undef CELLS_VECTORS
#define CELLS_VECTORS 1
#endif
#endif

// Marks a hot function to be built twice, for AVX2 and for the x86-64 baseline; the loader
// picks the one this processor runs. Elsewhere (or where the system has no such loader)
// it is built once, for the processor the build targets.
#define CELLS_CLONES
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && !defined(CELLS_PLAIN_CXX)
#if __has_attribute(target_clones)
#undef CELLS_CLONES
#define CELLS_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
