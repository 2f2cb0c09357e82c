// The in-memory graphics device: two pages of palette indexes that every drawing operation
// writes, the palette and colour registers, and the opening and closing of the screen
// that shows them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "backend.h"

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

Page& activePage() { return graphics().device.pages[graphics().device.active]; }

void plot(Page& page, int x, int y, int color) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  page[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(color);
}

// a * b <= c * d, exactly: in the compiler's 128-bit integers where it has them, else
// from 32-bit halves.
bool productAtMost(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
#if defined(__SIZEOF_INT128__) && !defined(CELLS_PLAIN_CXX)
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
#if defined(__GNUC__) && !defined(CELLS_PLAIN_CXX)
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
    Bytes span, outline, inside;  // the row's pixels; those on the outline; the others
    Bytes keep;                   // the window outside span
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
      const long long w = width(dy);
      const long long inner = std::min(width(dy - 1), width(dy + 1));
      for (long long dx = -w; dx <= w; ++dx) {
        const long long adx = dx < 0 ? -dx : dx;
        const auto k = static_cast<std::size_t>(dx + xr);
        row.span[k] = 0xFF;
        if (adx == w || adx > inner) row.outline[k] = 0xFF;
      }
      row.inside = row.span & ~row.outline;
      row.keep = ~row.span;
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

}  // namespace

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
  for (tools::Page& page : d.pages) page.fill(0);
  for (tools::TextLayer& layer : d.texts) layer.count = 0;
  d.palette = tools::defaultPalette();
  d.registers = tools::defaultRegisters();
  d.active = 0;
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
}

// Pages are 0 and 1; other numbers keep their low bit.
void setactivepage(int p) { graphics().device.active = p & 1; }

void setvisualpage(int p) {
  auto& g = graphics();
  tools::Device& d = g.device;
  d.visual = p & 1;
  if (g.screen) g.screen->show(d.pages[d.visual], d.palette, d.registers);
}

void clearviewport() {
  tools::Device& d = graphics().device;
  d.pages[d.active].fill(0);
  d.texts[d.active].count = 0;
}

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
  Page& page = d.pages[d.active];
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

// Kept small, so that the board's loops can take the stamp without a call.
void fillellipse(int x, int y, int xradius, int yradius) {
  using tools::kMaxStamped, tools::kWidth, tools::kHeight;
  tools::Device& d = tools::theDevice;
  if (d.color == d.fill && xradius >= 0 && xradius <= kMaxStamped && yradius >= 0 && yradius <= kMaxStamped &&
      x >= xradius && x < kWidth - xradius && y >= yradius && y < kHeight - yradius) {
    tools::kStamps[static_cast<std::size_t>(xradius * (kMaxStamped + 1) + yradius)](
        d.pages[d.active].data() + static_cast<std::ptrdiff_t>(y) * kWidth + x,
        0x0101010101010101ULL * static_cast<std::uint8_t>(d.color));
    return;
  }
  const long long xr = xradius < 0 ? -static_cast<long long>(xradius) : xradius;
  const long long yr = yradius < 0 ? -static_cast<long long>(yradius) : yradius;
  tools::fillEllipseGeneral(x, y, xr, yr);
}

// Bresenham's line in closed form: along the longer axis every step is one pixel, and the
// other coordinate is the exact offset rounded half away from the start. Drawn from the
// end with the smaller coordinate on the longer axis, so swapping the ends gives the same
// pixels; only the steps that land on the page are visited.
void line(int x1, int y1, int x2, int y2) {
  const tools::Device& d = graphics().device;
  tools::Page& page = tools::activePage();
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
  for (long long i = first; i <= last; ++i) {
    long long offset = 0;
    if (steps > 0 && dv != 0) {  // the board's lines are level: no division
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
  tools::Page& page = tools::activePage();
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
