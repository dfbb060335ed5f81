// chunkmovie export: what is written is what the viewer shows. The viewer
// itself, run on a fake screen, gives every picture and the retrace it came
// at; the outputs are read back by readers of their own (Pillow for GIF and
// PNG, ffmpeg for the videos) and compared picture by picture and in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chunkmovie/tests/tool_files.h"
#include "creator/frameforge.h"
#include "tests/under_sanitizer.h"
#include "viewer/chunkplay.h"

namespace {

constexpr double RetraceSeconds = 1 / 70.086;
constexpr std::size_t ScreenPixels = 320 * 200;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One picture the viewer shows and the retraces it stays.
struct ViewerScreen {
  Bytes Pixels;  // 0 black, 255 white
  std::uint64_t Retraces;
};

// The first `count` pictures chunkplay shows with these options, from its fake screen.
std::vector<ViewerScreen> ViewerShows(const std::string& movie, const Arguments& viewerOptions, std::size_t count) {
  FakePlatform platform;
  platform.retraceLimit = 20000;  // ends the viewer with a key, long after the pictures asked for
  Arguments arguments{movie};
  arguments.insert(arguments.end(), viewerOptions.begin(), viewerOptions.end());
  RunTool(RunChunkPlay, arguments, platform);
  EXPECT_GT(platform.shown.size(), count) << "the viewer showed too few pictures";
  std::vector<ViewerScreen> screens;
  for (std::size_t i = 0; i < count && i + 1 < platform.shown.size(); ++i) {
    screens.push_back({platform.shown[i].Pixels, platform.shown[i + 1].Retrace - platform.shown[i].Retrace});
  }
  return screens;
}

// The bundled sample, built by frameforge from its first `frames` pictures
// (it has 32; a longer movie starts them again).
std::string SampleMovie(const ScratchDir& dir, int frames = 32) {
  std::string list;
  for (int i = 0; i < frames; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/samples/ball/ball%02d.pcx", i % 32);
    list += std::string(CHUNKMOVIE_SOURCE_DIR) + name + "\n";
  }
  WriteTextFile(dir.Path("ball.dat"), list);
  const std::string movie = dir.Path("ball" + std::to_string(frames) + ".cmv");
  EXPECT_EQ(RunTool(RunFrameForge, {dir.Path("ball.dat"), movie}).ExitCode, 0);
  return movie;
}

struct Decoded {
  std::vector<Bytes> Frames;
  std::vector<double> Milliseconds;
  std::string Loop;
};

std::vector<Bytes> SplitFrames(const Bytes& bytes, std::size_t frameBytes) {
  std::vector<Bytes> frames;
  for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
    frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  }
  return frames;
}

// An animated GIF or PNG as Pillow sees it.
std::optional<Decoded> DecodeWithPillow(const ScratchDir& dir, const std::string& animation, std::size_t frameBytes) {
  const std::string frames = dir.Path("frames.raw"), times = dir.Path("times.txt");
  if (!RunShell(std::string(PILLOW_PYTHON) + " " +
                Quoted(CHUNKMOVIE_SOURCE_DIR "/chunkmovie/tests/decode_animation.py") + " " + Quoted(animation) + " " +
                Quoted(frames) + " " + Quoted(times))) {
    return std::nullopt;
  }
  Decoded decoded;
  decoded.Frames = SplitFrames(ReadFile(frames), frameBytes);
  std::ifstream in(times);
  std::string line;
  std::getline(in, line);
  std::istringstream numbers(line);
  for (double ms; numbers >> ms;) decoded.Milliseconds.push_back(ms);
  std::getline(in, decoded.Loop);
  return decoded;
}

