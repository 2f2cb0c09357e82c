// The key bytes that getch delivers, the same from the window and from the terminal.
// Printable keys are their own byte; the keys below have a byte of their own; function
// and cursor keys come as two reads, kExtendedKey and then the PC scan code.
#pragma once

namespace tools {

constexpr int kEsc = 27;  // also every read at the end of input and after the window closed
constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kTab = 9;

// The first of the two reads of a function or cursor key.
constexpr int kExtendedKey = 0;

// PC scan codes, the second read.
constexpr int kScanCtrlAt = 3;  // Ctrl-@, which a PC keyboard sends as 0, 3
constexpr int kScanF1 = 59;     // F1..F10 are 59..68
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;

}  // namespace tools
