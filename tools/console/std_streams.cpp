// The programs' texts on standard output and error, for the consoles that write to those
// streams (the terminal and the Node build; the page's terminal has its own): code page
// 437 turned into UTF-8, then handed to the console's writeTo.
#include <cstdio>
#include <string>

#include "backend.h"
#include "console/console.h"

void writeOut(const std::string& text) { tools::writeTo(stdout, tools::cp437ToUtf8(text)); }
void writeErr(const std::string& text) { tools::writeTo(stderr, tools::cp437ToUtf8(text)); }
void writeOutGlyphs(const std::string& text) { tools::writeTo(stdout, tools::cp437GlyphsToUtf8(text)); }
void writeErrGlyphs(const std::string& text) { tools::writeTo(stderr, tools::cp437GlyphsToUtf8(text)); }
void writeErrUtf8(const std::string& text) { tools::writeTo(stderr, text); }
