// The GIF recording: pages recorded through the recording screen or the recorder, read
// back with giflib, and the ways a recording can fail.
#include "display/record_gif.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "display/displays.h"
#include "tests/support/temp_dir.h"

namespace {

using tools::kHeight;
using tools::kWidth;

// A slurped GIF, closed on scope exit.
struct GifRead {
  explicit GifRead(const std::string& path) {
    int error = 0;
    gif = DGifOpenFileName(path.c_str(), &error);
    if (gif != nullptr) ok = DGifSlurp(gif) == GIF_OK;
  }
  ~GifRead() {
    if (gif != nullptr) DGifCloseFile(gif, nullptr);
  }
  // The 8-bit colour of pixel (x, y) as a viewer shows it after frame k: each frame drawn
  // over the ones before, its transparent pixels leaving what was there.
  GifColorType color(int k, int x, int y) const {
    GifColorType c{0, 0, 0};
    for (int i = 0; i <= k; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const GifImageDesc& d = image.ImageDesc;
      if (x < d.Left || x >= d.Left + d.Width || y < d.Top || y >= d.Top + d.Height) continue;
      const int index = image.RasterBits[(y - d.Top) * d.Width + (x - d.Left)];
      if (index == transparent(i)) continue;
      const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      c = map->Colors[index];
    }
    return c;
  }
  int transparent(int k) const {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, k, &gcb);
    return gcb.TransparentColor;
  }
  int delay(int k) const {
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, k, &gcb);
    return gcb.DelayTime;
  }
  GifFileType* gif = nullptr;
  bool ok = false;
};

struct Frame {
  tools::Page page{};
  tools::Palette palette = tools::defaultPalette();
  tools::Registers registers = tools::defaultRegisters();
};

void expectColor(const GifRead& read, int k, int x, int y, const Frame& f) {
  SCOPED_TRACE("frame " + std::to_string(k) + " at " + std::to_string(x) + "," + std::to_string(y));
  const tools::Rgb6& reg = f.registers[f.palette[f.page[y * kWidth + x]]];
  GifColorType c = read.color(k, x, y);
  EXPECT_EQ(c.Red, tools::to8bit(reg.r));
  EXPECT_EQ(c.Green, tools::to8bit(reg.g));
  EXPECT_EQ(c.Blue, tools::to8bit(reg.b));
}

class RecordGif : public ::testing::Test {
 protected:
  void SetUp() override { tools::processRecording().reset(); }
  void TearDown() override { tools::processRecording().reset(); }
  std::string tempPath(const std::string& name) const { return dir.file(name); }
  testing_support::TempDir dir;
};

// Three pages through the recording screen at a fixed pace: one frame each, the whole
// page, its pixels in the colours of the registers of that moment (the third frame
// after a register changed), 10 cs apart.
TEST_F(RecordGif, RecordsEveryShownPageInItsColours) {
  std::string path = tempPath("three.gif");
  tools::DisplaySettings settings;
  settings.recordPath = path;
  settings.recordFps = 10;
  auto screen = tools::recordingScreen(tools::openHeadless(), settings);
  std::vector<Frame> frames(3);
  frames[0].page[10 * kWidth + 10] = 5;
  frames[1].page[349 * kWidth + 639] = 15;
  frames[2].page[20 * kWidth + 30] = 7;
  frames[2].registers[7] = tools::Rgb6{63, 0, 21};
  for (const Frame& f : frames) screen->show(f.page, f.palette, f.registers);
  std::string why;
  EXPECT_TRUE(tools::finishRecording(why)) << why;
  EXPECT_TRUE(tools::finishRecording(why)) << why;  // the second call does nothing

  GifRead read(path);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.gif->ImageCount, 3);
  EXPECT_EQ(read.gif->SWidth, kWidth);
  EXPECT_EQ(read.gif->SHeight, kHeight);
  expectColor(read, 0, 10, 10, frames[0]);
  expectColor(read, 0, 0, 0, frames[0]);
  expectColor(read, 1, 639, 349, frames[1]);
  expectColor(read, 2, 30, 20, frames[2]);
  expectColor(read, 2, 10, 10, frames[2]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(read.delay(k), 10) << "frame " << k;
}

