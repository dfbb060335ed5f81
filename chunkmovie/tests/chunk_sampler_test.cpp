#include "chunkmovie/chunk_sampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A one-line picture of black (0) and white (255) pixels, sampled into columns chunks of one row.
std::vector<float> SampledLine(const std::vector<std::uint8_t>& pixels, int columns, double from, double width) {
  const LinearTable toLinear = MakeLinearTable(false);
  const Placement place{from, 0, width, 1, 0, 0, columns, 1};
  const ChunkSampler sampler(place, static_cast<int>(pixels.size()), 1);
  std::vector<float> means(static_cast<std::size_t>(columns));
  sampler.Sample(
      {pixels.data(), static_cast<std::ptrdiff_t>(pixels.size()), static_cast<int>(pixels.size()), 1, &toLinear},
      means.data());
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

}  // namespace
