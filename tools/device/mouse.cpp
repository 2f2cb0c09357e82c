// The queue of mouse events between the displays, which add them as they come, and the
// game, which takes them with nextMouse (console/keys.cpp). A fixed ring, so that moving
// the pointer allocates nothing.
#include <array>

#include "backend.h"

namespace tools {
namespace {

class MouseQueue {
 public:
  void push(const MouseEvent& event) {
    const bool motion = event.kind == MouseEvent::drag || event.kind == MouseEvent::move;
    if (size_ == static_cast<int>(events_.size())) {
      // Full: a motion replaces the last motion of the same kind and button (the pointer
      // went on from there; a stroke joins its cells with a line, so no cell is lost
      // between the two); anything else is dropped.
      MouseEvent& last = events_[(head_ + size_ - 1) % events_.size()];
      if (motion && last.kind == event.kind && last.button == event.button) last = event;
      return;
    }
    events_[(head_ + size_) % events_.size()] = event;
    ++size_;
  }
  bool pop(MouseEvent& event) {
    if (size_ == 0) return false;
    event = events_[head_];
    head_ = (head_ + 1) % static_cast<int>(events_.size());
    --size_;
    return true;
  }
  bool empty() const { return size_ == 0; }
  void clear() { head_ = size_ = 0; }

 private:
  std::array<MouseEvent, 64> events_{};
  int head_ = 0;
  int size_ = 0;
};

MouseQueue& queue() {
  static MouseQueue q;
  return q;
}

}  // namespace

void pushMouse(const MouseEvent& event) { queue().push(event); }
bool mouseWaiting() { return !queue().empty(); }
void clearMouse() { queue().clear(); }

// Takes from the queue only; nextMouse (console/keys.cpp) looks at the display first.
bool popMouse(MouseEvent& event) { return queue().pop(event); }

}  // namespace tools