// Every frame after the first holds only the rectangle of what changed, with the pixels
// that did not change transparent; drawn one over the other, the frames show each page
// exactly: pixel by pixel, through colour registers that change (and so change pixels
// whose index stays), and a page shown twice (one transparent pixel).
TEST_F(RecordGif, ChangedRectanglesDecodeToTheWholePages) {
  std::string path = tempPath("delta.gif");
  tools::GifRecorder recorder;
  std::vector<Frame> frames(6);
  for (int i = 0; i < kWidth * kHeight; ++i) frames[0].page[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
  frames[1] = frames[0];
  for (int y = 100; y < 120; ++y)
    for (int x = 30; x < 35; ++x) frames[1].page[y * kWidth + x] ^= 5;
  frames[1].page[300 * kWidth + 600] = 15;
  frames[2] = frames[1];  // nothing changed
  frames[3] = frames[2];
  frames[3].registers[frames[3].palette[9]] = tools::Rgb6{63, 0, 21};  // every pixel of index 9
  frames[4] = frames[3];
  frames[4].palette[2] = frames[4].palette[3];  // index 2 now looks like index 3 ...
  frames[4].page[5] = 3;                        // ... and a 2 may be a 3 without showing it
  frames[5] = frames[4];
  frames[5].page[349 * kWidth + 639] ^= 1;
  auto t0 = tools::RecordClock::now();
  for (std::size_t k = 0; k < frames.size(); ++k)
    recorder.add(path, 10, frames[k].page, frames[k].palette, frames[k].registers,
                 t0 + std::chrono::milliseconds(100 * static_cast<int>(k)));
  std::string why;
  ASSERT_TRUE(recorder.finish(t0 + std::chrono::seconds(1), why)) << why;

  GifRead read(path);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.gif->ImageCount, static_cast<int>(frames.size()));
  struct Rect { int left, top, width, height; };
  const Rect expected[] = {{0, 0, kWidth, kHeight}, {30, 100, 571, 201}, {0, 0, 1, 1},
                           {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}, {639, 349, 1, 1}};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const GifImageDesc& d = read.gif->SavedImages[k].ImageDesc;
    if (k != 3 && k != 4) {  // colour changes reach pixels all over the page
      EXPECT_EQ(d.Left, expected[k].left);
      EXPECT_EQ(d.Top, expected[k].top);
      EXPECT_EQ(d.Width, expected[k].width);
      EXPECT_EQ(d.Height, expected[k].height);
    }
    int wrong = 0;
    for (int y = 0; y < kHeight; y += k == 0 ? 7 : 1)
      for (int x = 0; x < kWidth; ++x) {
        const tools::Rgb6& reg = frames[k].registers[frames[k].palette[frames[k].page[y * kWidth + x]]];
        GifColorType c = read.color(static_cast<int>(k), x, y);
        wrong += c.Red != tools::to8bit(reg.r) || c.Green != tools::to8bit(reg.g) || c.Blue != tools::to8bit(reg.b);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Without a fixed pace each frame lasts until the next one is shown, and the last one
// until the end, but at least 2 cs.
TEST_F(RecordGif, RealTimeDelaysRunToTheNextFrame) {
  std::string path = tempPath("delays.gif");
  tools::GifRecorder recorder;
  Frame f;
  auto t0 = tools::RecordClock::now();
  using std::chrono::milliseconds;
  recorder.add(path, 0, f.page, f.palette, f.registers, t0);
  recorder.add(path, 0, f.page, f.palette, f.registers, t0 + milliseconds(250));
  recorder.add(path, 0, f.page, f.palette, f.registers, t0 + milliseconds(1000));
  std::string why;
  ASSERT_TRUE(recorder.finish(t0 + milliseconds(1003), why)) << why;

  GifRead read(path);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.gif->ImageCount, 3);
  EXPECT_EQ(read.delay(0), 25);
  EXPECT_EQ(read.delay(1), 75);
  EXPECT_EQ(read.delay(2), 2);
}

// The palette index whose default colour pixel (x, 0) shows after frame k.
int indexShown(const GifRead& read, int k, int x) {
  const GifColorType c = read.color(k, x, 0);
  const tools::Palette palette = tools::defaultPalette();
  const tools::Registers registers = tools::defaultRegisters();
  for (int i = 0; i < 16; ++i) {
    const tools::Rgb6& reg = registers[palette[i]];
    if (c.Red == tools::to8bit(reg.r) && c.Green == tools::to8bit(reg.g) && c.Blue == tools::to8bit(reg.b)) return i;
  }
  return -1;
}

// Sixty pages a second come faster than the shortest delay that viewers play (2 cs): no
// frame is shorter, the delays still add up to the real time (100 cs for one second),
// and each frame shows the last page shown before its time was up.
TEST_F(RecordGif, FastPagesKeepTheTimeline) {
  std::string path = tempPath("sixty.gif");
  tools::GifRecorder recorder;
  auto t0 = tools::RecordClock::now();
  auto shownAt = [t0](int k) { return t0 + std::chrono::microseconds(k * 1000000LL / 60); };
  auto csOf = [](int k) { return (k * 1000000LL / 60 + 5000) / 10000; };
  for (int k = 0; k < 60; ++k) {
    Frame f;  // page k says k in its first two pixels
    f.page[0] = static_cast<std::uint8_t>(k & 15);
    f.page[1] = static_cast<std::uint8_t>(k >> 4);
    recorder.add(path, 0, f.page, f.palette, f.registers, shownAt(k));
  }
  std::string why;
  ASSERT_TRUE(recorder.finish(t0 + std::chrono::seconds(1), why)) << why;

  GifRead read(path);
  ASSERT_TRUE(read.ok);
  ASSERT_GE(read.gif->ImageCount, 2);
  long long start = 0;  // of the frame, in cs on the recording's timeline
  int last = -1;
  for (int i = 0; i < read.gif->ImageCount; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    int k = indexShown(read, i, 0) + 16 * indexShown(read, i, 1);
    EXPECT_GT(k, last);
    EXPECT_LT(csOf(k), start + 2);
    if (k + 1 < 60) {
      EXPECT_GE(csOf(k + 1), start + 2);
    }
    EXPECT_GE(read.delay(i), 2);
    start += read.delay(i);
    last = k;
  }
  EXPECT_EQ(last, 59);
  EXPECT_EQ(start, 100);
}

// A recording goes into a file of its own and replaces the path only when it is whole:
// until then the path keeps what it held, afterwards it holds the GIF with the old
// file's permissions, and no other file is left in the folder. A recording without a
// frame leaves the path as it was.
TEST_F(RecordGif, ReplacesThePathOnlyWhenWhole) {
  std::string path = tempPath("old.gif");
  auto files = [this] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) count += entry.is_regular_file();
    return count;
  };
  for (int frames : {0, 2}) {
    SCOPED_TRACE(frames);
    { std::ofstream(path) << "old"; }
    ::chmod(path.c_str(), 0640);
    tools::GifRecorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.begin(path, 10, why)) << why;
    Frame f;
    for (int k = 0; k < frames; ++k) recorder.add(path, 10, f.page, f.palette, f.registers, tools::RecordClock::now());
    std::ifstream before(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "old");
    ASSERT_TRUE(recorder.finish(tools::RecordClock::now(), why)) << why;
    EXPECT_EQ(files(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    if (frames == 0) {
      std::ifstream after(path);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "old");
    } else {
      GifRead read(path);
      ASSERT_TRUE(read.ok);
      EXPECT_EQ(read.gif->ImageCount, frames);
    }
  }
}

