// The recording of every page shown into one animated GIF, and the screen decorator that
// feeds it. One recording lasts for the whole process, across runs.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"

struct GifFileType;
struct ColorMapObject;

namespace tools {

class FrameEncoder;
struct FrameJob;

using RecordClock = std::chrono::steady_clock;

// An animated GIF of 640 x 350 pages in 16 colours, written frame by frame. A frame is
// held back until the next one comes (or finish), because its delay is the time until
// then, in whole centiseconds on a timeline that does not drift; with a fixed pace every
// delay is 100 / fps centiseconds instead. No delay is shorter than 2 cs, which viewers
// play as a tenth of a second: a page shown sooner than that after the held one takes its
// place, so that each frame shows the last page before its tick. The first frame is the
// whole page and its colours are the global colour map; every later frame is only the
// rectangle that holds what changed since the frame before, drawn over it, with the
// pixels that did not change transparent (or their own index where that continues a run),
// and carries its own colour map when its colours differ.
//
// The frames go into a new temporary file in the folder of path, renamed over path once
// the recording is whole, so that path never holds a half-written or interleaved
// recording (when two programs record to one path, the last to finish wins). A path
// that exists and is no regular file (a FIFO, a device) is written directly.
// A write error stops the recording for good; finish reports it.
//
// Compressing a frame is most of a recording's cost and does not depend on the frames
// around it, so a few worker threads compress frames into memory while the recorder
// goes on; their blocks go into the file in the order of the frames, a few frames
// behind, and finish waits for them. The threads live from the first frame to finish.
class GifRecorder {
 public:
  // Whether index a shown in one frame's colours looks the same as index b in the next's,
  // for all 16 x 16 pairs.
  using SameTable = std::array<std::array<bool, 16>, 16>;

  GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;
  ~GifRecorder();

  // Creates the file for a recording to path; fps > 0 fixes the delays. False, with why,
  // when it cannot be created. Opening a FIFO waits for its reader; a signal meanwhile
  // ends the program (ProgramExit).
  bool begin(const std::string& path, int fps, std::string& why);
  // Takes page as the next frame, shown from the moment at; begins the recording first
  // when that has not been done. Frames after finish are ignored.
  void add(const std::string& path, int fps, const Page& page, const Palette& palette,
           const Registers& registers, RecordClock::time_point at);
  // Writes the held frame (shown until at, at least 2 cs), closes the file and puts it in
  // place; a recording without frames leaves path as it was. True when nothing was
  // recorded or everything was written; false, with why, otherwise. Only the first call
  // after a recording began does anything.
  bool finish(RecordClock::time_point at, std::string& why);
  // Back to the state before the first frame, so that a test can record again.
  void reset();
  // Bytes of GIF written to the file so far.
  long long bytesWritten() const { return bytes_; }

 private:
  enum class State { idle, open, failed, finished };
  bool open(const std::string& path, int fps);
  bool createFile(const std::string& path);
  bool startGif(const std::array<std::uint8_t, 48>& colors);
  void writeHeldFrame(int delayCs);
  void framePixels(FrameJob& job, bool delta, bool colorsKept, const SameTable& same) const;
  void writeDoneFrames(bool wait);
  bool writeBytes(const unsigned char* bytes, std::size_t count);
  long long centisecondsSinceHeld(RecordClock::time_point at) const;
  void fail(const std::string& what);
  std::string keptOrLost() const;
  void closeFile();
  void dropTemporary();

  State state_ = State::idle;
  std::string path_;       // as given, for messages
  std::string finalPath_;  // where the finished recording goes
  std::string tempPath_;   // the file written; empty when path is written directly
  std::string error_;
  std::FILE* file_ = nullptr;
  GifFileType* gif_ = nullptr;
  ColorMapObject* globalMap_ = nullptr;
  std::unique_ptr<FrameEncoder> encoder_;  // from the first frame to finish
  int fixedDelayCs_ = 0;
  // The held frame: palette indexes 0..15 and its 16 colours as 8-bit RGB.
  std::vector<unsigned char> held_;
  std::array<std::uint8_t, 48> heldColors_{};
  // What a viewer shows after the frames written so far, as the held frame is: its palette
  // indexes and their colours. Empty before the first frame.
  std::vector<unsigned char> shown_;
  std::array<std::uint8_t, 48> shownColors_{};
  RecordClock::time_point startAt_{};  // the first frame
  long long recordedCs_ = 0;           // the delays written so far
  bool holding_ = false;
  long long bytes_ = 0;
  friend int gifOutput(GifFileType* gif, const unsigned char* bytes, int count);
};

// The process's recording: what the recording screen feeds and finishRecording closes.
GifRecorder& processRecording();

// Shows every page through inner and then appends it to the process's recording at
// settings.recordPath (paced by settings.recordFps when that is above 0).
std::unique_ptr<Screen> recordingScreen(std::unique_ptr<Screen> inner, const DisplaySettings& settings);

}  // namespace tools
