// The in-memory graphics device: two pages of palette indexes that every drawing operation
// writes, the palette and colour registers, and the opening and closing of the screen
// that shows them.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "backend.h"
#include "capabilities.h"

#if CELLS_X86_INTRINSICS
#include <immintrin.h>
#endif

namespace tools {
namespace {

// Result codes of graphresult.
constexpr int kOk = 0;
constexpr int kNoDisplay = -2;    // no screen could be opened
constexpr int kInvalidMode = -10; // a driver or mode other than 3 and 1

// The pages, palette and registers, constant-initialised: their 448 KB stay untouched zero
// pages of the program until something draws, so a batch run that records nothing never
// spends the page faults on them.
constinit Device theDevice;

struct Graphics {
  Device& device = theDevice;
  DisplaySettings settings;
  ScreenFactory choice;   // the entry point's display choice (configureDisplay)
  ScreenFactory factory;  // a test's or benchmark's stand-in for it
  std::unique_ptr<Screen> screen;
  int result = kOk;
  std::string failure;  // why the last initgraph failed
};

// Inlined: every drawing call reaches the device through here, thousands of times a
// frame.
[[gnu::always_inline]] inline Graphics& graphics() {
  static Graphics g;
  return g;
}

// Colour arguments keep their low 4 bits, as the 16-colour hardware does.
int colorIndex(int color) { return color & 15; }

void plot(Page& page, int x, int y, int color) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  page[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(color);
}

// a * b <= c * d, exactly: in the compiler's 128-bit integers where it has them, else
// from 32-bit halves.
bool productAtMost(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
#if CELLS_WIDE_INT
  using Wide = unsigned __int128;
  return Wide(a) * b <= Wide(c) * d;
#else
  const auto product = [](std::uint64_t x, std::uint64_t y) {
    const std::uint64_t xl = x & 0xFFFFFFFF, xh = x >> 32, yl = y & 0xFFFFFFFF, yh = y >> 32;
    const std::uint64_t low = xl * yl, middle1 = xh * yl, middle2 = xl * yh;
    const std::uint64_t carry = ((low >> 32) + (middle1 & 0xFFFFFFFF) + (middle2 & 0xFFFFFFFF)) >> 32;
    return std::pair{xh * yh + (middle1 >> 32) + (middle2 >> 32) + carry, x * y};
  };
  return product(a, b) <= product(c, d);
#endif
}

// Widest dx with dx²·yr² + dy²·xr² <= xr²·yr² on row dy of the ellipse, or -1 when row dy
// is outside it. Exact for any int radii, tested as dx²·yr² <= xr²·(yr² - dy²), whose
// factors are below 2^63; the square root only gives the first guess.
long long halfWidth(long long dy, long long xr, long long yr) {
  if (dy < -yr || dy > yr) return -1;
  if (yr == 0) return xr;
  const auto square = [](long long v) { return static_cast<std::uint64_t>(v) * static_cast<std::uint64_t>(v); };
  auto inside = [&](long long dx) { return productAtMost(square(dx), square(yr), square(xr), square(yr) - square(dy)); };
  double ratio = static_cast<double>(dy) / static_cast<double>(yr);
  auto w = static_cast<long long>(static_cast<double>(xr) * std::sqrt(std::max(0.0, 1.0 - ratio * ratio)));
  w = std::clamp(w, 0LL, xr);
  while (w < xr && inside(w + 1)) ++w;
  while (w > 0 && !inside(w)) --w;
  return w;
}

// 16 pixels of a row: a vector of bytes where the compiler has vector types, else an array
// with the same operations, which the compiler turns into vector code where it can.
#if CELLS_VECTOR_TYPES
using RowBytes = std::uint8_t __attribute__((vector_size(16)));
#else
struct RowBytes {
  std::uint8_t byte[16];
  std::uint8_t& operator[](std::size_t k) { return byte[k]; }
  template <typename Op>
  friend RowBytes each(RowBytes a, RowBytes b, Op op) {
    for (int k = 0; k < 16; k++) a.byte[k] = static_cast<std::uint8_t>(op(a.byte[k], b.byte[k]));
    return a;
  }
  friend RowBytes operator&(RowBytes a, RowBytes b) { return each(a, b, [](int x, int y) { return x & y; }); }
  friend RowBytes operator|(RowBytes a, RowBytes b) { return each(a, b, [](int x, int y) { return x | y; }); }
  friend RowBytes operator~(RowBytes a) { return each(a, a, [](int x, int) { return ~x; }); }
  // Every byte v: RowBytes{} + v.
  friend RowBytes operator+(RowBytes a, std::uint8_t v) { return each(a, a, [v](int x, int) { return x + v; }); }
};
#endif

// The half widths of every row of the last ellipse, for rows dy = -yr-1 .. yr+1, so
// equal ellipses compute their rows once. Taller ellipses work row by row. For small
// ellipses (at most 15 pixels wide) each row also keeps byte masks over a 16-pixel window
// starting at dx = -xr, so that one away from the page edges whose outline has a colour
// of its own is drawn with one 16-byte blend per row. The masks do not depend on the
// colours, which the blend forms into ink as it goes.
class EllipseRows {
 public:
  static constexpr long long kMaxCached = 512;
  static constexpr long long kMaxMasked = 7;  // xr and yr up to this get row masks
  using Bytes = RowBytes;
  long long width(long long dy) const {
    if (yr_ > kMaxCached) return halfWidth(dy, xr_, yr_);
    return widths_[static_cast<std::size_t>(dy + yr_ + 1)];
  }
  bool masked() const { return xr_ <= kMaxMasked && yr_ <= kMaxMasked; }

