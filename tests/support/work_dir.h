// A fresh empty folder that a test works in: the current folder while it lives, removed
// with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testing_support {

class WorkDir {
 public:
  WorkDir() {
    path = std::filesystem::path(testing::TempDir()) /
           ("cells_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  ~WorkDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  std::filesystem::path path;

 private:
  std::filesystem::path old_;
};

}  // namespace testing_support
