// The module's board over today's engine: each program's globals, its common::Program and
// common::BatchProgram, and the batch code of common/ for what batch mode writes.
#include "python/cells/_engine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include "common/cell_layout.h"
#include "common/dump.h"
#include "common/options.h"
#include "common/run.h"
#include "common/save.h"
#include "common/study.h"
#include "hazocell/board.h"
#include "hazocell/screens.h"
#include "tools.h"
#include "vekcell/board.h"
#include "vekcell/screens.h"

namespace cells {

struct Board::Engine {
  const common::Program& program;
  const common::BatchProgram& batch;
  int width, height;
  std::vector<double> rule;
  double live;
  // Does not own the board, and is read and written under engineLock. While it points to a board,
  // the globals hold that board's state and any copy the board kept earlier is out of date.
  Board* current = nullptr;  // the board in the globals, or none
};

namespace {

// The engine's globals serve one call at a time.
std::mutex engineLock;

// Each program has its own globals and its own current, so a board of each game can stay in place
// at the same time; only boards of one game displace each other.
Board::Engine hazoEngine{hazo::program, hazo::batchProgram, hazo::MAXX, hazo::MAXY, {1, 2, 3, 4}, 0.5};
Board::Engine vekEngine{vek::program, vek::batchProgram, vek::MAXX, vek::MAXY, {1, 2, 3, 4, 4, 5, 6, 7}, 0.0};

Board::Engine& engineOf(Game game) { return game == Game::hazo ? hazoEngine : vekEngine; }

std::string pairText(double a, double b) {
  std::ostringstream text;
  text << "(" << a << ", " << b << ")";
  return text.str();
}

// The board in the globals, copied out.
std::vector<float> globalCells(const Board::Engine& e) {
  // The board's memory is taken as one run of floats, as long as the program's present shape makes
  // it, so the copy fits only while that shape stands.
  std::vector<float> cells(e.program.boardBytes() / sizeof(float));
  std::memcpy(cells.data(), e.program.board(), e.program.boardBytes());
  return cells;
}

// Expects as many floats as the program's board has now. The copy writes straight into the
// program's memory, so boardChanged and then recount have to follow, in the order the constructor
// uses as well.
void putGlobalCells(const Board::Engine& e, const float* cells) {
  std::memcpy(e.program.board(), cells, e.program.boardBytes());
  e.batch.boardChanged();
  e.batch.recount();
}

// The census row's counters.
std::vector<std::int32_t> countersOf(const Board::Engine& e) {
  // Room for the counters of either program; census returns how many it filled. They are narrowed
  // to 32 bits on the way out, so a count has to stay below 2^31.
  std::int64_t counts[16];
  const int k = e.batch.census(counts);
  return std::vector<std::int32_t>(counts, counts + k);
}

// Whatever the engine writes to standard error meanwhile, kept as lines.
class ErrorCapture {
 public:
  // The address of text_ is handed over for the object's lifetime, which is why copying is
  // deleted. The destructor sets no target rather than the previous one, so captures must not be
  // nested; holding engineLock keeps them apart.
  ErrorCapture() { captureStandardError(&text_); }
  ~ErrorCapture() { captureStandardError(nullptr); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  // The lines but those that start with skip (the echo of the records).
  std::vector<std::string> lines(const char* skip) const {
    // rfind from position 0 can match only at the very start, so it tests for a prefix without
    // searching the rest of the line.
    std::vector<std::string> out;
    std::istringstream in(text_);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(skip, 0) != 0) out.push_back(line);
    return out;
  }
  std::string text() const {
    std::string all;
    // getline has already taken the newlines off, so no line starts with one and none is skipped:
    // "a\nb\n" becomes "a; b".
    for (const std::string& line : lines("\n")) all += (all.empty() ? "" : "; ") + line;
    return all;
  }