// A video's pictures in grey at its own size, and when each starts, as ffmpeg sees them.
std::optional<Decoded> DecodeWithFfmpeg(const ScratchDir& dir, const std::string& video, std::size_t frameBytes) {
  const std::string frames = dir.Path("frames.raw"), times = dir.Path("times.txt");
  if (!RunShell("ffmpeg -v error -y -i " + Quoted(video) + " -fps_mode passthrough -f rawvideo -pix_fmt gray " +
                Quoted(frames)) ||
      !RunShell("ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 " + Quoted(video) +
                " -o " + Quoted(times))) {
    return std::nullopt;
  }
  Decoded decoded;
  decoded.Frames = SplitFrames(ReadFile(frames), frameBytes);
  const Bytes bytes = ReadFile(times);
  std::string text(bytes.begin(), bytes.end());
  std::replace(text.begin(), text.end(), ',', ' ');  // a frame with side data ends its line in a comma
  std::istringstream in(text);
  for (double seconds; in >> seconds;) decoded.Milliseconds.push_back(1000 * seconds);  // here: start times
  return decoded;
}

bool HaveTools() { return RunShell("ffmpeg -version") && RunShell("ffprobe -version"); }

// The share of pixels that differ from the viewer's when the decoded picture is cut at mid-grey.
double DifferingShare(const Bytes& viewer, const Bytes& decoded) {
  std::size_t differ = 0;
  for (std::size_t i = 0; i < viewer.size(); ++i) differ += (viewer[i] != 0) != (decoded[i] >= 128);
  return static_cast<double>(differ) / static_cast<double>(viewer.size());
}

struct AnimationCase {
  const char* Name;
  Arguments ViewerOptions;  // as chunkplay takes them
  Arguments ExportOptions;  // the same in the long form
  unsigned Passes;
  int Frames = 32;  // of the sample
};

const AnimationCase AnimationCases[] = {
    {"defaults", {}, {}, 1},
    {"delays and pixel chunks", {"/D3", "/B0", "/T2"}, {"--delay", "3", "--repeat-delay", "0", "--type", "pixel"}, 1},
    // 32 frames: every pass starts on row 0; with 3 passes of fast output the
    // older rows of one pass show through into the next only up to its clear.
    {"fast output over passes", {"/F", "/D0"}, {"--fast", "--delay", "0"}, 3},
    // 31 frames: the row redrawn goes on from pass to pass, so the second pass
    // starts on row 3 and the third on row 2, not on row 0.
    {"fast output over passes of 31 frames", {"/F", "/D0"}, {"--fast", "--delay", "0"}, 3, 31},
    // 150 frames: more than one piece of the movie read at once, and a last piece cut short, in each pass.
    {"passes of a movie read in pieces", {"/D0"}, {"--delay", "0"}, 2, 150},
};

// The viewer's pictures with each one equal to the picture before taken into it.
std::vector<ViewerScreen> WithoutRepeats(const std::vector<ViewerScreen>& screens) {
  std::vector<ViewerScreen> folded;
  for (const ViewerScreen& screen : screens) {
    if (!folded.empty() && folded.back().Pixels == screen.Pixels) {
      folded.back().Retraces += screen.Retraces;
    } else {
      folded.push_back(screen);
    }
  }
  return folded;
}

// The GIF and the PNG hold every picture the viewer shows, and the viewer's
// times; a GIF shows a repeated picture in the frame before.
void CheckAnimation(const std::string& extension, double allowedDriftMs, bool foldsRepeats) {
  if (std::string(PILLOW_PYTHON).empty()) GTEST_SKIP() << "no Python with Pillow";
  ScratchDir dir;
  for (const AnimationCase& c : AnimationCases) {
    SCOPED_TRACE(std::string(c.Name) + ", " + extension);
    const std::string movie = SampleMovie(dir, c.Frames);
    std::vector<ViewerScreen> viewer = ViewerShows(movie, c.ViewerOptions, c.Frames * c.Passes);
    if (foldsRepeats) viewer = WithoutRepeats(viewer);
    const std::string output = dir.Path("ball" + extension);
    Arguments arguments{"export", movie, "--scale", "1", "--passes", std::to_string(c.Passes), "-o", output};
    arguments.insert(arguments.end(), c.ExportOptions.begin(), c.ExportOptions.end());
    const CliRun run = RunCli(arguments);
    ASSERT_EQ(run.Code, 0) << run.Err;
    const std::optional<Decoded> decoded = DecodeWithPillow(dir, output, ScreenPixels);
    ASSERT_TRUE(decoded) << "Pillow cannot read " << output;
    ASSERT_EQ(decoded->Frames.size(), viewer.size());
    ASSERT_EQ(decoded->Milliseconds.size(), viewer.size());
    double viewerEnd = 0, decodedEnd = 0, worstDrift = 0;
    for (std::size_t i = 0; i < viewer.size(); ++i) {
      EXPECT_EQ(decoded->Frames[i], viewer[i].Pixels) << "picture " << i;
      viewerEnd += 1000 * RetraceSeconds * static_cast<double>(viewer[i].Retraces);
      decodedEnd += decoded->Milliseconds[i];
      worstDrift = std::max(worstDrift, std::abs(viewerEnd - decodedEnd));
    }
    EXPECT_LE(worstDrift, allowedDriftMs) << "the pictures' ends wander from the viewer's";
    EXPECT_EQ(decoded->Loop, "0") << "plays for ever";
  }
}

