// The animated GIF of every page shown, written with giflib as the frames come, and
// closed so that it is valid on every way out: finishRecording, or the exit handler.
#include "display/record_gif.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "display/displays.h"
#include "tools.h"

namespace tools {
namespace {

constexpr int kMaxDelayCs = 65535;  // the delay field is 16 bits
// Browsers and most viewers play a shorter delay as 10 cs, several times too slow.
constexpr int kMinDelayCs = 2;
// The colour maps hold the 16 colours, then the index that later frames leave transparent
// where nothing changed, then unused entries up to the next power of two.
constexpr int kMapSize = 32;
constexpr int kTransparent = 16;

using Colors = std::array<std::uint8_t, 48>;

using SameTable = GifRecorder::SameTable;
SameTable sameColorTable(const Colors& ca, const Colors& cb) {
  SameTable same{};
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b)
      same[a][b] = std::memcmp(&ca[3 * a], &cb[3 * b], 3) == 0;
  return same;
}

// The rectangle, inclusive, holding every pixel that looks different; right < left when
// none does.
struct Rect {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  void add(int y, int x0, int x1) {
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    left = std::min(left, x0);
    right = std::max(right, x1);
  }
};

// The first and last byte of a row where a and b differ, 8 bytes at a time; false when
// the rows are equal.
bool differingSpan(const unsigned char* a, const unsigned char* b, int& first, int& last) {
  static_assert(kWidth % 8 == 0);
  int lo = -1, hi = -1;
  for (int x = 0; x < kWidth; x += 8) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, a + x, 8);
    std::memcpy(&wb, b + x, 8);
    if (wa == wb) continue;
    // Bytes are in memory order from the low end on a little-endian machine; the loop
    // below does not depend on it.
    if (lo < 0)
      for (lo = x; a[lo] == b[lo]; ++lo) {
      }
    for (hi = x + 7; a[hi] == b[hi]; --hi) {
    }
  }
  first = lo;
  last = hi;
  return lo >= 0;
}

Rect changedRect(const std::vector<unsigned char>& shown, const std::vector<unsigned char>& held, bool colorsKept,
                 const SameTable& same) {
  Rect r;
  for (int y = 0; y < kHeight; ++y) {
    const unsigned char* a = &shown[static_cast<std::size_t>(y) * kWidth];
    const unsigned char* b = &held[static_cast<std::size_t>(y) * kWidth];
    if (colorsKept) {
      int first = 0, last = 0;
      if (differingSpan(a, b, first, last)) r.add(y, first, last);
      continue;
    }
    for (int x = 0; x < kWidth; ++x)
      if (!same[a[x]][b[x]]) r.add(y, x, x);
  }
  return r;
}

void copyColors(const std::array<std::uint8_t, 48>& colors, ColorMapObject* map) {
  for (int i = 0; i < 16; ++i) map->Colors[i] = GifColorType{colors[3 * i], colors[3 * i + 1], colors[3 * i + 2]};
  for (int i = 16; i < kMapSize; ++i) map->Colors[i] = GifColorType{0, 0, 0};
}

bool sameColors(const std::array<std::uint8_t, 48>& colors, const ColorMapObject* map) {
  for (int i = 0; i < 16; ++i) {
    const GifColorType& c = map->Colors[i];
    if (c.Red != colors[3 * i] || c.Green != colors[3 * i + 1] || c.Blue != colors[3 * i + 2]) return false;
  }
  return true;
}

// The application extension that makes viewers loop the animation.
bool putLoopForever(GifFileType* gif) {
  static const GifByteType kName[] = "NETSCAPE2.0";
  static const GifByteType kLoop[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kName) == GIF_OK && EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
}

std::string errnoText() { return errno != 0 ? std::strerror(errno) : "write failed"; }

