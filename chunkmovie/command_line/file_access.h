#pragma once
// Files as chunkmovie opens them: a failure becomes a CommandFailure that
// names the file and says why in words ("no such file", "is a folder"),
// rather than an exit code of the file layer.

#include <functional>
#include <string>
#include <vector>

#include "lib/file_io.h"

// An existing file for reading.
BinaryFile OpenInputFile(const std::string& name);

// Runs work on the named file, turning an end raised by the file layer (a
// short read, a full disk) into a CommandFailure about that file.
void WithFileLayer(const std::string& name, const std::function<void()>& work);

// Refuses a command line whose output names one of its inputs: the finished
// output would replace that input.
void RefuseOutputAmongInputs(const std::string& output, const std::vector<std::string>& inputs);
// Throws UsageFailure for "-" as the output or an input: it names no
// standard stream here, and would otherwise be taken for a file named "-".
void RefuseDashNames(const std::string& output, const std::vector<std::string>& inputs);

// Throws UsageFailure for an empty name among names (an unset shell variable), which names no file.
void RefuseEmptyNames(const std::vector<std::string>& names);
