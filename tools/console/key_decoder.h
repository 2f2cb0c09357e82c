// Turns the bytes a terminal sends for keys into the key bytes getch delivers
// (console/key_codes.h): Esc, Enter, Backspace, and cursor and function keys as
// kExtendedKey followed by the PC scan code; and the terminal's mouse reports in the SGR
// form (ESC [ < b ; column ; row M, or m for a release) into mouse events on the page.
// Pure: no I/O and no clock; the caller reports when no byte followed an Esc in time.
#pragma once

#include <cstdint>

#include "console/key_codes.h"
#include "tools.h"

namespace tools {

// How long a terminal may take between the bytes of one escape sequence; an Esc with
// nothing after it for this long is the Esc key.
constexpr int kEscapeWaitMs = 30;

// The state is fixed in size: a sequence is at most kMaxSequence bytes after its Esc
// (longer ones are dropped whole), and decoded keys wait in a small ring that the
// caller empties with takeKey before feeding more.
class KeyDecoder {
 public:
  // Feeds one byte from the terminal.
  void feed(unsigned char byte);
  // No byte came within kEscapeWaitMs: a lone Esc becomes the Esc key, an unfinished
  // sequence is dropped.
  void timeout();
  // In the middle of an escape sequence: the caller should call timeout when no byte
  // follows in time.
  bool pending() const { return state_ != State::ground; }
  // Decoded key bytes, oldest first.
  bool hasKey() const { return count_ > 0; }
  int takeKey();
  // Decoded mouse events, oldest first, each at the centre pixel of its character cell
  // (kTermCellWidth x kTermCellHeight pixels a cell, the top-left cell at column 1, row
  // 1). The wheel and reports that name no cell are dropped.
  bool hasMouse() const { return mouseCount_ > 0; }
  MouseEvent takeMouse();

 private:
  enum class State : std::uint8_t { ground, escape, csi, csiBracket, ss3, overlong };
  static constexpr int kMaxSequence = 16;
  static constexpr int kRing = 8;

  void ground(unsigned char byte);
  void finishCsi(unsigned char final);
  void finishSs3(unsigned char final);
  void addParam(unsigned char byte);
  void push(int key);
  void pushScan(int scan);
  void finishMouse(unsigned char final);

  State state_ = State::ground;
  int length_ = 0;       // bytes of the sequence after Esc
  int param_ = -1;       // first numeric parameter, -1 when none
  bool firstDone_ = false;  // a ';' ended the first parameter
  bool private_ = false;    // a '<', '=', '>' or '?' parameter: not a key
  int ring_[kRing] = {};
  int head_ = 0;
  int count_ = 0;
  // An SGR mouse report (ESC [ <): its three numbers so far, and which one is being read
  // (3 or more: too many, the report is dropped).
  bool mouse_ = false;
  int mouseParams_[3] = {};
  int mouseParam_ = 0;
  MouseEvent mouseRing_[kRing] = {};
  int mouseHead_ = 0;
  int mouseCount_ = 0;
};

}  // namespace tools
