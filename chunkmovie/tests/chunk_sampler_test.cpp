#include "chunkmovie/import/chunk_sampler.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

// A one-line picture of black (0) and white (255) pixels, sampled into columns chunks of one row.
std::vector<float> SampledLine(const std::vector<std::uint8_t>& pixels, int columns, double from, double width) {
  const LinearTable toLinear = MakeLinearTable(false);
  const Placement place{from, 0, width, 1, 0, 0, columns, 1};
  const ChunkSampler sampler(place, static_cast<int>(pixels.size()), 1);
  std::vector<float> means(static_cast<std::size_t>(columns));
  PictureLight picture;
  picture.Planes[0] = pixels.data();
  picture.Strides[0] = static_cast<std::ptrdiff_t>(pixels.size());
  picture.Width = static_cast<int>(pixels.size());
  picture.Height = 1;
  picture.ToLinear = &toLinear;
  sampler.Sample(picture, means.data());
  return means;
}

TEST(ChunkSampler, EachPixelCountsByTheShareOfItInTheChunk) {
  const struct {
    std::vector<std::uint8_t> Pixels;
    int Columns;
    double From, Width;
    std::vector<float> Means;
  } cases[] = {
      {{0, 255, 0}, 2, 0, 3, {1 / 3.0f, 1 / 3.0f}},          // the white pixel split between two chunks
      {{255, 0, 0, 255}, 2, 0, 4, {0.5f, 0.5f}},             // two whole pixels a chunk
      {{0, 255}, 4, 0, 2, {0, 0, 1, 1}},                     // a picture smaller than the frame
      {{255, 0, 0, 0, 255}, 1, 1, 3, {0}},                   // only the part that is used (fill cuts the sides)
      {{255, 255, 0, 0}, 1, 1.5, 2, {0.25f}},                // a cut through a pixel
      {{128, 128}, 1, 0, 2, {MakeLinearTable(false)[128]}},  // light is averaged, not coded values
  };
  for (const auto& c : cases) {
    const std::vector<float> means = SampledLine(c.Pixels, c.Columns, c.From, c.Width);
    ASSERT_EQ(means.size(), c.Means.size());
    for (std::size_t i = 0; i < means.size(); ++i) EXPECT_NEAR(means[i], c.Means[i], 1e-6) << i;
  }
}

// A picture of Y'CbCr 4:2:0 planes, its values from a fixed seed, in
// limited range by BT.601's matrix unless a table is given.
struct YCbCrPicture {
  int Width, Height;
  std::vector<std::uint8_t> Luma, Cb, Cr;
  YCbCrTable Table;

  YCbCrPicture(int width, int height, std::uint32_t seed, YCbCrTable table = MakeYCbCrTable(0.299, 0.114, true))
      : Width(width), Height(height), Table(std::move(table)) {
    std::mt19937 random(seed);
    const auto fill = [&](std::vector<std::uint8_t>& plane, std::size_t size) {
      plane.resize(size);
      for (std::uint8_t& value : plane) value = static_cast<std::uint8_t>(random());
    };
    fill(Luma, static_cast<std::size_t>(width * height));
    fill(Cb, static_cast<std::size_t>(ChromaWidth() * (height + 1) / 2));
    fill(Cr, static_cast<std::size_t>(ChromaWidth() * (height + 1) / 2));
  }
  int ChromaWidth() const { return (Width + 1) / 2; }
  PictureLight Light() const {
    PictureLight light;
    light.Kind = PictureLight::Layout::YCbCr;
    light.Planes[0] = Luma.data();
    light.Planes[1] = Cb.data();
    light.Planes[2] = Cr.data();
    light.Strides[0] = Width;
    light.Strides[1] = light.Strides[2] = ChromaWidth();
    light.Width = Width;
    light.Height = Height;
    light.FromYCbCr = &Table;
    light.ChromaShiftX = light.ChromaShiftY = 1;
    return light;
  }
};

