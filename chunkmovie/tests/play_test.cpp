// chunkmovie play on the fake platform: its clock runs only while play
// waits for a retrace, so every frame is on time and the keys come at
// retraces the test chooses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/export/screen_sequence.h"
#include "chunkmovie/play/play_command.h"
#include "chunkmovie/tests/tool_files.h"
#include "lib/look/chunk_renderer.h"
#include "platform/emulated_vga.h"
#include "tests/fake_platform.h"
#include "tests/far_terminal.h"
#include "tests/pseudo_terminal.h"
#include "unpacker/framesplit.h"

namespace {

// The rows above the status line, which a key's answer covers for a while.
constexpr std::size_t PictureBytes = std::size_t{ScreenWidth} * (ScreenHeight - 8);

struct PlayRun {
  int Code = 0;
  std::string Out, Err;
  std::vector<ShownPicture> Shown;
  std::vector<std::uint8_t> Modes;
  std::uint64_t Retraces = 0;  // waited in all
};

PlayRun PlayOnFake(const Arguments& arguments, std::vector<FakePlatform::ScriptedKey> keys = {},
                   const std::function<void(FakePlatform&)>& setUp = nullptr) {
  FakePlatform platform;
  platform.keys = std::move(keys);
  if (setUp) setUp(platform);
  CapturedStreams streams;
  PlayRun run;
  try {
    run.Code = RunPlay(arguments, streams, platform);
  } catch (const CommandFailure& failure) {
    run.Code = failure.Code;
    streams.err += failure.what();
  }
  run.Out = streams.out;
  run.Err = streams.err;
  run.Shown = std::move(platform.shown);
  run.Modes = platform.modesSet;
  run.Retraces = platform.RetraceCount();
  return run;
}

// The screen the viewer shows for a frame.
std::vector<std::uint8_t> Drawn(const Movie& movie, const Bytes& frame, const ChunkPatterns& table = DitherChunks) {
  std::vector<std::uint8_t> screen(ScreenBytes, 0);
  DrawFrame({static_cast<std::uint8_t>(movie.Columns), static_cast<std::uint8_t>(movie.Rows), &table, screen.data()},
            frame.data());
  return screen;
}

bool SamePicture(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  return std::equal(a.begin(), a.begin() + PictureBytes, b.begin());
}

// The words of a printed command line whose words hold no blanks.
Arguments Words(const std::string& line) {
  std::istringstream in(line);
  Arguments words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class Play : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MediaToolsInstalled()) return;
    media = new ScratchDir;
    const auto make = [](const std::string& command) {
      if (!RunShell("cd " + Quoted(media->Root().string()) + " && " + command)) {
        throw std::runtime_error("could not make a test file: " + command);
      }
    };
    make("ffmpeg -v error -f lavfi -i testsrc=s=160x90:d=2:r=25 -pix_fmt yuv420p clip.mp4");
    make("convert rose: rose.png");
  }
  static void TearDownTestSuite() {
    delete media;
    media = nullptr;
  }
  void SetUp() override {
    if (media == nullptr) GTEST_SKIP() << "ffmpeg or ImageMagick is not installed";
  }
  static std::string In(const std::string& name) { return media->Path(name); }

  // import's movie of the same inputs and options.
  Movie Imported(Arguments arguments) const {
    arguments.insert(arguments.begin(), "import");
    arguments.insert(arguments.end(), {"-o", out.Path("m.cmv"), "-q"});
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 0) << run.Err;
    return ReadMovie(out.Path("m.cmv"));
  }

  static ScratchDir* media;
  ScratchDir out;
};
ScratchDir* Play::media = nullptr;

