#pragma once
// Helpers for tests that run a tool on real files in a scratch directory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/command_line.h"
#include "platform/platform.h"
#include "tests/fake_platform.h"

using Bytes = std::vector<std::uint8_t>;

// A fresh directory, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string Path(const std::string& name) const;  // a path inside the directory
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
void WriteTextFile(const std::string& path, const std::string& text);
Bytes ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// A CMV file in memory: the header and the frames as given.
Bytes MovieBytes(std::uint16_t frameCount, std::uint8_t xSize, std::uint8_t ySize, const std::vector<Bytes>& frames);

// The result of one in-process run of a tool.
struct ToolRun {
  int ExitCode;
  std::string Console;
};

// Runs a body as a whole program: the code it ends with and what the report printed.
ToolRun RunBody(const std::function<void()>& body);

using ToolMain = std::function<int(const Arguments&, Platform&)>;
ToolRun RunTool(const ToolMain& tool, const Arguments& arguments);
ToolRun RunTool(const ToolMain& tool, const Arguments& arguments, FakePlatform& platform);
