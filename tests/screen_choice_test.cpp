// The screen settings: CHUNKMOVIE_SCREEN's and CHUNKMOVIE_TERMINAL's names, and the backend that shows nothing.
#include "platform/screen_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/chosen_backend.h"
#include "platform/terminal_mode.h"

namespace {

TEST(ScreenChoiceTest, NamesPickABackendAndAnythingElseLeavesItAutomatic) {
  struct Case {
    const char* Name;
    ScreenChoice Choice;
  };
  for (const Case& c : {Case{"window", ScreenChoice::Window}, Case{"terminal", ScreenChoice::Terminal},
                        Case{"none", ScreenChoice::None}, Case{"", ScreenChoice::Automatic},
                        Case{"Window", ScreenChoice::Automatic}, Case{"sdl", ScreenChoice::Automatic}}) {
    EXPECT_EQ(ParseScreenChoice(c.Name), c.Choice) << c.Name;
  }
}

// A choice named back, as screen_demo --screen names one, is the name CHUNKMOVIE_SCREEN takes for it.
TEST(ScreenChoiceTest, EachChoiceIsNamedAsItIsAskedFor) {
  for (const ScreenChoice choice : {ScreenChoice::Window, ScreenChoice::Terminal, ScreenChoice::None}) {
    EXPECT_EQ(ParseScreenChoice(ScreenChoiceName(choice)), choice) << ScreenChoiceName(choice);
  }
  EXPECT_EQ(ScreenChoiceName(ScreenChoice::Terminal), "terminal");
}

// CHUNKMOVIE_TERMINAL as it is read: a drawing named, or the terminal asked,
// with a one-line warning when the value names no drawing.
TEST(ScreenChoiceTest, ATerminalModeThatNamesNoneIsWarnedAbout) {
  struct Case {
    const char* Value;
    std::optional<TerminalMode> Mode;
    std::string Err;
  };
  const Case cases[] = {
      {"braille", TerminalMode::Braille, ""},
      {"", std::nullopt, ""},
      {"vt100", std::nullopt,
       "warning: CHUNKMOVIE_TERMINAL takes kitty, sixel, braille or blocks; the terminal is asked what it speaks\n"},
  };
  for (const Case& c : cases) {
    ::setenv(TerminalModeVariable, c.Value, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TerminalModeFromEnvironment(), c.Mode) << c.Value;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Err) << c.Value;
  }
  ::unsetenv(TerminalModeVariable);
}

TEST(ScreenChoiceTest, NoneShowsNothingInGraphicsMode) {
  ChosenBackend backend(ScreenChoice::None);
  backend.EnterGraphics();
  EXPECT_FALSE(backend.ShowsPicture());
  EXPECT_FALSE(backend.CoversConsole());
  backend.LeaveGraphics();
}

}  // namespace
