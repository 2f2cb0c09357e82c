// Finding, exactly, the first generation whose board equals an earlier one: a hash of
// every board, and the boards themselves compared before a repeat is believed.
#include "common/repeats.h"

#include <cstring>

#include "common/batch.h"
#include "common/vectors.h"

namespace common {

namespace {

// splitmix64: the keys, the same in every process.
std::uint64_t mix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

const std::vector<std::uint64_t>& keysFor(std::size_t words) {
  static std::vector<std::uint64_t> keys;
  std::uint64_t state = 0x636f756e74;
  if (keys.size() < words) {
    keys.clear();
    for (std::size_t i = 0; i < words; ++i) keys.push_back(mix(state));
  }
  return keys;
}

// Each 8-byte word w with its key k adds to its lane the product of the two halves of
// w ^ k, plus w with its halves swapped, so that a half that meets its key at 0 still
// counts. Eight lanes: word i goes to lane i % 8, and each lane is mixed into the result.
CELLS_CLONES std::uint64_t hashLanes(const unsigned char* bytes, const std::uint64_t* keys, std::size_t words) {
  std::uint64_t lane[8] = {};
#if CELLS_VECTORS
  using Lanes = std::uint64_t __attribute__((vector_size(32)));
  Lanes a{}, b{};
  for (std::size_t i = 0; i + 8 <= words; i += 8) {
    Lanes w1, w2, k1, k2;
    std::memcpy(&w1, bytes + 8 * i, sizeof w1);
    std::memcpy(&w2, bytes + 8 * i + 32, sizeof w2);
    std::memcpy(&k1, keys + i, sizeof k1);
    std::memcpy(&k2, keys + i + 4, sizeof k2);
    const Lanes x1 = w1 ^ k1, x2 = w2 ^ k2;
    a += (x1 & 0xFFFFFFFFu) * (x1 >> 32) + ((w1 << 32) | (w1 >> 32));
    b += (x2 & 0xFFFFFFFFu) * (x2 >> 32) + ((w2 << 32) | (w2 >> 32));
  }
  std::memcpy(lane, &a, sizeof a);
  std::memcpy(lane + 4, &b, sizeof b);
#else
  for (std::size_t i = 0; i + 8 <= words; i += 8) {
    for (std::size_t j = 0; j < 8; ++j) {
      std::uint64_t w;
      std::memcpy(&w, bytes + 8 * (i + j), sizeof w);
      const std::uint64_t x = w ^ keys[i + j];
      lane[j] += (x & 0xFFFFFFFFu) * (x >> 32) + ((w << 32) | (w >> 32));
    }
  }
#endif
  std::uint64_t h = words;
  for (std::uint64_t v : lane) h = (h ^ mix(v)) * 0xff51afd7ed558ccdull;
  return h ^ (h >> 32);
}

}  // namespace

std::uint64_t boardHash(const void* board, std::size_t bytes) {
  const std::size_t words = bytes / 8;
  return hashLanes(static_cast<const unsigned char*>(board), keysFor(words).data(), words);
}

namespace {

// The room for the boards kept, handed from one finder to the next: --seeds makes a
// finder for every board, and a fresh 2 MB each time would cost more page faults than
// the replays it saves.
std::vector<unsigned char>& spareBoards() {
  static std::vector<unsigned char> spare;
  return spare;
}

}  // namespace

RepeatFinder::RepeatFinder(const Program& program, const BatchProgram& batch, Hash hash)
    : program_(program), batch_(batch), hash_(hash) {
  boards_.swap(spareBoards());
  boards_.resize((kKeptBoards + 1) * program.boardBytes());
  for (std::size_t k = kKeptBoards + 1; k-- > 0;) freeSlots_.push_back(k);
  slots_.assign(1024, 0);
  hashes_.push_back(hash_(program.board(), program.boardBytes()));
  slots_[hashes_[0] & (slots_.size() - 1)] = 1;
  keep(0);
}

std::optional<Repeat> RepeatFinder::see(std::int32_t gen) {
  if (found_) return std::nullopt;
  const std::uint64_t h = hash_(program_.board(), program_.boardBytes());
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = h & mask;
  for (; slots_[i] != 0; i = (i + 1) & mask) {
    const auto earlier = static_cast<std::int32_t>(slots_[i] - 1);
    if (hashes_[static_cast<std::size_t>(earlier)] == h && sameAsGeneration(earlier)) {
      found_ = Repeat{gen, gen - earlier};
      hashes_ = {};
      slots_ = {};
      kept_.clear();
      return found_;
    }
  }
  slots_[i] = static_cast<std::uint32_t>(gen) + 1;
  hashes_.push_back(h);
  if (2 * hashes_.size() > slots_.size()) grow();
  if (gen % spacing_ == 0) keep(gen);
  return std::nullopt;
}

RepeatFinder::~RepeatFinder() {
  if (boards_.capacity() > spareBoards().capacity()) spareBoards().swap(boards_);
}

// Keeps the board in m as that of generation gen. When the room is full every other
// board goes, and from then on boards are kept twice as far apart: the boards kept are
// always those of the multiples of the spacing, never more than kKeptBoards + 1.
void RepeatFinder::keep(std::int32_t gen) {
  const std::size_t bytes = program_.boardBytes();
  const std::size_t slot = freeSlots_.back();
  freeSlots_.pop_back();
  std::memcpy(boards_.data() + slot * bytes, program_.board(), bytes);
  kept_.push_back(Kept{gen, slot});
  if (kept_.size() <= kKeptBoards) return;
  spacing_ *= 2;
  std::size_t to = 0;
  for (const Kept& k : kept_) {
    if (k.gen % spacing_ == 0)
      kept_[to++] = k;
    else
      freeSlots_.push_back(k.slot);
  }
  kept_.resize(to);
}

// Replays the run from the last board kept at or before generation earlier, and compares
// that generation's board with the one in m; m and the census are put back as they were.
bool RepeatFinder::sameAsGeneration(std::int32_t earlier) {
  const auto* board = static_cast<unsigned char*>(program_.board());
  const std::vector<unsigned char> now(board, board + program_.boardBytes());
  std::size_t k = kept_.size() - 1;
  while (kept_[k].gen > earlier) --k;  // generation 0 is always kept
  std::memcpy(program_.board(), boards_.data() + kept_[k].slot * now.size(), now.size());
  batch_.boardChanged();
  for (std::int32_t g = kept_[k].gen; g < earlier; ++g) batch_.trans();
  const bool same = std::memcmp(program_.board(), now.data(), now.size()) == 0;
  std::memcpy(program_.board(), now.data(), now.size());
  batch_.boardChanged();
  batch_.recount();
  return same;
}

void RepeatFinder::grow() {
  slots_.assign(2 * slots_.size(), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t g = 0; g < hashes_.size(); ++g) {
    std::size_t i = hashes_[g] & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(g) + 1;
  }
}

}  // namespace common
