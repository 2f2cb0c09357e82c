// Finding, exactly, the first generation whose board equals an earlier one, in bounded
// memory. A run is a sequence of boards x0, x1, ... each the step of the one before, so
// once a board comes back the run goes round for ever: there are mu (the first board on
// the round) and lambda (its length) with x(i) == x(i + lambda) exactly when i >= mu, and
// the first repeat is generation mu + lambda, of period lambda (x(i) == x(j), i < j, holds
// exactly when i >= mu and lambda divides j - i).
//
// What is kept: the boards of every multiple of a spacing s (at first kMinSpacing, less
// in a short run), at most capacity_ of them: when there would be more, every other one
// goes and s doubles. So the boards of all the multiples of s up to the generation now
// are always there, and the memory is that of capacity_ + 1 boards whatever the number
// of generations.
//
// 1. Along the run (Brent): every board is compared with the board of the last power of
//    two; a run that goes round is caught by generation 2^k + lambda for the first 2^k at
//    least mu and lambda, at about three times mu + lambda at worst, and its rest skipped.
//    A board equal to the one of generation c is the first return of that board, so
//    lambda is the difference, and c >= mu.
// 2. At the end, generation N: a first repeat within N that 1 has not caught yet is found
//    by stepping s boards past N, each compared with the boards kept and the board of N.
//    Proof: mu + lambda <= N. If lambda <= s, the board of N is on the round (N >= mu)
//    and comes back at N + lambda <= N + s. Otherwise the s generations N - lambda + 1
//    .. N - lambda + s hold a multiple c of s, which was kept (1 <= c < N) and is on
//    the round (c > N - lambda >= mu), so the board of c + lambda, which lies in N + 1
//    .. N + s, equals it. A hash of each board only picks the kept boards to compare it
//    with; the comparison of all the bytes decides. The run is then put back to the
//    board of N.
// 3. From two equal boards x(a) == x(b), a < b (so a >= mu, and lambda divides b - a),
//    the exact answer by replays, each from the nearest board kept before it (at most s
//    steps): lambda is the order of b - a, found prime factor by prime factor (d is a
//    multiple of lambda exactly when x(a + d) == x(a)); mu by halving among the kept
//    generations up to a, on "x(g) == x(g + lambda)", which is false before mu and true
//    from mu on, and then, between the last false and the first true (at most s apart),
//    by stepping x(g) and x(g + lambda) side by side until they are equal.
// A repeat found past N (in 2) is not one of the run; it is held back unless the run
// reaches it.
#include "common/repeats.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/batch.h"
#include "common/run.h"
#include "common/vectors.h"
#include "tools.h"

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

// No fewer generations between the boards kept (but in short runs): at the end every
// board kept is hashed, a cost of one hash in kMinSpacing steps at most.
constexpr std::int64_t kMinSpacing = 32;

// The first spacing for a run of n generations: about half the square root of n, up to
// kMinSpacing, which balances the copies of the boards kept and their comparisons at the
// end against the s steps past it.
std::int64_t firstSpacing(std::int64_t n) {
  if (n <= 0) return kMinSpacing;
  std::int64_t s = 1;
  while (s < kMinSpacing && 16 * s * s <= n) s *= 2;
  return s;
}
constexpr std::size_t kMinKept = 16, kMaxKept = std::size_t{1} << 16;

// The room for the boards kept, handed from one finder to the next: --seeds makes a
// finder for every board, and fresh room each time would cost more page faults than
// the replays it saves.
std::vector<std::vector<unsigned char>>& spareBoards() {
  static std::vector<std::vector<unsigned char>> spare;
  return spare;
}

bool same(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

}  // namespace

RunBoard runBoard(const Program& program, const BatchProgram& batch) {
  RunBoard board;
  board.bytes = program.board();
  board.size = program.boardBytes();
  board.step = [&batch] { batch.trans(); };
  board.restore = [&program, &batch](const void* saved) {
    if (saved != program.board()) std::memcpy(program.board(), saved, program.boardBytes());
    batch.boardChanged();
    batch.recount();
  };
  return board;
}