  // Makes these the radii of the rows.
  void use(long long xr, long long yr) {
    if (xr != xr_ || yr != yr_) measure(xr, yr);
  }

  // Row dy (-yr..yr) of a masked ellipse, written over the 16 pixels at its row's
  // window: its outline in color and its inside in fill (each a colour in all 16
  // bytes), the others as they were.
  Bytes blend(long long dy, Bytes old, Bytes color, Bytes fill) const {
    const RowMask& row = masks_[static_cast<std::size_t>(dy + yr_)];
    return (old & row.keep) | (color & row.outline) | (fill & row.inside);
  }

 private:
  struct RowMask {
    Bytes outline, inside;  // the row's pixels on the outline; the others
    Bytes keep;             // the window outside the row's pixels
  };

  [[gnu::noinline]] void measure(long long xr, long long yr) {
    xr_ = xr;
    yr_ = yr;
    if (yr > kMaxCached) return;
    for (long long dy = -yr - 1; dy <= yr + 1; ++dy) widths_[static_cast<std::size_t>(dy + yr + 1)] = halfWidth(dy, xr, yr);
    if (!masked()) return;
    for (long long dy = -yr; dy <= yr; ++dy) {
      RowMask& row = masks_[static_cast<std::size_t>(dy + yr)];
      row = RowMask{};
      Bytes span{};
      const long long w = width(dy);
      const long long inner = std::min(width(dy - 1), width(dy + 1));
      for (long long dx = -w; dx <= w; ++dx) {
        const long long adx = dx < 0 ? -dx : dx;
        const auto k = static_cast<std::size_t>(dx + xr);
        span[k] = 0xFF;
        if (adx == w || adx > inner) row.outline[k] = 0xFF;
      }
      row.inside = span & ~row.outline;
      row.keep = ~span;
    }
  }

