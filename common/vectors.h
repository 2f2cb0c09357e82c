// Compiler extensions for hot loops outside the boards' double route (which has its own
// builds per vector unit, common/kernels.h), each with a plain C++ fallback: GCC's vector
// types, which GCC and clang give on every processor, and AVX2 clones on x86-64.
#pragma once

#include "tools.h"  // CELLS_... of capabilities.h

// CELLS_VECTORS is 1 where the compiler has vector types with their shuffles (GCC 12 and
// clang): the loops work on several cells at once. Else they go cell by cell.
#define CELLS_VECTORS CELLS_SHUFFLES
