// The run keys that steer a run beyond p, s and Esc: the pace, holding the run and
// stepping it one generation, writing the board on screen, drawing on it, and the status
// line.
#include "common/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/pattern_file.h"
#include "common/save.h"
#include "tools.h"

namespace common {

namespace {

// A running board's status is shown at most this often; a key's change at once.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);

std::string paceText(int fps) { return fps == 0 ? "unlimited" : std::to_string(fps) + " fps"; }

// The frames' colour of a degree: 15 v truncated, formed in double (exact for a float).
int colourOf(float v) {
  const double product = 15.0 * static_cast<double>(v);
  if (!(product >= 0.0)) return 0;
  return product >= 15.0 ? 15 : static_cast<int>(product);
}

}  // namespace

int rampStep(float v) { return colourOf(v); }

float rampDegree(int i) {
  if (i <= 0) return 0.0f;
  if (i >= 15) return 1.0f;
  float v = static_cast<float>(i / 15.0);
  while (colourOf(v) < i) v = std::nextafter(v, 2.0f);
  while (colourOf(std::nextafter(v, 0.0f)) >= i) v = std::nextafter(v, 0.0f);
  return v;
}

int fasterPace(int fps, int rate) {
  if (fps == 0 || fps >= rate) return 0;
  int next = rate;
  while (next / 2 > fps) next /= 2;
  return next;
}

int slowerPace(int fps, int rate) {
  if (fps == 0 || fps > rate) return rate;
  int next = rate;
  while (next >= fps && next > 1) next /= 2;
  return std::max(next, 1);
}

RunControls::RunControls(const Program& program)
    : program_(program), shown_(program.boardBytes()), brush_{program.liveCell[0], program.liveCell[1]} {
  if (!shown_.empty()) std::memcpy(shown_.data(), program.board(), shown_.size());
  start_ = shown_;
  showStatus(true);
}

bool RunControls::scanCode(char key) {
  note_.clear();
  const bool scanCode = scanCodeNext_;
  scanCodeNext_ = !scanCode && key == tools::kExtendedKey;
  return scanCode;
}

RunControls::Action RunControls::key(char key, bool scanCode) {
  if (scanCode) return key == tools::kScanRight && held_ ? step : none;
  switch (key) {
    case ' ':
      held_ = !held_;
      return none;
    case 'n':
      return held_ ? step : none;
    case '+':
    case '=':
      tools::setPace(fasterPace(tools::pace(), tools::displayRate()));
      return none;
    case '-':
      tools::setPace(slowerPace(tools::pace(), tools::displayRate()));
      return none;
    case 'w':
      note_ = saveNewPattern(program_, shown_.data(), shownGen_);
      return none;
    default:
      break;
  }
  if (brushKey(key) || shown_.empty()) return none;
  switch (key) {
    case 'r':  // the board the run started from, at generation 0
      keepForUndo();
      program_.editBoard(start_.data(), nullptr, 0);
      gen = 0;
      return step;
    case 'c':
      keepForUndo();
      program_.clearBoard();
      program_.editBoard(nullptr, nullptr, 0);
      gen = shownGen_;
      return step;
    case 'u':
      if (!canUndo_) return none;
      canUndo_ = false;
      program_.editBoard(undo_.data(), nullptr, 0);
      gen = undoGen_;
      return step;
    default:
      return none;
  }
}

// [ and ] take the brush's (life) degree one step of the colour ramp down or up, { and }
// its death degree; 1 makes it the live cell, 0 the empty one, 5 the half way between.
bool RunControls::brushKey(char key) {
  const auto down = [](float& v) {
    const int i = rampStep(v);
    v = v > rampDegree(i) ? rampDegree(i) : rampDegree(i - 1);
  };
  const auto up = [](float& v) { v = rampDegree(std::min(rampStep(v) + 1, 15)); };
  const bool two = program_.degreesPerCell == 2;
  switch (key) {
    case '[': down(brush_[0]); return true;
    case ']': up(brush_[0]); return true;
    case '{': if (two) down(brush_[1]); return two;
    case '}': if (two) up(brush_[1]); return two;
    case '1': std::copy(program_.liveCell, program_.liveCell + 2, brush_); return true;
    case '0': std::copy(program_.emptyCell, program_.emptyCell + 2, brush_); return true;
    case '5': brush_[0] = brush_[1] = 0.5f; return true;
    default: return false;
  }
}

void RunControls::keepForUndo() {
  undo_ = shown_;
  undoGen_ = shownGen_;
  canUndo_ = true;
}

void RunControls::edit(const std::vector<CellEdit>& edits) {
  program_.editBoard(shown_.data(), edits.data(), edits.size());
  gen = shownGen_;
}

// The cells of the line from the stroke's last cell, by Bresenham's steps: each cell
// touches the one before it at a side or a corner, so a fast drag leaves no gap.
void RunControls::strokeTo(int x, int y, std::vector<CellEdit>& edits) {
  int x0 = lastX_, y0 = lastY_;
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    if (program_.onBoard(x0, y0)) edits.push_back(CellEdit{x0, y0, {strokeDegrees_[0], strokeDegrees_[1]}});
    if (x0 == x && y0 == y) break;
    const int twice = 2 * error;
    if (twice >= dy) error += dy, x0 += sx;
    if (twice <= dx) error += dx, y0 += sy;
  }
  lastX_ = x;
  lastY_ = y;
}