  long long xr_ = -1, yr_ = -1;
  std::array<long long, 2 * kMaxCached + 3> widths_{};
  std::array<RowMask, 2 * kMaxMasked + 1> masks_{};
};

// Fills the pixels from..to of one row (x offsets from the centre cx, clipped to the
// page) with one index.
void fillSpan(std::uint8_t* row, long long cx, long long from, long long to, int color) {
  from = std::max(from, -cx);
  to = std::min(to, kWidth - 1LL - cx);
  if (from > to) return;
  std::memset(row + cx + from, color, static_cast<std::size_t>(to - from + 1));
}

// Small ellipses drawn in one colour (outline and inside alike, as every disc of the
// board is) take a stamp: the spans of each radius pair up to kMaxStamped, worked out at
// compile time by the same exact test as halfWidth, written as stores of 8, 4, 2 or 1
// bytes at fixed offsets from the centre, with no read of the page. A span of n pixels
// (1 <= n <= 15) is two stores of the widest size s <= n, one at each end, overlapping in
// the middle, so that no pixel outside it is touched.
constexpr int kMaxStamped = 7;

constexpr long long stampWidth(long long dy, long long xr, long long yr) {
  if (yr == 0) return xr;
  long long w = 0;
  while (w < xr && (w + 1) * (w + 1) * yr * yr <= xr * xr * (yr * yr - dy * dy)) ++w;
  return w;
}

template <int Size>
[[gnu::always_inline]] inline void put(std::uint8_t* at, std::uint64_t ink) {
  std::memcpy(at, &ink, Size);
}

template <int From, int Length>
[[gnu::always_inline]] inline void putSpan(std::uint8_t* row, std::uint64_t ink) {
  static_assert(Length >= 1 && Length <= 16);
  constexpr int size = Length >= 8 ? 8 : Length >= 4 ? 4 : Length >= 2 ? 2 : 1;
  put<size>(row + From, ink);
  if constexpr (Length > size) put<size>(row + From + Length - size, ink);
}

template <int XR, int YR, std::size_t... Row>
void stampRows(std::uint8_t* centre, std::uint64_t ink, std::index_sequence<Row...>) {
  (putSpan<-static_cast<int>(stampWidth(static_cast<long long>(Row) - YR, XR, YR)),
           2 * static_cast<int>(stampWidth(static_cast<long long>(Row) - YR, XR, YR)) + 1>(
       centre + (static_cast<long long>(Row) - YR) * kWidth, ink),
   ...);
}

// Draws the ellipse of radii XR, YR centred on centre, every byte of ink the colour.
template <int XR, int YR>
void stamp(std::uint8_t* centre, std::uint64_t ink) {
  stampRows<XR, YR>(centre, ink, std::make_index_sequence<2 * YR + 1>());
}

using Stamp = void (*)(std::uint8_t*, std::uint64_t);

template <std::size_t... K>
constexpr std::array<Stamp, sizeof...(K)> stampTable(std::index_sequence<K...>) {
  return {&stamp<static_cast<int>(K / (kMaxStamped + 1)), static_cast<int>(K % (kMaxStamped + 1))>...};
}

// The stamps by [xr * (kMaxStamped + 1) + yr].
constexpr auto kStamps = stampTable(std::make_index_sequence<(kMaxStamped + 1) * (kMaxStamped + 1)>());

// A glyph row of 8 bits (bit 7 the leftmost pixel) as 8 bytes, 0xFF under the set bits.
constexpr std::array<std::array<std::uint8_t, 8>, 256> kGlyphMasks = [] {
  std::array<std::array<std::uint8_t, 8>, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int k = 0; k < 8; ++k) masks[bits][k] = (bits & (0x80 >> k)) ? 0xFF : 0;
  return masks;
}();

// ---- The lattice of the board's discs ----
//
// Discs noted on a page's lattice (see Device) are written a band of ten pixel rows at
// a time: the row of the band's cells' colours, each repeated over its cell's 10
// pixels, is built once and then, for each pixel row, masked with that row's spans of
// the disc, in wide stores. The masks are those of the stamps (stampWidth), so the band
// is the one the stamps would have drawn over the cleared page.

constexpr int kMaxLattice = 4;  // radii up to this keep a disc inside its cell
static_assert(kMaxLattice < 8);

// The cell whose centre (x, y) is: false when it is none. In signed arithmetic, so that
// for the board's centres, 10i + 5, the compiler sees i at once.
[[gnu::always_inline]] inline bool latticeCell(int x, int y, unsigned& i, unsigned& j) {
  if (x < kCell / 2 || x >= kWidth || y < kCell / 2 || y >= kHeight) return false;  // (before subtracting)
  const int cx = x - kCell / 2, cy = y - kCell / 2;
  if (cx % kCell != 0 || cy % kCell != 0) return false;
  i = static_cast<unsigned>(cx / kCell);
  j = static_cast<unsigned>(cy / kCell);
  return true;
}

// The masks are periodic over 8 cells (80 pixels); a mask row holds two periods, so that
// 16- and 32-byte pieces of it line up with the page row's.
constexpr int kMaskPeriod = 160;
static_assert(kWidth % kMaskPeriod == 0 && kMaskPeriod % 32 == 0 && kMaskPeriod % (8 * kCell) == 0);
using MaskRow = std::array<std::uint8_t, kMaskPeriod>;
using CellMasks = std::array<MaskRow, kCell>;  // by pixel row of the cell, dy + 5

// [xr][yr]: 0xFF under the disc's spans.
constexpr auto kLatticeMasks = [] {
  std::array<std::array<CellMasks, kMaxLattice + 1>, kMaxLattice + 1> masks{};
  for (int xr = 0; xr <= kMaxLattice; ++xr)
    for (int yr = 0; yr <= kMaxLattice; ++yr)
      for (int dy = -yr; dy <= yr; ++dy) {
        const auto w = static_cast<int>(stampWidth(dy, xr, yr));
        for (int cell = 0; cell < kMaskPeriod / kCell; ++cell)
          for (int dx = -w; dx <= w; ++dx) masks[xr][yr][dy + kCell / 2][cell * kCell + kCell / 2 + dx] = 0xFF;
      }
  return masks;
}();

// A band's row of colours, colours[x / 10] at every x, is built with byte shuffles where
// the processor has them (AVX2 on x86-64, every processor elsewhere: GCC's x86-64
// baseline has none and would shuffle byte by byte), else with two overlapping 8-byte
// stores a cell.
#if CELLS_SHUFFLES
#define CELLS_LATTICE_SHUFFLES 1
#if defined(__x86_64__) && !defined(__AVX2__)
#define CELLS_LATTICE_AVX2_CLONE 1
#endif
#endif

#ifdef CELLS_LATTICE_SHUFFLES
// Pixels 16v .. 16v + 15 of eight cells' 80, from the cells' colours in bytes 0..7.
template <int V, std::size_t... B>
[[gnu::always_inline]] inline RowBytes spreadPiece(RowBytes colours, std::index_sequence<B...>) {
  return __builtin_shufflevector(colours, colours, static_cast<int>((16 * V + B) / kCell)...);
}
template <std::size_t... V>
[[gnu::always_inline]] inline void spreadEight(const std::uint8_t* colours, std::uint8_t* row, std::index_sequence<V...>) {
  RowBytes eight{};
  std::memcpy(&eight, colours, 8);
  (..., [&] {
    const RowBytes piece = spreadPiece<static_cast<int>(V)>(eight, std::make_index_sequence<16>());
    std::memcpy(row + 16 * V, &piece, sizeof piece);
  }());
}
#endif

template <bool Shuffles>
[[gnu::always_inline]] inline void spreadColours(const std::uint8_t* colours, std::uint8_t* row) {
#ifdef CELLS_LATTICE_SHUFFLES
  if constexpr (Shuffles) {
    for (int eight = 0; eight < kLatticeColumns; eight += 8)
      spreadEight(colours + eight, row + eight * kCell, std::make_index_sequence<5>());
    return;
  }
#endif
  for (int i = 0; i < kLatticeColumns; ++i) {
    const std::uint64_t ink = 0x0101010101010101ULL * colours[i];
    std::memcpy(row + kCell * i, &ink, sizeof ink);
    std::memcpy(row + kCell * i + kCell - 8, &ink, sizeof ink);
  }
}

// One page row: the colour row under the mask.
[[gnu::always_inline]] inline void maskRow(std::uint8_t* out, const std::uint8_t* row, const MaskRow& mask) {
#if CELLS_VECTOR_TYPES
  using Wide = std::uint8_t __attribute__((vector_size(32)));
  Wide m[kMaskPeriod / 32];
  std::memcpy(m, mask.data(), sizeof m);
  for (int x = 0; x < kWidth; x += kMaskPeriod)
    for (int k = 0; k < kMaskPeriod / 32; ++k) {
      Wide colours;
      std::memcpy(&colours, row + x + 32 * k, sizeof colours);
      colours &= m[k];
      std::memcpy(out + x + 32 * k, &colours, sizeof colours);
    }
#else
  for (int x = 0; x < kWidth; ++x) out[x] = row[x] & mask[x % kMaskPeriod];
#endif
}

// Writes the band of ten pixel rows at out from its cells' colours and the discs' radii
// (xr < 0: no disc was noted).
template <bool Shuffles>
[[gnu::always_inline]] inline void composeBandWith(std::uint8_t* out, const std::uint8_t* colours, int xr, int yr) {
  std::uint8_t any = 0;
  for (int i = 0; i < kLatticeColumns; ++i) any |= colours[i];
  if (xr < 0 || any == 0) {
    std::memset(out, 0, static_cast<std::size_t>(kCell) * kWidth);
    return;
  }
  alignas(32) std::uint8_t row[kWidth];
  spreadColours<Shuffles>(colours, row);
  const CellMasks& masks = kLatticeMasks[static_cast<std::size_t>(xr)][static_cast<std::size_t>(yr)];
  for (int r = 0; r < kCell; ++r, out += kWidth) {
    const int dy = r - kCell / 2;
    if (dy < -yr || dy > yr)
      std::memset(out, 0, kWidth);
    else
      maskRow(out, row, masks[static_cast<std::size_t>(r)]);
  }
}

#ifdef CELLS_LATTICE_AVX2_CLONE
// With AVX2 a 32-byte piece of a page row is one byte shuffle of the 16 colours of its
// 160-pixel chunk, by an index that picks the pixel's cell under the disc and gives 0
// (bit 7 set) elsewhere; the indexes are those of the masks.
// Built on first use rather than at compile time, where it would pass clang's limit of
// evaluation steps.
const CellMasks& latticeIndexes(int xr, int yr) {
  static const auto indexes = [] {
    std::array<std::array<CellMasks, kMaxLattice + 1>, kMaxLattice + 1> table{};
    for (std::size_t xr = 0; xr <= kMaxLattice; ++xr)
      for (std::size_t yr = 0; yr <= kMaxLattice; ++yr)
        for (std::size_t r = 0; r < kCell; ++r)
          for (std::size_t x = 0; x < kMaskPeriod; ++x)
            table[xr][yr][r][x] = kLatticeMasks[xr][yr][r][x] ? static_cast<std::uint8_t>(x / kCell) : 0x80;
    return table;
  }();
  return indexes[static_cast<std::size_t>(xr)][static_cast<std::size_t>(yr)];
}

[[gnu::target("avx2")]] void composeBandAvx2(std::uint8_t* out, const std::uint8_t* colours, int xr, int yr) {
  std::uint8_t any = 0;
  for (int i = 0; i < kLatticeColumns; ++i) any |= colours[i];
  if (xr < 0 || any == 0) {
    std::memset(out, 0, static_cast<std::size_t>(kCell) * kWidth);
    return;
  }
  constexpr int kChunks = kWidth / kMaskPeriod, kPieces = kMaskPeriod / 32;
  __m256i chunk[kChunks];
  for (int c = 0; c < kChunks; ++c)
    chunk[c] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + 16 * c)));
  const CellMasks& indexes = latticeIndexes(xr, yr);
  for (int r = 0; r < kCell; ++r, out += kWidth) {
    __m256i index[kPieces];
    for (int k = 0; k < kPieces; ++k)
      index[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indexes[static_cast<std::size_t>(r)].data() + 32 * k));
    for (int c = 0; c < kChunks; ++c)
      for (int k = 0; k < kPieces; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kMaskPeriod * c + 32 * k), _mm256_shuffle_epi8(chunk[c], index[k]));
  }
}
void composeBandBaseline(std::uint8_t* out, const std::uint8_t* colours, int xr, int yr) {
  composeBandWith<false>(out, colours, xr, yr);
}
using ComposeBand = void (*)(std::uint8_t*, const std::uint8_t*, int, int);
// The processor's build, chosen once.
ComposeBand composeBand() {
  static const ComposeBand chosen = __builtin_cpu_supports("avx2") ? composeBandAvx2 : composeBandBaseline;
  return chosen;
}
#else
void composeBandOwn(std::uint8_t* out, const std::uint8_t* colours, int xr, int yr) {
#ifdef CELLS_LATTICE_SHUFFLES
  composeBandWith<true>(out, colours, xr, yr);
#else
  composeBandWith<false>(out, colours, xr, yr);
#endif
}
using ComposeBand = void (*)(std::uint8_t*, const std::uint8_t*, int, int);
ComposeBand composeBand() { return composeBandOwn; }
#endif

}  // namespace

