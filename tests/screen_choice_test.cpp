// The screen choice: CHUNKMOVIE_SCREEN's names, and the backend that shows nothing.
#include "platform/screen_choice.h"

#include <gtest/gtest.h>

#include "platform/chosen_backend.h"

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

TEST(ScreenChoiceTest, NoneShowsNothingInGraphicsMode) {
  ChosenBackend backend(ScreenChoice::None);
  backend.EnterGraphics();
  EXPECT_FALSE(backend.ShowsPicture());
  EXPECT_FALSE(backend.CoversConsole());
  backend.LeaveGraphics();
}

}  // namespace