TEST_F(Play, ShowsTheFramesImportMakesAtTheirTime) {
  const struct {
    Arguments Options;
    std::uint64_t Retraces;  // between two frames
  } cases[] = {
      {{}, 2},
      {{"--size", "40x25", "--fit", "fill", "--dither", "ordered"}, 2},
      {{"--rate", "10", "--gamma", "1.5", "--invert", "--start", "0.5", "-t", "1"}, 7},
      {{"--levels", "auto", "--fit", "stretch", "-n", "9"}, 2},
  };
  for (const auto& c : cases) {
    Arguments arguments = {In("clip.mp4")};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const Movie movie = Imported(arguments);
    const PlayRun run = PlayOnFake(arguments);
    ASSERT_EQ(run.Code, 0) << run.Err;
    ASSERT_EQ(run.Shown.size(), movie.Frames.size()) << arguments.size();
    for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
      EXPECT_EQ(run.Shown[i].Pixels, Drawn(movie, movie.Frames[i])) << "frame " << i << " of " << arguments.size();
      if (i > 0) {
        EXPECT_EQ(run.Shown[i].Retrace - run.Shown[i - 1].Retrace, c.Retraces) << i;
      }
    }
    EXPECT_NE(run.Err.find("0 of " + std::to_string(movie.Frames.size()) + " frames dropped"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Retraces, run.Shown.back().Retrace + c.Retraces) << "the last frame lasts its time too";
  }
}

// Each look key changes the frames after it, and the command printed on the
// way out makes a movie of exactly those frames.
TEST_F(Play, LookKeysShowAtOnceAndTheExitCommandMakesWhatWasShown) {
  const struct {
    char Key;
    std::string Option;  // in the printed command
  } cases[] = {
      {'g', "--gamma 0.9"},      {'G', "--gamma 1.1"}, {'i', "--invert"},
      {'d', "--dither ordered"}, {'f', "--fit fill"},  {'l', "--look linear"},
  };
  const Movie plain = Imported({In("clip.mp4")});
  for (const auto& c : cases) {
    const PlayRun run = PlayOnFake({In("clip.mp4")}, {{3, TextKey(c.Key)}});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Out.find(" " + c.Option), std::string::npos) << run.Out;
    Arguments command = Words(run.Out);
    ASSERT_GE(command.size(), 2u);
    ASSERT_EQ(command[1], "import");
    command.erase(command.begin(), command.begin() + 2);  // "chunkmovie import"
    const Movie movie = Imported(command);
    ASSERT_EQ(run.Shown.size(), movie.Frames.size()) << c.Key;
    // The key is read while the third frame waits for its time.
    for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
      const Movie& look = i < 2 ? plain : movie;
      EXPECT_TRUE(SamePicture(run.Shown[i].Pixels, Drawn(look, look.Frames[i]))) << c.Key << " frame " << i;
    }
    EXPECT_FALSE(SamePicture(Drawn(plain, plain.Frames[10]), Drawn(movie, movie.Frames[10]))) << c.Key;
  }
}

TEST_F(Play, TypeKeyAndOptionChooseThePatterns) {
  const Movie movie = Imported({In("clip.mp4")});
  const PlayRun keyed = PlayOnFake({In("clip.mp4")}, {{3, TextKey('t')}});
  const PlayRun typed = PlayOnFake({In("clip.mp4"), "--type", "pixel"});
  ASSERT_EQ(keyed.Shown.size(), movie.Frames.size());
  ASSERT_EQ(typed.Shown.size(), movie.Frames.size());
  EXPECT_TRUE(SamePicture(keyed.Shown[1].Pixels, Drawn(movie, movie.Frames[1])));
  for (std::size_t i = 2; i < movie.Frames.size(); ++i) {
    EXPECT_TRUE(SamePicture(keyed.Shown[i].Pixels, Drawn(movie, movie.Frames[i], PixelChunks))) << i;
    EXPECT_EQ(typed.Shown[i].Pixels, Drawn(movie, movie.Frames[i], PixelChunks)) << i;
  }
  EXPECT_EQ(keyed.Out, "chunkmovie import " + In("clip.mp4") + " -o clip.cmv\n") << "the type is no import option";
}