// The drawing operations' access to the pages and their lattices.
struct PageWriter {
  static constexpr std::uint64_t kAllBands = (std::uint64_t{1} << kLatticeRows) - 1;

  static Page& pixels(int p) { return theDevice.pages_[static_cast<std::size_t>(p)]; }
  static Page& active() { return pixels(theDevice.active); }

  // Writes the noted bands of page p among those holding pixel rows top..bottom.
  static void compose(Device& d, int p, long long top, long long bottom) {
    Device::Lattice& l = d.lattices_[static_cast<std::size_t>(p)];
    if (l.pending == 0) return;
    top = std::max(top, 0LL);
    bottom = std::min(bottom, kHeight - 1LL);
    if (top > bottom) return;
    const std::uint64_t bands = (kAllBands >> (kLatticeRows - 1 - bottom / kCell)) & ~((std::uint64_t{1} << (top / kCell)) - 1);
    if ((l.pending & bands) != 0) composeBands(d, p, bands);
  }
  static void composeActive(long long top, long long bottom) { compose(theDevice, theDevice.active, top, bottom); }
  static void composeAll(Device& d, int p) {
    if (d.lattices_[static_cast<std::size_t>(p)].pending != 0) composeBands(d, p, kAllBands);
  }

  [[gnu::noinline]] static void composeBands(Device& d, int p, std::uint64_t bands) {
    Device::Lattice& l = d.lattices_[static_cast<std::size_t>(p)];
    std::uint64_t todo = l.pending & bands;
    l.pending &= ~bands;
    std::uint8_t* page = d.pages_[static_cast<std::size_t>(p)].data();
    const ComposeBand band = composeBand();
    for (; todo != 0; todo &= todo - 1) {
      const int j = std::countr_zero(todo);
      band(page + static_cast<std::ptrdiff_t>(j) * kCell * kWidth, l.colours[static_cast<std::size_t>(j)].data(), l.xr, l.yr);
    }
  }

