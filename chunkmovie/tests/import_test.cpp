// chunkmovie import on real files that ffmpeg and ImageMagick make here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <numeric>
#include <set>
#include <thread>

#include "chunkmovie/tests/tool_files.h"
#include "creator/frameforge.h"
#include "tests/under_sanitizer.h"
#include "unpacker/framesplit.h"

namespace {

// The inputs, made once for every test of the file.
class Import : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MediaToolsInstalled()) return;
    media = new ScratchDir;
    const auto make = [](const std::string& command) {
      if (!RunShell("cd " + Quoted(media->Root().string()) + " && " + command)) {
        throw std::runtime_error("could not make a test file: " + command);
      }
    };
    // A 2 s 16:9 video, a white 16:9 video and one of 4:3 pixels that is seen 16:9.
    make("ffmpeg -v error -f lavfi -i testsrc=s=160x90:d=2:r=25 -pix_fmt yuv420p clip.mp4");
    make("ffmpeg -v error -f lavfi -i color=white:s=160x90:d=0.2:r=25 -pix_fmt yuv420p white.mp4");
    make("ffmpeg -v error -f lavfi -i color=white:s=120x90:d=0.2:r=25 -vf setsar=4/3 -pix_fmt yuv420p wide.mp4");
    // A 320x200 video to compare levels with, four pixels a chunk each way.
    make("ffmpeg -v error -f lavfi -i testsrc=s=320x200:d=0.2:r=25 -pix_fmt yuv420p levels.mp4");
    // The same shown upright after a turn, as a phone tags its videos: filmed on its side or upside down.
    make("ffmpeg -v error -f lavfi -i testsrc=s=200x320:d=0.2:r=25 -pix_fmt yuv420p side.mp4");
    for (const std::string turn : {"90", "270"}) {
      make("ffmpeg -v error -i side.mp4 -c copy -metadata:s:v:0 rotate=" + turn + " turned" + turn + ".mp4");
    }
    make("ffmpeg -v error -i levels.mp4 -c copy -metadata:s:v:0 rotate=180 turned180.mp4");
    // An animated GIF of one second at 10 pictures a second.
    make("ffmpeg -v error -f lavfi -i testsrc=s=64x48:d=1:r=10 anim.gif");
    // A 64x48 picture, white above and orange below, as still pictures and
    // as one second at 10 pictures a second in an animated PNG and the
    // other containers.
    make("convert -size 64x24 xc:white -size 64x24 xc:'rgb(255,128,0)' -append halves.png");
    make("convert halves.png halves.jpg && convert halves.png halves.bmp && convert halves.png halves.pcx");
    for (const std::string file : {"-f apng anim.png", "-c:v libvpx halves.webm", "halves.mkv", "halves.avi"}) {
      make("ffmpeg -v error -loop 1 -framerate 10 -t 1 -i halves.png " + file);
    }
    // A numbered sequence of three, a square white picture, ImageMagick's rose and a gradient.
    make(
        "convert -size 32x32 xc:gray20 seq1.png && convert -size 32x32 xc:gray50 seq2.png && "
        "convert -size 32x32 xc:gray80 seq3.png");
    make("convert -size 100x100 xc:white square.png");
    make("convert -size 64x32 xc:black -fill white -draw 'rectangle 0,0 15,7' photo.jpg");  // white top left
    make("cp square.png 'odd%d.png'");  // a picture whose own name reads as a numbered pattern
    make("cp seq1.png late0100.png && cp seq2.png late0101.png");  // a sequence numbered from 100
    make("convert rose: rose.png");
    make("convert -size 200x320 gradient:white-black -rotate 90 gradient.png");
    make("ffmpeg -v error -f lavfi -i sine=d=0.5 sound.wav");
    make("echo hello | tee text.txt");
    // A second of video written through a pipe: the file does not say how long it lasts.
    make("ffmpeg -v error -f lavfi -i testsrc=s=64x48:d=1:r=10 -f matroska - | tee piped.mkv");  // tee, as the output
                                                                                                 // of a made command
                                                                                                 // goes to /dev/null
    // Twenty pictures a nanosecond apart, and 100,000 one-pixel pictures on a 4096x4096 screen.
    make(
        "ffmpeg -v error -f lavfi -i testsrc=s=64x48:d=0.8:r=25 -bsf:v setts=ts=N -video_track_timescale 1000000000 "
        "rate1e9.mp4");
    make("python3 " + Quoted(CHUNKMOVIE_SOURCE_DIR "/chunkmovie/tests/tiny_frames_gif.py") + " 100000 4096 tiny.gif");
    // Pictures of 67 megapixels in a small file: grey, and 16-bit RGBA (538 MB decoded); a JPEG of 72.
    const std::string large = "python3 " + Quoted(CHUNKMOVIE_SOURCE_DIR "/chunkmovie/tests/large_png.py");
    make(large + " 8200 8200 8 grey grey67.png && " + large + " 8200 8200 16 rgba rgba67.png");
    make("ffmpeg -v error -f lavfi -i color=gray:s=9000x8000 -frames:v 1 -pix_fmt yuvj420p large.jpg");
    // A video whose colour space is number 88, which no standard has, and the same in standard definition's (6).
    make(
        "ffmpeg -v error -f lavfi -i testsrc=s=64x48:d=0.2:r=10 -c:v mpeg4 -colorspace bt709 -color_primaries bt709 "
        "-color_trc bt709 -movflags +write_colr space.mov");
    make(
        "python3 -c \"d = open('space.mov', 'rb').read(); i = d.index(b'colrnclc') + 12; "
        "[open('space%d.mov' % n, 'wb').write(d[:i] + bytes([0, n]) + d[i + 2:]) for n in (6, 88)]\"");
    // Files a broken-off copy leaves: empty, a video without its index, a picture without its pixels.
    make(
        "truncate -s 0 empty.png && cp clip.mp4 cut.mp4 && truncate -s 3000 cut.mp4 && cp rose.png cut.png && "
        "truncate -s 100 cut.png");
  }
  static void TearDownTestSuite() {
    delete media;
    media = nullptr;
  }
  void SetUp() override {
    if (media == nullptr) GTEST_SKIP() << "ffmpeg or ImageMagick is not installed";
  }

  static std::string In(const std::string& name) { return media->Path(name); }
  std::string Out(const std::string& name) const { return out.Path(name); }

  // Imports and reads the movie back; the run must succeed.
  Movie Imported(Arguments arguments) const {
    arguments.insert(arguments.begin(), "import");
    arguments.insert(arguments.end(), {"-o", Out("m.cmv"), "-q"});
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    return ReadMovie(Out("m.cmv"));
  }

  static ScratchDir* media;
  ScratchDir out;
};
ScratchDir* Import::media = nullptr;