// Space pauses; while paused . and , step a frame on and back; the arrows go 5 s, within the video.
TEST_F(Play, PauseStepAndSeek) {
  const Movie movie = Imported({In("clip.mp4")});
  const PlayRun run = PlayOnFake({In("clip.mp4")}, {{9, TextKey(' ')},
                                                    {100, TextKey('.')},
                                                    {120, TextKey('.')},
                                                    {140, TextKey(',')},
                                                    {160, TextKey(' ')},
                                                    {161, {Key::Left}},
                                                    {170, {Key::Right}}});
  ASSERT_EQ(run.Code, 0) << run.Err;
  // The first picture shown after a retrace, and whether it is the movie's frame.
  auto frameAfter = [&](std::uint64_t retrace, std::size_t frame) {
    for (const ShownPicture& shown : run.Shown) {
      if (shown.Retrace > retrace) return SamePicture(shown.Pixels, Drawn(movie, movie.Frames[frame]));
    }
    return false;
  };
  // A frame every two retraces from retrace 1: frame 5, at 11, is the one paused on, until the step.
  for (const ShownPicture& shown : run.Shown) {
    if (shown.Retrace > 11 && shown.Retrace <= 100) {
      EXPECT_TRUE(SamePicture(shown.Pixels, Drawn(movie, movie.Frames[5]))) << shown.Retrace;
    }
  }
  EXPECT_TRUE(frameAfter(100, 6));
  EXPECT_TRUE(frameAfter(120, 7));
  EXPECT_TRUE(frameAfter(140, 6));
  EXPECT_TRUE(frameAfter(160, 7)) << "playing again from the frame after";
  EXPECT_TRUE(frameAfter(161, 0)) << "5 s back, held at the start";
  EXPECT_TRUE(frameAfter(170, movie.Frames.size() - 1)) << "5 s on, held at the end";
  EXPECT_TRUE(SamePicture(run.Shown.back().Pixels, Drawn(movie, movie.Frames.back())));
}

TEST_F(Play, AStillStaysUntilAKeyAndLooksCanBeTunedMeanwhile) {
  const PlayRun run = PlayOnFake({In("rose.png")}, {{50, TextKey('i')}, {400, TextKey('x')}});
  ASSERT_EQ(run.Code, 0) << run.Err;
  ASSERT_GE(run.Shown.size(), 2u);
  EXPECT_GE(run.Retraces, 400u);
  EXPECT_EQ(run.Out, "chunkmovie import " + In("rose.png") + " -o rose.cmv --invert\n");
  const Movie inverted = Imported({In("rose.png"), "--invert"});
  EXPECT_EQ(run.Shown.back().Pixels, Drawn(inverted, inverted.Frames[0])) << "the status has gone";
}

// A chunk movie plays as the viewer plays it, fast output and all; a packed one from its records.
TEST_F(Play, MoviesAndPackedMoviesPlayAsTheViewerPlaysThem) {
  const Movie movie = Imported({In("clip.mp4"), "--size", "32x20", "-n", "12"});
  const PlayRun run = PlayOnFake({out.Path("m.cmv"), "--fast", "--type", "pixel"});
  ASSERT_EQ(run.Code, 0) << run.Err;
  MovieHeader header;
  BinaryFile file = OpenChunkMovie(out.Path("m.cmv"), header);
  ScreenSequence screens(file, header, {{1, 10}, &PixelChunks, true, 1});
  ASSERT_EQ(run.Shown.size(), movie.Frames.size());
  for (std::size_t i = 0; i < run.Shown.size(); ++i) {
    const std::optional<TimedScreen> screen = screens.Next();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(std::equal(run.Shown[i].Pixels.begin(), run.Shown[i].Pixels.end(), screen->Pixels)) << i;
    if (i > 0) {
      EXPECT_EQ(run.Shown[i].Retrace - run.Shown[i - 1].Retrace, 2u);
    }
  }
  EXPECT_EQ(run.Out, "") << "a movie has no import command";

  // 16x1 chunks: all 5, then the first chunk 9, then no change.
  {
    std::ofstream packed(out.Path("p.pmv"), std::ios::binary);
    packed << std::string("\xFF\xFF\x55\x55\x55\x55\x55\x55\x55\x55", 10) << std::string("\x80\x00\x90", 3)
           << std::string("\x00\x00", 2);
  }
  const PlayRun unpacked = PlayOnFake({out.Path("p.pmv"), "--size", "16x1"});
  ASSERT_EQ(unpacked.Code, 0) << unpacked.Err;
  ASSERT_EQ(unpacked.Shown.size(), 3u);
  Movie frames;
  frames.Columns = 16;
  frames.Rows = 1;
  Bytes fives(16, 5), nine = fives;
  nine[0] = 9;
  EXPECT_EQ(unpacked.Shown[0].Pixels, Drawn(frames, fives));
  EXPECT_EQ(unpacked.Shown[1].Pixels, Drawn(frames, nine));
  EXPECT_EQ(unpacked.Shown[2].Pixels, Drawn(frames, nine));
  EXPECT_EQ(PlayOnFake({out.Path("p.pmv")}).Code, 2) << "a packed movie needs its size";
}