  // The whole active page is noted and blank; without the lattice as the declared grid,
  // blank with nothing to note.
  static void clear() {
    Device::Lattice& l = *theDevice.activeLattice_;
    if (!theDevice.latticeDeclared_) {
      l.pending = 0;
      pixels(theDevice.active).fill(0);
      return;
    }
    l.pending = kAllBands;
    l.xr = l.yr = l.radii = -1;
    std::memset(l.colours.data(), 0, sizeof l.colours);
  }

  static void activate(int p) {
    theDevice.active = p & 1;
    theDevice.activeLattice_ = &theDevice.lattices_[static_cast<std::size_t>(p & 1)];
  }

  static void reset() {
    for (Page& page : theDevice.pages_) page.fill(0);
    for (Device::Lattice& l : theDevice.lattices_) l = Device::Lattice{};
    theDevice.latticeDeclared_ = false;
  }

  // Takes the grid as the lattice when it is the lattice. The pages' noted bands stay
  // as they are: they were noted on the lattice, and are written out as before.
  static void declare(int left, int top, int pitch) {
    theDevice.latticeDeclared_ = left == 0 && top == 0 && pitch == kCell;
  }

  // The active page has bands still noted.
  static bool anyNoted() { return theDevice.activeLattice_->pending != 0; }

  // Notes a one-colour disc on a noted band of the active page's lattice, with the
  // lattice's radii; false for any other ellipse.
  [[gnu::always_inline]] static bool note(int x, int y, int xr, int yr) {
    Device& d = theDevice;
    Device::Lattice& l = *d.activeLattice_;
    unsigned i, j;
    if (!latticeCell(x, y, i, j) || static_cast<unsigned>(xr) > kMaxLattice || static_cast<unsigned>(yr) > kMaxLattice ||
        xr * 8 + yr != l.radii || ((l.pending >> j) & 1) == 0 || d.color != d.fill)
      return false;
    l.colours[j][i] = static_cast<std::uint8_t>(d.color);
    return true;
  }