// Rows (or columns) of a frame holding anything but level 0.
int LitRows(const Movie& movie, const Bytes& frame) {
  int lit = 0;
  for (int row = 0; row < movie.Rows; ++row) {
    const auto start = frame.begin() + row * movie.Columns;
    lit += std::any_of(start, start + movie.Columns, [](std::uint8_t level) { return level != 0; });
  }
  return lit;
}
int LitColumns(const Movie& movie, const Bytes& frame) {
  int lit = 0;
  for (int column = 0; column < movie.Columns; ++column) {
    bool any = false;
    for (int row = 0; row < movie.Rows; ++row)
      any |= frame[static_cast<std::size_t>(row * movie.Columns + column)] != 0;
    lit += any;
  }
  return lit;
}

TEST_F(Import, SizesAndFrameCounts) {
  const struct {
    Arguments Given;
    int Columns, Rows;
    std::size_t Frames;
  } cases[] = {
      {{In("clip.mp4")}, 80, 50, 71},  // 2 s at 35.043: frames at 0 .. 1.998 s
      {{In("clip.mp4"), "--rate", "10"}, 80, 50, 20},
      {{In("clip.mp4"), "--start", "0.5", "-t", "1"}, 80, 50, 36},
      {{In("clip.mp4"), "--start", "0:01.5"}, 80, 50, 18},
      {{In("clip.mp4"), "--frames", "5"}, 80, 50, 5},
      {{In("clip.mp4"), "--size", "40x25"}, 40, 25, 71},
      {{In("clip.mp4"), "-s", "255x255", "-n", "2"}, 255, 255, 2},
      {{In("anim.gif")}, 80, 50, 36},    // an animated picture is timed like a video
      {{In("seq%d.png")}, 80, 50, 3},    // a numbered sequence: one frame a picture
      {{In("odd%d.png")}, 80, 50, 105},  // a file of that very name is that file, a still picture
      {{In("late%04d.png")}, 80, 50, 2},
      // A still picture is held 3 s by default, in frames of the movie's rate; --hold 0 is one frame.
      {{In("rose.png"), In("seq%d.png"), In("clip.mp4"), "-r", "10"}, 80, 50, 30 + 3 + 20},
      {{In("rose.png")}, 80, 50, 105},  // 3 s at the viewer's pace, 35.043 frames a second
      {{In("rose.png"), In("square.png"), In("photo.jpg"), "--hold", "0.5"}, 80, 50, 3 * 18},  // a slideshow
      {{In("rose.png"), In("rose.png"), "--hold", "0"}, 80, 50, 2},
      {{In("rose.png"), "-t", "2"}, 80, 50, 70},  // without --hold, -t holds a still
      {{In("rose.png"), In("clip.mp4"), "-t", "1", "--hold", "2"}, 80, 50, 70 + 36},  // -t for the video
      {{In("seq%d.png"), "--hold", "2"}, 80, 50, 3},                                  // a sequence: one frame a picture
      {{In("rose.png"), "--hold", "1", "--frames", "10"}, 80, 50, 10},
  };
  for (const auto& c : cases) {
    const Movie movie = Imported(c.Given);
    EXPECT_EQ(movie.Columns, c.Columns) << c.Given[0] << " " << c.Given.size();
    EXPECT_EQ(movie.Rows, c.Rows) << c.Given[0] << " " << c.Given.size();
    EXPECT_EQ(movie.Frames.size(), c.Frames) << c.Given[0] << " " << c.Given.size();
    EXPECT_EQ(movie.HeaderFrames, c.Frames) << "the header counts the frames written";
  }
}

TEST_F(Import, EveryKindOfFileIsReadWithItsFramesAndLevels) {
  // The white and orange halves: 4:3 fills the frame, white is level 15 and
  // orange 6 (0.2126 + 0.7152 x 0.2159 = 0.367 of white's light, 5.87/16).
  // A video or animated picture of one second gives 36 frames at 35.043 a
  // second; a still picture one. The two rows of chunks at the edge may blend.
  const struct {
    std::string Name;
    std::size_t Frames;
  } cases[] = {
      {"anim.png", 36},  {"halves.webm", 36}, {"halves.mkv", 36}, {"halves.avi", 36},
      {"halves.jpg", 1}, {"halves.bmp", 1},   {"halves.pcx", 1},  {"halves.png", 1},
  };
  for (const auto& c : cases) {
    const Movie movie = Imported({In(c.Name), "--look", "linear", "--hold", "0"});
    EXPECT_EQ(movie.Columns, 80) << c.Name;
    EXPECT_EQ(movie.Rows, 50) << c.Name;
    ASSERT_EQ(movie.Frames.size(), c.Frames) << c.Name;
    for (std::size_t frame = 0; frame < movie.Frames.size(); ++frame) {
      for (int row = 0; row < 50; ++row) {
        if (row == 24 || row == 25) continue;
        const auto start = movie.Frames[frame].begin() + row * 80;
        const std::uint8_t level = row < 25 ? 15 : 6;
        EXPECT_EQ(std::count(start, start + 80, level), 80)
            << c.Name << " frame " << frame << " row " << row << ": level " << int{*start} << ", not " << int{level};
      }
    }
  }
}

TEST_F(Import, PicturesKeepTheirShapeOnTheViewersScreen) {
  // The viewer's chunk is seen 1.2 times as tall as wide: 80x50 chunks fill a 4:3 screen.
  const struct {
    Arguments Given;
    int LitRows, LitColumns;
  } cases[] = {
      {{In("white.mp4")}, 38, 80},                   // 16:9: 80 / (16/9) / 1.2 = 37.5 rows
      {{In("wide.mp4")}, 38, 80},                    // 120x90 of 4:3 pixels is 16:9 too
      {{In("square.png")}, 50, 60},                  // 1:1: 50 x 1.2 = 60 columns
      {{In("white.mp4"), "--fit", "fill"}, 50, 80},  // cut at the sides instead
      {{In("white.mp4"), "--fit", "stretch"}, 50, 80},
      {{In("white.mp4"), "--size", "40x40"}, 19, 40},  // 40 / (16/9) / 1.2 = 18.75
  };
  for (const auto& c : cases) {
    const Movie movie = Imported(c.Given);
    ASSERT_FALSE(movie.Frames.empty());
    const Bytes& frame = movie.Frames[0];
    EXPECT_EQ(LitRows(movie, frame), c.LitRows) << c.Given[0] << " " << c.Given.size();
    EXPECT_EQ(LitColumns(movie, frame), c.LitColumns) << c.Given[0] << " " << c.Given.size();
    // The picture is in the middle: the bars on either side differ by one chunk at most.
    const int firstRow =
        static_cast<int>(std::find_if(frame.begin(), frame.end(), [](std::uint8_t level) { return level != 0; }) -
                         frame.begin()) /
        movie.Columns;
    EXPECT_LE(std::abs(2 * firstRow + c.LitRows - movie.Rows), 1) << c.Given[0];
  }
}

