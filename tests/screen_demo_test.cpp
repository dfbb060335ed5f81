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
