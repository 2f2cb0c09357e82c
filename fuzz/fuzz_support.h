// What the fuzz targets share: a scratch file that the pattern readers open by name, a
// check that stops the run with a message libFuzzer records as a finding, and the
// in-memory graphics on which the reader targets draw what they loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "backend.h"
#include "tools.h"

namespace fuzz {

// A broken invariant: the message names it, abort makes libFuzzer keep the input. The
// message goes to standard output: the run closes standard error to silence the readers.
inline void check(bool ok, const char* what) {
  if (ok) return;
  std::printf("fuzz: invariant broken: %s\n", what);
  std::fflush(stdout);
  std::abort();
}

// The OR of n bytes. Left out of the coverage and address instrumentation: a scan of a
// whole page, traced at every step, would cost more than the rest of a run.
__attribute__((no_sanitize("coverage", "address"))) inline std::uint8_t bitsOf(
    const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t words = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    words |= w;
  }
  for (; i < n; i++) words |= bytes[i];
  std::uint8_t bits = 0;
  for (int k = 0; k < 8; k++) bits |= static_cast<std::uint8_t>(words >> (8 * k));
  return bits;
}

// Graphics on the in-memory pages only, opened once for the whole fuzz run.
inline void openHeadlessGraphics() {
  tools::DisplaySettings settings;
  settings.display = "none";
  tools::configureDisplay(settings);
  IniGraphics();
}

// The page just shown holds palette indexes only.
inline void checkShownPage() {
  const tools::Device& d = tools::device();
  const tools::Page& page = d.page(d.visual);
  check(bitsOf(page.data(), page.size()) < 16, "a pixel is no palette index");
}

// The readers take a file name, so every input is written to one file first: in memory
// (/dev/shm) where there is one, with a random part so that parallel jobs do not meet.
// The file is removed at exit.
class ScratchFile {
 public:
  // ending: the name's, which chooses the reader's format.
  explicit ScratchFile(const char* stem, const char* ending = ".txt") {
    std::filesystem::path dir = "/dev/shm";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
    std::random_device seed;
    path_ = (dir / (std::string(stem) + "_" + std::to_string(seed()) + ending)).string();
  }
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  // The file's whole content becomes these bytes; its name.
  const char* write(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    check(f != nullptr, "cannot create the scratch file");
    check(std::fwrite(data, 1, size, f) == size, "cannot write the scratch file");
    check(std::fclose(f) == 0, "cannot close the scratch file");
    return path_.c_str();
  }

 private:
  std::string path_;
};

}  // namespace fuzz
