// The portable extended format: addition and subtraction on 128-bit integer
// intermediates, the halving, the comparisons and the rounding to float and to double.
#include "common/extended.h"

#include "tools.h"  // CELLS_... of capabilities.h

#include <bit>
#include <cstdint>
#include <utility>

#include "common/bit_cast.h"

namespace common {

namespace {

constexpr std::uint16_t kSign = 0x8000;
constexpr std::uint16_t kExponentMask = 0x7FFF;  // all ones: infinities and NaNs
constexpr std::int32_t kBias = 16383;
constexpr std::uint64_t kIntegerBit = 1ull << 63;
constexpr std::uint64_t kQuietBit = 1ull << 62;
// inf + -inf and its like: the x87's "indefinite", a negative quiet NaN.
constexpr PortableExtended kDefaultNaN = PortableExtended::fromBits(kSign | kExponentMask, kIntegerBit | kQuietBit);

// An unsigned 128-bit integer: the compiler's own where it has one, else a pair of
// halves. Only what the addition needs: shifts, add, subtract, leading zeros.
#if CELLS_WIDE_INT
using Wide = unsigned __int128;
Wide wide(std::uint64_t high, std::uint64_t low) { return (Wide(high) << 64) | low; }
std::uint64_t high(Wide w) { return static_cast<std::uint64_t>(w >> 64); }
std::uint64_t low(Wide w) { return static_cast<std::uint64_t>(w); }
Wide shiftLeft(Wide w, int k) { return w << k; }  // 0 <= k < 128
Wide shiftRight(Wide w, int k) { return w >> k; }
#else
struct Wide {
  std::uint64_t high, low;
  friend Wide operator+(Wide a, Wide b) {
    const std::uint64_t lo = a.low + b.low;
    return Wide{a.high + b.high + (lo < a.low), lo};
  }
  friend Wide operator-(Wide a, Wide b) { return Wide{a.high - b.high - (a.low < b.low), a.low - b.low}; }
  friend Wide operator|(Wide a, Wide b) { return Wide{a.high | b.high, a.low | b.low}; }
  friend bool operator==(Wide a, Wide b) = default;
};
Wide wide(std::uint64_t high, std::uint64_t low) { return Wide{high, low}; }
std::uint64_t high(Wide w) { return w.high; }
std::uint64_t low(Wide w) { return w.low; }
Wide shiftLeft(Wide w, int k) {
  if (k == 0) return w;
  if (k >= 64) return Wide{w.low << (k - 64), 0};
  return Wide{(w.high << k) | (w.low >> (64 - k)), w.low << k};
}
Wide shiftRight(Wide w, int k) {
  if (k == 0) return w;
  if (k >= 64) return Wide{0, w.high >> (k - 64)};
  return Wide{w.high >> k, (w.low >> k) | (w.high << (64 - k))};
}
#endif

int leadingZeros(Wide w) {
  return high(w) != 0 ? std::countl_zero(high(w)) : 64 + std::countl_zero(low(w));
}

// w >> k, with bit 0 set when a nonzero bit was shifted out ("jamming"). Rounded later at
// least two bits above bit 0, the jammed value rounds as the exact one would: it is odd,
// and the exact value lies less than one unit from it, so no rounding boundary lies
// between the two.
Wide shiftRightJam(Wide w, std::int64_t k) {
  if (k == 0) return w;
  if (k >= 128) return wide(0, w != wide(0, 0));
  const bool lost = shiftLeft(w, static_cast<int>(128 - k)) != wide(0, 0);
  return shiftRight(w, static_cast<int>(k)) | wide(0, lost);
}

bool isNaN(PortableExtended x) {
  return (x.signAndExponent() & kExponentMask) == kExponentMask && (x.significand() << 1) != 0;
}
bool isZero(PortableExtended x) { return (x.signAndExponent() & kExponentMask) == 0 && x.significand() == 0; }
bool isNegative(PortableExtended x) { return (x.signAndExponent() & kSign) != 0; }

PortableExtended signed0(bool negative) { return PortableExtended::fromBits(negative ? kSign : 0, 0); }
PortableExtended infinity(bool negative) {
  return PortableExtended::fromBits(negative ? kSign | kExponentMask : kExponentMask, kIntegerBit);
}
PortableExtended withSign(PortableExtended x, bool negative) {
  const auto magnitude = static_cast<std::uint16_t>(x.signAndExponent() & kExponentMask);
  return PortableExtended::fromBits(negative ? kSign | magnitude : magnitude, x.significand());
}

// A finite nonzero value as significand * 2^exponent, the significand's bit 63 set.
struct Unpacked {
  std::uint64_t significand;
  std::int32_t exponent;
};
Unpacked unpack(PortableExtended x) {
  const std::int32_t e = x.signAndExponent() & kExponentMask;
  if (e != 0) return {x.significand(), e - kBias - 63};
  const int shift = std::countl_zero(x.significand());  // a denormal: normalise it
  return {x.significand() << shift, 1 - kBias - 63 - shift};
}

// magnitude * 2^exponent (magnitude nonzero), rounded once to the format: to nearest with
// ties to even, gradually into the denormals, to infinity past the largest value.
PortableExtended pack(bool negative, Wide magnitude, std::int64_t exponent) {
  const int lead = leadingZeros(magnitude);
  magnitude = shiftLeft(magnitude, lead);
  // The top 64 bits are now the significand, of a value with this biased exponent.
  std::int64_t biased = exponent - lead + 64 + 63 + kBias;
  if (biased <= 0) {
    magnitude = shiftRightJam(magnitude, 1 - biased);
    biased = 0;
  }
  std::uint64_t significand = high(magnitude);
  const std::uint64_t rest = low(magnitude);
  if (rest > kIntegerBit || (rest == kIntegerBit && (significand & 1) != 0)) {
    if (++significand == 0) {  // carried out of the top: the next power of two
      significand = kIntegerBit;
      biased++;
    } else if (biased == 0 && significand == kIntegerBit) {
      biased = 1;  // a denormal rounded up to the smallest normal value
    }
  }
  if (biased >= kExponentMask) return infinity(negative);
  const auto e = static_cast<std::uint16_t>(biased);
  return PortableExtended::fromBits(negative ? kSign | e : e, significand);
}

// The x87's answer when an operand is a NaN: that NaN, made quiet; of two, the one with
// the larger significand, and of two with the same, the positive one.
PortableExtended propagateNaN(PortableExtended a, PortableExtended b) {
  PortableExtended pick = a;
  if (!isNaN(a)) {
    pick = b;
  } else if (isNaN(b)) {
    if (b.significand() > a.significand() || (b.significand() == a.significand() && !isNegative(b))) pick = b;
  }
  return PortableExtended::fromBits(pick.signAndExponent(), pick.significand() | kQuietBit);
}

// The common case of add: both operands normal, the larger one's biased exponent
// `biased` at least 2, the smaller one `shift` (below 64) exponents below it, and at
// least 2 below when they subtract. The smaller significand's bits then all fit in the
// larger one's word and the word below, so the exact result is two words, which need at
// most one bit of normalising (no cancellation) and one rounding.
inline PortableExtended addNear(std::uint64_t larger, std::uint64_t smaller, int shift, std::int32_t biased,
                                bool negative, bool subtract) {
  // Written to select rather than branch where the data decide: a sum's carries and
  // roundings are not predictable.
  std::uint64_t high = smaller >> shift, low = shift == 0 ? 0 : smaller << (64 - shift);
  if (!subtract) {
    const std::uint64_t sum = larger + high;
    // Carried out of the word: one bit to the right. (low's last bit is 0, as shift < 64,
    // so nothing is lost.)
    const bool carried = sum < larger;
    low = carried ? (low >> 1) | (sum << 63) : low;
    high = carried ? (sum >> 1) | kIntegerBit : sum;
    biased += carried;
  } else {
    high = larger - high - (low != 0);
    low = 0 - low;
    const bool cancelled = (high & kIntegerBit) == 0;  // at most one bit
    high = cancelled ? (high << 1) | (low >> 63) : high;
    low = cancelled ? low << 1 : low;
    biased -= cancelled;
  }
  high += (low > kIntegerBit) | ((low == kIntegerBit) & (high & 1));
  if (high == 0) {  // rounded up out of the word: the next power of two
    high = kIntegerBit;
    biased++;
  }
  if (biased >= kExponentMask) return infinity(negative);
  const auto e = static_cast<std::uint16_t>(biased);
  return PortableExtended::fromBits(negative ? kSign | e : e, high);
}

// a + b, with b's sign flipped when subtract is set.
PortableExtended add(PortableExtended a, PortableExtended b, bool subtract) {
  bool aNegative = isNegative(a);
  bool bNegative = isNegative(b) != subtract;
  const std::int32_t ea = a.signAndExponent() & kExponentMask, eb = b.signAndExponent() & kExponentMask;
  if (ea >= 2 && eb >= 2 && ea < kExponentMask && eb < kExponentMask) {
    const bool swapped = eb > ea;
    const std::int32_t shift = swapped ? eb - ea : ea - eb;
    const bool opposite = aNegative != bNegative;
    // 66 or more exponents down, the smaller operand is below a quarter of the larger
    // one's last place (and of half its last place below a power of two): the sum rounds
    // to the larger operand.
    if (shift >= 66) return swapped ? withSign(b, bNegative) : a;
    if (shift < 64 && (!opposite || shift >= 2)) {
      return addNear(swapped ? b.significand() : a.significand(), swapped ? a.significand() : b.significand(),
                     shift, swapped ? eb : ea, swapped ? bNegative : aNegative, opposite);
    }
  }
  const bool aInfOrNaN = ea == kExponentMask;
  const bool bInfOrNaN = eb == kExponentMask;
  if (aInfOrNaN || bInfOrNaN) {
    if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);  // a NaN keeps its sign in a - NaN too
    if (aInfOrNaN && bInfOrNaN) return aNegative == bNegative ? a : kDefaultNaN;
    return aInfOrNaN ? a : infinity(bNegative);
  }
  if (isZero(b)) return isZero(a) ? signed0(aNegative && bNegative) : a;
  if (isZero(a)) return withSign(b, bNegative);

