// The run keys that steer a run beyond p, s and Esc: the pace, holding the run and
// stepping it one generation, writing the board on screen, and the status line beside
// the picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/run.h"

namespace common {

// One step up or down the ladder of paces: the display's rate halved again and again
// (60, 30, 15, 7, 3, then 1 frame a second), the rate itself, then 0 (no limit). A pace
// off the ladder (--fps 20) goes to the next rung above or below it.
int fasterPace(int fps, int rate);
int slowerPace(int fps, int rate);

class RunControls {
 public:
  enum Action { none, step };

  explicit RunControls(const Program& program);
  // Space holds the run: no frames are drawn until it is pressed again.
  bool held() const { return held_; }
  // Notes the key byte just read; true when it is the scan code of a two-byte key (the
  // byte after a 0), which the controls leave alone.
  bool scanCode(char key);
  // Acts on a key byte that p and s did not take: Space, n and the right arrow (one
  // generation while held), + and = (faster), - (slower), w (write the board on screen).
  // step: the caller draws one frame and steps once.
  Action key(char key, bool scanCode);
  // Called with the board about to be drawn: it becomes the frame on screen.
  void beforeFrame();
  // After a key: the status shows what it changed at once.
  void keyDone() { showStatus(true); }

 private:
  void showStatus(bool now);

  const Program& program_;
  bool held_ = false;
  bool scanCodeNext_ = false;
  // The board of the frame on screen and its generation: the board in m is already the
  // next generation.
  std::vector<unsigned char> shown_;
  std::int32_t shownGen_ = 0;
  std::string note_;  // what the last w did, shown until the next key
  bool shownPause_ = false;  // the status says that p holds the next frame
  std::chrono::steady_clock::time_point statusAt_{};
};

}  // namespace common