TEST(ChunkSampler, RowsSharedAmongThreadsGiveTheSameMeans) {
  const struct {
    int Width, Height;
    FitMode Fit;
    int Columns, Rows;
  } cases[] = {
      {640, 360, FitMode::Fit, 80, 50},     // a video: every part a band of 9 or 10 rows
      {203, 117, FitMode::Fill, 80, 50},    // odd sizes, cut at the sides: lines shared by two rows of chunks
      {31, 300, FitMode::Stretch, 7, 255},  // more rows than lines: one line for several rows
      {64, 48, FitMode::Fit, 40, 3},        // fewer rows than parts
  };
  for (const auto& c : cases) {
    const YCbCrPicture picture(c.Width, c.Height, static_cast<std::uint32_t>(c.Width));
    const Placement place = PlacePicture({c.Width, c.Height, 1}, c.Columns, c.Rows, c.Fit);
    const std::size_t chunks = static_cast<std::size_t>(place.Columns) * static_cast<std::size_t>(place.Rows);
    std::vector<float> alone(chunks, -1);
    ChunkSampler(place, c.Width, c.Height, 1).Sample(picture.Light(), alone.data());
    for (int parts : {2, 3, 4, 7}) {
      const ChunkSampler sampler(place, c.Width, c.Height, parts);
      for (int pass = 0; pass < 3; ++pass) {  // the threads wait for the next picture and take it whole
        std::vector<float> shared(chunks, -1);
        sampler.Sample(picture.Light(), shared.data());
        EXPECT_EQ(shared, alone) << c.Width << "x" << c.Height << " in " << parts << " parts, pass " << pass;
      }
    }
  }
}

// Two lines that share their chroma are summed straight from their Y'CbCr;
// the same picture with each chroma line given twice (4:2:2, one line at a
// time, through a line of lights) gives the same means to the bit: with
// columns that start inside a pair of pixels, pictures smaller than the
// frame, odd sizes, an odd number of columns, Cb and Cr taking turns in one
// plane, in either range and by the matrices of SD, HD and UHD video.
TEST(ChunkSampler, LinesSummedStraightFromTheirYCbCrGiveTheMeansOfTheirLights) {
  const struct {
    int Width, Height;
    FitMode Fit;
    int Columns, Rows;
  } cases[] = {
      {640, 360, FitMode::Fit, 80, 50},    {203, 117, FitMode::Fill, 80, 50}, {1921, 1081, FitMode::Fit, 77, 41},
      {7, 5, FitMode::Stretch, 80, 50},    {33, 301, FitMode::Fill, 13, 255}, {2, 2, FitMode::Fit, 1, 1},
      {999, 10, FitMode::Stretch, 255, 3},
  };
  const struct {
    double Red, Blue;
    bool Limited;
  } spaces[] = {{0.299, 0.114, true}, {0.299, 0.114, false}, {0.2126, 0.0722, true}, {0.2627, 0.0593, false}};
  for (const auto& c : cases) {
    for (const auto& space : spaces) {
      SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " Kr " + std::to_string(space.Red) +
                   (space.Limited ? " limited" : " full"));
      const YCbCrPicture picture(c.Width, c.Height, 11, MakeYCbCrTable(space.Red, space.Blue, space.Limited));
      const Placement place = PlacePicture({c.Width, c.Height, 1}, c.Columns, c.Rows, c.Fit);
      const std::size_t chunks = static_cast<std::size_t>(place.Columns) * static_cast<std::size_t>(place.Rows);
      const ChunkSampler sampler(place, c.Width, c.Height, 1);
      std::vector<float> straight(chunks, -1), lineByLine(chunks, -2), interleaved(chunks, -3);
      sampler.Sample(picture.Light(), straight.data());

      const std::size_t chromaWidth = static_cast<std::size_t>(picture.ChromaWidth());
      std::vector<std::uint8_t> cb, cr, both;
      for (int y = 0; y < c.Height; ++y) {
        const auto line = static_cast<std::size_t>(y / 2) * chromaWidth;
        cb.insert(cb.end(), picture.Cb.begin() + static_cast<long>(line),
                  picture.Cb.begin() + static_cast<long>(line + chromaWidth));
        cr.insert(cr.end(), picture.Cr.begin() + static_cast<long>(line),
                  picture.Cr.begin() + static_cast<long>(line + chromaWidth));
      }
      PictureLight twice = picture.Light();
      twice.ChromaShiftY = 0;
      twice.Planes[1] = cb.data();
      twice.Planes[2] = cr.data();
      sampler.Sample(twice, lineByLine.data());
      EXPECT_EQ(straight, lineByLine);

      for (std::size_t i = 0; i < picture.Cb.size(); ++i) both.insert(both.end(), {picture.Cb[i], picture.Cr[i]});
      PictureLight turns = picture.Light();
      turns.Planes[1] = both.data();
      turns.Planes[2] = both.data() + 1;
      turns.Strides[1] = turns.Strides[2] = static_cast<std::ptrdiff_t>(2 * chromaWidth);
      turns.ChromaStep = 2;
      sampler.Sample(turns, interleaved.data());
      EXPECT_EQ(interleaved, lineByLine);
    }
  }
}