// giflib's output function for a frame compressed into memory: the user data is the
// buffer.
int bufferOutput(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
  try {
    out->insert(out->end(), bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return count;
}

}  // namespace

// A frame to compress: its graphics control extension, its rectangle and the palette
// indexes in it, and its own colours when it does not use the global map.
struct FrameJob {
  GifByteType extension[4]{};
  int extensionLength = 0;
  int left = 0, top = 0, width = 0, height = 0;
  bool ownColors = false;
  Colors colors{};
  std::vector<unsigned char> pixels;
  // The frame's blocks as they go into the file, once done; ok is false when it could not
  // be compressed (out of memory).
  std::vector<unsigned char> blocks;
  bool done = false;
  bool ok = false;
};

namespace {

// Compresses the frame into a GIF of its own in memory and keeps the frame's blocks: the
// graphics control extension, the image descriptor with its colour map and the compressed
// pixels, without that GIF's header, screen descriptor, global colour map and trailer.
// The screen's map has the global one's size, so that giflib picks the same code size as
// it would in the recording itself.
void compressFrame(FrameJob& job) {
  std::vector<unsigned char> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, bufferOutput, &error);
  if (gif == nullptr) return;
  ColorMapObject* screenMap = GifMakeMapObject(kMapSize, nullptr);
  ColorMapObject* ownMap = job.ownColors ? GifMakeMapObject(kMapSize, nullptr) : nullptr;
  bool ok = screenMap != nullptr && (ownMap != nullptr || !job.ownColors);
  if (ownMap != nullptr) copyColors(job.colors, ownMap);
  ok = ok && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, screenMap) == GIF_OK &&
       EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, job.extensionLength, job.extension) == GIF_OK &&
       EGifPutImageDesc(gif, job.left, job.top, job.width, job.height, false, ownMap) == GIF_OK &&
       EGifPutLine(gif, job.pixels.data(), job.width * job.height) == GIF_OK;
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  if (screenMap != nullptr) GifFreeMapObject(screenMap);
  if (ownMap != nullptr) GifFreeMapObject(ownMap);
  // The header is 13 bytes; bit 7 of its packed byte says a global map of 2^(n+1)
  // colours follows.
  constexpr std::size_t kHeader = 13;
  if (!ok || out.size() <= kHeader || out.back() != ';') return;
  const std::size_t map = (out[10] & 0x80) != 0 ? std::size_t{3} << ((out[10] & 7) + 1) : 0;
  if (out.size() <= kHeader + map + 1) return;
  try {
    job.blocks.assign(out.begin() + static_cast<std::ptrdiff_t>(kHeader + map), out.end() - 1);
  } catch (const std::bad_alloc&) {
    return;
  }
  job.ok = true;
}

}  // namespace

// A few threads that compress frames, and the frames given to them in their order. Only
// the recorder's thread calls it. Without threads (none could be started) it compresses
// each frame as it comes.
class FrameEncoder {
 public:
  FrameEncoder() {
    // One fewer than the processors this process may run on, leaving one to the recorder
    // and the program; at least one, at most four.
    const int workers = std::clamp(processorCount() - 1, 1, 4);
    try {
      for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
  }
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;
  // Frames not yet compressed are dropped; one being compressed is waited for.
  ~FrameEncoder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    toDo_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void submit(std::shared_ptr<FrameJob> job) {
    order_.push_back(job);
    if (threads_.empty()) {
      compressFrame(*job);
      job->done = true;
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(job));
    }
    toDo_.notify_one();
  }
  // The oldest frame given, once it is compressed, waiting for it when wait is true or
  // too many frames are in hand; null when there is none or it is not done.
  std::shared_ptr<FrameJob> next(bool wait) {
    if (order_.empty()) return nullptr;
    wait = wait || order_.size() > 3 * std::max<std::size_t>(threads_.size(), 1);
    std::shared_ptr<FrameJob> job = order_.front();
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) {
      done_.wait(lock, [&] { return job->done; });
    } else if (!job->done) {
      return nullptr;
    }
    order_.pop_front();
    return job;
  }

 private:
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      toDo_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      std::shared_ptr<FrameJob> job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      compressFrame(*job);
      lock.lock();
      job->done = true;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable toDo_, done_;
  std::deque<std::shared_ptr<FrameJob>> queue_;  // not yet taken by a thread
  bool stopping_ = false;
  std::deque<std::shared_ptr<FrameJob>> order_;  // given and not yet written
  std::vector<std::thread> threads_;
};