RepeatFinder::RepeatFinder(const Program& program, const BatchProgram& batch, Hash hash, std::int64_t generations)
    : RepeatFinder(runBoard(program, batch), hash, kKeptBytes, generations) {}

RepeatFinder::RepeatFinder(RunBoard board, Hash hash, std::size_t keptBytes, std::int64_t generations)
    : board_(std::move(board)),
      hash_(hash),
      capacity_(std::clamp(keptBytes / std::max<std::size_t>(board_.size, 1), kMinKept, kMaxKept)),
      spacing_(firstSpacing(generations)) {
  store_.swap(spareBoards());
  for (std::size_t k = store_.size(); k-- > 0;) freeSlots_.push_back(k);
  copyNow(brent_);
  keep(0);
}

RepeatFinder::~RepeatFinder() {
  if (store_.size() > spareBoards().size()) spareBoards().swap(store_);
}

void RepeatFinder::copyNow(std::vector<unsigned char>& to) const { to.assign(now(), now() + board_.size); }

void RepeatFinder::stepOnce() {
  board_.step();
  static unsigned steps = 0;
  if (++steps % 4096 == 0) tools::checkSignal();
}

std::optional<Repeat> RepeatFinder::see(std::int32_t gen) {
  lastSeen_ = gen;
  if (known_) {
    if (told_ || gen < known_->at) return std::nullopt;
    told_ = true;
    return found_ = Repeat{static_cast<std::int32_t>(known_->at), static_cast<std::int32_t>(known_->period)};
  }
  if (same(now(), brent_.data(), board_.size)) {
    resolve(brentGen_, gen);
    return see(gen);
  }
  if (gen - brentGen_ >= std::max<Gen>(brentGen_, 1)) {
    copyNow(brent_);
    brentGen_ = gen;
  }
  if (gen % spacing_ == 0) keep(gen);
  return std::nullopt;
}

const std::optional<Repeat>& RepeatFinder::found() {
  if (!known_ && lastSeen_ > lookedTo_) lookPastEnd();
  if (known_ && !found_ && known_->at <= lastSeen_)
    found_ = Repeat{static_cast<std::int32_t>(known_->at), static_cast<std::int32_t>(known_->period)};
  return found_;
}

// Keeps the board now in the run as that of generation gen, a multiple of the spacing.
// When the room is full every other board goes, and from then on boards are kept twice
// as far apart: the boards kept are always those of the multiples of the spacing.
void RepeatFinder::keep(Gen gen) {
  std::size_t slot;
  if (freeSlots_.empty()) {
    slot = store_.size();
    store_.emplace_back();
  } else {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  }
  store_[slot].assign(now(), now() + board_.size);
  kept_.push_back(Kept{gen, slot, 0, false});
  if (kept_.size() <= capacity_) return;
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

// Step 2 at the top of the file: the s boards past the last generation seen.
void RepeatFinder::lookPastEnd() {
  const Gen last = lastSeen_;
  copyNow(end_);
  endGen_ = last;
  // The boards to compare with by hash, the board of the last generation marked by
  // kept_.size(). Few comparisons in all (a short run) are cheaper without the hashes:
  // then every board is a candidate.
  const auto boards = static_cast<Gen>(kept_.size() + 1);
  const bool hashed = boards * spacing_ > 8 * (boards + spacing_);
  std::vector<std::pair<std::uint64_t, std::size_t>> byHash;
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    Kept& k = kept_[i];
    if (hashed && !k.hashed) {
      k.hash = hash_(store_[k.slot].data(), board_.size);
      k.hashed = true;
    }
    byHash.emplace_back(hashed ? k.hash : 0, i);
  }
  byHash.emplace_back(hashed ? hash_(end_.data(), board_.size) : 0, kept_.size());
  std::sort(byHash.begin(), byHash.end());
  for (Gen g = last + 1; g <= last + spacing_ && !known_; ++g) {
    stepOnce();
    const std::uint64_t h = hashed ? hash_(now(), board_.size) : 0;
    auto it = std::lower_bound(byHash.begin(), byHash.end(), std::make_pair(h, std::size_t{0}));
    for (; it != byHash.end() && it->first == h; ++it) {
      const bool isEnd = it->second == kept_.size();
      const unsigned char* earlier = isEnd ? end_.data() : store_[kept_[it->second].slot].data();
      if (same(now(), earlier, board_.size)) {
        resolve(isEnd ? last : kept_[it->second].gen, g);
        break;
      }
    }
  }
  board_.restore(end_.data());
  endGen_ = -1;
  end_ = {};
  lookedTo_ = last;
}

