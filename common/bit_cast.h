// std::bit_cast, for the boards and the extended arithmetic: the C++ library's own where
// it has one. The libc++ of Debian's emscripten (3.1.6) lacks it, though its clang has the
// builtin that the library function is made of, so the web builds take that.
#pragma once

#include <bit>
#include <type_traits>

namespace common {

template <class To, class From>
  requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
constexpr To bitCast(const From& from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

}  // namespace common