// giflib's output function: the user data is the recorder, which counts what it writes.
int gifOutput(GifFileType* gif, const unsigned char* bytes, int count) {
  auto* recorder = static_cast<GifRecorder*>(gif->UserData);
  auto written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), recorder->file_);
  recorder->bytes_ += static_cast<long long>(written);
  return static_cast<int>(written);
}

GifRecorder::GifRecorder() = default;

GifRecorder::~GifRecorder() {
  closeFile();
  dropTemporary();
}

// The caller reports a failure here, so finish has nothing more to say.
bool GifRecorder::begin(const std::string& path, int fps, std::string& why) {
  if (state_ != State::idle) return state_ != State::failed;
  if (open(path, fps)) return true;
  why = error_;
  state_ = State::finished;
  return false;
}

bool GifRecorder::open(const std::string& path, int fps) {
  path_ = path;
  fixedDelayCs_ = fps > 0 ? std::max(kMinDelayCs, 100 / fps) : 0;
  if (!createFile(path)) return false;
  state_ = State::open;
  return true;
}

void GifRecorder::add(const std::string& path, int fps, const Page& page, const Palette& palette,
                      const Registers& registers, RecordClock::time_point at) {
  if (state_ == State::finished || state_ == State::failed) return;
  if (state_ == State::idle && !open(path, fps)) return;
  std::array<std::uint8_t, 48> colors = shownColours(palette, registers);
  if (gif_ == nullptr) {
    if (!startGif(colors)) return;
    startAt_ = at;
    recordedCs_ = 0;
  } else if (holding_) {
    long long cs = centisecondsSinceHeld(at);
    // Too soon for a frame of its own, this page takes the held one's place below;
    // otherwise the held one is written first.
    if (fixedDelayCs_ > 0 || cs >= kMinDelayCs) {
      writeHeldFrame(fixedDelayCs_ > 0 ? fixedDelayCs_ : static_cast<int>(std::min<long long>(cs, kMaxDelayCs)));
      if (state_ != State::open) return;
    }
  }
  for (std::size_t i = 0; i < page.size(); ++i) held_[i] = page[i] & 15;
  heldColors_ = colors;
  holding_ = true;
}

bool GifRecorder::finish(RecordClock::time_point at, std::string& why) {
  if (state_ == State::idle || state_ == State::finished) return true;
  if (state_ == State::open && holding_) {
    long long cs = std::clamp<long long>(centisecondsSinceHeld(at), kMinDelayCs, kMaxDelayCs);
    writeHeldFrame(fixedDelayCs_ > 0 ? fixedDelayCs_ : static_cast<int>(cs));
  }
  if (state_ == State::open) writeDoneFrames(true);
  holding_ = false;
  const bool framed = gif_ != nullptr;
  closeFile();
  bool ok = state_ == State::open;
  if (ok && !tempPath_.empty() && framed) {
    errno = 0;
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) == 0) {
      tempPath_.clear();
    } else {
      fail("cannot put it in place: " + errnoText() + keptOrLost());
      ok = false;
    }
  }
  dropTemporary();
  state_ = State::finished;
  if (!ok) why = error_;
  return ok;
}

void GifRecorder::reset() {
  closeFile();
  dropTemporary();
  state_ = State::idle;
  error_.clear();
  holding_ = false;
}

// The recording is written beside the file behind path and replaces it when finished,
// keeping its permissions (tools::openReplacing).
bool GifRecorder::createFile(const std::string& path) {
  const int fd = openReplacing(path, finalPath_, tempPath_);
  if (fd >= 0) file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    fail("cannot create it: " + errnoText() + "; nothing was recorded");
    if (fd >= 0) ::close(fd);
    dropTemporary();
    return false;
  }
  return true;
}