// sRGB-coded 0..255 to linear light 0..1.
double Linear(int coded) {
  const double value = coded / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The level a chunk of these pixels (RGB, or grey when channels is 1)
// should have: the nearest share of white to their mean linear luminance,
// each of R, G and B made linear and weighted 0.2126, 0.7152 and 0.0722.
int ReferenceLevel(const Bytes& pixels, int channels, int width, int x0, int y0, int w, int h) {
  double light = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const std::uint8_t* pixel = pixels.data() + static_cast<std::size_t>(channels * (y * width + x));
      light += channels == 1 ? Linear(pixel[0])
                             : 0.2126 * Linear(pixel[0]) + 0.7152 * Linear(pixel[1]) + 0.0722 * Linear(pixel[2]);
    }
  }
  light /= w * h;
  int best = 0;
  for (int level = 1; level <= 15; ++level) {
    const double share = level == 15 ? 1.0 : level / 16.0;
    const double bestShare = best == 15 ? 1.0 : best / 16.0;
    if (std::abs(share - light) < std::abs(bestShare - light)) best = level;
  }
  return best;
}

TEST_F(Import, LevelsFollowTheDecodersColoursInLinearLight) {
  // 320x200 pictures stretched onto 80x50: every chunk is a 4x4 block of pixels.
  // The video's colour bars and gradients take the road of its own 4:2:0
  // planes; the 16-bit grey gradient is read as ffmpeg's grey has it.
  // ffmpeg shows a turned video upright, and so must the movie.
  const struct {
    std::string Name, Format;
    int Channels;
  } cases[] = {{"levels.mp4", "rgb24", 3},
               {"gradient.png", "gray", 1},
               {"turned90.mp4", "rgb24", 3},
               {"turned180.mp4", "rgb24", 3},
               {"turned270.mp4", "rgb24", 3}};
  for (const auto& [name, format, channels] : cases) {
    const Bytes pixels = FfmpegPixels(In(name), format, channels, 320, 200);
    const Movie movie = Imported({In(name), "--fit", "stretch", "-n", "1", "--look", "linear"});
    ASSERT_EQ(movie.Frames.size(), 1u);
    int exact = 0;
    for (int row = 0; row < 50; ++row) {
      for (int column = 0; column < 80; ++column) {
        const int level = movie.Frames[0][static_cast<std::size_t>(row * 80 + column)];
        const int reference = ReferenceLevel(pixels, channels, 320, column * 4, row * 4, 4, 4);
        EXPECT_LE(std::abs(level - reference), 1) << name << " chunk " << column << "," << row;
        exact += level == reference;
      }
    }
    EXPECT_GE(exact, 4000 * 95 / 100) << name << ": nearly every chunk exactly";
  }
}

TEST_F(Import, ColoursGiveTheLevelOfTheirLinearLuminance) {
  // Luminance = 0.2126 R + 0.7152 G + 0.0722 B of the linear channels; the
  // level is the nearest of L/16 (15: 1). sRGB 128 is 0.2159 linear.
  //   red     0.2126          = 3.40/16  -> 3   (the luma's grey would give 1)
  //   lime    0.7152          = 11.44/16 -> 11  (luma: 5)
  //   blue    0.0722          = 1.16/16  -> 1   (luma: 0)
  //   yellow  0.9278          = 14.84/16 -> 14  (luma: 12; 15 is 16/16, further)
  //   violet  0.2126 x 0.2159 + 0.0722 = 0.1181 = 1.89/16 -> 2  (luma: 1)
  //   orange  0.2126 + 0.7152 x 0.2159 = 0.3670 = 5.87/16 -> 6  (luma: 5)
  //   grey 200  0.5776        = 9.24/16  -> 9   (a grey is its own luminance)
  const struct {
    std::string Hex;
    int Level;
  } colours[] = {
      {"FF0000", 3}, {"00FF00", 11}, {"0000FF", 1}, {"FFFF00", 14}, {"8000FF", 2}, {"FF8000", 6}, {"C8C8C8", 9},
  };
  // Each colour in the ways a decoder hands pictures over: RGB, limited-range
  // 4:2:0 video, full-range JPEG, interleaved chroma and 10-bit video.
  const std::string encodings[] = {
      "convert -size 32x20 xc:'#HEX' flat.png",
      "ffmpeg -v error -y -f lavfi -i color=0xHEX:s=32x20:d=0.04 -pix_fmt yuv420p flat.mp4",
      "convert -size 32x20 xc:'#HEX' -quality 95 flat.jpg",
      "ffmpeg -v error -y -f lavfi -i color=0xHEX:s=32x20:d=0.04 -pix_fmt nv12 -c:v rawvideo flat.nut",
      "ffmpeg -v error -y -f lavfi -i color=0xHEX:s=32x20:d=0.04 -pix_fmt yuv422p10le -c:v rawvideo flat10.nut",
  };
  for (const auto& colour : colours) {
    for (std::string command : encodings) {
      command.replace(command.find("HEX"), 3, colour.Hex);
      const std::string file = command.substr(command.rfind(' ') + 1);
      ASSERT_TRUE(RunShell("cd " + Quoted(out.Root().string()) + " && " + command)) << command;
      const Movie movie = Imported({Out(file), "--fit", "stretch", "-n", "1", "--look", "linear"});
      ASSERT_EQ(movie.Frames.size(), 1u) << command;
      const Bytes& frame = movie.Frames[0];
      EXPECT_EQ(std::count(frame.begin(), frame.end(), colour.Level), 4000)
          << command << ": level " << int{frame[0]} << ", not " << colour.Level;
    }
  }
}

TEST_F(Import, LevelsAreLinearLightNotCodedValues) {
  // sRGB grey 128 is 21.6% of white's light: 3.5 of 16 pixels, level 3 (not 7 or 8).
  const struct {
    std::string Colour;
    Arguments Options;
    int Level;
  } cases[] = {
      {"black", {}, 0},
      {"white", {}, 15},
      {"rgb(128,128,128)", {}, 3},
      {"rgb(188,188,188)", {}, 8},   // 50.3% of white's light
      {"rgb(250,250,250)", {}, 15},  // 95.5%: nearer all 16 pixels than 14
      {"rgb(128,128,128)", {"--gamma", "2.2"}, 8},
      {"black", {"--invert"}, 15},
      {"white", {"--invert"}, 0},
      {"rgb(128,128,128)", {"--levels", "auto"}, 3},  // one grey alone has no range to stretch: as it is
  };
  for (const auto& c : cases) {
    const std::string picture = Out("flat.png");
    ASSERT_TRUE(RunShell("convert -size 16x10 xc:'" + c.Colour + "' " + Quoted(picture)));
    Arguments given = {picture, "--fit", "stretch", "--look", "linear", "--hold", "0"};
    given.insert(given.end(), c.Options.begin(), c.Options.end());
    const Movie movie = Imported(given);
    ASSERT_EQ(movie.Frames.size(), 1u);
    EXPECT_EQ(movie.Frames[0], Bytes(4000, static_cast<std::uint8_t>(c.Level))) << c.Colour << " " << c.Options.size();
  }
}

