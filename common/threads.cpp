// The step's thread pool: threads started on first use and kept, each waiting for the next
// batch of parts; the parts of a batch are taken in turn from a shared counter.
#include "common/threads.h"

#include <thread>

#if !defined(__EMSCRIPTEN__)
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>
#endif

namespace common {

int processorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

#if defined(__EMSCRIPTEN__)

void runParts(int parts, int, const std::function<void(int)>& part) {
  for (int i = 0; i < parts; i++) part(i);
}

#else

namespace {

class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void run(int parts, int threads, const std::function<void(int)>& part) {
    std::lock_guard<std::mutex> serial(runMutex_);
    while (static_cast<int>(threads_.size()) < threads - 1) threads_.emplace_back([this] { serve(); });
    {
      std::lock_guard<std::mutex> lock(mutex_);
      part_ = &part;
      parts_ = parts;
      next_.store(0);
      helpers_ = threads - 1;
      busy_ = threads - 1;
      batch_++;
    }
    wake_.notify_all();
    take();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    part_ = nullptr;
  }

 private:
  // Parts from the counter until none is left.
  void take() {
    for (int i = next_.fetch_add(1); i < parts_; i = next_.fetch_add(1)) (*part_)(i);
  }
  void serve() {
    unsigned long seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return ending_ || (batch_ != seen && helpers_ > 0); });
      if (ending_) return;
      seen = batch_;
      helpers_--;
      lock.unlock();
      take();
      lock.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  std::mutex runMutex_;  // one batch at a time
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* part_ = nullptr;
  int parts_ = 0;
  std::atomic<int> next_{0};
  int helpers_ = 0;  // threads still to join this batch
  int busy_ = 0;     // threads of this batch not yet done
  unsigned long batch_ = 0;
  bool ending_ = false;
};

}  // namespace

void runParts(int parts, int threads, const std::function<void(int)>& part) {
  if (threads <= 1 || parts <= 1) {
    for (int i = 0; i < parts; i++) part(i);
    return;
  }
  static Pool pool;
  pool.run(parts, threads < parts ? threads : parts, part);
}

#endif

}  // namespace common
