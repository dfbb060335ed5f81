// The GIF export's own coder, read back by FFmpeg's GIF decoder: every frame
// as a decoder composes it, and every delay, give the screens' pictures for
// the screens' times.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "chunkmovie/export/screen_encoder.h"
#include "chunkmovie/export/screen_geometry.h"
#include "chunkmovie/media/ffmpeg_helpers.h"
#include "lib/look/chunk_renderer.h"
#include "tests/test_files.h"

namespace {

constexpr std::size_t ScreenPixels = 320 * 200;

struct DecodedGif {
  std::vector<Bytes> Pictures;       // grey, each the whole picture as shown
  std::vector<std::int64_t> Delays;  // hundredths
  bool AllGrey = true;               // no pixel had a colour
};

// The GIF as FFmpeg's demuxer and decoder show it, with no delay replaced by a default.
DecodedGif DecodeWithFfmpeg(const std::string& path) {
  DecodedGif decoded;
  AVFormatContext* format = nullptr;
  AVDictionary* options = nullptr;
  FFmpeg().av_dict_set(&options, "min_delay", "0", 0);
  const int opened = FFmpeg().avformat_open_input(&format, path.c_str(), nullptr, &options);
  FFmpeg().av_dict_free(&options);
  if (opened < 0) {
    ADD_FAILURE() << "FFmpeg cannot open the GIF: " << AvError(opened);
    return decoded;
  }
  const AVCodec* decoder = nullptr;
  const int stream = FFmpeg().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  CodecPtr codec(FFmpeg().avcodec_alloc_context3(decoder));
  FFmpeg().avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar);
  EXPECT_EQ(FFmpeg().avcodec_open2(codec.get(), decoder, nullptr), 0);
  PacketPtr packet(FFmpeg().av_packet_alloc());
  FramePtr frame(FFmpeg().av_frame_alloc());
  auto take = [&] {
    while (FFmpeg().avcodec_receive_frame(codec.get(), frame.get()) == 0) {
      EXPECT_TRUE(frame->format == AV_PIX_FMT_BGRA || frame->format == AV_PIX_FMT_RGBA) << frame->format;
      Bytes picture;
      for (int y = 0; y < frame->height; ++y) {
        const std::uint8_t* row = frame->data[0] + std::ptrdiff_t{frame->linesize[0]} * y;
        for (int x = 0; x < frame->width; ++x) {
          const std::uint8_t* pixel = row + 4 * x;
          decoded.AllGrey = decoded.AllGrey && pixel[0] == pixel[1] && pixel[1] == pixel[2] && pixel[3] == 255;
          picture.push_back(pixel[1]);
        }
      }
      decoded.Pictures.push_back(std::move(picture));
      FFmpeg().av_frame_unref(frame.get());
    }
  };
  while (FFmpeg().av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == stream) {
      decoded.Delays.push_back(packet->duration);
      EXPECT_EQ(FFmpeg().avcodec_send_packet(codec.get(), packet.get()), 0);
      take();
    }
    FFmpeg().av_packet_unref(packet.get());
  }
  FFmpeg().avcodec_send_packet(codec.get(), nullptr);
  take();
  FFmpeg().avformat_close_input(&format);
  return decoded;
}

Bytes Noise(std::mt19937& random, std::vector<std::uint8_t> greys) {
  Bytes screen(ScreenPixels);
  for (std::uint8_t& pixel : screen) pixel = greys[random() % greys.size()];
  return screen;
}

// Pixels of a rectangle of the screen changed to greys drawn from `greys`.
Bytes Changed(Bytes screen, std::mt19937& random, int left, int top, int width, int height,
              std::vector<std::uint8_t> greys) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) screen[std::size_t(y * 320 + x)] = greys[random() % greys.size()];
  }
  return screen;
}

// A picture and the hundredths it is on show, from and until.
struct Seen {
  Bytes Picture;
  std::int64_t From = 0, Until = 0;
};

// Pictures in turn, each shown for its hundredths, with each run of equal pictures taken once.
void AddSeen(std::vector<Seen>& seen, Bytes picture, std::int64_t from, std::int64_t until) {
  if (!seen.empty() && seen.back().Picture == picture) {
    seen.back().Until = until;
  } else {
    seen.push_back({std::move(picture), from, until});
  }
}

// A screen and the retraces it is shown.
using ScreenAndRetraces = std::pair<const Bytes*, std::uint32_t>;

