// Finding, exactly, the first generation whose board equals an earlier one: a hash of
// every board, and the boards themselves compared before a repeat is believed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace common {

struct Program;
struct BatchProgram;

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

// Watches a run from the board now in m (generation 0). Every board's hash is kept, with
// a table from hash to generation; when a board's hash equals an earlier one's, the run
// is replayed in m up to that generation and the two boards compared bit for bit, and
// only an equal board counts. The replay starts from one of the boards kept along the
// way (at most 257, ever further apart, so it takes under 1 in 128 of the generations
// so far) and leaves m and the census as they were. Memory: 16 bytes a generation and
// the boards kept, until the first repeat.
class RepeatFinder {
 public:
  using Hash = std::uint64_t (*)(const void* board, std::size_t bytes);
  // hash: boardHash, or (for tests) one that makes boards collide.
  RepeatFinder(const Program& program, const BatchProgram& batch, Hash hash = boardHash);
  ~RepeatFinder();
  RepeatFinder(const RepeatFinder&) = delete;
  RepeatFinder& operator=(const RepeatFinder&) = delete;
  // The board of generation gen (1, 2, ... in turn) is in m: the repeat it makes, if it is
  // the first; nothing once one has been found.
  std::optional<Repeat> see(std::int32_t gen);
  const std::optional<Repeat>& found() const { return found_; }

 private:
  bool sameAsGeneration(std::int32_t earlier);
  void grow();
  void keep(std::int32_t gen);

  static constexpr std::size_t kKeptBoards = 256;
  struct Kept {
    std::int32_t gen;
    std::size_t slot;  // in boards_
  };

  const Program& program_;
  const BatchProgram& batch_;
  Hash hash_;
  std::vector<Kept> kept_;              // boards of the multiples of spacing_, in order
  std::int32_t spacing_ = 1;
  std::vector<unsigned char> boards_;   // kKeptBoards + 1 slots of a board each
  std::vector<std::size_t> freeSlots_;
  std::vector<std::uint64_t> hashes_;   // of every generation so far, by generation
  std::vector<std::uint32_t> slots_;    // generation + 1 by hash, open addressing; 0 free
  std::optional<Repeat> found_;
};

}  // namespace common