 private:
  std::string text_;
};

std::string closeWritten(std::FILE* out) {
  // An earlier failed write can leave the stream's error flag set without a fresh errno; clearing
  // errno first makes that case report EIO instead of some unrelated old error.
  errno = 0;
  bool ok = std::fflush(out) == 0 && !std::ferror(out);
  int err = errno ? errno : EIO;
  // The stream is closed even after a failed flush, or it would leak. An error from closing is
  // reported only if nothing failed before it, so the first cause is the one returned; an empty
  // string means success.
  if (std::fclose(out) != 0 && ok) {
    err = errno;
    ok = false;
  }
  return ok ? std::string() : std::strerror(err);
}

// Makes hazocell's board as --size, --rule and --live do (with a thread for each
// processor on a large board).
void shapeHazo(int width, int height, const hazo::Rule& rule) {
  common::Options options;
  options.batch = true;
  options.size = std::make_pair(width, height);
  options.rule = std::vector<float>{rule.breaks.b1, rule.breaks.b2, rule.breaks.b3, rule.breaks.b4};
  options.live = rule.live;
  const std::string why = hazo::batchProgram.shape(options);
  // Thrown while the engine is held: the constructor catches it to leave the globals without an
  // owner, and in seedRows they have none by then.
  if (!why.empty()) throw Unsupported(why);
}

// The sizes that --size takes.
void checkSize(int width, int height) {
  // The sides are tested first and the product is taken in 64 bits, so a large pair cannot
  // overflow. A size of 0 by 32 fails at once and is named in the message as (0, 32).
  if (width < 1 || height < 1 || width > common::kMaxSide || height > common::kMaxSide ||
      static_cast<long long>(width) * height > common::kMaxCells)
    throw std::invalid_argument("size " + pairText(width, height) + ": width and height in 1.." +
                                std::to_string(common::kMaxSide) + " and at most " + std::to_string(common::kMaxCells) +
                                " cells");
}

// hazocell's rule from the module's numbers; std::invalid_argument when it is none.
hazo::Rule hazoRuleOf(const std::vector<double>& rule, double live) {
  if (rule.size() != 4) throw std::invalid_argument("rule: four breakpoints");
  hazo::Rule r;
  // The numbers become floats before they are checked, so the check sees what the engine will use:
  // 1 and 1.000000001 differ as doubles but are both 1.0f here.
  r.breaks = {static_cast<float>(rule[0]), static_cast<float>(rule[1]), static_cast<float>(rule[2]),
              static_cast<float>(rule[3])};
  r.live = static_cast<float>(live);
  if (!r.breaks.valid()) throw std::invalid_argument("rule: the breakpoints are not finite and increasing");
  // Tested after the conversion too: 1e39 is finite as a double but infinite as a float.
  if (!std::isfinite(r.live)) throw std::invalid_argument("live: not a finite number");
  return r;
}

// vekcell's rule from the module's numbers (life, then death); std::invalid_argument when
// it is none.
vek::Rule vekRuleOf(const std::vector<double>& rule, double live) {
  if (rule.size() != 8) throw std::invalid_argument("rule: four life and four death breakpoints");
  const auto f = [&](std::size_t k) { return static_cast<float>(rule[k]); };
  vek::Rule r;
  r.life = {f(0), f(1), f(2), f(3)};
  r.death = {f(4), f(5), f(6), f(7)};
  r.live = static_cast<float>(live);
  // Life and death are checked apart, so no order is asked between them: in 1, 2, 3, 4, 4, 5, 6, 7
  // the repeated 4 ends one set and starts the other.
  if (!r.life.valid() || !r.death.valid())
    throw std::invalid_argument("rule: the breakpoints are not finite and increasing");
  if (!std::isfinite(r.live)) throw std::invalid_argument("live: not a finite number");
  return r;
}

// Makes vekcell's board as --size, --rule and --live do.
void shapeVek(int width, int height, const vek::Rule& rule) {
  common::Options options;
  options.batch = true;
  options.size = std::make_pair(width, height);
  // The same order as vekRuleOf reads: four for life, then four for death.
  options.rule = std::vector<float>{rule.life.b1,  rule.life.b2,  rule.life.b3,  rule.life.b4,
                                    rule.death.b1, rule.death.b2, rule.death.b3, rule.death.b4};
  options.live = rule.live;
  const std::string why = vek::batchProgram.shape(options);
  if (!why.empty()) throw Unsupported(why);
}

// A program's board as the module's numbers ask for it, checked before the engine is
// taken (std::invalid_argument), and made on the program's board by apply.
struct Shape {
  Game game;
  int width, height;
  // Only the rule of the shape's own game is filled in; the other keeps its defaults, and apply
  // does not read it.
  hazo::Rule hazoRule;
  vek::Rule vekRule;
  // Changes the program's globals, so the caller must hold engineLock and must have put away the
  // board that was there.
  void apply() const {
    if (game == Game::hazo)
      shapeHazo(width, height, hazoRule);
    else
      shapeVek(width, height, vekRule);
  }
};

Shape shapeOf(Game game, int width, int height, const std::vector<double>& rule, double live) {
  checkSize(width, height);
  Shape shape{game, width, height, {}, {}};
  if (game == Game::hazo)
    shape.hazoRule = hazoRuleOf(rule, live);
  else
    shape.vekRule = vekRuleOf(rule, live);
  return shape;
}

}  // namespace

Board::Board(Game game, int width, int height, const std::vector<double>& rule, double live, bool cyclic)
    : game_(game), width_(width), height_(height), cyclic_(cyclic) {
  Engine& e = engineOf(game);
  // Done before the lock and before use, so bad arguments throw without displacing the board in
  // the globals.
  const Shape shape = shapeOf(game, width, height, rule, live);
  std::lock_guard<std::mutex> lock(engineLock);
  // Puts away the board that was there. This one has no kept copy yet, so the globals stay as they
  // are until apply gives them the new shape.
  use();
  try {
    shape.apply();
    e.batch.clearBoard();
    e.batch.boardChanged();
    e.batch.recount();
  } catch (...) {
    // No destructor runs for a board not made: the program's board is nobody's.
    e.current = nullptr;
    throw;
  }
}

// Once current is cleared, no later use can call keep on a board that is gone. The state left in
// the globals belongs to nobody and is not copied.
Board::~Board() {
  std::lock_guard<std::mutex> lock(engineLock);
  Engine& e = engineOf(game_);
  if (e.current == this) e.current = nullptr;
}

// Copies the program's whole board object, not just its degrees. The first call allocates the copy
// and later ones assign into it. It runs on the board being displaced, called from another board's
// use or from seedRows.
void Board::keep() {
  if (game_ == Game::hazo) {
    if (keptHazo_)
      *keptHazo_ = hazo::board;
    else
      keptHazo_ = std::make_unique<hazo::Board>(hazo::board);
  } else {
    if (keptVek_)
      *keptVek_ = vek::board;
    else
      keptVek_ = std::make_unique<vek::Board>(vek::board);
  }
}

// A board that was never displaced has no copy, and the globals are then left alone.
void Board::restore() {
  if (game_ == Game::hazo) {
    if (keptHazo_) hazo::board = *keptHazo_;
  } else if (keptVek_) {
    vek::board = *keptVek_;
  }
}

// Every method that works on the globals calls this first, with engineLock held. If A is in place
// and B is stepped, A is copied out, B's copy is put back and current becomes B; further calls on
// B copy nothing.
void Board::use() {
  Engine& e = engineOf(game_);
  if (e.current != this) {
    if (e.current) e.current->keep();
    restore();
    e.current = this;
  }
  // Set even when the board is already in place: setCyclic changes only the member, and this one
  // global serves the boards of both games.
  common::cyclic = cyclic_ ? 1 : 0;
}

const char* Board::name() const { return engineOf(game_).program.name; }
int Board::degreesPerCell() const { return engineOf(game_).batch.degreesPerCell; }

std::string Board::censusColumns() const {
  const std::string header = engineOf(game_).batch.censusHeader;
  // Drops the first column: "generation,s1,s2,s3,s4" has its comma at 10, so the text from 11 is
  // "s1,s2,s3,s4".
  return header.substr(header.find(',') + 1);
}

std::string Board::summaryHeader() const { return common::summaryHeader(engineOf(game_).batch); }

void Board::setCyclic(bool cyclic) {
  std::lock_guard<std::mutex> lock(engineLock);
  cyclic_ = cyclic;
}

void Board::getDegrees(float* out) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  // The size is that of the board use has just put in place; out must have room for all of it.
  std::memcpy(out, e.program.board(), e.program.boardBytes());
}

