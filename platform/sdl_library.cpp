#include "platform/sdl_library.h"

#include <dlfcn.h>

namespace {

// The library's names, the versioned one first (the one a program linked against it would load).
constexpr const char* LibraryNames[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

bool Load(SdlLibrary& sdl) {
  void* handle = nullptr;
  for (const char* name : LibraryNames) {
    handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
  }
  if (handle == nullptr) return false;
  bool complete = true;
#define CHUNKMOVIE_SDL_LOOKUP(name)                                               \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(::dlsym(handle, "SDL_" #name)); \
  complete = complete && sdl.name != nullptr;
  CHUNKMOVIE_SDL_FUNCTIONS(CHUNKMOVIE_SDL_LOOKUP)
#undef CHUNKMOVIE_SDL_LOOKUP
  return complete;  // the library stays loaded for the rest of the program
}

}  // namespace

const SdlLibrary* Sdl() {
  // One per program: the library is loaded once, with the first window, and stays.
  static SdlLibrary library;
  static const bool loaded = Load(library);
  return loaded ? &library : nullptr;
}