// The screens in turn from retrace 0, coded into a GIF by one thread and by
// three, which must give the same file; the path of that file.
std::string CodedByOneThreadAndByThree(const ScratchDir& dir, EncoderSettings settings,
                                       const std::vector<ScreenAndRetraces>& screens) {
  Bytes oneThread;
  std::string path;
  for (const unsigned threads : {1u, 3u}) {
    path = dir.Path(std::to_string(threads) + ".gif");
    settings.Threads = threads;
    ScreenEncoder encoder(path, "screens.gif", OutputKind::Gif, settings);
    std::uint64_t retrace = 0;
    for (const auto& [screen, retraces] : screens) {
      encoder.Add(screen->data(), retrace, retraces);
      retrace += retraces;
    }
    encoder.Finish();
    if (threads == 1) oneThread = ReadFile(path);
  }
  EXPECT_TRUE(ReadFile(path) == oneThread) << "the file depends on the number of threads";
  return path;
}

TEST(GifWriter, EveryMomentShowsItsScreenToTheNearestHundredthWithEachRepeatFoldedIntoOneFrame) {
  std::mt19937 random(25);
  const std::vector<std::uint8_t> blackAndWhite{0, 255};
  std::vector<std::uint8_t> everyGrey(256);
  for (int grey = 0; grey < 256; ++grey) everyGrey[std::size_t(grey)] = static_cast<std::uint8_t>(grey);
  struct Shown {
    Bytes Screen;
    std::uint32_t Retraces;
  };
  std::vector<Shown> screens;
  // Noise fills the coder's table of strings well before the picture ends.
  screens.push_back({Noise(random, blackAndWhite), 2});
  screens.push_back({screens.back().Screen, 1});  // the first screen repeated
  screens.push_back({Changed(screens.back().Screen, random, 300, 190, 20, 10, blackAndWhite), 3});  // the last corner
  Bytes inverse = screens.back().Screen;
  for (std::uint8_t& pixel : inverse) pixel = static_cast<std::uint8_t>(255 - pixel);
  screens.push_back({inverse, 2});
  screens.push_back({Changed(inverse, random, 10, 20, 200, 150, everyGrey), 5});
  screens.push_back({Changed(screens.back().Screen, random, 0, 0, 320, 60, {0, 40, 80, 200, 255}), 2});
  screens.push_back({Changed(screens.back().Screen, random, 0, 0, 320, 200, blackAndWhite), 1});
  // Chunks with a quarter of them drifting over a still background, as the
  // bench's movie: changed pixels among unchanged ones, which code shortest
  // as a mix of transparent pixels and their own colours.
  for (unsigned step = 0; step < 3; ++step) {
    Bytes levels(80 * 50), screen(ScreenPixels);
    for (unsigned y = 0; y < 50; ++y) {
      for (unsigned x = 0; x < 80; ++x) {
        const bool moving = ((x + step) / 16 + y / 16) % 4 == 0;
        levels[y * 80 + x] = static_cast<std::uint8_t>(moving ? (x + y + step) % 16 : (x * y) % 16);
      }
    }
    DrawFrame(ChunkCanvas{80, 50, &DitherChunks, screen.data()}, levels.data());
    screens.push_back({screen, 2});
  }
  // Still pictures of one retrace each (--delay 0), then small changes up to a
  // run's border (64 frames) and a repeat just past it.
  for (int repeat = 0; repeat < 4; ++repeat) screens.push_back({screens.back().Screen, 1});
  for (int frame = 10; frame <= 64; ++frame) {
    screens.push_back({Changed(screens.back().Screen, random, frame, frame, 8, 8, blackAndWhite), 2});
  }
  screens.push_back({screens.back().Screen, 2});
  screens.push_back({screens.back().Screen, 3});
  screens.push_back({Noise(random, blackAndWhite), 2});  // a cut
  // Longer in all than a GIF's longest delay (65535 hundredths) twice over.
  screens.push_back({screens.back().Screen, 100000});
  screens.push_back({Changed(screens.back().Screen, random, 0, 0, 5, 5, blackAndWhite), 300});
  screens.push_back({screens.back().Screen, 1});  // a repeat at the very end
  constexpr std::size_t LongPictureFrames = 3;

  const auto hundredth = [](std::uint64_t at) { return std::llround(static_cast<double>(at) * 100 / 70.086); };
  for (const PictureSize size : {PictureSize{320, 200}, PictureSize{960, 720}}) {
    SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
    EncoderSettings settings;
    settings.Area = {320, 200};
    settings.Size = size;
    const SharpScaler scaler(settings.Area, settings.Size);
    std::vector<Seen> expected;
    std::uint64_t retrace = 0;
    for (const Shown& shown : screens) {
      Bytes picture(std::size_t(size.Width) * std::size_t(size.Height));
      scaler.Scale(shown.Screen.data(), picture.data(), size.Width);
      AddSeen(expected, std::move(picture), hundredth(retrace), hundredth(retrace + shown.Retraces));
      retrace += shown.Retraces;
    }

    ScratchDir dir;
    std::vector<ScreenAndRetraces> timed;
    for (const Shown& shown : screens) timed.push_back({&shown.Screen, shown.Retraces});
    const DecodedGif decoded = DecodeWithFfmpeg(CodedByOneThreadAndByThree(dir, settings, timed));
    EXPECT_TRUE(decoded.AllGrey);
    ASSERT_EQ(decoded.Pictures.size(), decoded.Delays.size());
    // One frame a picture, and no more but where its delay would pass the longest.
    EXPECT_EQ(decoded.Pictures.size(), expected.size() + LongPictureFrames - 1);
    std::vector<Seen> seen;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < decoded.Pictures.size(); ++i) {
      EXPECT_LE(decoded.Delays[i], 65535);
      AddSeen(seen, decoded.Pictures[i], at, at + decoded.Delays[i]);
      at += decoded.Delays[i];
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_TRUE(seen[i].Picture == expected[i].Picture) << "picture " << i;
      EXPECT_EQ(seen[i].From, expected[i].From) << "picture " << i;
      EXPECT_EQ(seen[i].Until, expected[i].Until) << "picture " << i;
    }
  }
}