TEST_F(Import, TheDefaultLookKeepsADarkPicturesShadowsAndGammaPicksTheLinearOne) {
  // A dark gradient, sRGB 0 to 77 from left to right: the linear look shows it as levels 0 and 1.
  ASSERT_TRUE(RunShell("convert -size 50x80 gradient:'rgb(77,77,77)'-black -rotate -90 " + Quoted(Out("dark.png"))));
  const auto levelsOf = [](const Movie& movie) {
    return std::set<std::uint8_t>(movie.Frames[0].begin(), movie.Frames[0].end());
  };
  const Movie scene = Imported({Out("dark.png"), "--fit", "stretch"});
  EXPECT_EQ(scene.Frames, Imported({Out("dark.png"), "--fit", "stretch", "--look", "scene"}).Frames);
  EXPECT_GE(levelsOf(scene).size(), 3u);
  const Movie linear = Imported({Out("dark.png"), "--fit", "stretch", "--look", "linear"});
  EXPECT_EQ(levelsOf(linear), (std::set<std::uint8_t>{0, 1}));
  EXPECT_EQ(Imported({Out("dark.png"), "--fit", "stretch", "--gamma", "2"}).Frames,
            Imported({Out("dark.png"), "--fit", "stretch", "--look", "linear", "--gamma", "2"}).Frames);
}

TEST_F(Import, AutoLevelsStretchTheMoviesOwnRange) {
  // Two pictures, dark grey and middle grey: the darker becomes 0, the brighter 15.
  ASSERT_TRUE(RunShell("convert -size 16x10 xc:'rgb(40,40,40)' " + Quoted(Out("dark.png"))));
  ASSERT_TRUE(RunShell("convert -size 16x10 xc:'rgb(120,120,120)' " + Quoted(Out("mid.png"))));
  const Movie plain =
      Imported({Out("dark.png"), Out("mid.png"), "--fit", "stretch", "--look", "linear", "--hold", "0"});
  EXPECT_EQ(plain.Frames[0][0], 0);
  EXPECT_EQ(plain.Frames[1][0], 3);
  const Movie stretched =
      Imported({Out("dark.png"), Out("mid.png"), "--fit", "stretch", "--levels", "auto", "--hold", "0"});
  ASSERT_EQ(stretched.Frames.size(), 2u);
  EXPECT_EQ(stretched.Frames[0], Bytes(4000, 0));
  EXPECT_EQ(stretched.Frames[1], Bytes(4000, 15));
}

// The mean share of white over a frame, as the eye averages it.
double MeanShare(const Bytes& frame) {
  double sum = 0;
  for (std::uint8_t level : frame) sum += level == 15 ? 1.0 : level / 16.0;
  return sum / static_cast<double>(frame.size());
}

TEST_F(Import, DitherSpreadsTheLightBetweenNeighbouringLevels) {
  // Grey 156 is 33.2% of white's light, 5.32 of 16 pixels: between levels 5 and 6.
  ASSERT_TRUE(RunShell("convert -size 80x50 xc:'rgb(156,156,156)' " + Quoted(Out("flat.png"))));
  const double light = std::pow((156 / 255.0 + 0.055) / 1.055, 2.4);
  for (const std::string dither : {"none", "ordered", "diffusion"}) {
    const Movie movie = Imported({Out("flat.png"), "--fit", "stretch", "--dither", dither, "--hold", "0"});
    ASSERT_EQ(movie.Frames.size(), 1u);
    const Bytes& frame = movie.Frames[0];
    const auto [low, high] = std::minmax_element(frame.begin(), frame.end());
    if (dither == "none") {
      EXPECT_EQ(*low, *high) << "one flat level";
    } else {
      EXPECT_EQ(*high - *low, 1) << dither << ": two neighbouring levels";
      EXPECT_NEAR(MeanShare(frame), light, 0.005) << dither;
    }
  }
}

TEST_F(Import, TransparentPixelsAreDarkWhateverColourTheyHide) {
  // White pictures whose left half is see-through, the hidden colour white
  // too, and one whose left half is half see-through: over black as the bars
  // are, a viewer shows them black and sRGB 128 (level 3).
  ASSERT_TRUE(RunShell("cd " + Quoted(out.Root().string()) +
                       " && convert -size 32x64 xc:'rgba(255,255,255,0)' -size 32x64 xc:white +append PNG32:clear.png"
                       " && convert clear.png clear.gif"
                       " && convert -size 32x64 xc:'rgba(255,255,255,0.5)' -size 32x64 xc:white +append"
                       " PNG32:veiled.png"));
  const struct {
    std::string Name;
    int LeftLevel;
  } cases[] = {{"clear.png", 0}, {"clear.gif", 0}, {"veiled.png", 3}};
  for (const auto& c : cases) {
    const Movie movie = Imported({Out(c.Name), "--fit", "stretch", "--look", "linear", "--hold", "0"});
    ASSERT_EQ(movie.Frames.size(), 1u) << c.Name;
    for (int row = 0; row < movie.Rows; ++row) {
      for (int column = 0; column < movie.Columns; ++column) {
        const int level = movie.Frames[0][static_cast<std::size_t>(row * movie.Columns + column)];
        ASSERT_EQ(level, column < 40 ? c.LeftLevel : 15) << c.Name << " chunk " << column << "," << row;
      }
    }
  }
}

TEST_F(Import, PicturesGiveFrameforgeTheSameMovieByteForByte) {
  const std::string folder = Out("pictures");
  const Movie movie = Imported({In("clip.mp4"), In("rose.png"), "--size", "33x21", "-n", "12", "--pictures", folder});
  ASSERT_EQ(movie.Frames.size(), 12u);
  EXPECT_TRUE(FileExists(folder + "/00012.pcx"));
  EXPECT_FALSE(FileExists(folder + "/00013.pcx"));
  // The data file names the pictures as the folder was given, one a line.
  const Bytes list = ReadFile(folder + "/frames.txt");
  EXPECT_EQ(std::string(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(folder.size() + 12)),
            folder + "/00001.pcx\r\n");

  const ToolRun forged = RunTool(RunFrameForge, {folder + "/frames.txt", Out("forged.cmv")});
  EXPECT_EQ(forged.ExitCode, 0) << forged.Console;
  EXPECT_EQ(ReadFile(Out("forged.cmv")), ReadFile(Out("m.cmv")));
}