void RunControls::pointer(const std::function<void()>& frame) {
  if (shown_.empty()) {
    tools::MouseEvent ignored;
    while (tools::nextMouse(ignored)) {
    }
    return;
  }
  std::vector<CellEdit> edits;
  tools::MouseEvent event;
  bool moved = false;
  while (tools::nextMouse(event)) {
    int x = 0, y = 0;
    pointerOnBoard_ = program_.cellAt(event.x, event.y, x, y);
    pointerX_ = x;
    pointerY_ = y;
    moved = true;
    using tools::MouseEvent;
    const bool paints = event.button == MouseEvent::left || event.button == MouseEvent::right;
    if (event.kind == MouseEvent::press && paints) {
      // A new stroke: what the last one painted is drawn first, so that u goes back to
      // the board between the two.
      if (!edits.empty()) {
        edit(edits);
        edits.clear();
        frame();
      }
      keepForUndo();
      strokeButton_ = event.button;
      const float* degrees = event.button == MouseEvent::left ? brush_ : program_.emptyCell;
      std::copy(degrees, degrees + 2, strokeDegrees_);
      lastX_ = x;
      lastY_ = y;
      strokeTo(x, y, edits);
    } else if (event.kind == MouseEvent::drag && event.button == strokeButton_) {
      strokeTo(x, y, edits);
    } else if (event.kind == MouseEvent::release && event.button == strokeButton_) {
      strokeButton_ = MouseEvent::none;
    }
  }
  if (!edits.empty()) {
    edit(edits);
    frame();
  }
  if (moved) showStatus(true);
}

void RunControls::beforeFrame() {
  if (!shown_.empty()) std::memcpy(shown_.data(), program_.board(), shown_.size());
  shownGen_ = gen;
  showStatus(false);
}

void RunControls::showStatus(bool now) {
  const auto at = std::chrono::steady_clock::now();
  // The end of p's wait shows at once, as its start did.
  if (!now && at - statusAt_ < kStatusInterval && (pause != 0) == shownPause_) return;
  statusAt_ = at;
  shownPause_ = pause != 0;
  std::string text = std::string(program_.title ? program_.title : program_.name) + " | frame of generation " +
                     std::to_string(shownGen_) + " | " + paceText(tools::pace()) + " | wrap-around " +
                     (cyclic ? "on" : "off");
  for (const std::string& setting : boardSettings(program_)) text += " | " + setting;
  if (program_.view()) text += std::string(" | ") + program_.view();
  if (held_) text += " | held";
  if (pause) text += " | p: waits for a key";
  if (!shown_.empty()) {
    text += " | brush " + (program_.degreesPerCell == 2 ? "life " + floatText(brush_[0]) + " death " + floatText(brush_[1])
                                                       : floatText(brush_[0]));
    if (pointerOnBoard_) {
      text += " | x " + std::to_string(pointerX_) + " y " + std::to_string(pointerY_) + " " +
              program_.cellText(shown_.data(), pointerX_, pointerY_);
    }
  }
  if (!note_.empty()) text += " | " + note_;
  tools::setStatus(text);
}

}  // namespace common
