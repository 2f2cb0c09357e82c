// The portable extended format: exact cases that hold on every processor, and, where long
// double is the x87's format, millions of operand sequences against the x87 bit for bit.
#include "common/extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using common::Extended;
using common::PortableExtended;

constexpr float kInf = std::numeric_limits<float>::infinity();

std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }
float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Sign and exponent, then significand, printed in hex when a comparison fails.
struct Bits {
  std::uint16_t signAndExponent;
  std::uint64_t significand;
  bool operator==(const Bits&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Bits& b) {
    return out << std::hex << std::setfill('0') << std::setw(4) << b.signAndExponent << ':' << std::setw(16)
               << b.significand << std::dec;
  }
};
Bits bitsOf(PortableExtended v) { return {v.signAndExponent(), v.significand()}; }
Bits bitsOf(long double v) {  // the x87's 80 bits in memory: significand, then sign and exponent
  Bits b{};
  std::memcpy(&b.significand, &v, sizeof b.significand);
  std::memcpy(&b.signAndExponent, reinterpret_cast<const char*>(&v) + sizeof b.significand, sizeof b.signAndExponent);
  return b;
}

std::string hexFloats(const float* f, int count) {
  std::ostringstream out;
  for (int i = 0; i < count; i++) out << (i ? " " : "") << std::hexfloat << f[i];
  return out.str();
}

// A float from random bits: each exponent field as likely, so subnormals, infinities and
// NaN (one in 256 each) come up too. NaNs are quiet: which of two NaNs the x87 passes on
// when one is a signalling float in memory depends on how the compiler loads it (the
// portable type makes a float NaN quiet when it converts it, as the x87's load does).
float anyFloat(std::mt19937_64& random) {
  const auto bits = static_cast<std::uint32_t>(random());
  const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
  return floatOf(nan ? bits | 0x00400000u : bits);
}

// A float of random sign and mantissa with a biased exponent field in [lowest, highest].
float floatIn(std::mt19937_64& random, int lowest, int highest) {
  const auto exponent = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(lowest, highest)(random));
  const auto bits = static_cast<std::uint32_t>(random());
  return floatOf((bits & 0x807FFFFFu) | (exponent << 23));
}

// Eight floats added in their fixed order, one sequence per call.
using Terms = std::array<float, 8>;
using Generator = std::function<Terms(std::mt19937_64&)>;

Terms wholeRange(std::mt19937_64& random) {
  Terms t;
  for (float& v : t) v = anyFloat(random);
  return t;
}

// Exponents within 70 of each other, random signs: every addition rounds and many cancel.
Terms clustered(std::mt19937_64& random) {
  const int top = std::uniform_int_distribution<int>(1, 254)(random);
  Terms t;
  for (float& v : t) v = floatIn(random, std::max(1, top - 70), top);
  return t;
}

// Each exponent about 64 above or below the last, so that the running sum carries bits
// across its whole significand and the next term shifts some of them out: the rounding
// then depends on the bits shifted out.
Terms farApart(std::mt19937_64& random) {
  Terms t;
  int exponent = std::uniform_int_distribution<int>(1, 254)(random);
  for (float& v : t) {
    v = floatIn(random, exponent, exponent);
    if (random() % 3 == 0) v = floatOf(bitsOf(v) & 0xFF800000u);  // a power of two
    const int step = std::uniform_int_distribution<int>(56, 70)(random);
    exponent += exponent + step <= 254 && (random() & 1 || exponent - step < 1) ? step : -step;
  }
  return t;
}

// A float, half its unit in the last place (the float midpoint), and tiny terms far below
// the 64-bit significand of the running sum but within 113 bits of it; zeros and a pair
// that cancels fill the rest; in random order. Near the rule's breakpoints 1 to 7 half the
// time.
Terms nearHalfway(std::mt19937_64& random) {
  float base = std::uniform_int_distribution<int>(0, 1)(random)
                   ? static_cast<float>(std::uniform_int_distribution<int>(1, 7)(random))
                   : floatIn(random, 100, 150);
  const int steps = std::uniform_int_distribution<int>(-3, 3)(random);
  for (int i = 0; i < std::abs(steps); i++) base = std::nextafter(base, steps < 0 ? 0.0f : kInf);
  const float ulp = std::nextafter(base, kInf) - base;
  const float pair = floatIn(random, 120, 130);
  Terms t{base, (random() & 1) ? ulp / 2 : -ulp / 2, 0.0f, 0.0f, pair, -pair, 0.0f, 0.0f};
  for (int k = 2; k < 4; k++) {
    const int below = std::uniform_int_distribution<int>(41, 100)(random);
    const float tiny = std::ldexp(ulp, -below) * (1.0f + static_cast<float>(random() % 1024) / 1024);
    t[k] = (random() & 1) ? tiny : -tiny;
  }
  if (random() % 4 == 0) t[4] = t[5] = 0.0f;  // the pair away: the sum stays near the midpoint
  std::shuffle(t.begin(), t.end(), random);
  return t;
}