  // For a one-colour disc wholly on the page that note did not take: the first disc of
  // the lattice sets its radii; any other has its bands written, and false is returned.
  static bool noteOther(int x, int y, int xr, int yr) {
    Device& d = theDevice;
    Device::Lattice& l = *d.activeLattice_;
    unsigned i, j;
    if (latticeCell(x, y, i, j) && l.xr < 0 && xr <= kMaxLattice && yr <= kMaxLattice &&
        ((l.pending >> j) & 1) != 0) {
      l.xr = xr;
      l.yr = yr;
      l.radii = xr * 8 + yr;
      l.colours[j][i] = static_cast<std::uint8_t>(d.color);
      return true;
    }
    compose(d, d.active, static_cast<long long>(y) - yr, static_cast<long long>(y) + yr);
    return false;
  }
};

// Composing writes only what drawing has already decided, so reading stays logically a
// read; the device is never a const object.
const Page& Device::page(int p) const {
  Device& self = const_cast<Device&>(*this);
  PageWriter::composeAll(self, p & 1);
  return pages_[static_cast<std::size_t>(p & 1)];
}

Device& device() { return graphics().device; }

void Screen::wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 0))); }

void useScreenFactory(ScreenFactory factory) { graphics().factory = std::move(factory); }

Screen* currentScreen() { return graphics().screen.get(); }

void useDisplayChoice(const DisplaySettings& settings, ScreenFactory choice) {
  graphics().settings = settings;
  graphics().choice = std::move(choice);
}

const DisplaySettings& displaySettings() { return graphics().settings; }

}  // namespace tools

using tools::graphics;

void initgraph(int* graphdriver, int* graphmode, const char*) {
  auto& g = graphics();
  if (graphdriver == nullptr || graphmode == nullptr || *graphdriver != 3 || *graphmode != 1) {
    g.result = tools::kInvalidMode;
    g.failure = "only driver 3 (EGA) in mode 1 (640 x 350, 16 colours, two pages) is available";
    return;
  }
  g.screen.reset();
  std::string why;
  const tools::ScreenFactory& open = g.factory ? g.factory : g.choice;
  std::unique_ptr<tools::Screen> screen;
  if (open) {
    screen = open(g.settings, why);
  } else {
    why = "no display back end was handed to the graphics device";
  }
  if (!screen) {
    g.result = tools::kNoDisplay;
    g.failure = why.empty() ? "no display could be opened" : why;
    g.device.open = false;
    return;
  }
  g.screen = std::move(screen);
  tools::Device& d = g.device;
  tools::PageWriter::reset();
  for (tools::TextLayer& layer : d.texts) layer.count = 0;
  d.palette = tools::defaultPalette();
  d.registers = tools::defaultRegisters();
  tools::PageWriter::activate(0);
  d.visual = 0;
  d.color = 15;
  d.fill = 15;
  d.open = true;
  g.result = tools::kOk;
  g.failure.clear();
}

int graphresult() { return graphics().result; }

const char* grapherrormsg(int errorcode) {
  auto& g = graphics();
  if (errorcode == tools::kOk) return "no error";
  if (errorcode == g.result && !g.failure.empty()) return g.failure.c_str();
  if (errorcode == tools::kNoDisplay) return "no display could be opened";
  if (errorcode == tools::kInvalidMode) return "graphics mode not available";
  return "graphics error";
}

void closegraph() {
  auto& g = graphics();
  g.screen.reset();
  g.device.open = false;
  // What the pointer did in this display is no business of the next one.
  tools::clearMouse();
}

// Pages are 0 and 1; other numbers keep their low bit.
void setactivepage(int p) { tools::PageWriter::activate(p); }

void setvisualpage(int p) {
  auto& g = graphics();
  tools::Device& d = g.device;
  d.visual = p & 1;
  if (g.screen) g.screen->show(d.page(d.visual), d.palette, d.registers);
}

void clearviewport() {
  tools::Device& d = graphics().device;
  tools::PageWriter::clear();
  d.texts[d.active].count = 0;
}

void declareCellGrid(int left, int top, int pitch) { tools::PageWriter::declare(left, top, pitch); }

void setcolor(int color) { tools::theDevice.color = tools::colorIndex(color); }

// Only the solid pattern exists, so the pattern argument is not looked at.
void setfillstyle(int, int color) { tools::theDevice.fill = tools::colorIndex(color); }