TEST_F(Import, PicturesOfLevelsComeBackByteForByte) {
  // Every level in frames of 33x21, split into pictures by framesplit: their
  // pixel values are levels, so import takes them as they are, whatever the look.
  std::vector<Bytes> frames;
  for (int frame = 0; frame < 5; ++frame) {
    Bytes levels(33 * 21);
    for (std::size_t chunk = 0; chunk < levels.size(); ++chunk) levels[chunk] = (frame * 3 + chunk * 7) % 16;
    frames.push_back(levels);
  }
  WriteFile(Out("SPLIT.CMV"), MovieBytes(5, 33, 21, frames));
  ASSERT_EQ(RunTool(RunFrameSplit, {Out("SPLIT.CMV")}).ExitCode, 0);
  ASSERT_TRUE(FileExists(Out("SPLIT4.pcx")));
  // The same pictures as PNGs with the palette, as ffmpeg writes them.
  ASSERT_TRUE(RunShell("cd " + Quoted(out.Root().string()) +
                       " && for i in 0 1 2 3 4; do ffmpeg -v error -i SPLIT$i.pcx SPLIT$i.png || exit 1; done"));
  const Bytes movie = ReadFile(Out("SPLIT.CMV"));
  const Arguments stills = {
      Out("SPLIT0.pcx"), Out("SPLIT1.pcx"), Out("SPLIT2.pcx"), Out("SPLIT3.pcx"), Out("SPLIT4.pcx"), "--hold", "0"};
  const struct {
    Arguments Given;
    std::string What;
  } cases[] = {
      {{Out("SPLIT%d.pcx")}, "a numbered sequence"},
      {stills, "stills"},
      {{Out("SPLIT%d.png")}, "PNGs"},
      {{Out("SPLIT%d.pcx"), "--look", "linear", "--gamma", "2", "--dither", "diffusion"}, "the linear look"},
  };
  for (const auto& c : cases) {
    Arguments given = c.Given;
    given.insert(given.end(), {"--size", "33x21"});
    Imported(given);
    EXPECT_EQ(ReadFile(Out("m.cmv")), movie) << c.What;
  }
  // At another size the pictures keep their shape as the movie's: 66x42 is the same frames, each chunk four.
  const Movie larger = Imported({Out("SPLIT%d.pcx"), "--size", "66x42"});
  ASSERT_EQ(larger.Frames.size(), 5u);
  for (int row = 0; row < 42; ++row) {
    for (int column = 0; column < 66; ++column) {
      ASSERT_EQ(larger.Frames[2][static_cast<std::size_t>(row * 66 + column)],
                frames[2][static_cast<std::size_t>(row / 2 * 33 + column / 2)])
          << column << "," << row;
    }
  }
}

TEST_F(Import, ItsOwnPicturesAndExportsComeBackByteForByte) {
  const std::string folder = Out("pictures");
  Imported({In("clip.mp4"), In("rose.png"), "--size", "33x21", "-n", "80", "--pictures", folder});
  const Bytes movie = ReadFile(Out("m.cmv"));
  Imported({folder + "/%05d.pcx", "--size", "33x21"});
  EXPECT_EQ(ReadFile(Out("m.cmv")), movie) << "the pictures";
  WriteFile(Out("first.cmv"), movie);
  for (const std::string kind : {"gif", "png"}) {
    const CliRun exported = RunCli({"export", Out("first.cmv"), "--crop", "--scale", "1", "--repeat-delay", "0", "-q",
                                    "-o", Out("shown." + kind)});
    ASSERT_EQ(exported.Code, 0) << exported.Err;
    Imported({Out("shown." + kind), "--size", "33x21", "--fit", "stretch", "-n", "80"});
    EXPECT_EQ(ReadFile(Out("m.cmv")), movie) << kind;
  }
}

TEST_F(Import, PicturesUseTheUnpackersGreyPalette) {
  const std::string folder = Out("pictures");
  Imported({In("rose.png"), "--pictures", folder});
  const Bytes picture = ReadFile(folder + "/00001.pcx");
  ASSERT_GT(picture.size(), 769u);
  const Bytes palette(picture.end() - 768, picture.end());
  for (int level = 0; level < 16; ++level) {
    const std::uint8_t grey = static_cast<std::uint8_t>(level == 0 ? 0 : (4 * level - 1) * 4);
    EXPECT_EQ(palette[static_cast<std::size_t>(3 * level)], grey) << level;
    EXPECT_EQ(palette[static_cast<std::size_t>(3 * level + 2)], grey) << level;
  }
}

