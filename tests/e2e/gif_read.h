// Animated GIF files read back with giflib as a viewer shows them, for the tests of the
// programs' recordings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/e2e/xvfb.h"

namespace e2e {

// One frame: the whole picture after it is drawn over the previous one, and its delay.
struct Frame {
  int delayCs = -1;  // -1: the frame has no graphics control extension
  int width = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
struct Gif {
  int width = 0, height = 0;
  std::vector<Frame> frames;
};

// False, with why, when giflib cannot read the file as a whole.
bool readGif(const std::string& path, Gif& gif, std::string& why);

// The size and the number of frames, without composing the frames: for recordings long
// enough that whole pictures of every frame would not fit in memory. False, with why,
// when giflib cannot read the file as a whole.
bool readGifShape(const std::string& path, int& width, int& height, int& frames, std::string& why);

// The mean delay of all frames but the last, whose delay runs until the program ended.
double meanDelayCs(const Gif& gif);

// Waits until a recording to path has written frames into its file (a temporary one next
// to path until the recording is finished): the run has shown pages. False after the
// seconds.
bool waitForRecording(const std::string& path, int seconds = 20);

}  // namespace e2e
