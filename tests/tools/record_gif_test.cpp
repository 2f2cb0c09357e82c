// The GIF recording: pages recorded through the recording screen or the recorder, read
// back with giflib, and the ways a recording can fail.
#include "display/record_gif.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/displays.h"

namespace {

using tools::kHeight;
using tools::kWidth;

std::string tempPath(const std::string& name) { return ::testing::TempDir() + "/" + name; }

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
// until the end, but at least 1 cs.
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
  EXPECT_EQ(read.delay(2), 1);
}

// Sixty frames a second do not fit whole centiseconds, but the delays still add up to
// the real time: one second is 100 cs, not 60 frames of 2 cs.
TEST_F(RecordGif, RealTimeDelaysDoNotDrift) {
  std::string path = tempPath("sixty.gif");
  tools::GifRecorder recorder;
  Frame f;
  auto t0 = tools::RecordClock::now();
  for (int k = 0; k < 60; ++k)
    recorder.add(path, 0, f.page, f.palette, f.registers, t0 + std::chrono::microseconds(k * 1000000LL / 60));
  std::string why;
  ASSERT_TRUE(recorder.finish(t0 + std::chrono::seconds(1), why)) << why;

  GifRead read(path);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.gif->ImageCount, 60);
  int total = 0;
  for (int k = 0; k < 60; ++k) {
    EXPECT_GE(read.delay(k), 1) << "frame " << k;
    EXPECT_LE(read.delay(k), 2) << "frame " << k;
    total += read.delay(k);
  }
  EXPECT_EQ(total, 100);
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
  std::remove(path.c_str());
  EXPECT_EXIT(
      {
        tools::DisplaySettings settings;
        settings.recordPath = path;
        auto screen = tools::recordingScreen(tools::openHeadless(), settings);
        Frame f;
        screen->show(f.page, f.palette, f.registers);
        screen->show(f.page, f.palette, f.registers);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  GifRead read(path);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.gif->ImageCount, 2);
}

}  // namespace