TEST(Export, GifShowsEveryPictureOfTheViewerWithinAHundredthOfItsTime) { CheckAnimation(".gif", 5.0, true); }

TEST(Export, AnimatedPngShowsEveryPictureOfTheViewerAtItsExactTime) { CheckAnimation(".png", 1e-6, false); }

TEST(Export, OncePlaysAGifAndAPngOnce) {
  if (std::string(PILLOW_PYTHON).empty()) GTEST_SKIP() << "no Python with Pillow";
  ScratchDir dir;
  const std::string movie = dir.Path("two.cmv");
  WriteFile(movie, MovieBytes(2, 2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
  const std::pair<std::string, std::string> cases[] = {{".gif", "none"}, {".png", "1"}};
  for (const auto& [extension, loop] : cases) {
    const std::string output = dir.Path("once" + extension);
    ASSERT_EQ(RunCli({"export", movie, "--once", "-o", output}).Code, 0);
    const std::optional<Decoded> decoded = DecodeWithPillow(dir, output, 960 * 720);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Loop, loop) << extension;
    EXPECT_EQ(decoded->Frames.size(), 2u) << extension;
  }
}

TEST(Export, VideosDecodeToTheViewersPicturesAtTheViewersTimes) {
  if (!HaveTools()) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string movie = SampleMovie(dir);
  // Nine passes: more pictures than the encoder codes in one run.
  const std::vector<ViewerScreen> viewer = ViewerShows(movie, {"/D2"}, 9 * 32);
  // The MP4 keeps time in retraces exactly, the WebM in milliseconds.
  const std::pair<std::string, double> cases[] = {{".mp4", 0.001}, {".webm", 0.5}};
  for (const auto& [extension, allowedMs] : cases) {
    SCOPED_TRACE(extension);
    const std::string output = dir.Path("ball" + extension);
    const CliRun run = RunCli({"export", movie, "--delay", "2", "--passes", "9", "--scale", "2", "-o", output});
    ASSERT_EQ(run.Code, 0) << run.Err;
    const std::optional<Decoded> decoded = DecodeWithFfmpeg(dir, output, 4 * ScreenPixels);
    ASSERT_TRUE(decoded);
    // The last screen is coded once more for its last retrace, which closes the stream.
    ASSERT_EQ(decoded->Frames.size(), viewer.size() + 1);
    ASSERT_EQ(decoded->Milliseconds.size(), viewer.size() + 1);
    double start = 0;
    for (std::size_t i = 0; i <= viewer.size(); ++i) {
      const bool closing = i == viewer.size();
      const ViewerScreen& shown = viewer[closing ? i - 1 : i];
      // Every screen pixel is a 2x2 block; a lossy coder smears edges, so its centre-ish pixel is compared.
      Bytes seen(ScreenPixels);
      for (std::size_t p = 0; p < ScreenPixels; ++p) seen[p] = decoded->Frames[i][(p / 320 * 2) * 640 + p % 320 * 2];
      EXPECT_LE(DifferingShare(shown.Pixels, seen), 0.01) << "picture " << i;
      const double due = closing ? start - 1000 * RetraceSeconds : start;
      EXPECT_NEAR(decoded->Milliseconds[i], due, allowedMs) << "picture " << i;
      if (!closing) start += 1000 * RetraceSeconds * static_cast<double>(shown.Retraces);
    }
  }
}

// A video's last picture stays the viewer's time too: sampled at the viewer's
// rate, a movie of three frames at the default pace is 2 + 2 + 12 pictures.
TEST(Export, AVideoSampledAtTheViewersRateHoldsTheLastPictureToTheEnd) {
  if (!HaveTools()) GTEST_SKIP() << "no ffmpeg";
  ScratchDir dir;
  const std::string movie = SampleMovie(dir, 3);
  const std::vector<ViewerScreen> viewer = ViewerShows(movie, {}, 3);
  std::vector<const Bytes*> due;
  for (const ViewerScreen& screen : viewer) due.insert(due.end(), screen.Retraces, &screen.Pixels);
  ASSERT_EQ(due.size(), 16u);
  for (const std::string extension : {".mp4", ".webm"}) {
    SCOPED_TRACE(extension);
    const std::string output = dir.Path("three" + extension), frames = dir.Path("sampled.raw");
    const CliRun run = RunCli({"export", movie, "--scale", "1", "-o", output});
    ASSERT_EQ(run.Code, 0) << run.Err;
    ASSERT_TRUE(RunShell("ffmpeg -v error -y -i " + Quoted(output) + " -vf fps=70.086 -f rawvideo -pix_fmt gray " +
                         Quoted(frames)));
    const std::vector<Bytes> sampled = SplitFrames(ReadFile(frames), ScreenPixels);
    ASSERT_EQ(sampled.size(), due.size());
    for (std::size_t i = 0; i < due.size(); ++i)
      EXPECT_LE(DifferingShare(*due[i], sampled[i]), 0.01) << "retrace " << i;
  }
}

// The program itself run on these arguments, its output thrown away: its exit code and its peak memory.
struct MeasuredRun {
  int Code;
  long PeakMegabytes;
};
MeasuredRun RunMeasured(const Arguments& arguments) {
  std::string program = CHUNKMOVIE_BINARY_DIR "/bin/chunkmovie";
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss / 1024};
}

