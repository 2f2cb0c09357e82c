// Worker processes: many independent runs on all processors at once. Each worker is a
// copy of the program made by fork, so it owns every global (board, census, generator)
// and the game code needs no change to run in parallel; results come back over pipes.
// WebAssembly has no processes to fork: there every run is made in this one.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backend.h"

#ifndef __EMSCRIPTEN__
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tools {

namespace {

// Every item in this process, in turn, until done says stop.
void inThisProcess(std::uint64_t count, const std::function<std::string(std::uint64_t)>& work,
                   const std::function<bool(std::uint64_t, const std::string&)>& done) {
  for (std::uint64_t i = 0; i < count; ++i)
    if (!done(i, work(i))) return;
}

}  // namespace

#ifdef __EMSCRIPTEN__

int processorCount() { return 1; }

bool forEachInWorkers(std::uint64_t count, int, const std::function<std::string(std::uint64_t)>& work,
                      const std::function<bool(std::uint64_t, const std::string&)>& done, std::string&,
                      const std::function<void(const std::string&)>&) {
  inThisProcess(count, work, done);
  return true;
}

#else

namespace {

// How often a parent waiting for a result looks for a signal.
constexpr int kSignalSliceMs = 100;

struct Worker {
  pid_t pid = -1;
  int fd = -1;  // the reading end of its pipe
};

// Every worker still running is ended and waited for, however the parent leaves.
class Workers {
 public:
  ~Workers() { end(); }
  void end() {
    for (Worker& w : list) {
      if (w.fd >= 0) ::close(w.fd);
      if (w.pid > 0) {
        ::kill(w.pid, SIGKILL);
        ::waitpid(w.pid, nullptr, 0);
      }
    }
    list.clear();
  }
  std::vector<Worker> list;
};

bool writeAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A worker's life: items first, first + jobs, ... each result sent as its length and its
// bytes. It never returns, and leaves by _exit, so that nothing of the parent's (buffered
// output, exit handlers, a recording) runs twice.
[[noreturn]] void workerMain(int fd, std::uint64_t first, std::uint64_t count, int jobs,
                             const std::function<std::string(std::uint64_t)>& work) {
  // A parent that dies without ending its workers takes them along.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  int code = 0;
  try {
    for (std::uint64_t i = first; i < count; i += static_cast<std::uint64_t>(jobs)) {
      const std::string result = work(i);
      const std::uint64_t size = result.size();
      if (!writeAll(fd, &size, sizeof size) || !writeAll(fd, result.data(), result.size())) {
        code = 1;
        break;
      }
    }
  } catch (const ProgramExit& exit) {
    code = exit.code;
  } catch (...) {
    code = 1;
  }
  ::close(fd);
  ::_exit(code);
}

// Reads exactly size bytes from fd, looking for signals while it waits; false at the end
// of the pipe (the worker ended).
bool readAll(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    checkSignal();
    pollfd poller{fd, POLLIN, 0};
    if (::poll(&poller, 1, kSignalSliceMs) <= 0) continue;
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Why a worker that sent no more ended.
std::string howItEnded(Worker& w) {
  int status = 0;
  pid_t pid = w.pid;
  w.pid = -1;
  if (::waitpid(pid, &status, 0) != pid) return "a worker process was lost";
  if (WIFSIGNALED(status)) return "a worker process was ended by signal " + std::to_string(WTERMSIG(status));
  return "a worker process ended early with exit code " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

int processorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

namespace {

// Starts worker k of jobs; false, with the reason, when its pipe or its process could not
// be made (too many open files or processes).
bool startWorker(Workers& workers, int k, std::uint64_t count, int jobs,
                 const std::function<std::string(std::uint64_t)>& work, std::string& why) {
  int fds[2];
  if (::pipe(fds) != 0) {
    why = std::strerror(errno);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    for (const Worker& w : workers.list) ::close(w.fd);
    workerMain(fds[1], static_cast<std::uint64_t>(k), count, jobs, work);
  }
  ::close(fds[1]);
  if (pid < 0) {
    why = std::strerror(errno);
    ::close(fds[0]);
    return false;
  }
  workers.list.push_back(Worker{pid, fds[0]});
  return true;
}

}  // namespace

bool forEachInWorkers(std::uint64_t count, int jobs, const std::function<std::string(std::uint64_t)>& work,
                      const std::function<bool(std::uint64_t, const std::string&)>& done, std::string& why,
                      const std::function<void(const std::string&)>& fewer) {
  if (static_cast<std::uint64_t>(jobs) > count) jobs = static_cast<int>(count);
  if (jobs <= 1) {
    inThisProcess(count, work, done);
    return true;
  }
  // Output still buffered would otherwise be written again by every worker that flushes.
  std::fflush(stdout);
  std::fflush(stderr);
  Workers workers;
  // Each worker takes every jobs-th item from the start, so a worker that cannot start
  // changes the share of all: those that started are ended (before any result was read)
  // and as many as could start begin again.
  const int asked = jobs;
  std::string failure;
  for (int k = 0; k < jobs; ++k) {
    if (startWorker(workers, k, count, jobs, work, failure)) continue;
    workers.end();
    jobs = k;
    fewer("only " + std::to_string(k) + " of " + std::to_string(asked) + " worker processes could start (" +
          failure + "); going on " + (k > 1 ? "with " + std::to_string(k) : std::string("in this process alone")));
    if (k <= 1) {
      inThisProcess(count, work, done);
      return true;
    }
    k = -1;
  }
  // Worker k sends items k, k + jobs, ... in turn, so reading the workers round the ring
  // gives every result in the order of the items.
  for (std::uint64_t i = 0; i < count; ++i) {
    Worker& w = workers.list[i % static_cast<std::uint64_t>(jobs)];
    std::uint64_t size = 0;
    std::string result;
    bool got = readAll(w.fd, &size, sizeof size);
    if (got) {
      result.resize(size);
      got = readAll(w.fd, result.data(), size);
    }
    if (!got) {
      why = howItEnded(w);
      return false;
    }
    if (!done(i, result)) return true;
  }
  for (Worker& w : workers.list) {
    ::close(w.fd);
    w.fd = -1;
    int status = 0;
    ::waitpid(w.pid, &status, 0);
    w.pid = -1;
  }
  return true;
}

#endif

}  // namespace tools
