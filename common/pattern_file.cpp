// Opening a pattern file (a regular file, or standard input in batch mode) and the words
// about its fields that both loaders use.
#include "common/pattern_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools.h"

namespace common {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string unread;

}  // namespace

std::FILE* openPattern(const char* name, bool fromStandardInput, std::string& why) {
  why.clear();
  if (!fromStandardInput || std::strcmp(name, "-") != 0) return tools::openRegularFile(name, why);
  std::FILE* in = tools::openStandardInput(why);
  if (!in || unread.empty()) return in;
  std::FILE* after = tools::standardInputAfter(unread);
  unread.clear();
  if (!after) why = std::strerror(errno);
  return after;
}

void unreadStandardInput(const std::string& bytes) { unread = bytes; }

void closePattern(std::FILE* file) {
  if (file && file != stdin) std::fclose(file);
}

std::string patternName(const char* name, bool fromStandardInput) {
  if (fromStandardInput && std::strcmp(name, "-") == 0) return "standard input";
  return tools::shownName(name);
}

bool plainNumber(const char* text, bool integer) {
  char* end = nullptr;
  errno = 0;
  if (integer) {
    std::strtol(text, &end, 10);
  } else {
    std::strtod(text, &end);
  }
  if (end == text) return false;
  while (isBlank(*end)) ++end;
  return *end == '\0';
}

std::string readAs(const char* what, const char* text, const std::string& value) {
  return std::string(what) + " \"" + tools::shownBytes(text) + "\": read as " + value;
}

// The fewest significant digits that read back as v; nine always do for a 32-bit float.
std::string floatText(float v) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(text, nullptr) == v) break;
  }
  return text;
}

}  // namespace common
