// What the compiler gives beyond plain C++, decided once for the whole tree: each hot
// loop that uses an extension has a plain C++ form beside it, which -DCELLS_PLAIN_CXX=ON
// forces everywhere (so that CI builds and tests it too).
#pragma once

// CELLS_VECTOR_TYPES: GCC's vector types (vector_size), which GCC and clang give on every
// processor. CELLS_SHUFFLES: with their shuffles. CELLS_KERNEL_VECTORS: with their
// conversions and element-wise conditionals too: the boards' steps work on several cells
// at once; else they go cell by cell.
#if (defined(__GNUC__) || defined(__clang__)) && !defined(CELLS_PLAIN_CXX)
#define CELLS_VECTOR_TYPES 1
#else
#define CELLS_VECTOR_TYPES 0
#endif
#if CELLS_VECTOR_TYPES && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define CELLS_SHUFFLES 1
#endif
#if __has_builtin(__builtin_shufflevector) && __has_builtin(__builtin_convertvector)
#define CELLS_KERNEL_VECTORS 1
#endif
#endif
#ifndef CELLS_SHUFFLES
#define CELLS_SHUFFLES 0
#endif
#ifndef CELLS_KERNEL_VECTORS
#define CELLS_KERNEL_VECTORS 0
#endif

// CELLS_X86_INTRINSICS: the x86 vector units' intrinsics (immintrin.h), for code that
// tests for each unit itself. CELLS_X86_KERNELS: AVX-512 and AVX2 builds of the boards'
// steps sit beside the portable one (the build compiles their files for those units,
// CELLS_VECTOR_UNIT_BUILDS); elsewhere only the portable build exists.
#if CELLS_VECTOR_TYPES && defined(__x86_64__)
#define CELLS_X86_INTRINSICS 1
#else
#define CELLS_X86_INTRINSICS 0
#endif
#if CELLS_KERNEL_VECTORS && defined(__x86_64__) && defined(CELLS_VECTOR_UNIT_BUILDS)
#define CELLS_X86_KERNELS 1
#else
#define CELLS_X86_KERNELS 0
#endif

// CELLS_WIDE_INT: the compiler's unsigned 128-bit integers; else pairs of halves.
#if defined(__SIZEOF_INT128__) && !defined(CELLS_PLAIN_CXX)
#define CELLS_WIDE_INT 1
#else
#define CELLS_WIDE_INT 0
#endif

// CELLS_CLONES marks a hot function to be built twice, for AVX2 and for the x86-64
// baseline; the loader picks the one this processor runs. Elsewhere (or where the system
// has no such loader) it is built once, for the processor the build targets.
#define CELLS_CLONES
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute) && !defined(CELLS_PLAIN_CXX)
#if __has_attribute(target_clones)
#undef CELLS_CLONES
#define CELLS_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif

// CELLS_INLINE makes a kernel's helpers inline into it whatever the compiler's estimate
// (a call would pass its vectors through memory); CELLS_LAMBDA_INLINE, after a lambda's
// parameter list, does the same for a lambda.
#if defined(__GNUC__) || defined(__clang__)
#define CELLS_INLINE [[gnu::always_inline]] inline
#define CELLS_LAMBDA_INLINE __attribute__((always_inline))
#else
#define CELLS_INLINE inline
#define CELLS_LAMBDA_INLINE
#endif