// Pixels whose chroma changes only every fourth pixel and line are the same
// picture however finely their chroma is held: 4:1:0 and 4:1:1, whose lines
// are lit one by one and then summed, give the means every layout summed
// straight from its Y'CbCr gives (4:4:4, 4:4:0, 4:2:2, 4:2:0, Cb and Cr taking
// turns), to the bit: with odd sizes, columns that start anywhere inside a
// chroma sample, a last column or row of chunks that ends inside one, and
// either range.
TEST(ChunkSampler, EveryChromaLayoutOfThePicturesPixelsGivesTheSameMeans) {
  const struct {
    int Width, Height;
    FitMode Fit;
    int Columns, Rows;
  } cases[] = {
      {640, 360, FitMode::Fit, 80, 50},    {203, 117, FitMode::Fill, 80, 50}, {1921, 1081, FitMode::Fit, 77, 41},
      {7, 5, FitMode::Stretch, 80, 50},    {33, 301, FitMode::Fill, 13, 255}, {1, 1, FitMode::Fit, 3, 2},
      {999, 10, FitMode::Stretch, 255, 3},
  };
  for (const auto& c : cases) {
    for (const bool limited : {true, false}) {
      SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + (limited ? " limited" : " full"));
      const YCbCrTable table = MakeYCbCrTable(0.2126, 0.0722, limited);
      std::mt19937 random(static_cast<std::uint32_t>(c.Width * 7 + c.Height));
      std::vector<std::uint8_t> luma(static_cast<std::size_t>(c.Width * c.Height));
      for (std::uint8_t& value : luma) value = static_cast<std::uint8_t>(random());
      const int coarseWidth = (c.Width + 3) / 4, coarseHeight = (c.Height + 3) / 4;
      std::vector<std::uint8_t> coarseCb(static_cast<std::size_t>(coarseWidth * coarseHeight)), coarseCr(coarseCb);
      for (std::uint8_t& value : coarseCb) value = static_cast<std::uint8_t>(random());
      for (std::uint8_t& value : coarseCr) value = static_cast<std::uint8_t>(random());
      const Placement place = PlacePicture({c.Width, c.Height, 1}, c.Columns, c.Rows, c.Fit);
      const ChunkSampler sampler(place, c.Width, c.Height, 1);
      // The picture with its chroma at 1/2^shiftX of its width and 1/2^shiftY of its height.
      const auto means = [&](int shiftX, int shiftY, bool interleaved) {
        const int width = (c.Width + (1 << shiftX) - 1) >> shiftX, height = (c.Height + (1 << shiftY) - 1) >> shiftY;
        std::vector<std::uint8_t> cb, cr, both;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const auto coarse = static_cast<std::size_t>((y << shiftY >> 2) * coarseWidth + (x << shiftX >> 2));
            cb.push_back(coarseCb[coarse]);
            cr.push_back(coarseCr[coarse]);
            both.insert(both.end(), {coarseCb[coarse], coarseCr[coarse]});
          }
        }
        PictureLight picture;
        picture.Kind = PictureLight::Layout::YCbCr;
        picture.Planes[0] = luma.data();
        picture.Strides[0] = c.Width;
        picture.Planes[1] = interleaved ? both.data() : cb.data();
        picture.Planes[2] = interleaved ? both.data() + 1 : cr.data();
        picture.Strides[1] = picture.Strides[2] = interleaved ? 2 * width : width;
        picture.ChromaStep = interleaved ? 2 : 1;
        picture.Width = c.Width;
        picture.Height = c.Height;
        picture.FromYCbCr = &table;
        picture.ChromaShiftX = shiftX;
        picture.ChromaShiftY = shiftY;
        std::vector<float> result(static_cast<std::size_t>(place.Columns) * static_cast<std::size_t>(place.Rows), -1);
        sampler.Sample(picture, result.data());
        return result;
      };
      const std::vector<float> lineByLine = means(2, 2, false);
      EXPECT_EQ(means(2, 0, false), lineByLine) << "4:1:1";
      EXPECT_EQ(means(0, 0, false), lineByLine) << "4:4:4";
      EXPECT_EQ(means(0, 1, false), lineByLine) << "4:4:0";
      EXPECT_EQ(means(1, 0, false), lineByLine) << "4:2:2";
      EXPECT_EQ(means(1, 1, false), lineByLine) << "4:2:0";
      EXPECT_EQ(means(1, 1, true), lineByLine) << "4:2:0, Cb and Cr taking turns";
    }
  }
}

