// The programs' texts on standard output and error: code page 437 turned into UTF-8, then
// handed to the console's writeTo (the terminal's and Node's streams, or the page's
// terminal, which takes both).
#include <cstdio>
#include <string>

#include "backend.h"
#include "console/console.h"

void writeOut(const std::string& text) { tools::writeTo(stdout, tools::cp437ToUtf8(text)); }
void writeErr(const std::string& text) { tools::writeTo(stderr, tools::cp437ToUtf8(text)); }
void writeOutGlyphs(const std::string& text) { tools::writeTo(stdout, tools::cp437GlyphsToUtf8(text)); }
void writeErrGlyphs(const std::string& text) { tools::writeTo(stderr, tools::cp437GlyphsToUtf8(text)); }
void writeErrUtf8(const std::string& text) { tools::writeTo(stderr, text); }
