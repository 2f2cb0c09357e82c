// Words and whole numbers from typed lines, the same on every console: a line is read
// whole from the current Input and what follows a word stays for the next read.
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

#include "backend.h"
#include "console/console.h"

namespace tools {
namespace {

constexpr long kLongMin = std::numeric_limits<long>::min();
constexpr long kLongMax = std::numeric_limits<long>::max();

Input* chosenInput = nullptr;
// What readWord and readInt keep of the last line read: never seen by getch.
std::string keptLine;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Input& currentInput() { return chosenInput ? *chosenInput : defaultInput(); }

void useInput(Input* input) {
  chosenInput = input;
  keptLine.clear();
}

}  // namespace tools

using tools::isSpace;
using tools::keptLine;
using tools::kLongMax;
using tools::kLongMin;

bool readWord(std::string& word) {
  std::fflush(stdout);
  for (;;) {
    tools::checkSignal();
    std::size_t start = 0;
    while (start < keptLine.size() && isSpace(keptLine[start])) ++start;
    if (start < keptLine.size()) {
      std::size_t end = start;
      while (end < keptLine.size() && !isSpace(keptLine[end])) ++end;
      word = keptLine.substr(start, end - start);
      keptLine.erase(0, end);
      return true;
    }
    keptLine.clear();
    if (!tools::currentInput().nextLine(keptLine)) {
      keptLine.clear();
      return false;
    }
  }
}

IntRead readInt(long& value, std::string* badWord) {
  std::string word;
  if (!readWord(word)) return IntRead::end;
  if (badWord) *badWord = word;
  std::size_t i = (word[0] == '+' || word[0] == '-') ? 1 : 0;
  bool negative = word[0] == '-';
  bool digits = i < word.size();
  for (std::size_t k = i; k < word.size(); ++k) digits = digits && word[k] >= '0' && word[k] <= '9';
  if (!digits) {
    keptLine.clear();
    return IntRead::notANumber;
  }
  // Accumulate toward the sign so that the most negative long is reachable.
  long v = 0;
  for (; i < word.size(); ++i) {
    int d = word[i] - '0';
    if (negative) {
      if (v < (kLongMin + d) / 10) {
        v = kLongMin;
        break;
      }
      v = v * 10 - d;
    } else {
      if (v > (kLongMax - d) / 10) {
        v = kLongMax;
        break;
      }
      v = v * 10 + d;
    }
  }
  value = v;
  return IntRead::ok;
}
