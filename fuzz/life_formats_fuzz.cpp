// Fuzzes the readers of Life's pattern files and hazocell's loader of them. The first byte
// chooses the format, the rest is the file: whatever it holds, every run a reader makes
// lies inside its box, in order and apart; RLE written from a pattern reads back as it;
// and a pattern loaded onto the board sets only its own cells, at degree 1.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "common/life_formats.h"
#include "fuzz/fuzz_support.h"
#include "hazocell/board.h"
#include "hazocell/load.h"

namespace {

using common::LifeFormat;

void checkRuns(const common::LifePattern& p) {
  fuzz::check(p.width >= 0 && p.height >= 0 && p.width <= common::kLifeMaxSide && p.height <= common::kLifeMaxSide,
              "a box out of 0..kLifeMaxSide");
  const common::LifeRun* last = nullptr;
  for (const common::LifeRun& r : p.runs) {
    fuzz::check(r.length > 0 && r.x >= 0 && r.y >= 0 && r.y < p.height && r.x <= p.width - r.length,
                "a run outside its box");
    if (last)
      fuzz::check(r.y > last->y || (r.y == last->y && r.x > last->x + last->length), "runs out of order or touching");
    last = &r;
  }
}

std::size_t cellCount(const common::LifePattern& p) {
  std::size_t n = 0;
  for (const common::LifeRun& r : p.runs) n += static_cast<std::size_t>(r.length);
  return n;
}

// A pattern small enough for the board, written as RLE, reads back as the same runs.
void checkRleBack(const common::LifePattern& p) {
  if (p.width > 64 || p.height > 32) return;
  std::set<std::pair<int, int>> cells;
  for (const common::LifeRun& r : p.runs)
    for (int k = 0; k < r.length; ++k) cells.insert({r.x + k, r.y});
  const common::LifeRead back =
      common::readRle(common::rleText(p.width, p.height, [&](int x, int y) { return cells.count({x, y}) > 0; }));
  fuzz::check(back.error.empty() && back.note.empty(), "written RLE does not read back");
  fuzz::check(back.pattern.runs == p.runs, "written RLE reads back as other cells");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const LifeFormat kFormats[] = {LifeFormat::rle, LifeFormat::cells, LifeFormat::life};
  static fuzz::ScratchFile files[] = {fuzz::ScratchFile("life_fuzz", ".rle"), fuzz::ScratchFile("life_fuzz", ".cells"),
                                      fuzz::ScratchFile("life_fuzz", ".lif")};
  const std::size_t k = data[0] % 3;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const common::LifeRead read = common::readLifeFormat(kFormats[k], text);
  if (read.error.empty()) {
    checkRuns(read.pattern);
    checkRleBack(read.pattern);
  }
  const char* name = files[k].write(data + 1, size - 1);
  const int loaded = hazo::batchLoad(name);
  fuzz::check(loaded == 0 || loaded == 1, "the loader gave neither 0 nor 1");
  const bool fits = read.error.empty() && read.pattern.width <= hazo::MAXX && read.pattern.height <= hazo::MAXY;
  fuzz::check((loaded == 0) == fits, "the loader took a pattern the reader refused, or refused one that fits");
  std::size_t live = 0;
  for (int x = 0; x < hazo::MAXX; x++)
    for (int y = 0; y < hazo::MAXY; y++) {
      fuzz::check(hazo::m[x][y] == 0.0f || hazo::m[x][y] == 1.0f, "a cell neither 0 nor 1");
      live += hazo::m[x][y] == 1.0f;
    }
  fuzz::check(live == (loaded == 0 ? cellCount(read.pattern) : 0), "the board holds other cells than the pattern");
  return 0;
}
