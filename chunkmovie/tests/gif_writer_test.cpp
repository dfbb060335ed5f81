// The GIF export's own coder, read back by FFmpeg's GIF decoder: every frame
// as a decoder composes it, and every delay.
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

TEST(GifWriter, EveryFrameDecodesToItsScreenShownForItsTimeToTheNearestHundredth) {
  std::mt19937 random(25);
  const std::vector<std::uint8_t> blackAndWhite{0, 255};
  std::vector<std::uint8_t> everyGrey(256);
  for (int grey = 0; grey < 256; ++grey) everyGrey[std::size_t(grey)] = static_cast<std::uint8_t>(grey);
  struct Shown {
    const char* What;
    Bytes Screen;
    std::uint32_t Retraces;
  };
  std::vector<Shown> screens;
  // Noise fills the coder's table of strings well before the picture ends.
  screens.push_back({"the first screen", Noise(random, blackAndWhite), 2});
  screens.push_back({"no change", screens.back().Screen, 1});
  screens.push_back(
      {"a change in the last corner", Changed(screens.back().Screen, random, 300, 190, 20, 10, blackAndWhite), 3});
  Bytes inverse = screens.back().Screen;
  for (std::uint8_t& pixel : inverse) pixel = static_cast<std::uint8_t>(255 - pixel);
  screens.push_back({"every pixel changed", inverse, 2});
  screens.push_back({"every grey", Changed(inverse, random, 10, 20, 200, 150, everyGrey), 5});
  screens.push_back({"five greys", Changed(screens.back().Screen, random, 0, 0, 320, 60, {0, 40, 80, 200, 255}), 2});
  screens.push_back(
      {"black and white again", Changed(screens.back().Screen, random, 0, 0, 320, 200, blackAndWhite), 1});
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
    screens.push_back({"chunks", screen, 2});
  }
  screens.push_back({"a cut at the last screen", Noise(random, blackAndWhite), 300});

  struct Output {
    PictureSize Size;
    unsigned Threads;
  };
  for (const Output output : {Output{{320, 200}, 1}, Output{{960, 720}, 3}}) {
    SCOPED_TRACE(std::to_string(output.Size.Width) + "x" + std::to_string(output.Size.Height));
    ScratchDir dir;
    const std::string path = dir.Path("screens.gif");
    EncoderSettings settings;
    settings.Area = {320, 200};
    settings.Size = output.Size;
    settings.Threads = output.Threads;
    ScreenEncoder encoder(path, "screens.gif", OutputKind::Gif, settings);
    std::uint64_t retrace = 0;
    std::vector<std::int64_t> delays;
    for (const Shown& shown : screens) {
      encoder.Add(shown.Screen.data(), retrace, shown.Retraces);
      // Each frame starts at its exact time to the nearest hundredth.
      const auto hundredth = [](std::uint64_t at) { return std::llround(static_cast<double>(at) * 100 / 70.086); };
      delays.push_back(hundredth(retrace + shown.Retraces) - hundredth(retrace));
      retrace += shown.Retraces;
    }
    encoder.Finish();

    const DecodedGif decoded = DecodeWithFfmpeg(path);
    EXPECT_TRUE(decoded.AllGrey);
    EXPECT_EQ(decoded.Delays, delays);
    ASSERT_EQ(decoded.Pictures.size(), screens.size());
    const SharpScaler scaler(settings.Area, settings.Size);
    Bytes expected(std::size_t(output.Size.Width) * std::size_t(output.Size.Height));
    for (std::size_t i = 0; i < screens.size(); ++i) {
      scaler.Scale(screens[i].Screen.data(), expected.data(), output.Size.Width);
      EXPECT_TRUE(decoded.Pictures[i] == expected) << screens[i].What;
    }
  }
}

}  // namespace
