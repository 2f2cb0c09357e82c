// Finding, exactly, the first generation whose board equals an earlier one, in memory
// bounded whatever the number of generations: boards kept along the way, Brent's
// comparison with one of them at every step, and a last look past the end of the run.
// A repeat counts only once the boards themselves compare equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace common {

class Game;
using Program = Game;
using BatchProgram = Game;

// A 64-bit hash of the bytes of a board (a multiple of 64 bytes long), with a key of its
// own for every 8 bytes, so that boards whose cells are the same but elsewhere (a glider
// further on) hash apart. Only a filter: equal hashes are always confirmed.
std::uint64_t boardHash(const void* board, std::size_t bytes);

// The first repeat of a run: the board of generation at equals the board of generation
// at - period, and no board before generation at equals an earlier one. Boards are equal
// when all their bits are (so -0 and 0 differ); from then on the run goes round with this
// period, and period 1 is a still board.
struct Repeat {
  std::int32_t at;
  std::int32_t period;
};

// All the finder needs of a run: the bytes of its board, one step, and putting back a
// board from bytes saved earlier, with all that the step derives from it (the census).
struct RunBoard {
  void* bytes = nullptr;
  std::size_t size = 0;
  std::function<void()> step;
  std::function<void(const void* saved)> restore;
};

// A program's board m, stepped by its trans.
RunBoard runBoard(const Program& program, const BatchProgram& batch);

// Watches a run from the board now in it (generation 0); see() after every step. How it
// works, and why its answer is exact, is told at the top of repeats.cpp. Memory: at most
// keptBytes of boards kept (and never fewer than 16 boards), a few boards more, and a
// table of their hashes, whatever the number of generations. Time: a comparison of two
// boards a step (mostly ended at their first bytes that differ); at the end, hashes of
// the boards kept and about one in 1000 of the generations stepped past the last and
// undone; once a repeat is seen, a few replays to pin it down.
class RepeatFinder {
 public:
  using Hash = std::uint64_t (*)(const void* board, std::size_t bytes);
  static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;
  // hash: boardHash, or (for tests) one that makes boards collide. generations: how many
  // the run will take if known (0 if not), so that a short run keeps its boards closer
  // together and looks fewer generations past its end.
  RepeatFinder(const Program& program, const BatchProgram& batch, Hash hash = boardHash,
               std::int64_t generations = 0);
  explicit RepeatFinder(RunBoard board, Hash hash = boardHash, std::size_t keptBytes = kKeptBytes,
                        std::int64_t generations = 0);
  ~RepeatFinder();
  RepeatFinder(const RepeatFinder&) = delete;
  RepeatFinder& operator=(const RepeatFinder&) = delete;
  // The board of generation gen (1, 2, ... in turn) is in the run: the first repeat, the
  // first time it is known (at gen or some generations after its own at), else nothing.
  std::optional<Repeat> see(std::int32_t gen);
  // The first repeat within the generations seen so far, exactly, or none. To be sure of
  // none it steps the run past the last generation seen and puts it back as it was.
  const std::optional<Repeat>& found();

 private:
  using Gen = std::int64_t;  // past the last generation may be past the int32 range
  struct Kept {
    Gen gen;
    std::size_t slot;  // in store_
    std::uint64_t hash;
    bool hashed;
  };
  void keep(Gen gen);
  void lookPastEnd();
  void resolve(Gen a, Gen b);
  void reach(Gen gen);
  bool equalAt(Gen gen, const std::vector<unsigned char>& board);
  bool onRound(Gen gen, Gen period);
  Gen periodOf(Gen a, Gen multiple);
  Gen roundStart(Gen a, Gen period);
  const unsigned char* now() const { return static_cast<const unsigned char*>(board_.bytes); }
  void copyNow(std::vector<unsigned char>& to) const;
  void stepOnce();

  RunBoard board_;
  Hash hash_;
  std::size_t capacity_;                       // boards kept before they thin out
  std::vector<Kept> kept_;                     // the multiples of spacing_ so far, in order
  Gen spacing_;
  std::vector<std::vector<unsigned char>> store_;
  std::vector<std::size_t> freeSlots_;
  Gen brentGen_ = 0;                          // the board every step is compared with
  std::vector<unsigned char> brent_;
  Gen lastSeen_ = 0;
  Gen lookedTo_ = 0;                          // no repeat within generations 0..lookedTo_
  // Past the end: the board of generation endGen_ (lastSeen_), a source for replays.
  Gen endGen_ = -1;
  std::vector<unsigned char> end_;
  struct Known {
    Gen at, period;
  };
  std::optional<Known> known_;                 // the first repeat, once pinned down
  bool told_ = false;
  std::optional<Repeat> found_;                // known_ once within the generations seen
};

}  // namespace common
