/*
 * Keeps one folder per process under the system's temporary directory, made on first use and
 * removed at exit. Paths are built by joining a name to that folder, and names written as fixtures
 * are remembered in a set. A ScratchRun makes the folder current, and its destructor deletes the
 * entries whose names are not in the set. The set and the saved folder are shared by the whole
 * process.
 */
#include "fuzz/scratch_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

void RemoveScratchRoot();

const std::filesystem::path& ScratchRoot() {
  static const std::filesystem::path root = [] {
    auto path = std::filesystem::temp_directory_path() / ("chunkmovie-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  // Handed to atexit only once the name is complete, the removal runs at exit
  // before the name is destroyed; handed over while the name was being made,
  // it would run after and read a destroyed name, leaving the folder behind.
  static const bool removedAtExit = std::atexit(RemoveScratchRoot) == 0;
  static_cast<void>(removedAtExit);
  return root;
}

void RemoveScratchRoot() {
  // With an error code, remove_all reports a failed deletion without throwing; an exception
  // leaving an atexit handler would terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(ScratchRoot(), ignored);
}

std::set<std::string>& Fixtures() {
  static std::set<std::string> names;
  return names;
}

// There is one slot only, so ScratchRun objects must not nest: an inner one would overwrite the
// folder the outer one has to return to.
std::filesystem::path& PreviousFolder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

std::string ScratchPath(const std::string& name) { return (ScratchRoot() / name).string(); }

std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = ScratchPath(name);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) {
    // Opening with "wb" has already made the file empty, so size 0 needs no write and data may
    // then be null.
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}

std::string WriteScratchFile(const std::string& name, std::string_view text) {
  return WriteScratchFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string WriteScratchFixture(const std::string& name, const std::uint8_t* data, std::size_t size) {
  // Only the first call with a name writes; later calls keep the first bytes even if they pass
  // others.
  if (Fixtures().insert(name).second) WriteScratchFile(name, data, size);
  return ScratchPath(name);
}

bool IsScratchFixture(const std::string& name) { return Fixtures().count(name) != 0; }

ScratchRun::ScratchRun() {
  PreviousFolder() = std::filesystem::current_path();
  std::filesystem::current_path(ScratchRoot());
}

ScratchRun::~ScratchRun() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchRoot(), ignored)) {
    if (!IsScratchFixture(entry.path().filename().string())) std::filesystem::remove_all(entry.path(), ignored);
  }
  std::filesystem::current_path(PreviousFolder(), ignored);
}