// Frames of a GIF: a picture's number, its delay in hundredths, and how many
// such frames follow one another.
struct Frames {
  int Picture;
  std::int64_t Delay;
  int Count = 1;
};

struct FoldCase {
  const char* What;
  std::vector<std::pair<int, std::uint32_t>> Screens;  // pictures in turn, with the retraces each is shown
  std::vector<Frames> Expected;
};

// Retrace r starts at hundredth round(r x 100 / 70.086): 1 at 1, 2 at 3, 3 at
// 4, 4 at 6, 6 at 9, 45931 at 65535 and 45932 at 65537.
const FoldCase FoldCases[] = {
    {"a movie of one screen", {{0, 2}}, {{0, 3}}},
    {"one screen repeated to the end", {{0, 2}, {0, 2}, {0, 2}}, {{0, 9}}},
    {"a change, its repeat, and back", {{0, 1}, {1, 1}, {1, 1}, {0, 1}}, {{0, 1}, {1, 3}, {0, 2}}},
    {"exactly the longest delay", {{0, 45931}}, {{0, 65535}}},
    {"a hundredth past the longest delay", {{1, 1}, {0, 45931}}, {{1, 1}, {0, 65535}, {0, 1}}},
    {"repeats that together pass the longest delay",
     {{0, 40000}, {0, 40000}, {1, 1}},
     {{0, 65535}, {0, 48610}, {1, 2}}},
    // 64 frames make a run: the next run starts with the picture after the long one,
    {"a long picture filling a run", {{0, 1}, {1, 2893644}, {2, 1}}, {{0, 1}, {1, 65535, 63}, {2, 2}}},
    // or with the long picture's last frame, a change following it.
    {"a long picture past a run", {{0, 1}, {1, 2893649}, {2, 1}}, {{0, 1}, {1, 65535, 63}, {1, 7}, {2, 2}}},
};

TEST(GifWriter, RepeatsFoldIntoOneFrameAndALongPictureTakesFramesOfTheLongestDelay) {
  std::mt19937 random(7);
  const std::vector<std::uint8_t> blackAndWhite{0, 255};
  const Bytes first = Noise(random, blackAndWhite);
  const std::vector<Bytes> pictures{first, Noise(random, blackAndWhite),
                                    Changed(first, random, 100, 100, 4, 4, blackAndWhite)};
  EncoderSettings settings;
  settings.Area = {320, 200};
  settings.Size = {320, 200};
  ScratchDir dir;
  for (const FoldCase& c : FoldCases) {
    SCOPED_TRACE(c.What);
    std::vector<int> expectedPictures;
    std::vector<std::int64_t> expectedDelays;
    for (const Frames& frames : c.Expected) {
      expectedPictures.insert(expectedPictures.end(), std::size_t(frames.Count), frames.Picture);
      expectedDelays.insert(expectedDelays.end(), std::size_t(frames.Count), frames.Delay);
    }
    std::vector<ScreenAndRetraces> timed;
    for (const auto& [picture, retraces] : c.Screens) timed.push_back({&pictures[std::size_t(picture)], retraces});
    const DecodedGif decoded = DecodeWithFfmpeg(CodedByOneThreadAndByThree(dir, settings, timed));
    EXPECT_EQ(decoded.Delays, expectedDelays);
    ASSERT_EQ(decoded.Pictures.size(), expectedPictures.size());
    for (std::size_t i = 0; i < expectedPictures.size(); ++i) {
      EXPECT_TRUE(decoded.Pictures[i] == pictures[std::size_t(expectedPictures[i])]) << "frame " << i;
    }
  }
}

}  // namespace