// framesplit's pictures hold levels: they show as those levels, whatever the look, as import takes them.
TEST_F(Play, PicturesOfLevelsShowTheirLevels) {
  std::vector<Bytes> frames;
  for (int frame = 0; frame < 3; ++frame) {
    Bytes levels(33 * 21);
    for (std::size_t chunk = 0; chunk < levels.size(); ++chunk) levels[chunk] = (frame * 3 + chunk * 7) % 16;
    frames.push_back(levels);
  }
  WriteFile(out.Path("SPLIT.CMV"), MovieBytes(3, 33, 21, frames));
  ASSERT_EQ(RunTool(RunFrameSplit, {out.Path("SPLIT.CMV")}).ExitCode, 0);
  Movie movie;
  movie.Columns = 33;
  movie.Rows = 21;
  for (const Arguments& look : {Arguments{}, Arguments{"--look", "linear", "--gamma", "2", "--dither", "diffusion"}}) {
    Arguments arguments = {out.Path("SPLIT%d.pcx"), "--size", "33x21"};
    arguments.insert(arguments.end(), look.begin(), look.end());
    const PlayRun run = PlayOnFake(arguments);
    ASSERT_EQ(run.Code, 0) << run.Err;
    ASSERT_EQ(run.Shown.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(run.Shown[i].Pixels, Drawn(movie, frames[i])) << "frame " << i << " of " << look.size();
    }
  }
}

// A movie longer than the viewer holds plays whole, a frame at a time.
TEST_F(Play, ALongMoviePlaysWhole) {
  constexpr std::uint16_t Frames = 20000;
  {
    std::ofstream movie(out.Path("long.cmv"), std::ios::binary);
    movie << "ChunkMovie" << static_cast<char>(Frames & 0xFF) << static_cast<char>(Frames >> 8) << '\x08' << '\x05';
    for (std::uint32_t i = 0; i < Frames; ++i) movie << std::string(40, static_cast<char>(i % 16));
  }
  std::uint64_t shown = 0;
  std::uint8_t lastLevelPixel = 0;
  FakePlatform* seen = nullptr;
  const PlayRun run = PlayOnFake({out.Path("long.cmv")}, {}, [&](FakePlatform& platform) {
    seen = &platform;
    platform.breakWhen = [&] {  // asked at every retrace: the pictures are counted and let go
      shown += seen->shown.size();
      if (!seen->shown.empty()) lastLevelPixel = seen->shown.back().Pixels[0];
      seen->shown.clear();
      return false;
    };
  });
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(shown + run.Shown.size(), Frames);
  (void)lastLevelPixel;
}

// However play ends, the screen is back in text mode and the keys are flushed.
TEST_F(Play, EveryEndingLeavesTextMode) {
  const struct {
    const char* What;
    Arguments Inputs;
    std::vector<FakePlatform::ScriptedKey> Keys;
    bool Break;
    int Code;
  } cases[] = {
      {"the end", {In("clip.mp4")}, {}, false, 0},
      {"q", {In("clip.mp4")}, {{20, TextKey('q')}}, false, 0},
      {"Escape", {In("clip.mp4")}, {{20, {Key::Escape}}}, false, 0},
      {"a closed window", {In("clip.mp4")}, {{20, {Key::End}}}, false, 0},
      {"a break", {In("clip.mp4")}, {}, true, 255},
      {"a bad second input", {In("clip.mp4"), In("missing.mp4")}, {}, false, 255},
  };
  for (const auto& c : cases) {
    const PlayRun run = PlayOnFake(c.Inputs, c.Keys, [&](FakePlatform& platform) {
      if (c.Break) platform.breakAtRetrace = 30;
    });
    EXPECT_EQ(run.Code, c.Code) << c.What << ": " << run.Err;
    ASSERT_FALSE(run.Modes.empty()) << c.What;
    EXPECT_EQ(run.Modes.front(), GraphicsMode) << c.What;
    EXPECT_EQ(run.Modes.back(), TextMode) << c.What;
  }
}