bool GifRecorder::startGif(const std::array<std::uint8_t, 48>& colors) {
  int error = 0;
  bytes_ = 0;
  gif_ = EGifOpen(this, gifOutput, &error);
  if (gif_ == nullptr) {
    fail(std::string("cannot start it: ") + GifErrorString(error) + "; nothing was recorded");
    return false;
  }
  EGifSetGifVersion(gif_, true);  // delays and looping need GIF89a
  globalMap_ = GifMakeMapObject(kMapSize, nullptr);
  if (globalMap_ == nullptr) {
    fail("cannot start it: out of memory; nothing was recorded");
    return false;
  }
  encoder_ = std::make_unique<FrameEncoder>();
  copyColors(colors, globalMap_);
  held_.resize(static_cast<std::size_t>(kWidth) * kHeight);
  shown_.clear();
  errno = 0;
  if (EGifPutScreenDesc(gif_, kWidth, kHeight, 8, 0, globalMap_) != GIF_OK || !putLoopForever(gif_)) {
    fail("cannot write it: " + errnoText() + keptOrLost());
    return false;
  }
  return true;
}

// Delays are rounded on the recording's own timeline, from its first frame, so that
// rounding each one to whole centiseconds does not add up to drift.
long long GifRecorder::centisecondsSinceHeld(RecordClock::time_point at) const {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(at - startAt_).count();
  return (us + 5000) / 10000 - recordedCs_;
}

// One frame: its delay in a graphics control extension, then the rectangle of what
// changed since the frame before (the whole page for the first), with its own colour map
// only when its colours are not the global ones. A frame where nothing changed is one
// transparent pixel, so that the frames and their delays stay those shown.
void GifRecorder::writeHeldFrame(int delayCs) {
  holding_ = false;
  recordedCs_ += delayCs;
  const bool delta = !shown_.empty();
  const bool colorsKept = heldColors_ == shownColors_;
  const SameTable same = delta && !colorsKept ? sameColorTable(shownColors_, heldColors_) : SameTable{};
  Rect r;
  if (delta) {
    r = changedRect(shown_, held_, colorsKept, same);
    if (r.empty()) r.add(0, 0, 0);
  } else {
    r.add(0, 0, kWidth - 1);
    r.add(kHeight - 1, 0, kWidth - 1);
  }
  auto job = std::make_shared<FrameJob>();
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delayCs;
  gcb.TransparentColor = delta ? kTransparent : NO_TRANSPARENT_COLOR;
  job->extensionLength = static_cast<int>(EGifGCBToExtension(&gcb, job->extension));
  job->left = r.left;
  job->top = r.top;
  job->width = r.right - r.left + 1;
  job->height = r.bottom - r.top + 1;
  job->ownColors = !sameColors(heldColors_, globalMap_);
  job->colors = heldColors_;
  framePixels(*job, delta, colorsKept, same);
  encoder_->submit(std::move(job));
  if (!delta) shown_.resize(held_.size());
  for (int y = r.top; y <= r.bottom; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kWidth + r.left;
    std::memcpy(&shown_[at], &held_[at], static_cast<std::size_t>(r.right - r.left + 1));
  }
  shownColors_ = heldColors_;
  writeDoneFrames(false);
}

// The palette indexes of the frame's rectangle. In a delta frame a pixel that looks as it
// did is the transparent index, unless the pixel before it was written as this pixel's
// own index: then it is written too (it shows the same either way), which makes runs of
// one index longer and the compressed frame about 5 % smaller.
void GifRecorder::framePixels(FrameJob& job, bool delta, bool colorsKept, const SameTable& same) const {
  const int width = job.width;
  job.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(job.height));
  for (int y = job.top; y < job.top + job.height; ++y) {
    const unsigned char* page = &held_[static_cast<std::size_t>(y) * kWidth + job.left];
    GifPixelType* out = &job.pixels[static_cast<std::size_t>(y - job.top) * static_cast<std::size_t>(width)];
    if (!delta) {
      std::memcpy(out, page, static_cast<std::size_t>(width));
    } else if (colorsKept) {
      const unsigned char* before = &shown_[static_cast<std::size_t>(y) * kWidth + job.left];
      for (int x = 0; x < width; ++x)
        out[x] = page[x] != before[x] || (x > 0 && out[x - 1] == page[x]) ? page[x] : kTransparent;
    } else {
      const unsigned char* before = &shown_[static_cast<std::size_t>(y) * kWidth + job.left];
      for (int x = 0; x < width; ++x)
        out[x] = !same[before[x]][page[x]] || (x > 0 && out[x - 1] == page[x]) ? page[x] : kTransparent;
    }
  }
}

