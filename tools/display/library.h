// Libraries that the displays load themselves when first needed (SDL for the window, cairo
// for the charts), so that a program that never uses them never loads them.
#pragma once

#include <string>

namespace tools {

// Opens file for the rest of the process, then hands it to findAll, which fills in the
// function pointers and returns the name of the first it cannot find (nullptr when it
// finds them all). False, with why ("cannot load WHAT: ..."), when either fails.
bool loadLibrary(const char* file, const char* what, const char* (*findAll)(void* library), std::string& why);

// The address of a function of the library, or nullptr.
void* findSymbol(void* library, const char* name);

}  // namespace tools

// In findAll, for each name of an X-macro list: the pointer of that name from the library,
// or the name returned when the library has no such function.
#define CELLS_LIBRARY_FIND(name)                                                 \
  name = reinterpret_cast<decltype(name)>(::tools::findSymbol(library, #name)); \
  if (name == nullptr) return #name;