// Wherever a break lands, in the wait for a frame's time or in the wait for
// the retrace that shows it, play ends saying so.
TEST_F(Play, ABreakAnywhereEndsSayingSo) {
  for (int ask = 1; ask <= 12; ++ask) {
    int asked = 0;
    const PlayRun run = PlayOnFake(
        {In("clip.mp4")}, {}, [&](FakePlatform& platform) { platform.breakWhen = [&] { return ++asked == ask; }; });
    EXPECT_EQ(run.Code, 255) << ask;
    EXPECT_NE(run.Err.find("stopped by a break"), std::string::npos) << ask << ": " << run.Err;
  }
}

// Frames that come too late are dropped, so the video keeps its own time.
TEST_F(Play, LateFramesAreDroppedAndCounted) {
  const Movie movie = Imported({In("clip.mp4")});
  FakePlatform* slow = nullptr;
  const PlayRun run = PlayOnFake({In("clip.mp4")}, {}, [&](FakePlatform& platform) {
    slow = &platform;
    // Play looks for a break once a retrace: each such retrace takes five.
    platform.breakWhen = [&] {
      slow->clock.now += 4 * RetracePeriodNs;
      return false;
    };
  });
  ASSERT_EQ(run.Code, 0) << run.Err;
  ASSERT_LT(run.Shown.size(), movie.Frames.size());
  const std::size_t dropped = movie.Frames.size() - run.Shown.size();
  EXPECT_NE(run.Err.find(std::to_string(dropped) + " of " + std::to_string(movie.Frames.size()) + " frames dropped"),
            std::string::npos)
      << run.Err;
}

// --- On a terminal at the far end of a slow link ---

struct SlowLinkEnd {
  const char* Name;
  std::string Typed;
  int ExitCode;
  std::string AfterLeaving;
};

void PrintTo(const SlowLinkEnd& c, std::ostream* out) { *out << c.Name; }

class PlayOverASlowLink : public testing::TestWithParam<SlowLinkEnd> {};