TEST(ChunkSampler, PartOfALineIsLitAsTheWholeLineHasIt) {
  // A cut picture's columns start and end anywhere, also inside a pair of pixels that share their chroma;
  // Two lines that share their chroma, made together, are lit as each alone.
  const YCbCrPicture picture(21, 2, 7);
  std::vector<float> whole(21), first(21);
  LinearLine(picture.Light(), 1, 0, 21, whole.data());
  LinearLine(picture.Light(), 0, 0, 21, first.data());
  for (const auto& [from, to] : {std::pair{1, 2}, {1, 3}, {2, 3}, {3, 20}, {0, 21}, {5, 5}, {20, 21}}) {
    std::vector<float> part(21, -1), pairFirst(21, -1), pairSecond(21, -1);
    LinearLine(picture.Light(), 1, from, to, part.data());
    LinearLine(picture.Light(), 0, from, to, pairFirst.data(), pairSecond.data());
    for (int x = 0; x < 21; ++x) {
      const auto at = static_cast<std::size_t>(x);
      const bool inside = from <= x && x < to;
      EXPECT_EQ(part[at], inside ? whole[at] : -1) << "pixel " << x << " of " << from << ".." << to;
      EXPECT_EQ(pairFirst[at], inside ? first[at] : -1) << "pixel " << x << " of " << from << ".." << to;
      EXPECT_EQ(pairSecond[at], inside ? whole[at] : -1) << "pixel " << x << " of " << from << ".." << to;
    }
  }
}

TEST(ChunkSampler, AGreyInYCbCrHasExactlyTheLightOfItsLuma) {
  // Cb = Cr = 128 is no colour: R' = G' = B' = Y', so the light is the luma's own, to the bit, in either range
  // and by any matrix.
  std::vector<std::uint8_t> luma(256), chroma(128, 128);
  for (int value = 0; value < 256; ++value) luma[static_cast<std::size_t>(value)] = static_cast<std::uint8_t>(value);
  for (const bool limited : {true, false}) {
    const LinearTable expected = MakeLinearTable(limited);
    for (const auto& [red, blue] : {std::pair{0.299, 0.114}, {0.2126, 0.0722}, {0.2627, 0.0593}}) {
      const YCbCrTable table = MakeYCbCrTable(red, blue, limited);
      PictureLight picture;
      picture.Kind = PictureLight::Layout::YCbCr;
      picture.Planes[0] = luma.data();
      picture.Planes[1] = picture.Planes[2] = chroma.data();
      picture.Width = 256;
      picture.Height = 1;
      picture.FromYCbCr = &table;
      picture.ChromaShiftX = 1;
      std::vector<float> light(256);
      LinearLine(picture, 0, 0, 256, light.data());
      for (std::size_t value = 0; value < 256; ++value) {
        EXPECT_EQ(light[value], expected[value]) << "Y' " << value << (limited ? " limited" : " full") << " Kr " << red;
      }
    }
  }
}

TEST(ChunkSampler, ColoursInYCbCrHaveTheLuminanceOfTheirRgb) {
  // Full-range BT.601 of pure red, green and blue and of white, as a JPEG holds them; 0.5 steps of rounding at most.
  const struct {
    std::uint8_t Y, Cb, Cr;
    double Light;
  } cases[] = {
      {76, 85, 255, 0.2126},   // red: Y' 0.299, Cr +0.5
      {150, 44, 21, 0.7152},   // green
      {29, 255, 107, 0.0722},  // blue
      {255, 128, 128, 1.0},    // white
  };
  const YCbCrTable table = MakeYCbCrTable(0.299, 0.114, false);
  for (const auto& c : cases) {
    PictureLight picture;
    picture.Kind = PictureLight::Layout::YCbCr;
    picture.Planes[0] = &c.Y;
    picture.Planes[1] = &c.Cb;
    picture.Planes[2] = &c.Cr;
    picture.Width = picture.Height = 1;
    picture.FromYCbCr = &table;
    float light = -1;
    LinearLine(picture, 0, 0, 1, &light);
    EXPECT_NEAR(light, c.Light, 0.01) << int{c.Y} << "," << int{c.Cb} << "," << int{c.Cr};
  }
}

}  // namespace
