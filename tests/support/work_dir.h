// A fresh empty folder that a test works in: the current folder while it lives, removed
// with everything in it afterwards. A folder of its own (TempDir), so that runs of the
// suite side by side never share it.
#pragma once

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace testing_support {

class WorkDir {
  TempDir dir_;  // made before path is taken from it

 public:
  WorkDir() : path(dir_.path()), old_(std::filesystem::current_path()) { std::filesystem::current_path(path); }
  ~WorkDir() { std::filesystem::current_path(old_); }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  std::filesystem::path path;

 private:
  std::filesystem::path old_;
};

}  // namespace testing_support