// Writes the compressed frames at the head of the line, in order: those already done, or
// all of them when wait is true.
void GifRecorder::writeDoneFrames(bool wait) {
  while (state_ == State::open && encoder_ != nullptr) {
    std::shared_ptr<FrameJob> job = encoder_->next(wait);
    if (job == nullptr) return;
    errno = 0;
    if (!job->ok) {
      fail("cannot write it: out of memory" + keptOrLost());
    } else if (!writeBytes(job->blocks.data(), job->blocks.size())) {
      fail("cannot write it: " + errnoText() + keptOrLost());
    }
  }
}

bool GifRecorder::writeBytes(const unsigned char* bytes, std::size_t count) {
  std::size_t written = std::fwrite(bytes, 1, count, file_);
  bytes_ += static_cast<long long>(written);
  return written == count;
}

void GifRecorder::fail(const std::string& what) {
  if (error_.empty()) error_ = "recording " + shownName(path_) + ": " + what;
  state_ = State::failed;
}

// What a failed write leaves at path.
std::string GifRecorder::keptOrLost() const {
  return tempPath_.empty() ? "; the recording is incomplete" : "; " + shownName(path_) + " is left as it was";
}

// Ends the GIF with its trailer and closes the file; a buffered write that fails only
// now still counts as a failure.
void GifRecorder::closeFile() {
  encoder_.reset();
  if (gif_ != nullptr) {
    int error = 0;
    errno = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }
  if (file_ != nullptr) {
    bool bad = std::ferror(file_) != 0;
    int savedErrno = errno;
    bool closed = std::fclose(file_) == 0;
    if (bad && closed) errno = savedErrno;
    file_ = nullptr;
    if ((bad || !closed) && state_ == State::open) fail("cannot write it: " + errnoText() + keptOrLost());
  }
  if (globalMap_ != nullptr) GifFreeMapObject(globalMap_);
  globalMap_ = nullptr;
}

// A temporary file that is not to become the recording goes away.
void GifRecorder::dropTemporary() {
  if (tempPath_.empty()) return;
  ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

GifRecorder& processRecording() {
  static GifRecorder recording;
  return recording;
}

namespace {

// The exit handler's fallback, for ways out that bypass the entry point's cleanup.
void finishRecordingAtExit() {
  std::string why;
  if (!finishRecording(why)) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
}

// The recording must outlive the handler, so it is built before the handler is registered.
void registerFinisher() {
  processRecording();
  static const bool registered = std::atexit(finishRecordingAtExit) == 0;
  (void)registered;
}

class RecordedScreen : public ScreenWrapper {
 public:
  RecordedScreen(std::unique_ptr<Screen> inner, std::string path, int fps)
      : ScreenWrapper(std::move(inner)), path_(std::move(path)), fps_(fps) {}
  // A page counts from when it is handed to the display: how long showing it takes varies
  // (a loaded machine, a window's first frame), and must not move it on the timeline.
  void show(const Page& page, const Palette& palette, const Registers& registers) override {
    const RecordClock::time_point at = RecordClock::now();
    inner().show(page, palette, registers);
    processRecording().add(path_, fps_, page, palette, registers, at);
  }

 private:
  std::string path_;
  int fps_;
};

}  // namespace

std::unique_ptr<Screen> recordingScreen(std::unique_ptr<Screen> inner, const DisplaySettings& settings) {
  registerFinisher();
  return std::make_unique<RecordedScreen>(std::move(inner), settings.recordPath, settings.recordFps);
}

bool startRecording(const DisplaySettings& settings, std::string& why) {
  if (settings.recordPath.empty()) return true;
  registerFinisher();
  return processRecording().begin(settings.recordPath, settings.recordFps, why);
}

long long recordingBytes() { return processRecording().bytesWritten(); }

bool finishRecording(std::string& why) { return processRecording().finish(RecordClock::now(), why); }

void forgetRecording() { processRecording().reset(); }

}  // namespace tools
