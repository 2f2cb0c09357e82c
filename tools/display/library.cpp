/*
 * Opens a shared library and has the caller's findAll resolve its functions through findSymbol,
 * reporting either failure in why.
 */
#include "display/library.h"

#include <dlfcn.h>

namespace tools {

bool loadLibrary(const char* file, const char* what, const char* (*findAll)(void* library), std::string& why) {
  // RTLD_NOW makes unresolved functions fail here, not at a later call.
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Reading dlerror clears it, so one call's result is kept.
    const char* error = dlerror();
    why = std::string("cannot load ") + what + ": " + (error ? error : file);
    return false;
  }
  if (const char* missing = findAll(library)) {
    why = std::string("cannot load ") + what + ": " + file + " has no " + missing;
    return false;
  }
  return true;
}

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace tools
