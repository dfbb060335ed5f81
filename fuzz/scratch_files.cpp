#include "fuzz/scratch_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {
const std::filesystem::path& ScratchRoot() {
  static const std::filesystem::path root = [] {
    auto path = std::filesystem::temp_directory_path() / ("chunkmovie-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return root;
}
}  // namespace

std::string ScratchPath(const std::string& name) { return (ScratchRoot() / name).string(); }

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchPath(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}
