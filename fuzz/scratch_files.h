#pragma once
// The scratch folder of one fuzzing process, for the inputs the tools read by
// name and the files they write. Fixtures stay for the whole process; every
// other file is removed when the run that made it ends, so that a long fuzzing
// session does not fill the disk with outputs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A path inside the scratch folder.
std::string ScratchPath(const std::string& name);

// Writes the bytes to a file of that name in the scratch folder; returns its path.
std::string WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string WriteScratchFile(const std::string& name, std::string_view text);

// A file that stays for the whole process, written the first time only.
std::string WriteScratchFixture(const std::string& name, const std::uint8_t* data, std::size_t size);
bool IsScratchFixture(const std::string& name);

// For the length of one run: the current folder is the scratch folder; at the
// end every file but the fixtures is removed and the old folder is current again.
class ScratchRun {
 public:
  ScratchRun();
  ~ScratchRun();
  ScratchRun(const ScratchRun&) = delete;
  ScratchRun& operator=(const ScratchRun&) = delete;
};