// Each term cancels most of the sum so far, leaving a few low bits and a new tail.
Terms cancelling(std::mt19937_64& random) {
  Terms t;
  t[0] = floatIn(random, 1, 254);
  long double sum = t[0];
  for (int k = 1; k < 8; k++) {
    const float rounded = static_cast<float>(sum);
    const float tail = floatIn(random, 1, 254);
    t[k] = (random() & 1) && std::isfinite(rounded) ? -rounded : tail;
    sum += t[k];
  }
  return t;
}

// Zeros of both signs, subnormals, the extremes, infinities and NaN among ordinary
// degrees.
Terms specials(std::mt19937_64& random) {
  static const float kValues[] = {0.0f,     -0.0f,    std::numeric_limits<float>::denorm_min(),
                                  -std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
                                  floatOf(0x007FFFFF), floatOf(0x807FFFFF),
                                  std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                  kInf,     -kInf,    floatOf(0x7FC00000), floatOf(0xFFC00000), floatOf(0xFFC00001),
                                  1.0f,     -1.0f,    0.5f,  0.25f};
  Terms t;
  for (float& v : t) {
    v = random() % 2 ? kValues[random() % std::size(kValues)] : floatIn(random, 1, 140);
  }
  return t;
}

// Runs `count` sequences from the generator through the x87 and the portable code and
// compares every partial sum, and the total rounded to float and to double, bit for bit.
// Reports the first sequence that differs.
void expectSameSums(const Generator& generate, int count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  for (int i = 0; i < count; i++) {
    const Terms t = generate(random);
    long double native = t[0];
    PortableExtended portable = t[0];
    int k = 0;
    while (k < 7 && bitsOf(native) == bitsOf(portable)) {
      native += t[++k];
      portable += t[k];
    }
    if (bitsOf(native) != bitsOf(portable) || bitsOf(static_cast<float>(native)) != bitsOf(static_cast<float>(portable)) ||
        bitsOf(static_cast<double>(native)) != bitsOf(static_cast<double>(portable))) {
      ADD_FAILURE() << "sequence " << i << ": " << hexFloats(t.data(), 8) << "\n  after term " << k << ": x87 "
                    << bitsOf(native) << ", portable " << bitsOf(portable);
      return;
    }
  }
}

// Skips a test on processors whose long double is not the x87's format.
#define REQUIRE_X87()                                                          \
  if (!common::kLongDoubleIsX87) GTEST_SKIP() << "long double is not the x87 format here"

TEST(PortableExtended, SumsOfEightFloatsMatchTheX87) {
  REQUIRE_X87();
  struct Case {
    const char* name;
    Generator generate;
    int count;
  };
  const Case cases[] = {
      {"whole exponent range", wholeRange, 1000000},
      {"exponents within 70", clustered, 1000000},
      {"exponents about 64 apart", farApart, 500000},
      {"near a float midpoint", nearHalfway, 1000000},
      {"cancelling", cancelling, 500000},
      {"zeros, subnormals, infinities, NaN", specials, 500000},
  };
  std::uint64_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameSums(c.generate, c.count, seed++);
  }
}

#if defined(__SIZEOF_FLOAT128__)
// The near-halfway sequences are the ones that matter: in a 113-bit significand many of
// them round to another float.
TEST(PortableExtended, NearHalfwaySumsDifferWith113Bits) {
  std::mt19937_64 random(3);
  int differ = 0;
  constexpr int kCount = 20000;
  for (int i = 0; i < kCount; i++) {
    const Terms t = nearHalfway(random);
    Extended sum = t[0];
    __float128 wide = t[0];
    for (int k = 1; k < 8; k++) {
      sum += t[k];
      wide += t[k];
    }
    differ += static_cast<float>(sum) != static_cast<float>(wide);
  }
  EXPECT_GT(differ, kCount / 5);
}
#endif

