/*
 * Turns every halt into one exception and one final report. RunProgram makes the platform current,
 * resets the shared state and runs the body; HaltProgram throws a ProgramHalt that RunProgram
 * catches for its code. ExitReport then builds the text from that code and the stored detail,
 * writes it and runs the cleanup hook. The detail and the hook therefore have to be set before the
 * halt, and after InstallExitReport, which discards earlier ones.
 */
#include "lib/exit_report.h"

#include <array>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "lib/program_platform.h"
#include "lib/visible_text.h"

namespace {

// The messages are string literals, so a view returned by ErrorMessage stays valid for the whole
// run.
struct MessageRow {
  std::uint16_t Code;
  std::string_view Message;
};

// Code 255 has no row: it prints ErrorDetail instead.
constexpr std::array<MessageRow, 52> MessageTable = {{
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {32, "Error opening file"},
    {33, "Invalid PCX file format"},
    {34, "Invalid PCX file palette"},
    {35, "No enough memory"},
    {36, "Required parameter missed"},
    {37, "Invalid TRD file (different size)"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Bad drive request struct length"},
    {152, "Drive not ready"},
    {154, "CRC error in data"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector Not Found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
}};

// One per program: every end, from wherever it comes, meets this one report.
ExitReportState state;

// Fills the hook's place until a tool sets its own, and again once the report has taken that one
// out.
void NoCleanup() {}

// The report's own text bypasses the break check: it is already on its way out.
void ReportWrite(std::string_view text) { CurrentPlatform().WriteConsole(text); }

}  // namespace

ExitReportState& ExitReportModule() { return state; }

void InstallExitReport() {
  state.ErrorDetail.clear();
  state.CleanupHook = NoCleanup;
  state.ErrorCode = 0;
}

// The copy is complete before the old detail is replaced, so the text may even be a view of
// ErrorDetail itself.
void SetErrorDetail(std::string_view text) { state.ErrorDetail = std::string(text.substr(0, MaxTextLength)); }

// Replaces the previous hook; hooks do not add up.
void SetCleanupHook(CleanupProc hook) { state.CleanupHook = std::move(hook); }

// Unwinding runs the destructors on the way up, which closes files still open. A catch-all between
// here and RunProgram has to rethrow, or the program would carry on.
void HaltProgram(std::uint16_t code) { throw ProgramHalt{code}; }

void HaltWithDetail(std::uint16_t code, std::string_view detail) {
  // Stored before the throw, since the view may point into a string that unwinding destroys.
  SetErrorDetail(detail);
  HaltProgram(code);
}

std::optional<std::string_view> ErrorMessage(std::uint16_t code) {
  for (const MessageRow& row : MessageTable) {
    if (row.Code == code) return row.Message;
  }
  return std::nullopt;
}

std::uint16_t ExitReport(std::uint16_t exitCode) {
  // A stored code replaces only a normal end: with ErrorCode 5, exit code 0 becomes 5 but 32 stays
  // 32.
  if (state.ErrorCode != 0 && exitCode == 0) exitCode = state.ErrorCode;
  Platform& platform = CurrentPlatform();
  // Done before any text is written, because setting a mode clears video memory; skipped when text
  // mode is already on.
  if (platform.GetVideoMode() != TextMode) platform.SetVideoMode(TextMode);

  // The detail often holds a name or a line from a file: its control bytes are shown, not sent.
  const std::string detail = VisibleText(state.ErrorDetail);
  // Code 2 with detail "a.pcx" gives "Error 2: File not found (a.pcx)", and code 255 with the same
  // detail gives "Error: a.pcx". Code 0 without a detail writes just a line break.
  std::string text;
  if (exitCode != 0) {
    text += "\nError";
    if (exitCode != OwnMessage) {
      text += ' ';
      text += std::to_string(exitCode);
    }
    text += ": ";
  }
  if (exitCode == OwnMessage) {
    text += detail + "\n";
  } else if (auto message = ErrorMessage(exitCode)) {
    // A code without a row, such as 99, leaves this part empty and shows its number alone.
    text += *message;
  }
  if (exitCode != OwnMessage && !detail.empty()) {
    text += " (" + detail + ")\n";
  } else {
    text += "\n";
  }
  ReportWrite(text);

  // Taken out before it is called, so the hook cannot run a second time. It runs after the
  // report's text, so what it writes appears below.
  CleanupProc hook = std::exchange(state.CleanupHook, NoCleanup);
  // The program is ending with this code whatever the hook meets on its way.
  try {
    if (hook) hook();
  } catch (...) {
  }
  return exitCode;
}

int RunProgram(Platform& platform, const std::function<void()>& body) {
  // Has to outlive the call of ExitReport, which still writes through the current platform.
  PlatformScope scope(platform);
  InstallExitReport();
  std::uint16_t code = ExitOk;
  try {
    body();
  } catch (const ProgramHalt& halt) {
    code = halt.Code;
  } catch (const std::bad_alloc&) {
    code = HeapOverflowError;
  } catch (const std::length_error&) {
    // A container asked to grow beyond its maximum size counts as a failed allocation too.
    code = HeapOverflowError;
  }
  // Codes above 255 lose their high bits: 300 is returned as 44.
  return ExitReport(code) & 0xFF;
}