namespace tools {
namespace {

// Row by row: a pixel is on the outline when its left or right neighbour, or the pixel
// above or below it, falls outside the ellipse. So a row of half width w whose
// neighbouring rows have half widths above and below is fill for |dx| <= min(above,
// below, w - 1) and outline for the rest of -w..w. Rows off the page are not visited,
// but their widths still decide the outline of the rows next to them.
[[gnu::noinline]] void fillRows(Page& page, const EllipseRows& rows, long long cx, long long cy,
                                        long long yr, int color, int fill) {
  const long long top = std::max(-yr, -cy);
  const long long bottom = std::min(yr, kHeight - 1LL - cy);
  for (long long dy = top; dy <= bottom; ++dy) {
    const long long w = rows.width(dy);
    const long long f = std::min({rows.width(dy - 1), rows.width(dy + 1), w - 1});
    std::uint8_t* row = page.data() + static_cast<std::size_t>(cy + dy) * kWidth;
    if (f < 0) {
      fillSpan(row, cx, -w, w, color);
      continue;
    }
    fillSpan(row, cx, -w, -f - 1, color);
    fillSpan(row, cx, -f, f, fill);
    fillSpan(row, cx, f + 1, w, color);
  }
}

}  // namespace
}  // namespace tools

// A small ellipse wholly on the page takes its stamp when it is drawn in one colour, and
// otherwise is drawn row by row as a 16-byte window from x - xr, read, blended with the
// row's masks and written back: the window stays inside the page (checked for the last
// row), and its pixels that are not the ellipse's are written back unchanged. Every other
// ellipse goes span by span, clipped.
namespace tools {
namespace {

[[gnu::noinline]] void fillEllipseGeneral(long long cx, long long cy, long long xr, long long yr) {
  static EllipseRows rows;
  using Bytes = EllipseRows::Bytes;
  Device& d = theDevice;
  PageWriter::composeActive(cy - yr, cy + yr);
  Page& page = PageWriter::active();
  rows.use(xr, yr);
  // (The radius test repeats masked() so that the compiler sees the row loop's bound.)
  if (!rows.masked() || yr > EllipseRows::kMaxMasked || cx - xr < 0 || cx + xr >= kWidth || cy - yr < 0 ||
      cy + yr >= kHeight || (cy + yr) * kWidth + cx - xr + 16 > static_cast<long long>(page.size())) {
    fillRows(page, rows, cx, cy, yr, d.color, d.fill);
    return;
  }
  std::uint8_t* at = page.data() + (cy - yr) * kWidth + (cx - xr);
  const Bytes color = Bytes{} + static_cast<std::uint8_t>(d.color);
  const Bytes fill = Bytes{} + static_cast<std::uint8_t>(d.fill);
  for (long long dy = -yr; dy <= yr; ++dy, at += kWidth) {
    Bytes old;
    std::memcpy(&old, at, sizeof old);
    old = rows.blend(dy, old, color, fill);
    std::memcpy(at, &old, sizeof old);
  }
}

}  // namespace
}  // namespace tools

namespace tools {
namespace {

// A one-colour ellipse that takes a stamp.
[[gnu::always_inline]] inline bool stamped(int x, int y, int xradius, int yradius) {
  const Device& d = theDevice;
  return d.color == d.fill && xradius >= 0 && xradius <= kMaxStamped && yradius >= 0 && yradius <= kMaxStamped &&
         x >= xradius && x < kWidth - xradius && y >= yradius && y < kHeight - yradius;
}

[[gnu::always_inline]] inline void stampEllipse(int x, int y, int xradius, int yradius) {
  kStamps[static_cast<std::size_t>(xradius * (kMaxStamped + 1) + yradius)](
      PageWriter::active().data() + static_cast<std::ptrdiff_t>(y) * kWidth + x,
      0x0101010101010101ULL * static_cast<std::uint8_t>(theDevice.color));
}

// Every ellipse that is neither noted on the lattice nor stamped at once.
[[gnu::noinline]] void drawEllipse(int x, int y, int xradius, int yradius) {
  if (stamped(x, y, xradius, yradius)) {
    if (!PageWriter::noteOther(x, y, xradius, yradius)) stampEllipse(x, y, xradius, yradius);
    return;
  }
  const long long xr = xradius < 0 ? -static_cast<long long>(xradius) : xradius;
  const long long yr = yradius < 0 ? -static_cast<long long>(yradius) : yradius;
  fillEllipseGeneral(x, y, xr, yr);
}

}  // namespace
}  // namespace tools

// Inlined into the board's loops, which note their discs or stamp them (once the page
// has nothing left noted) without a call. It is not declared inline (the game's files
// see only its declaration), so GCC warns that it might not be: link-time optimisation
// inlines it, and other builds call it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void fillellipse(int x, int y, int xradius, int yradius) {
  using tools::PageWriter;
  if (PageWriter::note(x, y, xradius, yradius)) return;
  if (!PageWriter::anyNoted() && tools::stamped(x, y, xradius, yradius)) {
    tools::stampEllipse(x, y, xradius, yradius);
    return;
  }
  tools::drawEllipse(x, y, xradius, yradius);
}
#pragma GCC diagnostic pop