  Unpacked x = unpack(a), y = unpack(b);
  if (y.exponent > x.exponent || (y.exponent == x.exponent && y.significand > x.significand)) {
    std::swap(x, y);
    std::swap(aNegative, bNegative);
  }
  // The larger operand at bits 62..125, room for the carry above it and 62 bits below for
  // what the smaller one shifts out.
  const Wide larger = shiftLeft(wide(0, x.significand), 62);
  const Wide smaller = shiftRightJam(shiftLeft(wide(0, y.significand), 62),
                                     static_cast<std::int64_t>(x.exponent) - y.exponent);
  if (aNegative == bNegative) return pack(aNegative, larger + smaller, x.exponent - 62);
  const Wide difference = larger - smaller;
  if (difference == wide(0, 0)) return signed0(false);  // x - x is +0
  return pack(aNegative, difference, x.exponent - 62);
}

// significand >> shift (shift >= 0), rounded to nearest with ties to even; the
// significand's bit 63 is set.
std::uint64_t roundRight(std::uint64_t significand, int shift) {
  if (shift == 0) return significand;
  if (shift > 64) return 0;
  if (shift == 64) return significand > kIntegerBit ? 1 : 0;
  const std::uint64_t kept = significand >> shift;
  const std::uint64_t rest = significand & ((1ull << shift) - 1), halfway = 1ull << (shift - 1);
  return kept + (rest > halfway || (rest == halfway && (kept & 1) != 0));
}

// The bits of x rounded to the IEEE binary format with kDigits significant bits (the
// implicit one included) and kExponentBits exponent bits.
template <int kDigits, int kExponentBits>
std::uint64_t narrow(PortableExtended x) {
  constexpr int kFraction = kDigits - 1;
  constexpr std::int32_t kTargetBias = (1 << (kExponentBits - 1)) - 1;
  constexpr std::uint64_t kInfinity = ((1ull << kExponentBits) - 1) << kFraction;
  const std::uint64_t sign = isNegative(x) ? 1ull << (kFraction + kExponentBits) : 0;
  if ((x.signAndExponent() & kExponentMask) == kExponentMask) {
    if (!isNaN(x)) return sign | kInfinity;
    // The payload's top bits, the quiet bit first, as the x87 stores a NaN.
    return sign | kInfinity | (1ull << (kFraction - 1)) | ((x.significand() << 1) >> (64 - kFraction));
  }
  if (isZero(x)) return sign;
  const Unpacked u = unpack(x);
  const std::int64_t lead = static_cast<std::int64_t>(u.exponent) + 63;  // exponent of the top bit
  if (lead < 1 - kTargetBias) {
    // A subnormal: fewer bits are kept. Rounding up to the smallest normal number gives
    // its bits too.
    const std::int64_t shift = 64 - kDigits + (1 - kTargetBias - lead);
    return sign | roundRight(u.significand, shift > 65 ? 65 : static_cast<int>(shift));
  }
  if (lead > kTargetBias) return sign | kInfinity;
  // Adding the rounded significand, implicit bit included, to the exponent field one
  // below carries a round-up to the next power of two, and past the largest finite
  // value into infinity.
  const std::uint64_t rounded = roundRight(u.significand, 64 - kDigits);
  return sign | ((static_cast<std::uint64_t>(lead + kTargetBias - 1) << kFraction) + rounded);
}

}  // namespace

