// Reads a whole GIF with DGifSlurp and composes its frames, each over the last picture
// (its transparent pixels leave what was there; our recordings never dispose a frame).
#include "tests/e2e/gif_read.h"

#include <gif_lib.h>

#include <filesystem>

#include "tests/e2e/process.h"

namespace e2e {

namespace {

// Decodes a whole GIF into memory with giflib and turns it into sizes, pictures and delays. Both
// readers start from slurp, which gives an open handle the caller must close, or null with why
// set. readGifShape takes just the screen size and image count; readGif paints every image onto
// one shared canvas and keeps a copy per frame, which meanDelayCs can then average.
// waitForRecording decodes nothing and only polls the directory.
GifFileType* slurp(const std::string& path, std::string& why) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (file == nullptr) {
    why = std::string("DGifOpenFileName: ") + GifErrorString(error);
    return nullptr;
  }
  if (DGifSlurp(file) != GIF_OK) {
    // The message is built before the close, which frees file and its error code with it.
    why = std::string("DGifSlurp: ") + GifErrorString(file->Error);
    DGifCloseFile(file, &error);
    return nullptr;
  }
  return file;
}

}  // namespace

bool readGifShape(const std::string& path, int& width, int& height, int& frames, std::string& why) {
  GifFileType* file = slurp(path, why);
  if (file == nullptr) return false;
  width = file->SWidth;
  height = file->SHeight;
  frames = file->ImageCount;
  int error = 0;
  DGifCloseFile(file, &error);
  return true;
}

bool readGif(const std::string& path, Gif& gif, std::string& why) {
  GifFileType* file = slurp(path, why);
  if (file == nullptr) return false;
  int error = 0;
  gif.width = file->SWidth;
  gif.height = file->SHeight;
  std::vector<Rgb> canvas(static_cast<std::size_t>(gif.width) * gif.height, Rgb{0, 0, 0});
  for (int k = 0; k < file->ImageCount; ++k) {
    const SavedImage& image = file->SavedImages[k];
    const GifImageDesc& d = image.ImageDesc;
    // A frame's own palette wins over the file's shared one; with neither, the frame leaves the
    // canvas unchanged.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : file->SColorMap;
    GraphicsControlBlock gcb{};
    // This equals no palette index, so a frame without a control block has no transparent pixels.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    const bool hasGcb = DGifSavedExtensionToGCB(file, k, &gcb) == GIF_OK;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x, cy = d.Top + y;
        int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
        if (map == nullptr || index >= map->ColorCount || cx >= gif.width || cy >= gif.height) continue;
        if (index == gcb.TransparentColor) continue;  // what the frames before left there
        const GifColorType& c = map->Colors[index];
        canvas[static_cast<std::size_t>(cy) * gif.width + cx] = {c.Red, c.Green, c.Blue};
      }
    Frame frame;
    if (hasGcb) frame.delayCs = gcb.DelayTime;
    frame.width = gif.width;
    frame.pixels = canvas;
    gif.frames.push_back(std::move(frame));
  }
  DGifCloseFile(file, &error);
  return true;
}

double meanDelayCs(const Gif& gif) {
  if (gif.frames.size() < 2) return 0;
  double total = 0;
  // Stops one frame short: delays 10, 20 and 500 give (10 + 20) / 2 = 15.
  for (std::size_t k = 0; k + 1 < gif.frames.size(); ++k) total += gif.frames[k].delayCs;
  return total / static_cast<double>(gif.frames.size() - 1);
}

bool waitForRecording(const std::string& path, int seconds) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const std::string stem = target.filename().string();
  return waitFor(
      [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
          std::error_code sizeError;
          // rfind at position 0 is a prefix test, so a longer name that begins with the target's
          // also counts.
          if (entry.path().filename().string().rfind(stem, 0) == 0 && entry.file_size(sizeError) > 0) return true;
        }
        return false;
      },
      seconds);
}

}  // namespace e2e
