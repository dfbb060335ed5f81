#include "chunkmovie/media/ffmpeg_library.h"

#include <dlfcn.h>

#include <string>

#include "chunkmovie/command_line/command_failure.h"

namespace {

// The libraries by the names a program linked against these headers would
// load, the ones others depend on first.
std::string VersionedName(const char* library, unsigned major) {
  return std::string("lib") + library + ".so." + std::to_string(major);
}

FFmpegLibrary Load() {
  const std::string names[] = {
      VersionedName("avutil", LIBAVUTIL_VERSION_MAJOR),         VersionedName("swscale", LIBSWSCALE_VERSION_MAJOR),
      VersionedName("swresample", LIBSWRESAMPLE_VERSION_MAJOR), VersionedName("avcodec", LIBAVCODEC_VERSION_MAJOR),
      VersionedName("avformat", LIBAVFORMAT_VERSION_MAJOR),
  };
  void* handles[std::size(names)] = {};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    handles[i] = ::dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) {
      const char* why = ::dlerror();
      throw CommandFailure(
          names[i], std::string("cannot be loaded (is FFmpeg installed?): ") + (why != nullptr ? why : "not found"));
    }
  }
  // Each function is looked up in every library until one has it; the libraries stay loaded for the program.
  const auto lookUp = [&](const char* function) {
    for (void* handle : handles) {
      if (void* found = ::dlsym(handle, function)) return found;
    }
    throw CommandFailure(names[std::size(names) - 1],
                         std::string("lacks ") + function + " (is it older than the FFmpeg chunkmovie was built for?)");
  };
  FFmpegLibrary library;
#define CHUNKMOVIE_FFMPEG_LOOKUP(name) library.name = reinterpret_cast<decltype(library.name)>(lookUp(#name));
  CHUNKMOVIE_FFMPEG_FUNCTIONS(CHUNKMOVIE_FFMPEG_LOOKUP)
#undef CHUNKMOVIE_FFMPEG_LOOKUP
  return library;
}

}  // namespace

const FFmpegLibrary& FFmpeg() {
  // Loaded once; a failed load is tried again by the next call, and fails the same way.
  static const FFmpegLibrary library = Load();
  return library;
}
