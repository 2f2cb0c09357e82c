// Fuzzes the terminal key decoder with arbitrary byte streams, the byte 0xFF standing for
// "no byte came in time" (the decoder treats it like any other byte above 0x7E, so no
// path is lost). The caller's side of the contract is kept: keys are taken after every
// feed. Checked: keys are bytes, a 0 always comes with a scan code we deliver, a timeout
// always ends a sequence, and no feed yields more keys than the ring is sized for; a mouse
// report names a cell at or past the top-left one, with a kind and button of ours, and no
// byte finishes more than one.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "console/key_decoder.h"

namespace {

constexpr std::uint8_t kTimeoutByte = 0xFF;

bool deliveredScan(int scan) {
  if (scan == 3) return true;  // Ctrl-@
  if (scan >= tools::kScanF1 && scan < tools::kScanF1 + 10) return true;
  switch (scan) {
    case tools::kScanHome: case tools::kScanUp: case tools::kScanPgUp:
    case tools::kScanLeft: case tools::kScanRight: case tools::kScanEnd:
    case tools::kScanDown: case tools::kScanPgDn: case tools::kScanIns:
    case tools::kScanDel:
      return true;
    default:
      return false;
  }
}

// Takes every waiting key; how many there were.
int drain(tools::KeyDecoder& decoder) {
  int taken = 0;
  bool scanNext = false;
  while (decoder.hasKey()) {
    int key = decoder.takeKey();
    fuzz::check(key >= 0 && key <= 255, "a key is no byte");
    if (scanNext) {
      fuzz::check(deliveredScan(key), "a 0 is followed by no scan code of ours");
      scanNext = false;
    } else if (key == 0) {
      scanNext = true;
    }
    taken++;
  }
  fuzz::check(!scanNext, "a 0 came without its scan code");
  fuzz::check(decoder.takeKey() == -1, "takeKey gave a key after hasKey said none");
  return taken;
}

// Takes every waiting mouse event; how many there were.
int drainMouse(tools::KeyDecoder& decoder) {
  int taken = 0;
  while (decoder.hasMouse()) {
    const tools::MouseEvent event = decoder.takeMouse();
    fuzz::check(event.x >= 2 && event.y >= 5, "a mouse report before the first cell");
    fuzz::check(event.kind <= tools::MouseEvent::move && event.button <= tools::MouseEvent::right,
                "a mouse event of no kind or button of ours");
    fuzz::check((event.button == tools::MouseEvent::none) == (event.kind == tools::MouseEvent::move) ||
                    event.kind == tools::MouseEvent::release,
                "a press or drag without its button, or a move with one");
    taken++;
  }
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tools::KeyDecoder decoder;
  for (std::size_t i = 0; i < size; i++) {
    const bool wasPending = decoder.pending();
    if (data[i] == kTimeoutByte) {
      decoder.timeout();
      fuzz::check(!decoder.pending(), "a timeout left a sequence open");
      fuzz::check(drain(decoder) <= 1, "a timeout gave more than the Esc key");
      continue;
    }
    decoder.feed(data[i]);
    // The most one byte can finish: a lone Esc, then a key of two bytes (Esc, 0 → 27 0 3).
    fuzz::check(drain(decoder) <= 3, "one byte gave more than three keys");
    fuzz::check(drainMouse(decoder) <= 1, "one byte gave more than one mouse event");
    if (!wasPending && data[i] >= 0x20 && data[i] < 0x7F)
      fuzz::check(!decoder.pending(), "a printable byte outside a sequence opened one");
  }
  decoder.timeout();
  drain(decoder);
  return 0;
}
