/*
 * Opens inputs and checks file names, turning each problem into an exception that carries its
 * cause in words. Opening is tried first and the cause looked up only after it fails; the Refuse
 * functions throw UsageFailure and open nothing themselves.
 */
#include "chunkmovie/command_line/file_access.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "chunkmovie/command_line/command_failure.h"
#include "lib/exit_report.h"

namespace {

std::string WhyNotReadable(const std::string& name) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(name, error);
  // Tested before existence, since an empty name would otherwise be reported as "no such file".
  if (name.empty()) return "empty file name";
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "is a folder, not a file";
  if (::access(name.c_str(), R_OK) != 0) return errno == EACCES ? "permission denied" : std::strerror(errno);
  return "cannot be opened";
}

}  // namespace

BinaryFile OpenInputFile(const std::string& name) {
  std::optional<BinaryFile> file = BinaryFile::OpenForReading(name);
  if (!file) throw CommandFailure(name, WhyNotReadable(name));
  return std::move(*file);
}

void WithFileLayer(const std::string& name, const std::function<void()>& work) {
  try {
    work();
  } catch (const ProgramHalt& halt) {
    std::string cause(ErrorMessage(halt.Code).value_or("file error"));
    // The cause follows "FILE: " in the printed line, so it starts in lower case. The cast is
    // needed because tolower is undefined for negative char values.
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    if (halt.Code == DiskReadError) cause += " (the file ends early)";
    throw CommandFailure(name, cause);
  }
}

void RefuseOutputAmongInputs(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    std::error_code error;
    // Compares the files themselves, so "a" and "./a" or two links to one file count as the same.
    // With an error code given, a failed lookup returns false instead of throwing, so an output
    // that does not exist yet passes.
    if (std::filesystem::equivalent(input, output, error)) {
      throw UsageFailure("the output '" + output + "' is also an input; give the new file another name");
    }
  }
}

void RefuseDashNames(const std::string& output, const std::vector<std::string>& inputs) {
  if (output == "-") {
    throw UsageFailure("the output '-' is not standard output: give a file name (./- for a file of that name)");
  }
  if (std::find(inputs.begin(), inputs.end(), "-") != inputs.end()) {
    throw UsageFailure("the input '-' is not standard input: give /dev/stdin (./- for a file of that name)");
  }
}

void RefuseEmptyNames(const std::vector<std::string>& names) {
  if (std::find(names.begin(), names.end(), "") != names.end()) throw UsageFailure("an empty file name was given");
}
