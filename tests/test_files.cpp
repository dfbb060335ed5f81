/*
 * Gives tests their files and program runs: scratch directories that last as long as their object,
 * whole-file reads and writes that throw on failure, and movie bytes built in memory. The run
 * helpers pair an exit code with the console text a fake platform holds afterwards.
 */
#include "tests/test_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lib/exit_report.h"

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "chunkmovie-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be writable and root_ is set only
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Owner access comes back first, or a directory a test had locked could not be emptied. Errors
  // are dropped because a destructor must not throw.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(root_, ignored);
}

std::string ScratchDir::Path(const std::string& name) const { return (root_ / name).string(); }

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteTextFile(const std::string& path, const std::string& text) {
  WriteFile(path, Bytes(text.begin(), text.end()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// The header takes 14 bytes, the count low byte first: 300 is stored as 0x2C, 0x01. frameCount is
// not compared with frames.size(), so the two may differ.
Bytes MovieBytes(std::uint16_t frameCount, std::uint8_t xSize, std::uint8_t ySize, const std::vector<Bytes>& frames) {
  const std::string signature = "ChunkMovie";
  Bytes bytes(signature.begin(), signature.end());
  bytes.push_back(static_cast<std::uint8_t>(frameCount & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(frameCount >> 8));
  bytes.push_back(xSize);
  bytes.push_back(ySize);
  for (const Bytes& frame : frames) bytes.insert(bytes.end(), frame.begin(), frame.end());
  return bytes;
}

ToolRun RunBody(const std::function<void()>& body) {
  FakePlatform platform;
  const int code = RunProgram(platform, body);
  return {code, platform.console};
}

ToolRun RunTool(const ToolMain& tool, const Arguments& arguments, FakePlatform& platform) {
  const int code = tool(arguments, platform);
  return {code, platform.console};
}

ToolRun RunTool(const ToolMain& tool, const Arguments& arguments) {
  FakePlatform platform;
  return RunTool(tool, arguments, platform);
}