// Nothing is left in the output folder but what was there before.
std::vector<std::string> Entries(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Root())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Import, BadInputIsNamedWithItsCauseAndLeavesNoOutput) {
  const struct {
    Arguments Given;
    int Code;
    std::string Err;
  } cases[] = {
      {{In("missing.mp4")}, 255, "chunkmovie: " + In("missing.mp4") + ": no such file\n"},
      {{In("text.txt")},
       255,
       "chunkmovie: " + In("text.txt") + ": not a picture or video that can be read (no decoder knows it)\n"},
      {{In("sound.wav")}, 255, "chunkmovie: " + In("sound.wav") + ": no video stream (is it an audio file?)\n"},
      {{In("empty.png")}, 255, "chunkmovie: " + In("empty.png") + ": is empty\n"},
      {{In("cut.mp4")},
       255,
       "chunkmovie: " + In("cut.mp4") +
           ": starts as a QuickTime / MOV file but cannot be opened (is it cut short or damaged?)\n"},
      {{In("rose.png"), In("cut.png")},
       255,
       "chunkmovie: " + In("cut.png") + ": holds no picture that can be decoded (is it cut short or damaged?)\n"},
      {{In("made.cmv")}, 255, "chunkmovie: " + In("made.cmv") + ": a chunk movie already (chunkplay plays it"},
      {{"http://127.0.0.1:9/clip.mp4"}, 255, "only files are read, not network addresses\n"},
      {{media->Root().string()}, 255, "chunkmovie: " + media->Root().string() + ": is a folder, not a file\n"},
      {{In("rose.png"), In("missing.png")}, 255, "chunkmovie: " + In("missing.png") + ": no such file\n"},
      {{In("seq%04d.png")},
       255,
       "chunkmovie: " + In("seq%04d.png") + ": no such file, nor pictures numbered as it says\n"},
      {{In("clip.mp4"), "--start", "5"},
       255,
       "chunkmovie: " + In("clip.mp4") + ": --start 5 s is past its end (it lasts 2.0 s)\n"},
      {{In("seq%d.png"), In("clip.mp4"), "--start", "1:00"},
       255,
       "chunkmovie: " + In("clip.mp4") + ": --start 60 s is past its end"},
      {{In("clip.mp4"), In("rose.png"), "--start", "1"},
       255,
       "chunkmovie: " + In("rose.png") +
           ": a still picture has no time for --start to go into (--hold sets how long it shows)\n"},
      {{In("piped.mkv"), "--start", "5"},
       255,
       "chunkmovie: " + In("piped.mkv") + ": --start 5 s is past its end (its pictures end at 1.0 s)\n"},
      {{In("clip.mp4"), "-s", "1x1", "-r", "40000"},
       255,
       "chunkmovie: " + In("clip.mp4") +
           ": more than 65535 frames, the most a movie holds (try --frames, --duration or a lower --rate)\n"},
      {{In("clip.mp4"), "--size", "0x50"},
       2,
       "option '--size' takes a size WxH in chunks, each from 1 to 255, not '0x50'"},
      {{In("clip.mp4"), "--size", "256x50"}, 2, "each from 1 to 255, not '256x50'"},
      {{In("clip.mp4"), "--size", "80"}, 2, "each from 1 to 255, not '80'"},
      {{In("clip.mp4"), "--fit", "crop"}, 2, "option '--fit' takes fit, fill or stretch, not 'crop'"},
      {{In("clip.mp4"), "--rate", "0"}, 2, "option '--rate' takes a number above 0, not '0'"},
      {{In("clip.mp4"), "--rate", "1e20"}, 2, "option '--rate' takes a number of at most 1000000, not '1e20'"},
      {{In("clip.mp4"), "--gamma", "1e300"}, 2, "option '--gamma' takes a number of at most 100, not '1e300'"},
      {{In("clip.mp4"), "--start", "1e30"}, 2, "option '--start' takes a time of at most 1000000000 s"},
      {{In("clip.mp4"), "-t", "1e30"}, 2, "option '--duration' takes a time of at most 1000000000 s"},
      {{In("clip.mp4"), "--start", "1:75"}, 2, "option '--start' takes a time in seconds"},
      {{In("clip.mp4"), "-t", "0"}, 2, "option '--duration' takes a time above 0, not '0'"},
      {{In("clip.mp4"), "--frames", "0"}, 2, "option '--frames' takes a whole number from 1 to 65535, not '0'"},
      {{In("clip.mp4"), "--dither", "random"}, 2, "takes none, ordered or diffusion, not 'random'"},
      {{In("clip.mp4"), "--size", "80x201", "--pictures", "p"}, 2, "frameforge takes pictures of at most 200 lines"},
      {{In("grey67.png")},
       255,
       "chunkmovie: " + In("grey67.png") +
           ": is a picture of 8200x8200 pixels (67 megapixels), more than the 64 import takes (--max-megapixels lets "
           "more through)\n"},
      {{In("rgba67.png"), "--max-megapixels", "66"}, 255, "(67 megapixels), more than the 66 import takes"},
      {{In("rose.png"), "--max-megapixels", "0"}, 2, "option '--max-megapixels' takes a whole number from 1 to 2000"},
      {{In("clip.mp4"), "--pictures", "pic\ndir"}, 2, "option '--pictures' takes a folder name without line breaks"},
  };
  WriteFile(In("made.cmv"), MovieBytes(1, 2, 1, {{3, 4}}));
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir.Path("m.cmv"), {1, 2, 3});  // an old movie of that name stays as it was
    Arguments arguments = {"import"};
    arguments.insert(arguments.end(), c.Given.begin(), c.Given.end());
    arguments.insert(arguments.end(), {"-o", dir.Path("m.cmv")});
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, c.Code) << c.Err;
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << "one line: " << run.Err;
    EXPECT_EQ(ReadFile(dir.Path("m.cmv")), (Bytes{1, 2, 3})) << c.Err;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"m.cmv"}) << c.Err;
  }
}

// A named pipe is read once: what cannot be decoded from it is told without
// opening it again, which would wait for a writer that never comes.
TEST_F(Import, APipeOfNoVideoIsToldWithoutWaitingForMore) {
  ScratchDir dir;
  const std::string pipe = dir.Path("pipe.mp4");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    const int end = ::open(pipe.c_str(), O_WRONLY);
    const std::string text(5000, 'x');
    if (end >= 0 && ::write(end, text.data(), text.size()) >= 0) ::close(end);
  });
  auto running = std::async(std::launch::async, [&] { return RunCli({"import", pipe, "-o", dir.Path("m.cmv")}); });
  const bool ended = running.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));  // lets each waiting open go on
  }
  writer.join();
  const CliRun run = running.get();
  EXPECT_TRUE(ended) << "import waited on the pipe";
  EXPECT_EQ(run.Code, 255);
  EXPECT_NE(run.Err.find(pipe + ": not a picture or video that can be read"), std::string::npos) << run.Err;
}

// However close its pictures follow each other, a video gives its first at time 0.
TEST_F(Import, AVideoOfPicturesANanosecondApartGivesItsFirstPicture) {
  const Movie movie = Imported({In("rate1e9.mp4")});
  ASSERT_EQ(movie.Frames.size(), 1u);
  EXPECT_EQ(movie.Frames[0], Imported({In("rate1e9.mp4"), "-n", "1"}).Frames[0]);
  EXPECT_GT(LitRows(movie, movie.Frames[0]), 0);
}

// A GIF whose 100,000 pictures would take an hour to decode says it lasts
// 10,000 s (the shortest delay a GIF is shown with is 1/10 s): more frames
// than a movie holds, refused before the work. A few of them are made at once.
TEST_F(Import, InputsOfFarTooManyFramesAreRefusedAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  const CliRun run = RunCli({"import", In("tiny.gif"), "-o", Out("m.cmv")});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(run.Code, 255);
  EXPECT_EQ(run.Err, "chunkmovie: " + In("tiny.gif") +
                         ": more than 65535 frames, the most a movie holds (try --frames, --duration or a lower "
                         "--rate)\n");
  EXPECT_FALSE(FileExists(Out("m.cmv")));
  EXPECT_EQ(Imported({In("tiny.gif"), "-n", "3", "-s", "8x8"}).Frames.size(), 3u);
}

// A colour space number that names none is read as standard definition's, as FFmpeg's conversions do.
TEST_F(Import, AColourSpaceOfNoStandardIsStandardDefinitions) {
  const Movie odd = Imported({In("space88.mov")});
  EXPECT_EQ(odd.Frames, Imported({In("space6.mov")}).Frames);
  EXPECT_NE(odd.Frames, Imported({In("space.mov")}).Frames);
}

// A large photo is let through on request; a large JPEG is decoded at a
// quarter of its size, within the bound, and shows the same grey.
TEST_F(Import, LargePicturesAreTakenOnRequestOrAtAReducedSize) {
  const Movie grey =
      Imported({In("grey67.png"), "--max-megapixels", "100", "-s", "4x4", "--fit", "stretch", "--hold", "0"});
  ASSERT_EQ(grey.Frames.size(), 1u);
  const Movie jpeg = Imported({In("large.jpg"), "-s", "4x4", "--fit", "stretch", "--hold", "0"});
  ASSERT_EQ(jpeg.Frames.size(), 1u);
  EXPECT_EQ(jpeg.Frames[0], grey.Frames[0]);
  EXPECT_EQ(grey.Frames[0], Bytes(16, grey.Frames[0][0]));
}

