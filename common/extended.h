// Extended precision for the neighbourhood sums and the projection: reals with a 64-bit
// significand, rounded to nearest (ties to even) after every operation, the same bits on
// every processor.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace common {

// The x87's extended format in plain integer code, for processors whose long double is
// another format (a 113-bit significand on 64-bit ARM, 53 bits elsewhere), and to check
// the native one against. A value is kept as the x87 keeps it in memory: a 64-bit
// significand whose integer bit (bit 63) is explicit and set in every normal number, a
// 15-bit exponent biased by 16383, and the sign. Every operation rounds its exact result
// once, to nearest with ties to even, including into the format's own denormal range and
// to infinity past its largest value; zeros, infinities and NaNs come out as the x87
// gives them: inf + -inf is a negative quiet NaN, -0 + -0 is -0, 0 + -0 and x - x are +0,
// and a NaN operand comes out quiet (of two, the one with the larger significand).
class PortableExtended {
 public:
  constexpr PortableExtended() = default;  // +0
  // Exact. Implicit from float alone, so that a sum reads as it would with long double,
  // while a double cannot slip in rounded to float.
  template <std::same_as<float> F>
  PortableExtended(F v) : PortableExtended(fromFloat(v)) {}

  // The value with these bits: sign and biased exponent, significand.
  static constexpr PortableExtended fromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    PortableExtended x;
    x.signAndExponent_ = signAndExponent;
    x.significand_ = significand;
    return x;
  }
  std::uint16_t signAndExponent() const { return signAndExponent_; }
  std::uint64_t significand() const { return significand_; }

  friend PortableExtended operator+(PortableExtended a, PortableExtended b);
  friend PortableExtended operator-(PortableExtended a, PortableExtended b);
  PortableExtended& operator+=(PortableExtended b) { return *this = *this + b; }
  PortableExtended& operator-=(PortableExtended b) { return *this = *this - b; }

  // As the x87 compares: a NaN is unordered with everything, itself included; -0 == +0.
  friend std::partial_ordering operator<=>(PortableExtended a, PortableExtended b);
  friend bool operator==(PortableExtended a, PortableExtended b) { return (a <=> b) == 0; }

  // Rounded to nearest, ties to even; past the largest float (double) to infinity, into
  // the subnormals below the smallest normal one. A NaN keeps its sign and the top bits of
  // its payload.
  explicit operator float() const;
  explicit operator double() const;

 private:
  static PortableExtended fromFloat(float v);

  std::uint64_t significand_ = 0;
  std::uint16_t signAndExponent_ = 0;
};

// v / 2, correctly rounded (exact but in the format's denormal range).
PortableExtended half(PortableExtended v);
inline long double half(long double v) { return v / 2; }

// Where long double is the x87's format, it is the extended type and its arithmetic is the
// processor's own; elsewhere the portable type stands in. Decided by the type's
// properties, not by the processor's name. CELLS_PORTABLE_EXTENDED takes the portable
// type everywhere, so that it can be checked against the native one on x86-64. (The
// native route relies on the x87 running at its full 64-bit precision, as on Linux.)
inline constexpr bool kLongDoubleIsX87 =
    std::numeric_limits<long double>::radix == 2 && std::numeric_limits<long double>::digits == 64 &&
    std::numeric_limits<long double>::max_exponent == 16384 &&
    std::numeric_limits<long double>::min_exponent == -16381;
#if defined(CELLS_PORTABLE_EXTENDED)
inline constexpr bool kNativeExtended = false;
#else
inline constexpr bool kNativeExtended = kLongDoubleIsX87;
#endif
using Extended = std::conditional_t<kNativeExtended, long double, PortableExtended>;

}  // namespace common