// The link carries 50 kB a second, far less than the clip's pictures need,
// and the terminal answers the status questions as it shows them: pictures
// are left out, and a key typed after a second is answered within 100 ms
// (the normal screen is back on the far side), where seconds of pictures
// would have waited before it. The terminal is given back each time.
TEST_P(PlayOverASlowLink, AKeyIsAnsweredAtOnce) {
  const SlowLinkEnd& c = GetParam();
  ScratchDir folder;
  const std::string clip = folder.Path("clip.mp4");
  if (!MediaToolsInstalled()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(
      RunShell("ffmpeg -v error -f lavfi -i 'nullsrc=s=320x180:d=20:r=30,geq=lum=random(1)*255:cb=128:cr=128' -pix_fmt "
               "yuv420p " +
               Quoted(clip)));
  FarTerminal terminal(500, true, 160, 50);
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  ASSERT_TRUE(terminal.Ok());
  termios before{};
  ::tcgetattr(terminal.Slave(), &before);

  const std::string program = CHUNKMOVIE_BINARY_DIR "/bin/chunkmovie";
  std::vector<std::string> environment = {"CHUNKMOVIE_SCREEN=terminal", "CHUNKMOVIE_TERMINAL=braille"};
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const char* argv[] = {program.c_str(), "play", clip.c_str(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::login_tty(::dup(terminal.Slave()));
    ::execve(program.c_str(), const_cast<char**>(argv), envp.data());
    ::_exit(127);
  }
  terminal.Start();
  const auto start = std::chrono::steady_clock::now();
  while (terminal.ShownText().find(EnterScreen) == std::string::npos &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto typed = std::chrono::steady_clock::now();
  terminal.Type(c.Typed);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - typed > std::chrono::seconds(10)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the key did not end the play";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last words cross the link.
  for (int waited = 0; waited < 500 && terminal.ShownText().find(c.AfterLeaving) == std::string::npos; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const std::optional<FarTerminal::Clock::time_point> left = terminal.ScreenLeftAt();
  ASSERT_TRUE(left.has_value());
  EXPECT_LT(*left - typed, std::chrono::milliseconds(100));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.ExitCode);
  const std::string shown = terminal.ShownText();
  const std::size_t leaving = shown.rfind(LeaveScreen);
  ASSERT_NE(leaving, std::string::npos);
  EXPECT_NE(shown.find(c.AfterLeaving, leaving), std::string::npos) << shown.substr(leaving);
  termios after{};
  ::tcgetattr(terminal.Slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Endings, PlayOverASlowLink,
                         testing::Values(SlowLinkEnd{"Quit", "q", 0, " left out while the terminal was behind"},
                                         SlowLinkEnd{"Escape", "\x1b", 0, "chunkmovie import "},
                                         SlowLinkEnd{"Break", "\x03", 255, "chunkmovie: stopped by a break"}),
                         [](const testing::TestParamInfo<SlowLinkEnd>& info) { return std::string(info.param.Name); });

}  // namespace

// --- On a real terminal ---

struct TerminalEnd {
  const char* Name;
  std::string Typed;
  int ExitCode;
  std::string AfterLeaving;  // what comes once the normal screen is back
};

void PrintTo(const TerminalEnd& c, std::ostream* out) { *out << c.Name; }

class PlayOnTerminal : public testing::TestWithParam<TerminalEnd> {};

// The import line comes after the alternate screen is left; a break ends
// with its message and 255; the terminal's settings are back every time.
TEST_P(PlayOnTerminal, GivesTheTerminalBack) {
  const TerminalEnd& c = GetParam();
  ScratchDir folder;
  const std::string clip = folder.Path("clip.mp4");
  if (!MediaToolsInstalled()) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_TRUE(RunShell("ffmpeg -v error -f lavfi -i testsrc=s=160x90:d=20:r=25 -pix_fmt yuv420p " + Quoted(clip)));
  const std::string program = CHUNKMOVIE_BINARY_DIR "/bin/chunkmovie";
  const TerminalRun run = RunOnPseudoTerminal(
      [&] {
        ::setenv("CHUNKMOVIE_SCREEN", "terminal", 1);
        ::setenv("CHUNKMOVIE_TERMINAL", "blocks", 1);
        ::execl(program.c_str(), program.c_str(), "play", clip.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      },
      Wiring::Terminal, Typing{c.Typed, std::chrono::milliseconds(300)});
  EXPECT_EQ(run.ExitCode, c.ExitCode);
  const std::size_t entered = run.Output.find(EnterScreen);
  const std::size_t left = run.Output.rfind(LeaveScreen);
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(left, std::string::npos);
  EXPECT_LT(entered, left);
  // (The break comes while the picture may still wait to be read off the terminal.)
  if (c.ExitCode == 0) {
    EXPECT_NE(run.Output.find("\u2580", entered), std::string::npos) << "a picture was drawn";
  }
  EXPECT_NE(run.Output.find(c.AfterLeaving, left), std::string::npos) << run.Output.substr(left);
  EXPECT_TRUE(run.SettingsRestored);
  EXPECT_FALSE(run.InputLeftOver);
  EXPECT_LT(run.Seconds, 10) << "the clip lasts 20 s: the key ended it";
}

INSTANTIATE_TEST_SUITE_P(Endings, PlayOnTerminal,
                         testing::Values(TerminalEnd{"Quit", "q", 0, "chunkmovie import "},
                                         TerminalEnd{"Escape", "\x1b", 0, "chunkmovie import "},
                                         TerminalEnd{"LookThenQuit", "gGiq", 0, " --invert"},
                                         TerminalEnd{"Break", "\x03", 255, "chunkmovie: stopped by a break"}),
                         [](const testing::TestParamInfo<TerminalEnd>& info) { return std::string(info.param.Name); });