// A file that cannot be made or written gives false and says why; nothing waits.
TEST_F(RecordGif, WriteFailuresAreReported) {
  struct Case { const char* path; const char* why; };
  for (Case c : {Case{"/dev/full", "recording /dev/full: cannot write it: No space left on device"},
                 {"/nonexistent-dir/x.gif", "recording /nonexistent-dir/x.gif: cannot create it: No such file"}}) {
    SCOPED_TRACE(c.path);
    tools::GifRecorder recorder;
    Frame f;
    for (int k = 0; k < 20; ++k) {
      f.page[k] = static_cast<std::uint8_t>(k % 16);
      recorder.add(c.path, 10, f.page, f.palette, f.registers, tools::RecordClock::now());
    }
    std::string why;
    EXPECT_FALSE(recorder.finish(tools::RecordClock::now(), why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_TRUE(recorder.finish(tools::RecordClock::now(), why));
  }
}

// A program that ends through exit without finishing its recording still leaves a
// valid file, closed by the exit handler.
TEST_F(RecordGif, ExitHandlerFinishesTheRecording) {
  std::string path = tempPath("at_exit.gif");
  EXPECT_EXIT(
      {
        tools::DisplaySettings settings;
        settings.recordPath = path;
        auto screen = tools::recordingScreen(tools::openHeadless(), settings);
        Frame f;
        screen->show(f.page, f.palette, f.registers);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        screen->show(f.page, f.palette, f.registers);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  GifRead read(path);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.gif->ImageCount, 2);
}

}  // namespace
