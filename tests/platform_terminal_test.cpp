#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/console.h"
#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/program_platform.h"
#include "platform/host_platform.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_guard.h"
#include "tests/pseudo_terminal.h"

namespace {

constexpr std::string_view ShowCursor = "\x1b[?25h";

struct FitCase {
  int Columns, Rows;
  TerminalLayout Expected;
};

class PictureFit : public testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, KeepsFourToThreeAndCentres) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitPicture(c.Columns, c.Rows), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalSizes, PictureFit,
    testing::Values(FitCase{80, 24, {80, 24, 64, 24, 8, 0}},              // rows limit
                    FitCase{160, 80, {160, 80, 160, 60, 0, 10}},          // columns limit
                    FitCase{1000, 500, {1000, 500, 640, 240, 180, 130}},  // at most twice the pixels across
                    FitCase{1, 1, {1, 1, 1, 1, 0, 0}}));

// The backend writing into a file instead of a terminal.
class TerminalIntoFile : public testing::Test {
 protected:
  void SetUp() override {
    output = std::tmpfile();
    input = ::open("/dev/null", O_RDONLY);
  }
  void TearDown() override {
    std::fclose(output);
    ::close(input);
  }
  std::string Written() {
    std::fflush(output);
    std::string text(static_cast<std::size_t>(::lseek(fileno(output), 0, SEEK_END)), '\0');
    ::pread(fileno(output), text.data(), text.size(), 0);
    return text;
  }
  std::FILE* output = nullptr;
  int input = -1;
};

TEST_F(TerminalIntoFile, OnlyChangedCellsAreWrittenAgain) {
  TerminalBackend terminal(input, fileno(output), TerminalModeFromEnvironment());
  terminal.EnterGraphics();
  std::vector<std::uint8_t> picture(ScreenBytes, 15);  // white in the default palette
  const Dac& dac = DefaultVgaPalette();
  terminal.Present(picture.data(), dac);
  const std::uint64_t firstPicture = terminal.BytesWritten();
  EXPECT_NE(Written().find("48;2;255;255;255m"), std::string::npos);

  terminal.Present(picture.data(), dac);
  EXPECT_EQ(terminal.BytesWritten(), firstPicture);  // nothing changed, nothing written

  for (int y = 100; y < 104; ++y) std::fill_n(&picture[static_cast<std::size_t>(y * 320 + 160)], 4, std::uint8_t{0});
  terminal.Present(picture.data(), dac);
  const std::uint64_t oneChunk = terminal.BytesWritten() - firstPicture;
  EXPECT_GT(oneChunk, 0u);
  EXPECT_LT(oneChunk, 200u);

  terminal.LeaveGraphics();
  const std::string text = Written();
  EXPECT_EQ(text.rfind(LeaveScreenSequence), text.size() - std::strlen(LeaveScreenSequence));
}

// --- The terminal backend of a real run, in a child on a pseudo-terminal ---

enum class Ending { Normal, Break, SecondBreak, Exit, KeyFlush, Stop };

// `mode` names the terminal's drawing mode; null leaves it to the terminal's answers.
[[noreturn]] void PlayOnTerminal(Ending ending, ScreenChoice choice, const char* mode) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(name);
  if (mode != nullptr) {
    ::setenv(TerminalModeVariable, mode, 1);
  } else {
    ::unsetenv(TerminalModeVariable);
  }
  static std::unique_ptr<Platform> platform = MakeHostPlatform(ScreenSettings(choice, TerminalModeFromEnvironment()));
  const int code = RunProgram(*platform, [&] {
    InitDisplay();
    SetVideoMode(GraphicsMode);
    SetPaletteEntry(-1, 63, 63, 63);
    for (int i = 0; i < ScreenBytes; ++i) VideoMemory()[i] = (i / 4 + i / 1280) % 2 ? 255 : 0;
    WaitRetrace();
    switch (ending) {
      case Ending::Normal:
        for (int i = 0; i < 3; ++i) WaitRetrace();
        SetVideoMode(TextMode);
        ConsoleWrite("done");
        break;
      case Ending::Break:
        for (;;) WaitRetrace();
      case Ending::SecondBreak:
        for (;;) {  // busy elsewhere: never reaches a place that takes the break
          timespec pause{0, 10'000'000};
          nanosleep(&pause, nullptr);
        }
      case Ending::Exit:
        std::exit(7);
      case Ending::KeyFlush:
        while (!CurrentPlatform().KeyAvailable()) WaitRetrace();
        SetVideoMode(TextMode);
        CurrentPlatform().FlushKeyboard();
        ConsoleWrite(CurrentPlatform().KeyAvailable() ? "still waiting" : "flushed");
        break;
      case Ending::Stop:
        for (int i = 0; i < 70; ++i) WaitRetrace();  // the same picture all along
        SetVideoMode(TextMode);
        ConsoleWrite("done");
        break;
    }
  });
  _exit(code);
}