void Board::setDegrees(const float* in) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  putGlobalCells(engineOf(game_), in);
  // random_, seed_ and loaded_ record where the start came from. plot passes them on and summary
  // prints the seed, so degrees given by the caller must clear all three.
  generation_ = 0;
  random_.reset();
  seed_.reset();
  loaded_.reset();
}

void Board::fillRandom(int pct, int pct1, std::optional<std::uint32_t> seed) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  if (seed)
    tools::srand(*seed);
  else
    tools::randomize();
  e.batch.fill(pct, pct1);
  e.batch.recount();
  generation_ = 0;
  random_ = std::make_pair(pct, pct1);
  // Stays empty when the generator was started by randomize, and summary then leaves the seed
  // blank.
  seed_ = seed;
  loaded_.reset();
}

Loaded Board::load(const std::string& path) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  // Taken before loading, since a file that fails partway may already have changed cells.
  const std::vector<float> before = globalCells(e);
  Loaded loaded;
  {
    ErrorCapture capture;
    loaded.code = common::loadBoard(e.program, e.batch, path);
    // Read while the capture is still in scope, as its text goes with it.
    loaded.messages = capture.lines("x:");
  }
  if (loaded.code != 0) {
    // A file that is not used leaves the board as it was.
    putGlobalCells(e, before.data());
    // The generation and the record of the board's origin stay too, as they still describe the
    // restored degrees.
    return loaded;
  }
  e.batch.recount();
  generation_ = 0;
  random_.reset();
  seed_.reset();
  loaded_ = path;
  return loaded;
}

void Board::step(std::int64_t n) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const common::Game& game = engineOf(game_).batch;
  for (std::int64_t i = 0; i < n; ++i) game.trans();
  generation_ += n;
}

