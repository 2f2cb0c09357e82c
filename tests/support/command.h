// Running a shell command from a test and keeping what it wrote to standard output.
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

// Everything the command wrote to standard output ("popen failed" when it could not start).
inline std::string commandOutput(const std::string& command) {
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "popen failed";
  std::string out;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

}  // namespace testing_support