// An MP4 is coded in runs of 250 pictures by several encoders at once, and at
// the default 960x720 each encoder holds a good deal of memory for its threads
// and the pictures it looks ahead. Five runs, more than are coded at once:
// the whole takes a few hundred megabytes, not the gigabyte and more of
// encoders that each choose their threads and look-ahead for themselves.
TEST(ExportProgram, AnMp4AtTheDefaultSizeTakesAFewHundredMegabytes) {
  if (UnderSanitizer) GTEST_SKIP() << "the sanitizer's allocator keeps what is freed, so the peak says nothing";
  ScratchDir dir;
  std::vector<Bytes> frames;  // stripes that move a chunk a frame
  for (int i = 0; i < 1250; ++i) {
    Bytes frame(80 * 50);
    for (int at = 0; at < 80 * 50; ++at) frame[at] = static_cast<std::uint8_t>((at % 80 + at / 80 + i) % 16);
    frames.push_back(frame);
  }
  const std::string movie = dir.Path("stripes.cmv");
  WriteFile(movie, MovieBytes(1250, 80, 50, frames));
  const MeasuredRun run = RunMeasured({"export", movie, "-q", "-o", dir.Path("stripes.mp4")});
  EXPECT_EQ(run.Code, 0);
  EXPECT_LE(run.PeakMegabytes, 700);
}