void Board::run(std::int64_t n, std::int32_t* rows) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  std::int64_t counts[16];
  for (std::int64_t i = 0; i < n; ++i) {
    e.batch.trans();
    const int k = e.batch.census(counts);
    // rows moves on by k for each step, so the caller provides n times k elements.
    for (int j = 0; j < k; ++j) *rows++ = counts[j];
  }
  generation_ += n;
}

std::vector<std::int32_t> Board::census() {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  return countersOf(engineOf(game_));
}

// Not a mere report: it advances the board by n generations, and the row describes the state after
// them.
std::string Board::summary(std::int32_t n) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  common::Options options;
  options.summary = true;
  options.generations = n;
  options.cyclic = cyclic_ ? 1 : 0;
  common::RunWatch watch(options, e.program, e.batch);
  common::stepWatched(options, e.batch, watch);
  generation_ += n;
  return common::summaryRow(seed_ ? std::to_string(*seed_) : "", e.batch, watch.repeat());
}

std::string Board::dump(const std::string& path) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return std::strerror(errno);
  std::fprintf(out, "%s\n", e.batch.dumpHeader);
  // Writes are not checked one by one; closeWritten finds a failure through the stream's error
  // flag.
  e.batch.writeDump(out);
  return closeWritten(out);
}

std::string Board::save(const std::string& path, std::string& note) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  std::string why;
  note.clear();
  tools::OutputFile file;
  if (const int err = file.open(path)) return std::strerror(err);
  // Returning here skips commit, which is reached only when the whole pattern has been written.
  if (!common::savePattern(e.program, e.program.board(), path, file.stream(), why, note)) return why;
  const int err = file.commit();
  return err ? std::strerror(err) : std::string();
}

std::string Board::record(const std::string& path, std::int32_t n, bool components) {
  // Needs only the board's own size, so it is checked before the lock and before any recording
  // state is touched.
  const std::string unshown = common::unshownSize(width_, height_);
  if (!unshown.empty()) throw Unsupported("record: " + unshown);
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  tools::DisplaySettings settings;
  settings.title = e.program.name;
  settings.display = "none";
  settings.recordPath = path;
  settings.recordFps = 10;
  std::string why;
  tools::forgetRecording();
  if (!tools::startRecording(settings, why)) return why;
  tools::configureDisplay(settings);
  IniGraphics();
  e.program.iniPalette();
  // Frames are numbered from 0 for this recording, whatever generation the board has reached. The
  // start is drawn as well, so n = 3 gives four frames, 0 to 3.
  common::gen = 0;
  e.batch.drawFrame(components);
  for (std::int32_t i = 0; i < n;) {
    e.batch.trans();
    common::gen = ++i;
    e.batch.drawFrame(components);
  }
  // The graphics are closed before the recording is finished. If finishing fails, the reason is
  // returned but the board has still moved on by n.
  closegraph();
  generation_ += n;
  return tools::finishRecording(why) ? std::string() : why;
}

std::string Board::plot(const std::string& path, std::int32_t n) {
  std::lock_guard<std::mutex> lock(engineLock);
  use();
  const Engine& e = engineOf(game_);
  common::Options options;
  options.generations = n;
  options.plot = path;
  options.cyclic = cyclic_ ? 1 : 0;
  options.random = random_;
  options.seed = seed_;
  options.load = loaded_;
  // Set up before the files are opened, because the reason for a failure is taken from what was
  // written to standard error. If opening fails, no step has been made.
  ErrorCapture capture;
  common::RunFiles files;
  if (!common::openRunFiles(options, e.program, files)) return capture.text();
  common::RunWatch watch(options, e.program, e.batch);
  common::stepWatched(options, e.batch, watch);
  generation_ += n;
  return watch.finish(options, files) ? std::string() : capture.text();
}

std::string Board::seedRows(Game game, int width, int height, const std::vector<double>& rule, double live,
                            const std::vector<std::uint32_t>& seeds, std::int32_t generations, int pct, int pct1,
                            bool cyclic) {
  Engine& e = engineOf(game);
  const Shape shape = shapeOf(game, width, height, rule, live);
  std::lock_guard<std::mutex> lock(engineLock);
  if (e.current) {
    // The runs below overwrite the globals, so the board there is copied out first. With current
    // empty, its next use finds it displaced and restores it, even if apply throws.
    e.current->keep();
    e.current = nullptr;
  }
  shape.apply();
  common::Options options;
  options.random = std::make_pair(pct, pct1);
  options.generations = generations;
  options.seeds = std::make_pair(0u, 0u);
  options.cyclic = cyclic ? 1 : 0;
  // No Board is involved, so use does not run and the global has to be set here.
  common::cyclic = options.cyclic;
  std::string rows;
  // Rows follow the list as given, gaps and repeats included: 7, 3, 7 runs three times, in that
  // order.
  for (std::uint32_t seed : seeds) rows += common::seedRow(seed, options, e.program, e.batch);
  return rows;
}

}  // namespace cells