PortableExtended PortableExtended::fromFloat(float v) {
  const auto bits = bitCast<std::uint32_t>(v);
  const std::uint16_t sign = (bits >> 31) != 0 ? kSign : 0;
  const std::uint32_t exponent = (bits >> 23) & 0xFF, fraction = bits & 0x7FFFFF;
  if (exponent == 0xFF) {
    if (fraction == 0) return infinity(sign != 0);
    // Loading a NaN makes it quiet, as the x87's load does.
    return fromBits(sign | kExponentMask, kIntegerBit | kQuietBit | (static_cast<std::uint64_t>(fraction) << 40));
  }
  if (exponent == 0) {
    if (fraction == 0) return signed0(sign != 0);
    // A subnormal float is a normal extended number: fraction * 2^-149.
    const int shift = std::countl_zero(static_cast<std::uint64_t>(fraction));
    return fromBits(static_cast<std::uint16_t>(sign | (-149 - shift + 63 + kBias)),
                    static_cast<std::uint64_t>(fraction) << shift);
  }
  return fromBits(static_cast<std::uint16_t>(sign | (exponent - 127 + kBias)),
                  static_cast<std::uint64_t>(0x800000 | fraction) << 40);
}

PortableExtended operator+(PortableExtended a, PortableExtended b) { return add(a, b, false); }
PortableExtended operator-(PortableExtended a, PortableExtended b) { return add(a, b, true); }