TEST(Export, SizesOfTheScreenTheScaleAndTheCrop) {
  if (!HaveTools()) GTEST_SKIP() << "no ffprobe";
  ScratchDir dir;
  const std::string movie = dir.Path("small.cmv");
  WriteFile(movie, MovieBytes(1, 10, 5, {Bytes(50, 15)}));
  const std::pair<Arguments, std::string> cases[] = {
      {{}, "960x720"},                // the screen as a 4:3 monitor shows it
      {{"--scale", "1"}, "320x200"},  // pixel for pixel
      {{"--scale", "3"}, "960x600"},  // square pixels
      {{"--crop"}, "120x72"},         // the movie's 40x20 pixels, 4:3
      {{"--crop", "--scale", "1"}, "40x20"},
  };
  for (const auto& [options, size] : cases) {
    const std::string output = dir.Path("small.gif");
    Arguments arguments{"export", movie, "-o", output};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ASSERT_EQ(RunCli(arguments).Code, 0) << size;
    ASSERT_TRUE(RunShell("ffprobe -v error -show_entries stream=width,height -of csv=s=x:p=0 " + Quoted(output) +
                         " -o " + Quoted(dir.Path("size.txt"))));
    std::string shown;
    std::getline(std::ifstream(dir.Path("size.txt")), shown);
    EXPECT_EQ(shown, size);
  }
}

TEST(Export, TellsWhatItWrote) {
  ScratchDir dir;
  const std::string movie = dir.Path("small.cmv"), output = dir.Path("small.gif");
  WriteFile(movie, MovieBytes(3, 10, 5, {Bytes(50, 15), Bytes(50, 0), Bytes(50, 7)}));
  const std::pair<Arguments, std::string> cases[] = {
      {{}, "3 frames as 960x720 pictures, 0.2 s a pass at /D1 /B10"},  // (3 x 2 + 10) / 70.086 s
      {{"-d", "3", "-p", "2", "-s", "1"}, "3 frames as 320x200 pictures, 0.3 s a pass at /D3 /B10, 2 passes"},
  };
  for (const auto& [options, summary] : cases) {
    Arguments arguments{"export", movie, "-o", output};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliRun run = RunCli(arguments);
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, output + ": " + summary + ", " + std::to_string(ReadFile(output).size()) + " bytes\n");
  }
  EXPECT_EQ(RunCli({"export", movie, "-q", "-o", output}).Err, "");
}

TEST(Export, ABadMovieOrCommandLineIsNamedAndLeavesNoOutput) {
  ScratchDir dir;
  const std::string movie = dir.Path("m.cmv"), output = dir.Path("out.gif");
  Bytes cut = MovieBytes(3, 2, 2, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
  cut.resize(cut.size() - 1);
  WriteFile(dir.Path("cut.cmv"), cut);
  WriteFile(movie, MovieBytes(1, 2, 2, {{1, 1, 1, 1}}));
  WriteFile(dir.Path("empty.cmv"), MovieBytes(0, 2, 2, {}));
  WriteTextFile(dir.Path("text.cmv"), "hello, world");
  struct Case {
    Arguments Words;
    int Code;
    std::string Error;
  };
  const Case cases[] = {
      {{"export", movie}, 2, "no output given"},
      {{"export", "-o", output}, 2, "no movie given"},
      {{"export", movie, "-o", dir.Path("out.avi")}, 2, "name the output .gif, .png, .mp4, .webm or .html"},
      {{"export", movie, "--type", "3", "-o", output}, 2, "'--type' takes dither or pixel"},
      {{"export", movie, "--scale", "9", "-o", output}, 2, "'--scale' takes a whole number from 1 to 8"},
      {{"export", movie, "--passes", "0", "-o", output}, 2, "'--passes' takes a whole number from 1 to 65535"},
      {{"export", dir.Path("cut.cmv"), "-o", output}, 255, "cut.cmv: incomplete movie: holds 2 of its 3 frames"},
      {{"export", dir.Path("text.cmv"), "-o", output}, 255, "text.cmv: not a chunk movie"},
      {{"export", dir.Path("none.cmv"), "-o", output}, 255, "none.cmv: no such file"},
      {{"export", dir.Path("empty.cmv"), "--repeat-delay", "0", "-o", output}, 255, "nothing to show"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.Words);
    EXPECT_EQ(run.Code, c.Code) << c.Error;
    EXPECT_TRUE(Contains(run.Err, c.Error)) << run.Err;
    EXPECT_FALSE(FileExists(output)) << c.Error;
  }
}

// A pipe gives its bytes once: one pass is written from it, more are refused
// as soon as the header is read, before any output is made.
TEST(Export, FromAPipeOnePassIsWrittenAndMoreAreRefusedAtOnce) {
  ScratchDir dir;
  const Bytes movie = MovieBytes(2, 2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  const struct {
    unsigned Passes;
    int Code;
    std::string Error;
    std::size_t LeftInPipe;
  } cases[] = {
      {1, 0, "", 0},
      {2, 255, "pipe.cmv: more than one pass (--passes 2) needs a movie file that can be read again", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Passes);
    const std::string pipe = dir.Path("pipe.cmv"), output = dir.Path("out.gif");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Held open by the test, so the tool's open finds a writer; the whole movie fits in the pipe.
    const int end = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(end, 0);
    ASSERT_EQ(::write(end, movie.data(), movie.size()), static_cast<ssize_t>(movie.size()));
    const CliRun run = RunCli({"export", pipe, "--passes", std::to_string(c.Passes), "-o", output});
    std::uint8_t rest[64];
    const ssize_t left = ::read(end, rest, sizeof rest);
    ::close(end);
    ::unlink(pipe.c_str());
    EXPECT_EQ(run.Code, c.Code) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Error)) << run.Err;
    EXPECT_EQ(left < 0 ? 0 : static_cast<std::size_t>(left), c.LeftInPipe) << "bytes of the movie never read";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), c.Code == 0 ? 1 : 0)
        << "the output, or nothing at all";
    std::filesystem::remove(output);
  }
}

