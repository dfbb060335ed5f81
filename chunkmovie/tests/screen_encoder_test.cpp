// The parts of export below the command line: the sharp scaling, and the GIF and MP4 coded by several threads.
#include "chunkmovie/export/screen_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "chunkmovie/export/screen_geometry.h"
#include "tests/test_files.h"

namespace {

// The lengths of the runs of equal values in a sequence, and the values in order.
std::pair<std::vector<int>, std::vector<int>> Runs(const std::vector<int>& values) {
  std::vector<int> lengths, runValues;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i == 0 || values[i] != values[i - 1]) {
      lengths.push_back(0);
      runValues.push_back(values[i]);
    }
    ++lengths.back();
  }
  return {lengths, runValues};
}

TEST(ScreenGeometry, FourThreeShowsEveryScreenPixelAsThreeColumnsAndThreeOrFourRowsInOrder) {
  const PictureSize area{320, 200};
  const PictureSize size = OutputSize(area, 0);
  ASSERT_EQ(size, (PictureSize{960, 720}));
  const SharpScaler scaler(area, size);
  Bytes byRow(320 * 200), byColumn(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      byRow[std::size_t(y * 320 + x)] = static_cast<std::uint8_t>(y);
      byColumn[std::size_t(y * 320 + x)] = static_cast<std::uint8_t>(x / 2);  // two columns alike: runs of six
    }
  }
  Bytes picture(960 * 720);
  scaler.Scale(byRow.data(), picture.data(), 960);
  std::vector<int> rows;
  for (int y = 0; y < 720; ++y) rows.push_back(picture[std::size_t(y * 960 + 500)]);
  const auto [rowRuns, rowValues] = Runs(rows);
  ASSERT_EQ(rowValues.size(), 200u);
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(rowValues[std::size_t(y)], y);
    EXPECT_TRUE(rowRuns[std::size_t(y)] == 3 || rowRuns[std::size_t(y)] == 4) << "row " << y;
  }
  scaler.Scale(byColumn.data(), picture.data(), 960);
  std::vector<int> columns(picture.begin() + 960 * 333, picture.begin() + 960 * 334);
  const auto [columnRuns, columnValues] = Runs(columns);
  EXPECT_EQ(columnRuns, std::vector<int>(160, 6));
}

TEST(ScreenGeometry, CropAndScaleSizes) {
  struct Case {
    MovieHeader Header;
    bool Crop;
    unsigned Scale;
    PictureSize Size;
  };
  const Case cases[] = {
      {{1, 80, 50}, false, 1, {320, 200}},  {{1, 1, 1}, false, 2, {640, 400}},
      {{1, 1, 1}, true, 0, {12, 14}},        // 4x4 pixels: 14.4 rows, to the nearest even
      {{1, 255, 255}, true, 1, {320, 200}},  // no more than the screen shows
      {{1, 0, 9}, true, 1, {0, 36}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutputSize(ShownArea(c.Header, c.Crop), c.Scale), c.Size)
        << int(c.Header.XSize) << "x" << int(c.Header.YSize) << (c.Crop ? " cropped" : "") << " scale " << c.Scale;
  }
}

// The pictures, two retraces each, coded into path as if by this many processors
// (an MP4's shared among the runs coded at once).
Bytes Encode(const std::string& path, OutputKind kind, unsigned processors, const std::vector<Bytes>& pictures) {
  EncoderSettings settings;
  settings.Area = settings.Size = {320, 200};
  settings.Threads = processors;
  ScreenEncoder encoder(path, kind == OutputKind::Gif ? "test.gif" : "test.mp4", kind, settings);
  for (std::size_t i = 0; i < pictures.size(); ++i) encoder.Add(pictures[i].data(), 2 * i, 2);
  encoder.Finish();
  return ReadFile(path);
}

TEST(ScreenEncoder, AGifCodedByManyThreadsIsTheGifCodedByOne) {
  ScratchDir dir;
  // Enough pictures for several runs of a thread; each changes part of the one before.
  std::mt19937 random(5);
  std::vector<Bytes> pictures;
  Bytes picture(320 * 200, 0);
  for (int i = 0; i < 300; ++i) {
    const std::size_t from = random() % picture.size(), length = random() % 20000;
    for (std::size_t p = from; p < std::min(picture.size(), from + length); ++p) picture[p] = random() % 3 ? 0 : 255;
    pictures.push_back(picture);
  }
  const Bytes one = Encode(dir.Path("one.gif"), OutputKind::Gif, 1, pictures);
  EXPECT_EQ(Encode(dir.Path("four.gif"), OutputKind::Gif, 4, pictures), one);
  EXPECT_EQ(Encode(dir.Path("seven.gif"), OutputKind::Gif, 7, pictures), one);
}

TEST(ScreenEncoder, AnMp4IsTheSameHoweverManyRunsAreCodedAtOnce) {
  ScratchDir dir;
  // Three runs and a part; a bar moves across the screen.
  std::vector<Bytes> pictures;
  for (int i = 0; i < 800; ++i) {
    Bytes picture(320 * 200, 0);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 16; ++x) picture[y * 320 + (i + x + y / 4) % 320] = 255;
    }
    pictures.push_back(picture);
  }
  // Nine processors code two runs at once, twelve three, each encoder with three threads.
  const Bytes nine = Encode(dir.Path("nine.mp4"), OutputKind::Mp4, 9, pictures);
  EXPECT_EQ(Encode(dir.Path("twelve.mp4"), OutputKind::Mp4, 12, pictures), nine);
}

// The threads of an MP4's encoders, as the encoder writes them into the stream's options.
int Mp4EncoderThreads(const Bytes& file) {
  const std::string text(file.begin(), file.end());
  const std::size_t at = text.find(" threads=");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 9);
}

TEST(ScreenEncoder, Mp4EncodersShareAllTheProcessors) {
  ScratchDir dir;
  const std::vector<Bytes> pictures(10, Bytes(320 * 200, 255));
  // A run coded alone has the threads its encoder would choose for all the
  // processors; runs at once have a share each, as before, so their files stay the same.
  const std::pair<unsigned, int> cases[] = {{2, 3}, {3, 4}, {6, 2}, {15, 4}};
  for (const auto& [processors, threads] : cases) {
    EXPECT_EQ(Mp4EncoderThreads(Encode(dir.Path("a.mp4"), OutputKind::Mp4, processors, pictures)), threads)
        << processors << " processors";
  }
}

TEST(ScreenEncoder, OutputKindsByExtensionInEitherCase) {
  const std::pair<const char*, std::optional<OutputKind>> cases[] = {
      {"a.gif", OutputKind::Gif},  {"A.GIF", OutputKind::Gif},   {"a.png", OutputKind::Png},
      {"a.apng", OutputKind::Png}, {"x/a.Mp4", OutputKind::Mp4}, {"a.webm", OutputKind::WebM},
      {"a.avi", std::nullopt},     {".gif", std::nullopt},       {"gif", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(OutputKindOf(name), kind) << name;
}

}  // namespace
