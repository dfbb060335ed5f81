// The demo script whole, the way the demo preset runs it: without standard
// input, from a terminal, from a desktop, or from neither.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/pseudo_terminal.h"
#include "tests/test_files.h"

namespace {

const std::string DemoScript = std::string(CHUNKMOVIE_SOURCE_DIR) + "/samples/demo.sh";

// The demo's build folder: the programs of this build, and room for its output.
class DemoRun : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    std::filesystem::create_directory_symlink(CHUNKMOVIE_PROGRAM_DIR, build.Path("bin"));
  }

  TerminalRun Run(Wiring wiring, const char* display, const Typing& typing) {
    return RunOnPseudoTerminal(
        [&] {
          for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "CHUNKMOVIE_SCREEN"}) {
            ::unsetenv(name);
          }
          if (display != nullptr) ::setenv("SDL_VIDEODRIVER", display, 1);
          ::execl("/bin/bash", "bash", DemoScript.c_str(), build.Root().c_str(), static_cast<char*>(nullptr));
        },
        wiring, typing);
  }

  // The steps before the playing all ran.
  void ExpectMadeEverything() {
    EXPECT_TRUE(FileExists(build.Path("demo/ball.cmv")));
    EXPECT_TRUE(FileExists(build.Path("demo/ball.pmv")));
    EXPECT_TRUE(FileExists(build.Path("demo/frames/BALL31.pcx")));
  }

  ScratchDir build;
};

TEST_F(DemoRun, FromATerminalPlaysThereUntilAKey) {
  const TerminalRun run = Run(Wiring::InputEnded, nullptr, Typing{"q", std::chrono::milliseconds(500)});
  EXPECT_EQ(run.ExitCode, 0);
  ExpectMadeEverything();
  const std::size_t playing = run.Output.find("Playing the movie in the terminal");
  ASSERT_NE(playing, std::string::npos);
  const std::size_t entered = run.Output.find(EnterScreen, playing);
  ASSERT_NE(entered, std::string::npos);
  EXPECT_NE(run.Output.find(LeaveScreen, entered), std::string::npos);
  EXPECT_GT(run.Seconds, 0.5);  // it stayed until the key
  EXPECT_TRUE(run.SettingsRestored);
  EXPECT_FALSE(run.InputLeftOver);
}

TEST_F(DemoRun, WithNeitherATerminalNorADisplayOnlyThePlayingIsSkipped) {
  const TerminalRun run = Run(Wiring::NoTerminal, nullptr, Typing{});
  EXPECT_EQ(run.ExitCode, 0);
  ExpectMadeEverything();
  const std::size_t note = run.PipedOutput.find("Not playing the movie");
  ASSERT_NE(note, std::string::npos);
  EXPECT_EQ(run.PipedOutput.find('\n', note), run.PipedOutput.size() - 1);  // one line, the last
  EXPECT_EQ(run.Output, "");
}

// A display can be named where no window opens (a stale DISPLAY, a video
// driver that finds no display; here the X11 driver with no DISPLAY): the
// demo then promises no window, and plays in the terminal where it has one.
TEST_F(DemoRun, ADisplayWhereNoWindowOpensIsPromisedNoWindow) {
  const TerminalRun alone = Run(Wiring::NoTerminal, "x11", Typing{});
  EXPECT_EQ(alone.ExitCode, 0);
  ExpectMadeEverything();
  EXPECT_EQ(alone.PipedOutput.find("in a window"), std::string::npos);
  const std::size_t note = alone.PipedOutput.find("Not playing the movie: no window opens");
  ASSERT_NE(note, std::string::npos);
  EXPECT_EQ(alone.PipedOutput.find('\n', note), alone.PipedOutput.size() - 1);  // one line, the last

  const TerminalRun fromTerminal = Run(Wiring::InputEnded, "x11", Typing{"q", std::chrono::milliseconds(500)});
  EXPECT_EQ(fromTerminal.ExitCode, 0);
  EXPECT_NE(fromTerminal.Output.find("Playing the movie in the terminal"), std::string::npos);
  EXPECT_NE(fromTerminal.Output.find(EnterScreen), std::string::npos);
  EXPECT_GT(fromTerminal.Seconds, 0.5);  // it stayed until the key
}

#ifdef CHUNKMOVIE_HAVE_WINDOW
// A window takes its keys from itself; the video library's dummy driver
// opens one that never gets any, so the movie plays until the test ends it.
TEST_F(DemoRun, WithADisplayPlaysInAWindow) {
  const TerminalRun run = Run(Wiring::NoTerminal, "dummy", Typing{"", {}, std::chrono::milliseconds(3000)});
  EXPECT_EQ(run.ExitCode, -1);  // still playing at the deadline
  ExpectMadeEverything();
  EXPECT_NE(run.PipedOutput.find("Playing the movie in a window"), std::string::npos);
  EXPECT_NE(run.PipedOutput.find("Preloading movie"), std::string::npos);
}
#endif

}  // namespace