std::partial_ordering operator<=>(PortableExtended a, PortableExtended b) {
  if (isNaN(a) || isNaN(b)) return std::partial_ordering::unordered;
  const bool aZero = isZero(a), bZero = isZero(b);
  if (aZero && bZero) return std::partial_ordering::equivalent;
  const bool aNegative = isNegative(a) && !aZero, bNegative = isNegative(b) && !bZero;
  if (aNegative != bNegative) return aNegative ? std::partial_ordering::less : std::partial_ordering::greater;
  // Same sign: the magnitudes order as exponent, then significand (denormals have exponent
  // 0 and no integer bit, infinities the largest exponent).
  const auto ea = a.signAndExponent() & kExponentMask, eb = b.signAndExponent() & kExponentMask;
  const std::strong_ordering magnitude = ea != eb ? ea <=> eb : a.significand() <=> b.significand();
  return aNegative ? 0 <=> magnitude : magnitude;
}

PortableExtended::operator float() const { return bitCast<float>(static_cast<std::uint32_t>(narrow<24, 8>(*this))); }
PortableExtended::operator double() const { return bitCast<double>(narrow<53, 11>(*this)); }

PortableExtended half(PortableExtended v) {
  if ((v.signAndExponent() & kExponentMask) == kExponentMask) return isNaN(v) ? propagateNaN(v, v) : v;
  if (isZero(v)) return v;
  const Unpacked u = unpack(v);
  return pack(isNegative(v), wide(0, u.significand), static_cast<std::int64_t>(u.exponent) - 1);
}

}  // namespace common
