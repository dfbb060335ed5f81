// The screen demonstration program, run whole on the backends that need no
// terminal (the terminal backend's runs are in platform_terminal_test.cpp).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const std::string Demo = std::string(CHUNKMOVIE_PROGRAM_DIR) + "/screen_demo";

struct DemoRun {
  std::string Output;
  int Status;
  double Seconds;
};

// Runs the demo with standard input from the input command, or from an
// input that has ended already (/dev/null) when there is none: a pipe from
// `true` may still be open when the demo first looks at it.
DemoRun RunDemo(const std::string& environment, const std::string& input) {
  const auto start = std::chrono::steady_clock::now();
  const std::string demo = "env " + environment + " " + Demo + " 7";
  const std::string command = input.empty() ? demo + " </dev/null" : input + " | " + demo;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  DemoRun run{"", -1, 0};
  char bytes[256];
  while (std::fgets(bytes, sizeof bytes, pipe) != nullptr) run.Output += bytes;
  run.Status = ::pclose(pipe);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

TEST(ScreenDemo, RunsHeadlessWhileTheInputStaysOpen) {
  if (!std::filesystem::exists(Demo)) GTEST_SKIP() << "screen_demo not built";
  const DemoRun run = RunDemo("CHUNKMOVIE_SCREEN=none", "sleep 1");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "Shown 7 retraces\n");
}

TEST(ScreenDemo, AnEndedInputIsAKeyWithoutAPicture) {
  if (!std::filesystem::exists(Demo)) GTEST_SKIP() << "screen_demo not built";
  const DemoRun run = RunDemo("CHUNKMOVIE_SCREEN=none", "");
  EXPECT_EQ(run.Output, "Shown 0 retraces\n");
}

// The answer to --screen with nothing of the caller's screen settings, only
// the given ones, standard input and output not a terminal and no
// controlling terminal; with its notes on standard error when asked.
std::string ScreenOfARun(const std::string& environment, bool notes = false) {
  const std::string command = "setsid -w env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u CHUNKMOVIE_SCREEN " +
                              environment + " " + Demo + " --screen </dev/null 2>" + (notes ? "&1" : "/dev/null");
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string answer;
  char bytes[256];
  while (std::fgets(bytes, sizeof bytes, pipe) != nullptr) answer += bytes;
  EXPECT_EQ(::pclose(pipe), 0) << environment;
  return answer;
}

TEST(ScreenDemo, NamesTheScreenARunWouldShowOn) {
  if (!std::filesystem::exists(Demo)) GTEST_SKIP() << "screen_demo not built";
  struct Case {
    const char* Environment;
    const char* Screen;
  };
  const Case cases[] = {
      {"", "none\n"},                            // no display named, no terminal
      {"CHUNKMOVIE_SCREEN=none", "none\n"},      // nothing shown, asked for
      {"CHUNKMOVIE_SCREEN=terminal", "none\n"},  // asked for by name where there is none
      {"SDL_VIDEODRIVER=x11", "none\n"},         // a display named where no window opens
      {"CHUNKMOVIE_SCREEN=window SDL_VIDEODRIVER=x11", "none\n"},
#ifdef CHUNKMOVIE_HAVE_WINDOW
      {"SDL_VIDEODRIVER=dummy", "window\n"},  // the driver asked for by name counts
      {"CHUNKMOVIE_SCREEN=window SDL_VIDEODRIVER=dummy", "window\n"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenOfARun(c.Environment), c.Screen) << c.Environment;
}

TEST(ScreenDemo, AScreenSettingThatNamesNoneIsWarnedAboutInOneLine) {
  if (!std::filesystem::exists(Demo)) GTEST_SKIP() << "screen_demo not built";
  EXPECT_EQ(ScreenOfARun("CHUNKMOVIE_SCREEN=sdl", true),
            "warning: CHUNKMOVIE_SCREEN takes window, terminal or none; the screen is chosen as without it\nnone\n");
  EXPECT_EQ(ScreenOfARun("CHUNKMOVIE_SCREEN=", true), "none\n");  // empty: as unset
  EXPECT_EQ(ScreenOfARun("CHUNKMOVIE_SCREEN=none", true), "none\n");
}

// A display named where none answers: the video and display libraries'
// own complaints (XDG_RUNTIME_DIR not set) do not reach the user.
TEST(ScreenDemo, ADisplayThatDoesNotAnswerPrintsNothingOfTheVideoLibrary) {
  if (!std::filesystem::exists(Demo)) GTEST_SKIP() << "screen_demo not built";
  EXPECT_EQ(ScreenOfARun("-u XDG_RUNTIME_DIR DISPLAY=:97", true), "none\n");
  const DemoRun run = RunDemo("-u XDG_RUNTIME_DIR -u CHUNKMOVIE_SCREEN DISPLAY=:97 2>&1", "");
  EXPECT_EQ(run.Output, "Shown 0 retraces\n");
}

#ifdef CHUNKMOVIE_HAVE_WINDOW
TEST(ScreenDemo, ShowsItsPictureInAWindowAtTheRetraceRate) {
  if (!std::filesystem::exists(Demo)) GTEST_SKIP() << "screen_demo not built";
  // The window takes its keys from itself, not from standard input.
  const DemoRun run = RunDemo("CHUNKMOVIE_SCREEN=window SDL_VIDEODRIVER=dummy", "true");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "Shown 7 retraces\n");
  EXPECT_GE(run.Seconds, 6 / 70.086);
}
#endif

}  // namespace