// Runs the ending in a child whose terminal is a new pseudo-terminal; once the
// child has entered graphics mode, `typed` goes to the terminal as keystrokes,
// one byte every 50 ms, after `firstKeyAfter`.
TerminalRun RunOnPseudoTerminal(Ending ending, const std::string& typed, ScreenChoice choice = ScreenChoice::Terminal,
                                Wiring wiring = Wiring::Terminal,
                                std::chrono::milliseconds firstKeyAfter = std::chrono::milliseconds(0),
                                const char* mode = "blocks") {
  return RunOnPseudoTerminal([&] { PlayOnTerminal(ending, choice, mode); }, wiring, Typing{typed, firstKeyAfter});
}

// True when a picture was drawn after `from` in the named mode (null: the
// default of a terminal of 100x40 cells that speaks no protocol, half blocks).
bool DrewPicture(const std::string& output, std::size_t from, const char* mode) {
  const std::string_view name = mode == nullptr ? "blocks" : mode;
  if (name == "kitty") return output.find("\x1b_Ga=T", from) != std::string::npos;
  if (name == "sixel") return output.find("\x1bP9;1q", from) != std::string::npos;
  if (name == "blocks") return output.find("\u2580", from) != std::string::npos;
  for (const char* braille : {"\xe2\xa0", "\xe2\xa1", "\xe2\xa2", "\xe2\xa3"}) {  // U+2800 to U+28FF
    if (output.find(braille, from) != std::string::npos) return true;
  }
  return false;
}

struct EndingCase {
  const char* Name;
  Ending How;
  std::string Typed;
  int ExitCode;
  std::string AfterLeaving;  // text that must come after the normal screen is back
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.Name; }

class TerminalEnding : public testing::TestWithParam<std::tuple<EndingCase, const char*>> {};

// Every ending, in every drawing mode.
TEST_P(TerminalEnding, LeavesTheTerminalAsItWas) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const auto& [c, mode] = GetParam();
  const TerminalRun run =
      RunOnPseudoTerminal(c.How, c.Typed, ScreenChoice::Terminal, Wiring::Terminal, std::chrono::milliseconds(0), mode);
  EXPECT_EQ(run.ExitCode, c.ExitCode);
  const std::size_t entered = run.Output.find(EnterScreen);
  const std::size_t left = run.Output.rfind(LeaveScreen);
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(left, std::string::npos);
  EXPECT_LT(entered, left);
  EXPECT_NE(run.Output.find(ShowCursor, entered), std::string::npos);
  EXPECT_TRUE(DrewPicture(run.Output, entered, mode));
  if (std::string_view(mode) == "kitty") {  // the image is removed before the screen is left
    EXPECT_LT(run.Output.find("\x1b_Ga=T", entered), run.Output.rfind("\x1b_Ga=d,d=I", left));
  }
  EXPECT_TRUE(run.SettingsRestored);
  if (!c.AfterLeaving.empty()) {
    EXPECT_NE(run.Output.find(c.AfterLeaving, left), std::string::npos);
  }
  EXPECT_FALSE(run.InputLeftOver);
}