TEST(Export, AMovieWithoutFramesShowsTheBlackScreenForTheRepeatDelay) {
  if (std::string(PILLOW_PYTHON).empty()) GTEST_SKIP() << "no Python with Pillow";
  ScratchDir dir;
  WriteFile(dir.Path("empty.cmv"), MovieBytes(0, 2, 2, {}));
  const std::string output = dir.Path("empty.gif");
  ASSERT_EQ(
      RunCli({"export", dir.Path("empty.cmv"), "--scale", "1", "--repeat-delay", "35", "--passes", "2", "-o", output})
          .Code,
      0);
  const std::optional<Decoded> decoded = DecodeWithPillow(dir, output, ScreenPixels);
  ASSERT_TRUE(decoded);
  // The second pass's black screen repeats the first's, in the same frame.
  ASSERT_EQ(decoded->Frames.size(), 1u);
  EXPECT_EQ(decoded->Frames[0], Bytes(ScreenPixels, 0));
  EXPECT_NEAR(decoded->Milliseconds[0], 70 * 1000 * RetraceSeconds, 5);
}

TEST(Export, OneMomentIsTheSamePictureAsInTheAnimation) {
  // Fast output over 32 frames: every screen holds rows of the ones before,
  // so a moment's picture is right only when the screens before it were drawn.
  if (std::string(PILLOW_PYTHON).empty()) GTEST_SKIP() << "no Python with Pillow";
  ScratchDir dir;
  const std::string movie = SampleMovie(dir);
  const Arguments viewer = {"--fast", "--delay", "2", "--repeat-delay", "5"};
  Arguments animation = {"export", movie, "-o", dir.Path("ball.png"), "-q"};
  animation.insert(animation.end(), viewer.begin(), viewer.end());
  ASSERT_EQ(RunCli(animation).Code, 0);
  const std::optional<Decoded> frames = DecodeWithPillow(dir, dir.Path("ball.png"), 960 * 720);
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->Frames.size(), 32u);
  // Frame N shows from retrace 3 (N - 1) for 3 retraces; the last for 3 + 5.
  const struct {
    Arguments Moment;
    std::size_t Frame;  // from 1
  } cases[] = {
      {{"--frame", "1"}, 1},     {{"--frame", "17"}, 17}, {{"--frame", "32"}, 32},
      {{"--at", "0"}, 1},        {{"--at", "0.0427"}, 1}, {{"--at", "0.0429"}, 2},  // retrace 2.99 and 3.01
      {{"--at", "0:01.35"}, 32}, {{"--at", "1.4"}, 32},                             // retrace 94.6 and 98.1 of 101
  };
  for (const auto& c : cases) {
    Arguments arguments = {"export", movie, "-o", dir.Path("shot.png"), "-q"};
    arguments.insert(arguments.end(), viewer.begin(), viewer.end());
    arguments.insert(arguments.end(), c.Moment.begin(), c.Moment.end());
    const CliRun run = RunCli(arguments);
    ASSERT_EQ(run.Code, 0) << c.Moment[1] << ": " << run.Err;
    const std::optional<Decoded> shot = DecodeWithPillow(dir, dir.Path("shot.png"), 960 * 720);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->Frames.size(), 1u) << "one still picture";
    EXPECT_EQ(shot->Frames[0], frames->Frames[c.Frame - 1]) << c.Moment[0] << " " << c.Moment[1];
  }
}

