// The escape-sequence decoder for terminal keys: xterm, VT and Linux console forms of
// the cursor, editing and function keys, with modifiers ignored.
#include "console/key_decoder.h"

#include "backend.h"

namespace tools {
namespace {

// The bytes a terminal sends that start a sequence or stand for a key.
constexpr unsigned char kEscByte = 0x1B;
constexpr unsigned char kDelByte = 0x7F;  // what most terminals send for Backspace

// ESC [ n ~ : the key for n, or 0 for a number that names no key we deliver.
int tildeScan(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;
    case 2: return kScanIns;
    case 3: return kScanDel;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    default: break;
  }
  if (n >= 11 && n <= 15) return kScanF1 + (n - 11);
  if (n >= 17 && n <= 21) return kScanF1 + 5 + (n - 17);
  return 0;
}

// The final letter of ESC [ x or ESC O x, or 0.
int letterScan(unsigned char c) {
  switch (c) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
  }
}

bool isParam(unsigned char c) { return c >= 0x30 && c <= 0x3F; }         // 0-9 : ; < = > ?
bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }  // space ! " ... /
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

void KeyDecoder::push(int key) {
  if (count_ == kRing) return;  // the caller stopped taking keys: drop, stay bounded
  ring_[(head_ + count_) % kRing] = key;
  ++count_;
}

void KeyDecoder::pushScan(int scan) {
  if (scan == 0) return;  // well formed but no key of ours: swallowed
  if (count_ > kRing - 2) return;  // never a 0 without its code
  push(kExtendedKey);
  push(scan);
}

int KeyDecoder::takeKey() {
  if (count_ == 0) return -1;
  int key = ring_[head_];
  head_ = (head_ + 1) % kRing;
  --count_;
  return key;
}

MouseEvent KeyDecoder::takeMouse() {
  if (mouseCount_ == 0) return MouseEvent{};
  MouseEvent event = mouseRing_[mouseHead_];
  mouseHead_ = (mouseHead_ + 1) % kRing;
  --mouseCount_;
  return event;
}

// The button number b: bits 0-1 the button (0 left, 1 middle, 2 right, 3 none), bit 5 a
// motion, bit 6 the wheel; bits 2-4 are Shift, Alt and Ctrl, which change nothing.
void KeyDecoder::finishMouse(unsigned char final) {
  state_ = State::ground;
  if (private_ || mouseParam_ != 2 || (final != 'M' && final != 'm')) return;
  const int b = mouseParams_[0], column = mouseParams_[1], row = mouseParams_[2];
  if ((b & 64) != 0 || column < 1 || row < 1) return;
  MouseEvent event;
  static constexpr MouseEvent::Button kButtons[] = {MouseEvent::left, MouseEvent::middle, MouseEvent::right,
                                                     MouseEvent::none};
  event.button = kButtons[b & 3];
  if (final == 'm') {
    event.kind = MouseEvent::release;
  } else if ((b & 32) != 0) {
    event.kind = event.button == MouseEvent::none ? MouseEvent::move : MouseEvent::drag;
  } else if (event.button == MouseEvent::none) {
    return;  // a release in the old form, which SGR never sends
  } else {
    event.kind = MouseEvent::press;
  }
  event.x = (column - 1) * kTermCellWidth + kTermCellWidth / 2;
  event.y = (row - 1) * kTermCellHeight + kTermCellHeight / 2;
  if (mouseCount_ == kRing) return;  // the caller stopped taking them: drop, stay bounded
  mouseRing_[(mouseHead_ + mouseCount_) % kRing] = event;
  ++mouseCount_;
}

void KeyDecoder::ground(unsigned char byte) {
  switch (byte) {
    case kEscByte:
      state_ = State::escape;
      length_ = 0;
      param_ = -1;
      firstDone_ = false;
      private_ = false;
      mouse_ = false;
      mouseParam_ = 0;
      mouseParams_[0] = mouseParams_[1] = mouseParams_[2] = 0;
      return;
    case '\r': case '\n': push(kEnter); return;
    case kDelByte: case '\b': push(kBackspace); return;
    case '\0': pushScan(kScanCtrlAt); return;
    default: push(byte); return;
  }
}

void KeyDecoder::addParam(unsigned char byte) {
  if (mouse_) {
    if (byte >= '0' && byte <= '9') {
      int& p = mouseParams_[mouseParam_ < 3 ? mouseParam_ : 2];
      if (p < 100000) p = p * 10 + (byte - '0');  // far past any terminal's size
    } else if (byte == ';') {
      ++mouseParam_;
    } else {
      mouseParam_ = 3;  // no mouse report has other bytes
    }
    return;
  }
  if (byte >= '0' && byte <= '9') {
    if (firstDone_) return;
    if (param_ < 0) param_ = 0;
    if (param_ < 1000) param_ = param_ * 10 + (byte - '0');  // large enough to be no key
  } else if (byte == ';' || byte == ':') {
    firstDone_ = true;
  } else {
    private_ = true;
  }
}

void KeyDecoder::finishCsi(unsigned char final) {
  state_ = State::ground;
  if (private_) return;
  if (final == '~') {
    pushScan(param_ < 0 ? 0 : tildeScan(param_));
  } else if (param_ <= 1) {
    // No number, or 1 in front of a modifier (ESC [ 1 ; 5 A).
    pushScan(letterScan(final));
  }
}

void KeyDecoder::finishSs3(unsigned char final) {
  state_ = State::ground;
  if (private_) return;
  pushScan(letterScan(final));
}

void KeyDecoder::feed(unsigned char byte) {
  if (state_ == State::ground) {
    ground(byte);
    return;
  }
  // Inside a sequence only printable bytes belong to it; anything else (another Esc, a
  // control byte, a UTF-8 byte) ends the unfinished sequence and counts on its own.
  bool lone = state_ == State::escape;
  if (byte < 0x20 || byte > 0x7E) {
    state_ = State::ground;
    if (lone) push(kEsc);
    ground(byte);
    return;
  }
  if (++length_ > kMaxSequence && state_ != State::overlong) state_ = State::overlong;
  switch (state_) {
    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
      } else if (byte == 'O') {
        state_ = State::ss3;
      } else {
        // Esc, then an ordinary key typed quickly after it.
        state_ = State::ground;
        push(kEsc);
        ground(byte);
      }
      return;
    case State::csi:
      if (length_ == 2 && byte == '[') {
        state_ = State::csiBracket;
      } else if (length_ == 2 && byte == '<') {
        mouse_ = true;
      } else if (mouse_ && isFinal(byte)) {
        finishMouse(byte);
      } else if (isParam(byte)) {
        addParam(byte);
      } else if (isIntermediate(byte)) {
        private_ = true;  // no key we know has one
      } else {
        finishCsi(byte);
      }
      return;
    case State::csiBracket:
      // Linux console F1..F5: ESC [ [ A..E.
      state_ = State::ground;
      if (byte >= 'A' && byte <= 'E') pushScan(kScanF1 + (byte - 'A'));
      return;
    case State::ss3:
      if (isParam(byte)) {
        addParam(byte);  // some terminals put a modifier here: ESC O 5 P
      } else if (isFinal(byte)) {
        finishSs3(byte);
      } else {
        private_ = true;
      }
      return;
    case State::overlong:
      if (isFinal(byte)) state_ = State::ground;  // the end of the dropped sequence
      return;
    case State::ground:
      return;
  }
}

void KeyDecoder::timeout() {
  if (state_ == State::escape) push(kEsc);
  state_ = State::ground;
}

}  // namespace tools