// Sums that land on a float midpoint in a 64-bit significand, with a tail that 113 bits
// would keep: the midpoint goes to the even float, where 113 bits round toward the tail.
// Around each of the rule's breakpoints 1 to 7, from above and from below; true of the
// extended type in use on this processor and of the portable one.
template <typename T>
float sumOf(const std::vector<float>& terms) {
  T s = 0.0f;
  for (float v : terms) s += v;
  return static_cast<float>(s);
}

TEST(PortableExtended, MidpointSumsRoundToEven) {
  struct Case {
    std::vector<float> terms;
    float sum;
  };
  std::vector<Case> cases = {{{16777216.0f, 1.0f, 1e-20f}, 16777216.0f}, {{1e-20f, 16777216.0f, 1.0f}, 16777216.0f}};
  for (int k = 1; k <= 7; k++) {
    const float kf = static_cast<float>(k);
    const float up = std::nextafter(kf, kInf) - kf, down = kf - std::nextafter(kf, 0.0f);
    const float above = std::ldexp(up, -45), below = std::ldexp(down, -45);
    cases.push_back({{kf, up / 2, above}, kf});
    cases.push_back({{above, kf, up / 2}, kf});
    cases.push_back({{kf, -down / 2, -below}, kf});
    cases.push_back({{-below, -down / 2, kf}, kf});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(hexFloats(c.terms.data(), static_cast<int>(c.terms.size())));
    EXPECT_EQ(sumOf<Extended>(c.terms), c.sum);
    EXPECT_EQ(sumOf<PortableExtended>(c.terms), c.sum);
  }
}

// The x87's zeros, infinities and NaN, written out: true everywhere.
TEST(PortableExtended, SignedZerosInfinitiesAndNaN) {
  const PortableExtended zero = 0.0f, negativeZero = -0.0f, inf = kInf, negativeInf = -kInf, one = 1.0f;
  const Bits kPositiveZero{0x0000, 0}, kNegativeZero{0x8000, 0};
  EXPECT_EQ(bitsOf(negativeZero + negativeZero), kNegativeZero);
  EXPECT_EQ(bitsOf(zero + negativeZero), kPositiveZero);
  EXPECT_EQ(bitsOf(negativeZero + zero), kPositiveZero);
  EXPECT_EQ(bitsOf(negativeZero - zero), kNegativeZero);
  EXPECT_EQ(bitsOf(one - one), kPositiveZero);
  EXPECT_EQ(bitsOf(half(negativeZero)), kNegativeZero);
  EXPECT_EQ(bitsOf(inf + negativeInf), (Bits{0xFFFF, 0xC000000000000000}));
  EXPECT_EQ(bitsOf(inf - inf), (Bits{0xFFFF, 0xC000000000000000}));
  EXPECT_EQ(bitsOf(inf + inf), (Bits{0x7FFF, 0x8000000000000000}));
  EXPECT_EQ(bitsOf(negativeInf + one), (Bits{0xFFFF, 0x8000000000000000}));
  EXPECT_EQ(bitsOf(static_cast<float>(PortableExtended(floatOf(0xFFC00001)) + one)), 0xFFC00001u);
  EXPECT_EQ(bitsOf(static_cast<float>(PortableExtended(floatOf(0x7F800001)))), 0x7FC00001u);  // made quiet
  EXPECT_TRUE(zero == negativeZero);
  const PortableExtended nan = inf - inf;
  EXPECT_FALSE(nan == nan);
  EXPECT_FALSE(nan < one || nan > one || nan <= one || nan >= one);
  EXPECT_TRUE(nan != nan);
  EXPECT_TRUE(negativeInf < negativeZero && negativeZero < std::numeric_limits<float>::denorm_min());
  // A sum past the largest float stays finite until it is rounded to float.
  const PortableExtended big = PortableExtended(std::numeric_limits<float>::max()) + std::numeric_limits<float>::max();
  EXPECT_EQ(static_cast<float>(big), kInf);
  EXPECT_EQ(static_cast<double>(big), 2.0 * std::numeric_limits<float>::max());
}

