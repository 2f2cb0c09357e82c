// What the WebAssembly toolchain's C++ library lacks and the sources use; included ahead
// of every source file of the WebAssembly builds.
#pragma once

#include <bit>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
