// The run keys that steer a run beyond p, s and Esc: the pace, holding the run and
// stepping it one generation, writing the board on screen, and the status line.
#include "common/controls.h"

#include <algorithm>
#include <cstring>

#include "common/save.h"
#include "tools.h"

namespace common {

namespace {

// A running board's status is shown at most this often; a key's change at once.
constexpr auto kStatusInterval = std::chrono::milliseconds(100);

std::string paceText(int fps) { return fps == 0 ? "unlimited" : std::to_string(fps) + " fps"; }

}  // namespace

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
    : program_(program), shown_(program.board ? program.boardBytes() : 0) {
  if (!shown_.empty()) std::memcpy(shown_.data(), program.board(), shown_.size());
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
      if (program_.patternText) note_ = saveNewPattern(program_, shown_.data(), shownGen_);
      return none;
    default:
      return none;
  }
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
  if (program_.view) text += std::string(" | ") + program_.view();
  if (held_) text += " | held";
  if (pause) text += " | p: waits for a key";
  if (!note_.empty()) text += " | " + note_;
  tools::setStatus(text);
}

}  // namespace common
