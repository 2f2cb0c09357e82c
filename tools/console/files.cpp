// Files the user named: opening one for reading without ever waiting on it, standard input
// as a pattern's source, telling whether two names are one file, and writing one whole or
// not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "console/console.h"
#include "tools.h"

namespace tools {

bool standardInputWasClosed = false;

namespace {

// The bytes put back before standard input, and how many of them have been read again.
struct Prefixed {
  std::string bytes;
  std::size_t at = 0;
};

ssize_t readPrefixed(void* cookie, char* buffer, std::size_t size) {
  auto* p = static_cast<Prefixed*>(cookie);
  if (p->at < p->bytes.size()) {
    const std::size_t n = std::min(size, p->bytes.size() - p->at);
    std::memcpy(buffer, p->bytes.data() + p->at, n);
    p->at += n;
    return static_cast<ssize_t>(n);
  }
  // One read, which a signal cuts short (EINTR) for the reader to see, as it would on stdin.
  return ::read(STDIN_FILENO, buffer, size);
}

int closePrefixed(void* cookie) {
  delete static_cast<Prefixed*>(cookie);
  return 0;
}

}  // namespace

std::FILE* openStandardInput(std::string& why) {
  why.clear();
  struct stat st {};
  if (standardInputWasClosed) {
    why = "closed";
  } else if (::fstat(STDIN_FILENO, &st) == 0 && S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
  }
  return why.empty() ? stdin : nullptr;
}

std::string readStandardInputLine(std::size_t room) {
  std::string taken;
  while (taken.size() <= room) {
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) {
      checkSignal();
      continue;
    }
    if (got <= 0) break;
    taken.push_back(c);
    if (c == '\n') break;
  }
  return taken;
}

std::FILE* standardInputAfter(const std::string& bytes) {
  auto* cookie = new Prefixed{bytes};
  std::FILE* file = ::fopencookie(cookie, "r", cookie_io_functions_t{readPrefixed, nullptr, nullptr, closePrefixed});
  if (!file) delete cookie;
  return file;
}

std::FILE* openRegularFile(const char* name, std::string& why) {
  why.clear();
  // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
  int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  }
  if (!why.empty()) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "r");
  if (!file) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

namespace {

bool isNullDevice(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

bool sameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !isNullDevice(a);
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool aExists = ::stat(a.c_str(), &sa) == 0, bExists = ::stat(b.c_str(), &sb) == 0;
  if (aExists || bExists) return aExists && bExists && sameIdentity(sa, sb);
  // Neither is made yet: the same place once every link on the way is followed.
  std::error_code errorA, errorB;
  const std::filesystem::path pathA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, errorA), errorA);
  const std::filesystem::path pathB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, errorB), errorB);
  return !errorA && !errorB && pathA == pathB;
}

bool isStandardOutput(const std::string& name) {
  struct stat file {}, out {};
  return ::stat(name.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && sameIdentity(file, out);
}

OutputFile::~OutputFile() { drop(); }

void OutputFile::drop() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int openReplacing(const std::string& path, std::string& target, std::string& temp) {
  target = path;
  temp.clear();
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  int fd = -1;
  errno = 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A FIFO waits here for its reader, as any writer to it does.
    for (;;) {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EINTR) break;
      checkSignal();
    }
    return fd;
  }
  mode_t mode = 0;
  if (exists) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) target = real;
    std::free(real);
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string name = target + ".XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) {
    temp = name;
    ::fchmod(fd, mode);
  }
  return fd;
}

int OutputFile::open(const std::string& path) {
  drop();
  const int fd = openReplacing(path, path_, temp_);
  if (fd < 0) return errno;
  file_ = ::fdopen(fd, "w");
  if (!file_) {
    const int err = errno;
    ::close(fd);
    drop();
    return err;
  }
  return 0;
}

int OutputFile::commit() {
  if (!file_) return EBADF;
  errno = 0;
  int err = std::fflush(file_) != 0 || std::ferror(file_) ? (errno ? errno : EIO) : 0;
  const int closed = std::fclose(file_);
  if (closed != 0 && err == 0) err = errno ? errno : EIO;
  file_ = nullptr;
  if (err == 0 && !temp_.empty()) {
    if (::rename(temp_.c_str(), path_.c_str()) == 0)
      temp_.clear();
    else
      err = errno;
  }
  drop();
  return err;
}

}  // namespace tools