// Step 3: x(a) == x(b), a < b, and the board of b is in the run (it is left there).
void RepeatFinder::resolve(Gen a, Gen b) {
  std::vector<unsigned char> here;
  copyNow(here);
  const Gen period = periodOf(a, b - a);
  const Gen start = roundStart(a, period);
  known_ = Known{start + period, period};
  board_.restore(here.data());
}

// Puts the board of generation gen in the run, stepped from the nearest board kept at or
// before it (generation 0 is always kept); gen is at most the generation last seen, or
// past it while the boards past the end are looked at.
void RepeatFinder::reach(Gen gen) {
  auto k = std::upper_bound(kept_.begin(), kept_.end(), gen, [](Gen g, const Kept& kept) { return g < kept.gen; });
  --k;
  Gen from = k->gen;
  const unsigned char* source = store_[k->slot].data();
  if (endGen_ >= 0 && endGen_ <= gen && endGen_ > from) {
    from = endGen_;
    source = end_.data();
  }
  board_.restore(source);
  for (Gen g = from; g < gen; ++g) stepOnce();
}

bool RepeatFinder::equalAt(Gen gen, const std::vector<unsigned char>& board) {
  reach(gen);
  return same(now(), board.data(), board_.size);
}

// Is the board of generation gen on the round, that is, back after period steps?
bool RepeatFinder::onRound(Gen gen, Gen period) {
  std::vector<unsigned char> board;
  reach(gen);
  copyNow(board);
  return equalAt(gen + period, board);
}

// lambda from x(a) == x(a + multiple): divided by each prime factor of multiple while
// what is left is still a multiple of lambda.
RepeatFinder::Gen RepeatFinder::periodOf(Gen a, Gen multiple) {
  std::vector<unsigned char> board;
  reach(a);
  copyNow(board);
  Gen period = multiple;
  Gen rest = multiple;
  for (Gen p = 2; rest > 1; ++p) {
    if (p * p > rest) p = rest;  // what is left is prime
    if (rest % p != 0) continue;
    while (rest % p == 0) rest /= p;
    while (period % p == 0 && equalAt(a + period / p, board)) period /= p;
  }
  return period;
}

// mu, given that the board of a is on the round.
RepeatFinder::Gen RepeatFinder::roundStart(Gen a, Gen period) {
  std::vector<Gen> gens;
  for (const Kept& k : kept_)
    if (k.gen < a) gens.push_back(k.gen);
  gens.push_back(a);
  if (onRound(gens.front(), period)) return gens.front();
  std::size_t lo = 0, hi = gens.size() - 1;  // off the round at lo, on it at hi
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (onRound(gens[mid], period) ? hi : lo) = mid;
  }
  // Side by side from gens[lo], off the round, until the two boards are equal.
  std::vector<unsigned char> early, late;
  reach(gens[lo]);
  copyNow(early);
  reach(gens[lo] + period);
  copyNow(late);
  for (Gen g = gens[lo] + 1; g < gens[hi]; ++g) {
    board_.restore(early.data());
    stepOnce();
    copyNow(early);
    board_.restore(late.data());
    stepOnce();
    if (same(now(), early.data(), board_.size)) return g;
    copyNow(late);
  }
  return gens[hi];
}

}  // namespace common