// Memory that runs out while a picture is decoded is said to be the cause.
TEST_F(Import, MemoryThatRunsOutIsToldAsTheCause) {
  if (UnderSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
  const std::string command = "(ulimit -v 450000 && " + Quoted(CHUNKMOVIE_BINARY_DIR "/bin/chunkmovie") + " import " +
                              Quoted(In("rgba67.png")) + " --max-megapixels 100 -o " + Quoted(Out("m.cmv")) + " 2>" +
                              Quoted(Out("err")) + ")";
  EXPECT_FALSE(RunShell(command));
  const Bytes err = ReadFile(Out("err"));
  EXPECT_EQ(std::string(err.begin(), err.end()),
            "chunkmovie: " + In("rgba67.png") + ": not enough memory to decode its pictures\n");
  EXPECT_FALSE(FileExists(Out("m.cmv")));
}

TEST_F(Import, NeedsInputsAndAnOutput) {
  const std::pair<Arguments, std::string> cases[] = {
      {{"import", "-o", Out("m.cmv")}, "chunkmovie import: no input given (see 'chunkmovie import --help')\n"},
      {{"import", In("clip.mp4")},
       "chunkmovie import: no output given (add -o OUTPUT.cmv) (see 'chunkmovie import --help')\n"},
  };
  for (const auto& [arguments, message] : cases) {
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Err, message);
  }
}

TEST_F(Import, TellsWhatItWroteAndShowsProgressOnlyOnATerminal) {
  const Arguments arguments = {"import", In("clip.mp4"), "-o", Out("m.cmv")};
  const CliRun piped = RunCli(arguments);
  EXPECT_EQ(piped.Code, 0);
  // 71 frames of two retraces and ten before the repeat: 152 / 70.086 s.
  EXPECT_EQ(piped.Err, Out("m.cmv") + ": 71 frames of 80x50 chunks, 2.2 s a pass at /D1 /B10\n");
  const CliRun terminal = RunCli(arguments, true);
  EXPECT_NE(terminal.Err.find("/71 frames"), std::string::npos) << "a bar that knows the total: " << terminal.Err;
  EXPECT_TRUE(terminal.Err.ends_with("\r\x1b[K" + piped.Err)) << "the bar is gone before the summary";
  const CliRun quiet = RunCli({"import", In("clip.mp4"), "-o", Out("m.cmv"), "-q"}, true);
  EXPECT_EQ(quiet.Err, "");
}

TEST_F(Import, AVideoCutShortIsWarnedAboutWithWhereItsPicturesEnd) {
  // The first half of a 2 s MP4 whose index comes first, as a broken-off download leaves it.
  ASSERT_TRUE(RunShell("cd " + Quoted(out.Root().string()) + " && ffmpeg -v error -i " + Quoted(In("clip.mp4")) +
                       " -c copy -movflags +faststart cut.mp4 && truncate -s $(($(stat -c %s cut.mp4) / 2)) cut.mp4"));
  const CliRun run = RunCli({"import", Out("cut.mp4"), "-o", Out("m.cmv")});
  EXPECT_EQ(run.Code, 0) << run.Err;
  const std::string warning = "chunkmovie: warning: " + Out("cut.mp4") + ": its pictures end at ";
  EXPECT_TRUE(run.Err.starts_with(warning)) << run.Err;
  EXPECT_NE(run.Err.find(" s of the 2.0 s it says it lasts (is it cut short or damaged?)\n" + Out("m.cmv") + ": "),
            std::string::npos)
      << run.Err;
  const std::size_t frames = ReadMovie(Out("m.cmv")).Frames.size();
  EXPECT_GT(frames, 0u);
  EXPECT_LT(frames, 71u);
  EXPECT_EQ(RunCli({"import", Out("cut.mp4"), "-o", Out("m.cmv"), "-q"}).Err, "");
}

TEST_F(Import, AnExportedMovieComesBackFrameForFrame) {
  // Every frame shows for two retraces (35.043 a second, import's own rate)
  // and a dither chunk of level L has L white pixels of 16, so the movie's
  // rectangle pixel for pixel gives the movie back. The GIF rounds each
  // picture's time to a hundredth and the reader of the animated PNG sums
  // its delays rounded to a hundred-thousandth: a picture counts from a
  // little before its time. The
  // GIF lasts 1.43 s, its 50 frames' 1.4268 s rounded, so its last picture
  // is on show for one more frame.
  std::vector<Bytes> frames;
  for (int frame = 0; frame < 50; ++frame) {
    Bytes levels(6 * 4);
    for (std::size_t chunk = 0; chunk < levels.size(); ++chunk) {
      levels[chunk] = static_cast<std::uint8_t>((frame * 7 + chunk * 5) % 16);
    }
    frames.push_back(levels);
  }
  WriteFile(Out("movie.cmv"), MovieBytes(50, 6, 4, frames));
  for (const auto& [kind, count] : {std::pair<std::string, std::size_t>{"gif", 51}, {"png", 50}}) {
    const std::string shown = Out("shown." + kind);
    const CliRun exported =
        RunCli({"export", Out("movie.cmv"), "--crop", "--scale", "1", "--repeat-delay", "0", "-q", "-o", shown});
    ASSERT_EQ(exported.Code, 0) << exported.Err;
    const Movie movie = Imported({shown, "--size", "6x4", "--fit", "stretch"});
    ASSERT_EQ(movie.Frames.size(), count) << kind;
    for (std::size_t frame = 0; frame < count; ++frame) {
      EXPECT_EQ(movie.Frames[frame], frames[std::min(frame, frames.size() - 1)]) << kind << " frame " << frame;
    }
  }
}

// The JPEG with an EXIF orientation, as a phone writes a photo taken on its side.
Bytes WithOrientation(const Bytes& jpeg, std::uint8_t orientation) {
  // After the start-of-image marker (FF D8), an APP1 segment of 34 bytes: "Exif", then
  // a big-endian TIFF directory of one entry, the orientation, a 16-bit value.
  const std::uint8_t segment[] = {0xFF, 0xD8, 0xFF, 0xE1, 0, 34,          'E', 'x', 'i', 'f',  0,    0, 'M',
                                  'M',  0,    42,   0,    0, 0,           8,   0,   1,   0x01, 0x12, 0, 3,
                                  0,    0,    0,    1,    0, orientation, 0,   0,   0,   0,    0,    0};
  Bytes marked;
  marked.reserve(sizeof segment + jpeg.size());
  for (const std::uint8_t byte : segment) marked.push_back(byte);
  for (std::size_t at = 2; at < jpeg.size(); ++at) marked.push_back(jpeg[at]);
  return marked;
}