// Every pair from a table of awkward values, both operations, the comparisons, the
// halving and both conversions, against the x87.
TEST(PortableExtended, AwkwardOperandsMatchTheX87) {
  REQUIRE_X87();
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 3.0f, 4.0f, 7.0f, 16777216.0f,
                               std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                               floatOf(0x00000003), floatOf(0x007FFFFF), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::epsilon(), kInf, -kInf, floatOf(0x7FC00000),
                               floatOf(0xFFC00000), floatOf(0x7FC12345), floatOf(0xFFC12345)};
  for (float v : std::vector<float>(values)) values.push_back(std::nextafter(v, 0.0f));
  // Extended values no float is: sums of two.
  std::vector<std::pair<long double, PortableExtended>> operands;
  for (float a : values) {
    operands.emplace_back(a, PortableExtended(a));
    for (float b : values) operands.emplace_back(static_cast<long double>(a) + b, PortableExtended(a) + b);
  }
  for (const auto& [na, pa] : operands) {
    ASSERT_EQ(bitsOf(na), bitsOf(pa));
    ASSERT_EQ(bitsOf(common::half(na)), bitsOf(half(pa)));
    ASSERT_EQ(bitsOf(static_cast<float>(na)), bitsOf(static_cast<float>(pa)));
    ASSERT_EQ(bitsOf(static_cast<double>(na)), bitsOf(static_cast<double>(pa)));
  }
  std::mt19937_64 random(9);
  for (int i = 0; i < 400000; i++) {
    const auto& [na, pa] = operands[random() % operands.size()];
    const auto& [nb, pb] = operands[random() % operands.size()];
    SCOPED_TRACE(testing::Message() << bitsOf(na) << " and " << bitsOf(nb));
    ASSERT_EQ(bitsOf(na + nb), bitsOf(pa + pb));
    ASSERT_EQ(bitsOf(na - nb), bitsOf(pa - pb));
    ASSERT_EQ(na < nb, pa < pb);
    ASSERT_EQ(na <= nb, pa <= pb);
    ASSERT_EQ(na == nb, pa == pb);
    ASSERT_EQ(na > nb, pa > pb);
    ASSERT_EQ(na >= nb, pa >= pb);
  }
}

// Halving again and again runs through the format's denormals down to zero, rounding to
// even at every odd last bit; then both conversions of the smallest values.
TEST(PortableExtended, HalvingIntoTheDenormalsMatchesTheX87) {
  REQUIRE_X87();
  for (float start : {1.0f, -3.0f, floatOf(0x3FFFFFFF), std::numeric_limits<float>::denorm_min(), -1e-30f}) {
    SCOPED_TRACE(start);
    // Sums with low bits set, so that halving in the denormals has something to round.
    long double native = static_cast<long double>(start) + 1e-30f;
    PortableExtended portable = PortableExtended(start) + 1e-30f;
    for (int i = 0; i < 16600; i++) {
      ASSERT_EQ(bitsOf(native), bitsOf(portable)) << "after " << i << " halvings";
      ASSERT_EQ(bitsOf(static_cast<double>(native)), bitsOf(static_cast<double>(portable)));
      ASSERT_EQ(bitsOf(static_cast<float>(native)), bitsOf(static_cast<float>(portable)));
      native = common::half(native);
      portable = half(portable);
    }
    EXPECT_EQ(bitsOf(portable).significand, 0u);
  }
}

// The projection ((l - d) + 1) / 2 where the census compares it with 1, 0 and 0.5: degrees
// at and next to 0, 0.5 and 1 (and a few beyond), every pair, against the x87, with the
// census's three comparisons.
TEST(PortableExtended, ProjectionMatchesTheX87) {
  REQUIRE_X87();
  std::vector<float> degrees;
  for (float v : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 1e-30f, std::numeric_limits<float>::denorm_min()}) {
    float below = v, above = v;
    degrees.push_back(v);
    degrees.push_back(-v);
    for (int k = 0; k < 4; k++) {
      below = std::nextafter(below, -kInf);
      above = std::nextafter(above, kInf);
      degrees.insert(degrees.end(), {below, above});
    }
  }
  std::mt19937_64 random(4);
  for (int k = 0; k < 200; k++) degrees.push_back(floatIn(random, 100, 128));
  for (float l : degrees) {
    for (float d : degrees) {
      const long double native = common::half((static_cast<long double>(l) - d) + 1.0f);
      const PortableExtended portable = half((PortableExtended(l) - d) + 1.0f);
      SCOPED_TRACE(testing::Message() << std::hexfloat << "l " << l << ", d " << d);
      ASSERT_EQ(bitsOf(native), bitsOf(portable));
      ASSERT_EQ(native == 1.0f, portable == 1.0f);
      ASSERT_EQ(native == 0.0f, portable == 0.0f);
      ASSERT_EQ(native >= 0.5f, portable >= 0.5f);
    }
  }
}

}  // namespace