INSTANTIATE_TEST_SUITE_P(
    EveryEnd, TerminalEnding,
    testing::Combine(testing::Values(EndingCase{"Normal", Ending::Normal, "", 0, "done"},
                                     // Ctrl-C typed into the raw terminal still signals; the
                                     // exit report restores the screen before "^C" shows.
                                     EndingCase{"Break", Ending::Break, "\x03", 255, "^C"},
                                     // A second break ends at once, still with "^C" and the report's text.
                                     EndingCase{"SecondBreak", Ending::SecondBreak, "\x03\x03", 255,
                                                "^C\r\n\r\nError: "},
                                     EndingCase{"Exit", Ending::Exit, "", 7, ""},
                                     // The key is neither echoed nor left for the shell.
                                     EndingCase{"KeyFlush", Ending::KeyFlush, "q", 0, "flushed"}),
                     testing::Values("blocks", "braille", "sixel", "kitty")),
    [](const testing::TestParamInfo<std::tuple<EndingCase, const char*>>& info) {
      return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param);
    });

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Ctrl-Z gives the terminal back while stopped and takes it again after.
// (The child's process group has no shell, so the stop itself is skipped
// and the program goes on at once, as after a `fg`.)
TEST(TerminalStop, GivesTheTerminalBackAndTakesItAgain) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const TerminalRun run = RunOnPseudoTerminal(Ending::Stop, "\x1a");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(Count(run.Output, EnterScreen), 2u);
  EXPECT_EQ(Count(run.Output, LeaveScreen), 2u);
  const std::size_t again = run.Output.rfind(EnterScreen);
  EXPECT_LT(run.Output.find(LeaveScreen), again);
  // Drawn anew from the top-left cell of the picture (100x38 cells from row 2 of 40).
  EXPECT_NE(run.Output.find("\x1b[2;1H", again), std::string::npos);
  EXPECT_NE(run.Output.find("done", run.Output.rfind(LeaveScreen)), std::string::npos);
  EXPECT_TRUE(run.SettingsRestored);
}

TEST(TerminalChoice, WithoutADisplayTheAutomaticChoiceIsTheTerminal) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const TerminalRun run = RunOnPseudoTerminal(Ending::Normal, "", ScreenChoice::Automatic);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Output.find(EnterScreen), std::string::npos);
  EXPECT_TRUE(run.SettingsRestored);
}

// Input from the terminal and output into a pipe: the picture and the keys use
// the controlling terminal, paced by the retrace, while the console text goes
// down the pipe and nothing of the picture does.
TEST(TerminalChoice, WithOutputPipedThePictureGoesToTheControllingTerminal) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const TerminalRun run = RunOnPseudoTerminal(Ending::KeyFlush, "q", ScreenChoice::Automatic, Wiring::OutputPiped,
                                              std::chrono::milliseconds(600), nullptr);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(DrewPicture(run.Output, run.Output.find(EnterScreen), nullptr));
  EXPECT_NE(run.Output.find(LeaveScreen), std::string::npos);
  std::string shown = run.Output;
  const std::size_t questions = shown.find(TerminalQuestions);  // they ask for "a=q"
  ASSERT_NE(questions, std::string::npos);
  shown.erase(questions, std::strlen(TerminalQuestions));
  EXPECT_EQ(shown.find('q'), std::string::npos);
  EXPECT_EQ(run.PipedOutput.find('\x1b'), std::string::npos);
  EXPECT_NE(run.PipedOutput.find("flushed"), std::string::npos);
  EXPECT_TRUE(run.SettingsRestored);
  EXPECT_FALSE(run.InputLeftOver);
  EXPECT_LT(run.CpuSeconds, run.Seconds / 2);  // waits for the key without spinning
}

// The terminal asked for by name where there is none at all (a job of a
// service, CI): it ends as without a choice, nothing drawn into the pipe or
// log, and a one-line note on standard error says why.
TEST(TerminalChoice, ATerminalAskedForWhereThereIsNoneShowsNothingAndSaysSo) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const TerminalRun run = RunOnPseudoTerminal(Ending::KeyFlush, "", ScreenChoice::Terminal, Wiring::NoTerminal);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.PipedOutput.find('\x1b'), std::string::npos) << "no terminal codes down the pipe: " << run.PipedOutput;
  EXPECT_NE(run.PipedOutput.find("note: CHUNKMOVIE_SCREEN=terminal, but there is no terminal here to show the "
                                 "picture on: nothing is shown\n"),
            std::string::npos)
      << run.PipedOutput;
  EXPECT_NE(run.PipedOutput.find("still waiting"), std::string::npos);
}

// Neither input nor output a terminal: nothing is drawn, the ended input is a
// key at once (and stays one after the flush), although a controlling
// terminal exists.
TEST(TerminalChoice, WithNeitherATerminalNothingIsShownAndTheRunEndsAtOnce) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const TerminalRun run = RunOnPseudoTerminal(Ending::KeyFlush, "", ScreenChoice::Automatic, Wiring::NeitherTerminal);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_NE(run.PipedOutput.find("still waiting"), std::string::npos);
  EXPECT_LT(run.Seconds, 5.0);
}

TEST(TerminalKeys, AKeyIsNotEchoed) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const TerminalRun run = RunOnPseudoTerminal(Ending::KeyFlush, "q");
  EXPECT_EQ(run.Output.find('q'), std::string::npos);
}

}  // namespace