TEST_F(Import, APhotoIsTurnedAsItsOrientationSays) {
  // The white top-left corner of the picture, where each EXIF orientation
  // puts it upright: mirrored (2, 4), turned (3, 6, 8) or both (5, 7).
  enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };
  const struct {
    std::uint8_t Orientation;
    Corner Bright;
  } cases[] = {{1, TopLeft}, {2, TopRight}, {3, BottomRight}, {4, BottomLeft},
               {5, TopLeft}, {6, TopRight}, {7, BottomRight}, {8, BottomLeft}};
  for (const auto& c : cases) {
    WriteFile(Out("turned.jpg"), WithOrientation(ReadFile(In("photo.jpg")), c.Orientation));
    const Movie movie = Imported({Out("turned.jpg"), "--size", "16x8", "--fit", "stretch", "--hold", "0"});
    ASSERT_EQ(movie.Frames.size(), 1u);
    const auto at = [&](int column, int row) { return movie.Frames[0][static_cast<std::size_t>(row * 16 + column)]; };
    const int corners[] = {at(0, 0), at(15, 0), at(15, 7), at(0, 7)};
    for (int corner = TopLeft; corner <= BottomLeft; ++corner) {
      EXPECT_EQ(corners[corner], corner == c.Bright ? 15 : 0)
          << "orientation " << int(c.Orientation) << ", corner " << corner;
    }
  }
}

TEST_F(Import, AVideoDamagedInsideIsWarnedAboutWithTheDamagedPiecesPassedOver) {
  // 2000 bytes in the middle of the pictures' data overwritten, as a bad disk or copy leaves them.
  ASSERT_TRUE(RunShell("cd " + Quoted(out.Root().string()) + " && cp " + Quoted(In("clip.mp4")) +
                       " damaged.mp4 && head -c 2000 /dev/zero | tr '\\0' '\\377' | dd of=damaged.mp4 bs=1"
                       " seek=$(($(stat -c %s damaged.mp4) / 3)) conv=notrunc"));
  ASSERT_NE(ReadFile(Out("damaged.mp4")), ReadFile(In("clip.mp4")));
  const CliRun run = RunCli({"import", Out("damaged.mp4"), "-o", Out("m.cmv")});
  EXPECT_EQ(run.Code, 0) << run.Err;
  const std::string warning = "chunkmovie: warning: " + Out("damaged.mp4") + ": ";
  EXPECT_TRUE(run.Err.starts_with(warning)) << run.Err;
  EXPECT_NE(run.Err.find(" of its pictures w"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(" passed over (is the file damaged?)\n" + Out("m.cmv") + ": "), std::string::npos) << run.Err;
  EXPECT_EQ(RunCli({"import", Out("damaged.mp4"), "-o", Out("m.cmv"), "-q"}).Err, "");
}

TEST_F(Import, ALargerSizeThanTheScreenIsWarnedAbout) {
  const CliRun run = RunCli({"import", In("rose.png"), "-o", Out("m.cmv"), "-s", "81x50"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(run.Err.starts_with("chunkmovie: warning: the viewer shows only the top-left 80x50 chunks")) << run.Err;
}

TEST_F(Import, AStillPlaysForItsFrameAndTheRepeatDelay) {
  // One frame of two retraces and ten before the repeat: 12 / 70.086 s.
  EXPECT_EQ(RunCli({"import", In("rose.png"), "--hold", "0", "-o", Out("m.cmv")}).Err,
            Out("m.cmv") + ": 1 frame of 80x50 chunks, 0.2 s a pass at /D1 /B10\n");
}

TEST_F(Import, MoreFramesThanChunkplayHoldsAreWarnedAbout) {
  const std::string warning =
      "chunkmovie: warning: 16381 frames, more than the 16380 chunkplay holds: it will not "
      "play this movie (error 214); export and info still take it\n";
  for (const auto& [frames, warned] : {std::pair{"16380", false}, std::pair{"16381", true}}) {
    const CliRun run =
        RunCli({"import", In("clip.mp4"), "-o", Out("m.cmv"), "-s", "1x1", "--rate", "9000", "--frames", frames});
    EXPECT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Err.ends_with(warning), warned) << run.Err;
  }
}

TEST_F(Import, AnOutputNamedAsAPictureOrVideoIsRefusedAndAnotherExtensionWarnedAbout) {
  const struct {
    std::string Name;
    int Code;
    std::string Err;  // the start of standard error
  } cases[] = {
      {"x.gif", 2,
       "chunkmovie import: '" + Out("x.gif") +
           "' names a picture, a video or a web page, but a chunk movie is written here: name it .cmv ('chunkmovie "
           "export "
           "MOVIE.cmv -o " +
           Out("x.gif") + "' makes one of a movie)"},
      {"x.JPG", 2, "chunkmovie import: '" + Out("x.JPG") + "' names a picture, a video or a web page"},
      {"x.jpg", 2, "chunkmovie import: '" + Out("x.jpg") + "' names a picture, a video or a web page"},
      {"x.mp4", 2, "chunkmovie import: '" + Out("x.mp4") + "' names a picture, a video or a web page"},
      {"x.html", 2, "chunkmovie import: '" + Out("x.html") + "' names a picture, a video or a web page"},
      {"x.dat", 0, "chunkmovie: warning: " + Out("x.dat") + ": a chunk movie is written under a name that does not"},
      {"X.CMV", 0, Out("X.CMV") + ": 105 frames"},
      {"movie", 0, Out("movie") + ": 105 frames"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli({"import", In("rose.png"), "-o", Out(c.Name)});
    EXPECT_EQ(run.Code, c.Code) << c.Name;
    EXPECT_TRUE(run.Err.starts_with(c.Err)) << run.Err;
    EXPECT_EQ(FileExists(Out(c.Name)), c.Code == 0) << c.Name;
  }
}

TEST_F(Import, AHoldWithoutAStillPictureIsWarnedAbout) {
  const std::string warning =
      "chunkmovie: warning: --hold: no input is a still picture (a numbered sequence gives one frame a picture)\n";
  const CliRun run = RunCli({"import", In("clip.mp4"), In("seq%d.png"), "--hold", "2", "-o", Out("m.cmv")});
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_TRUE(run.Err.starts_with(warning)) << run.Err;
  EXPECT_EQ(ReadMovie(Out("m.cmv")).Frames.size(), 71u + 3u);
  const CliRun still = RunCli({"import", In("clip.mp4"), In("rose.png"), "--hold", "2", "-o", Out("m.cmv")});
  EXPECT_EQ(still.Err.find("warning"), std::string::npos) << still.Err;
}

}  // namespace
