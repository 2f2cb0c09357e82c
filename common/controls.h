// The run keys that steer a run beyond p, s and Esc: the pace, holding the run and
// stepping it one generation, writing the board on screen, drawing on it with the mouse
// and the brush, putting back the board the run started from, and the status line beside
// the picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/run.h"
#include "tools.h"

namespace common {

// The degree of step i (0..15) of the colour ramp: the least float whose disc has colour
// i (15 v truncated, as the frames colour a degree), so 0 for step 0 and 1 for step 15.
float rampDegree(int i);
// The step of the ramp whose colour a degree has: 15 v truncated, 0 below 0, 15 above 1.
int rampStep(float v);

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
  // generation while held), + and = (faster), - (slower), w (write the board on screen),
  // the brush keys, r (the board the run started from), c (clear), u (undo).
  // step: the caller draws one frame and steps once.
  Action key(char key, bool scanCode);
  // Takes the mouse events that are waiting: the left button paints the cells it passes
  // over with the brush, the right one erases them, and the status shows the cell under
  // the pointer. The board on screen, edited, is drawn at once by frame (which draws one
  // frame and steps once, as step asks of the caller), so that it is the board the next
  // step starts from, held or not.
  void pointer(const std::function<void()>& frame);
  // The brush's degrees (the first Program::degreesPerCell of them).
  const float* brush() const { return brush_; }
  // Called with the board about to be drawn: it becomes the frame on screen.
  void beforeFrame();
  // After a key: the status shows what it changed at once.
  void keyDone() { showStatus(true); }

 private:
  void showStatus(bool now);
  // The board on screen with these cells set becomes m again, at its generation: the
  // frame that follows shows it and steps from it.
  void edit(const std::vector<CellEdit>& edits);
  // Keeps the board on screen for u.
  void keepForUndo();
  // The cells of the stroke from the last cell to (x, y), that one included, set to the
  // stroke's degrees.
  void strokeTo(int x, int y, std::vector<CellEdit>& edits);
  bool brushKey(char key);

  const Program& program_;
  bool held_ = false;
  bool scanCodeNext_ = false;
  // The board of the frame on screen and its generation: the board in m is already the
  // next generation.
  std::vector<unsigned char> shown_;
  std::int32_t shownGen_ = 0;
  std::string note_;  // what the last w did, shown until the next key
  bool shownPause_ = false;  // the status says that p holds the next frame
  std::vector<unsigned char> start_;  // the board the run started from
  std::vector<unsigned char> undo_;   // the board before the last edit, and its generation
  std::int32_t undoGen_ = 0;
  bool canUndo_ = false;
  float brush_[2];
  // The stroke under way: its button (none between strokes), its degrees and its last
  // cell; and the cell under the pointer, if it is on the board.
  tools::MouseEvent::Button strokeButton_ = tools::MouseEvent::none;
  float strokeDegrees_[2] = {};
  int lastX_ = 0, lastY_ = 0;
  bool pointerOnBoard_ = false;
  int pointerX_ = 0, pointerY_ = 0;
  std::chrono::steady_clock::time_point statusAt_{};
};

}  // namespace common
