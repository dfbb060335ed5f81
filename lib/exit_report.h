#pragma once
// The exit report: the one road by which every run ends. A tool stores the
// text to show in ErrorDetail and calls HaltProgram with a code; failures deep
// in the file layer or the allocator end the same way with their own codes.
// RunProgram runs a tool's body and then the report, exactly once: back to
// text mode, "Error", the code, its message and the detail, then the tool's
// CleanupHook. Nothing follows the report: failures of the file layer and of
// allocation add no "Runtime error" line with an address, which would mean
// nothing on this host.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Codes the tools and the library raise by name.
inline constexpr std::uint16_t ExitOk = 0;
inline constexpr std::uint16_t ErrorOpeningFile = 32;
inline constexpr std::uint16_t InvalidPcxFormat = 33;
inline constexpr std::uint16_t InvalidPcxPalette = 34;
inline constexpr std::uint16_t DiskReadError = 100;
inline constexpr std::uint16_t DiskWriteError = 101;
inline constexpr std::uint16_t FileNotOpen = 103;
inline constexpr std::uint16_t FileNotOpenForInput = 104;
inline constexpr std::uint16_t FileNotOpenForOutput = 105;
inline constexpr std::uint16_t HeapOverflowError = 203;
inline constexpr std::uint16_t CollectionOverflowError = 214;
inline constexpr std::uint16_t OwnMessage = 255;

inline constexpr std::size_t MaxTextLength = 255;

// Carries an exit code from HaltProgram up to RunProgram.
struct ProgramHalt {
  std::uint16_t Code;
};

using CleanupProc = std::function<void()>;

// Module state, one instance per program (a run ends once).
struct ExitReportState {
  std::uint16_t ErrorCode = 0;
  std::string ErrorDetail;  // at most MaxTextLength characters
  CleanupProc CleanupHook;
};
ExitReportState& ExitReportModule();

void InstallExitReport();
void SetErrorDetail(std::string_view text);  // keeps the first 255 characters
void SetCleanupHook(CleanupProc hook);
[[noreturn]] void HaltProgram(std::uint16_t code);
// The usual pair: the detail, then HaltProgram.
[[noreturn]] void HaltWithDetail(std::uint16_t code, std::string_view detail);

// The message of a code in the table, if it has one (255 has none: it shows the detail).
std::optional<std::string_view> ErrorMessage(std::uint16_t code);

// The report itself; returns the exit code it settled on (ErrorCode may replace 0).
std::uint16_t ExitReport(std::uint16_t exitCode);

// Runs one tool on a platform: installs the report, runs the body, catches
// every end (HaltProgram, a failed allocation, a break) and runs the report
// once. Returns the process exit code, the low 8 bits of the program's code.
int RunProgram(Platform& platform, const std::function<void()>& body);