void bar(int left, int top, int right, int bottom) {
  const tools::Device& d = graphics().device;
  const long long x0 = std::max<long long>(std::min(left, right), 0);
  const long long x1 = std::min<long long>(std::max(left, right), tools::kWidth - 1);
  const long long y0 = std::max<long long>(std::min(top, bottom), 0);
  const long long y1 = std::min<long long>(std::max(top, bottom), tools::kHeight - 1);
  if (x0 > x1 || y0 > y1) return;
  tools::PageWriter::composeActive(y0, y1);
  std::uint8_t* row = tools::PageWriter::active().data() + y0 * tools::kWidth + x0;
  for (long long y = y0; y <= y1; ++y, row += tools::kWidth) std::memset(row, d.fill, static_cast<std::size_t>(x1 - x0 + 1));
}

// Bresenham's line in closed form: along the longer axis every step is one pixel, and the
// other coordinate is the exact offset rounded half away from the start. Drawn from the
// end with the smaller coordinate on the longer axis, so swapping the ends gives the same
// pixels; only the steps that land on the page are visited.
void line(int x1, int y1, int x2, int y2) {
  const tools::Device& d = graphics().device;
  tools::PageWriter::composeActive(std::min(y1, y2), std::max(y1, y2));
  tools::Page& page = tools::PageWriter::active();
  long long ax = x1, ay = y1, bx = x2, by = y2;
  bool xMajor = std::llabs(bx - ax) >= std::llabs(by - ay);
  // Work in (u, v) with u the longer axis.
  long long u0 = xMajor ? ax : ay, v0 = xMajor ? ay : ax;
  long long u1 = xMajor ? bx : by, v1 = xMajor ? by : bx;
  if (u1 < u0) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  long long steps = u1 - u0;
  long long dv = v1 - v0;
  long long uLimit = xMajor ? tools::kWidth - 1 : tools::kHeight - 1;
  long long first = std::max(0LL, -u0);
  long long last = std::min(steps, uLimit - u0);
  if (dv == 0 && xMajor) {  // a level line (the board's): one run of its row
    if (v0 >= 0 && v0 < tools::kHeight && first <= last)
      std::memset(page.data() + v0 * tools::kWidth + u0 + first, d.color, static_cast<std::size_t>(last - first + 1));
    return;
  }
  for (long long i = first; i <= last; ++i) {
    long long offset = 0;
    if (steps > 0 && dv != 0) {  // an upright line needs no division
      // (i·|dv| + steps/2) / steps, truncated: i·|dv| = q·steps + r, and half a step or
      // more of r rounds up. i, steps and |dv| are below 2^32, so i·|dv| fits 64 bits.
      const std::uint64_t product = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(dv < 0 ? -dv : dv);
      const auto s = static_cast<std::uint64_t>(steps);
      const auto magnitude = static_cast<long long>(product / s + (2 * (product % s) >= s));
      offset = dv < 0 ? -magnitude : magnitude;
    }
    long long u = u0 + i, v = v0 + offset;
    long long px = xMajor ? u : v, py = xMajor ? v : u;
    if (px < 0 || px >= tools::kWidth || py < 0 || py >= tools::kHeight) continue;
    tools::plot(page, static_cast<int>(px), static_cast<int>(py), d.color);
  }
}

void outtextxy(int x, int y, const char* text) {
  if (text == nullptr) return;
  tools::Device& d = graphics().device;
  tools::PageWriter::composeActive(y, static_cast<long long>(y) + 7);
  tools::Page& page = tools::PageWriter::active();
  std::size_t length = std::strlen(text);
  for (std::size_t k = 0; k < length; ++k) {
    long long left = static_cast<long long>(x) + 8LL * static_cast<long long>(k);
    if (left >= tools::kWidth) break;
    if (left + 8 <= 0) continue;
    const auto& rows = tools::glyph(static_cast<unsigned char>(text[k]));
    const bool across = left >= 0 && left + 8 <= tools::kWidth;
    for (int row = 0; row < 8; ++row) {
      long long py = static_cast<long long>(y) + row;
      if (py < 0 || py >= tools::kHeight) continue;
      if (across) {  // the glyph's 8 pixels of this row, blended at once
        std::uint8_t* at = page.data() + py * tools::kWidth + left;
        std::uint64_t old, mask;
        std::memcpy(&old, at, sizeof old);
        std::memcpy(&mask, tools::kGlyphMasks[rows[row]].data(), sizeof mask);
        old = (old & ~mask) | (0x0101010101010101ULL * static_cast<std::uint8_t>(d.color) & mask);
        std::memcpy(at, &old, sizeof old);
        continue;
      }
      for (int bit = 0; bit < 8; ++bit) {
        if ((rows[row] & (0x80 >> bit)) == 0) continue;
        long long px = left + bit;
        if (px >= 0 && px < tools::kWidth) tools::plot(page, static_cast<int>(px), static_cast<int>(py), d.color);
      }
    }
  }
  // Character displays read the text back from the page's layer.
  tools::TextLayer& layer = d.texts[d.active];
  tools::TextRun run{};
  if (layer.count >= static_cast<int>(layer.runs.size()) || length >= sizeof run.text) return;
  run.x = x;
  run.y = y;
  run.color = d.color;
  std::memcpy(run.text, text, length + 1);
  layer.runs[layer.count++] = run;
}
