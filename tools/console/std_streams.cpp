// The programs' texts on standard output and error: code page 437 turned into UTF-8, then
// handed to the console's writeTo (the terminal's and Node's streams, or the page's
// terminal, which takes both).
#include <cstdio>
#include <string>

#include "backend.h"
#include "console/console.h"

namespace {
std::string* errorCapture = nullptr;

void toErr(const std::string& utf8) {
  if (errorCapture)
    *errorCapture += utf8;
  else
    tools::writeTo(stderr, utf8);
}
}  // namespace

void captureStandardError(std::string* into) { errorCapture = into; }

void writeOut(const std::string& text) { tools::writeTo(stdout, tools::cp437ToUtf8(text)); }
void writeErr(const std::string& text) { toErr(tools::cp437ToUtf8(text)); }
void writeOutGlyphs(const std::string& text) { tools::writeTo(stdout, tools::cp437GlyphsToUtf8(text)); }
void writeErrGlyphs(const std::string& text) { toErr(tools::cp437GlyphsToUtf8(text)); }
void writeErrUtf8(const std::string& text) { toErr(text); }