TEST(Export, ANumberedNameWritesEveryShownScreenAsAPicture) {
  if (std::string(PILLOW_PYTHON).empty()) GTEST_SKIP() << "no Python with Pillow";
  ScratchDir dir;
  const std::string movie = SampleMovie(dir, 12);
  ASSERT_EQ(RunCli({"export", movie, "--scale", "1", "-q", "--passes", "2", "-o", dir.Path("ball.png")}).Code, 0);
  const std::optional<Decoded> frames = DecodeWithPillow(dir, dir.Path("ball.png"), ScreenPixels);
  ASSERT_TRUE(frames);
  const CliRun run = RunCli({"export", movie, "--scale", "1", "--passes", "2", "-o", dir.Path("seq/f%03d.png")});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err, dir.Path("seq/f%03d.png") + ": 24 pictures, " + dir.Path("seq/f001.png") + " to " +
                         dir.Path("seq/f024.png") + ", 320x200\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("seq")), {}), 24);
  for (std::size_t i = 0; i < 24; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "seq/f%03zu.png", i + 1);
    const std::optional<Decoded> shot = DecodeWithPillow(dir, dir.Path(name), ScreenPixels);
    ASSERT_TRUE(shot) << name;
    EXPECT_EQ(shot->Frames, std::vector<Bytes>{frames->Frames[i]}) << name;
  }
}

TEST(Export, AMomentOutsideTheMovieOrInAnotherKindOfFileIsRefused) {
  ScratchDir dir;
  const std::string movie = dir.Path("two.cmv");
  WriteFile(movie, MovieBytes(2, 2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}}));
  const struct {
    Arguments Options;
    int Code;
    std::string Err;
  } cases[] = {
      {{"--frame", "3", "-o", dir.Path("s.png")},
       255,
       "chunkmovie: " + movie + ": has 2 frames: --frame 3 is not one of them\n"},
      {{"--at", "0.3", "-o", dir.Path("s.png")},
       255,
       "chunkmovie: " + movie + ": --at 0.3 s is past the end: it plays 0.20 s\n"},
      {{"--frame", "0", "-o", dir.Path("s.png")}, 2, "option '--frame' takes a whole number from 1 to 65535"},
      {{"--frame", "1", "-o", dir.Path("s.gif")}, 2, "--frame and --at write one PNG picture (-o NAME.png)"},
      {{"--at", "0", "-o", dir.Path("s%d.png")}, 2, "--frame and --at write one picture; a numbered name"},
      {{"--at", "0", "--frame", "1", "-o", dir.Path("s.png")}, 2, "give one of --frame and --at, not both"},
  };
  for (const auto& c : cases) {
    Arguments arguments = {"export", movie};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, c.Code) << c.Options[0];
    EXPECT_TRUE(Contains(run.Err, c.Err)) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(c.Options.back())) << c.Options[0];
  }
}

}  // namespace
