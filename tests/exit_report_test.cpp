/*
 * Runs short bodies through RunProgram and compares the exit code and the exact console bytes of
 * the report. A body ends by halting, by an exception or by a break, and all of these must come
 * out as one report, followed by the cleanup hook. Each run has its own fake platform, so console
 * text and recorded video modes do not mix between runs.
 */
#include "lib/exit_report.h"

#include <gtest/gtest.h>

#include <new>

#include "lib/console.h"
#include "lib/display.h"
#include "lib/visible_text.h"
#include "tests/fake_platform.h"

namespace {

// What is left of a run: the platform is local to EndWith, so its console text is copied out
// before it goes.
struct Report {
  int ExitCode;
  std::string Console;
  bool HookRan;
};

// Runs a body that ends with the given code and detail, in the given video mode.
Report EndWith(std::uint16_t code, const std::string& detail, std::uint16_t errorCode = 0) {
  FakePlatform platform;
  bool hookRan = false;
  const int exitCode = RunProgram(platform, [&] {
    SetCleanupHook([&] {
      // The hook runs last, after the report's text.
      EXPECT_FALSE(platform.console.empty());
      hookRan = true;
    });
    ExitReportModule().ErrorCode = errorCode;
    // An empty detail is not set at all, which gives the forms without parentheses.
    if (!detail.empty()) SetErrorDetail(detail);
    HaltProgram(code);
  });
  return {exitCode, platform.console, hookRan};
}

struct ReportCase {
  std::uint16_t Code;
  std::string Detail;
  std::string Expected;
  int ExitCode;
};

// Shown safely: some details hold control bytes.
void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << "code " << c.Code << " detail '" << VisibleText(c.Detail) << "'";
}

class ExitReportForms : public testing::TestWithParam<ReportCase> {};

TEST_P(ExitReportForms, PrintsTheReportAndRunsTheHook) {
  const ReportCase& c = GetParam();
  const Report report = EndWith(c.Code, c.Detail);
  EXPECT_EQ(report.Console, c.Expected);
  EXPECT_EQ(report.ExitCode, c.ExitCode);
  EXPECT_TRUE(report.HookRan);
}

// Code 0 prints no error line, and 255 prints its detail in place of a number and adds an empty
// line. Other codes print number and text, and one without a text, such as 153, keeps the colon
// and the space. The exit code is the low byte, so 300 ends as 44.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, ExitReportForms,
    testing::Values(ReportCase{0, "", "\n", 0}, ReportCase{0, "note", " (note)\n", 0},
                    ReportCase{32, "MOVIE.CMV", "\nError 32: Error opening file (MOVIE.CMV)\n", 32},
                    ReportCase{100, "", "\nError 100: Disk read error\n", 100},
                    ReportCase{153, "", "\nError 153: \n", 153}, ReportCase{155, "why", "\nError 155:  (why)\n", 155},
                    ReportCase{255, "", "\nError: \n\n", 255},
                    ReportCase{255, "Invalid input file type", "\nError: Invalid input file type\n\n", 255},
                    ReportCase{216, "", "\nError 216: General Protection fault\n", 216},
                    ReportCase{35, "", "\nError 35: No enough memory\n", 35},
                    ReportCase{300, "", "\nError 300: \n", 300 & 0xFF},
                    // Control bytes of a detail are shown in caret form, never sent.
                    ReportCase{32, "a\x1b]0;t\x07\r\x7f", "\nError 32: Error opening file (a^[]0;t^G^M^?)\n", 32},
                    ReportCase{255, "Invalid parameter: /X\x1b[2J", "\nError: Invalid parameter: /X^[[2J\n\n", 255}));

// A recorded error code of 5 counts when the program halts with 0, but a halt with 2 stays 2.
TEST(ExitReport, ErrorCodeReplacesOnlyASuccessfulCode) {
  EXPECT_EQ(EndWith(0, "", 5).Console, "\nError 5: File access denied\n");
  EXPECT_EQ(EndWith(0, "", 5).ExitCode, 5);
  EXPECT_EQ(EndWith(2, "", 5).Console, "\nError 2: File not found\n");
  EXPECT_EQ(EndWith(2, "", 5).ExitCode, 2);
}

TEST(ExitReport, DetailIsKeptToTwoHundredFiftyFiveCharactersAndPrintedWhole) {
  // Of the 300 characters the last 45 are dropped, and the closing line ends must still follow the
  // 255 that stay.
  const std::string longDetail(300, 'x');
  const Report report = EndWith(255, longDetail);
  EXPECT_EQ(report.Console, "\nError: " + std::string(255, 'x') + "\n\n");
}

TEST(ExitReport, FailedAllocationEndsWithHeapOverflow) {
  FakePlatform platform;
  const int code = RunProgram(platform, [] { throw std::bad_alloc(); });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(platform.console, "\nError 203: Heap overflow error\n");
}

TEST(ExitReport, GraphicsModeIsLeftBeforeTheTextAndTextModeIsNotSetAgain) {
  FakePlatform graphics;
  RunProgram(graphics, [] {
    SetVideoMode(GraphicsMode);
    HaltProgram(32);
  });
  EXPECT_EQ(graphics.modesSet, (std::vector<std::uint8_t>{GraphicsMode, TextMode}));
  EXPECT_EQ(graphics.GetVideoMode(), TextMode);

  FakePlatform text;
  RunProgram(text, [] { HaltProgram(0); });
  // The fake platform records every mode call, even one that changes nothing, so an empty list
  // proves that text mode was not set again.
  EXPECT_TRUE(text.modesSet.empty());
}

TEST(ExitReport, AHookThatFailsChangesNothingAndTheReportRunsOnce) {
  FakePlatform platform;
  const int code = RunProgram(platform, [] {
    // The hook halts while the report for 32 is already under way. Its 101 must neither replace
    // the exit code nor print a second report.
    SetCleanupHook([] { HaltProgram(101); });
    HaltProgram(32);
  });
  EXPECT_EQ(code, 32);
  EXPECT_EQ(platform.console, "\nError 32: Error opening file\n");
}

TEST(ExitReport, ABreakEndsWithCode255AfterCaretC) {
  FakePlatform platform;
  // The break is pending from the start, so the body ends before its text reaches the console.
  // What remains is the caret line, followed by the usual report for 255 without a detail.
  platform.breakAtRetrace = 0;
  bool hookRan = false;
  const int code = RunProgram(platform, [&] {
    SetCleanupHook([&] { hookRan = true; });
    SetVideoMode(GraphicsMode);
    ConsoleWrite("never shown");
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(platform.console, "^C\n\nError: \n\n");
  EXPECT_EQ(platform.GetVideoMode(), TextMode);
  EXPECT_TRUE(hookRan);
}

}  // namespace
