#include "chunkmovie/export/screen_geometry.h"

#include <algorithm>
#include <cstring>

#include "lib/display.h"
#include "lib/look/chunk_renderer.h"

namespace {

// Output pixels per screen pixel on a 4:3 monitor: 3 wide and 3.6 tall, as tenths.
constexpr int FourThreeWidthTenths = 30;
constexpr int FourThreeHeightTenths = 36;

// The source index of each output index: the screen pixel under the output pixel's centre.
std::vector<int> NearestSources(int sourceSize, int outputSize) {
  std::vector<int> sources(static_cast<std::size_t>(outputSize));
  for (int i = 0; i < outputSize; ++i) {
    sources[static_cast<std::size_t>(i)] =
        static_cast<int>((2 * std::int64_t{i} + 1) * sourceSize / (2 * std::int64_t{outputSize}));
  }
  return sources;
}

}  // namespace

PictureSize ShownArea(const MovieHeader& header, bool crop) {
  if (!crop) return {ScreenWidth, ScreenHeight};
  return {std::min(ChunkPixels * header.XSize, ScreenWidth), std::min(ChunkPixels * header.YSize, ScreenHeight)};
}

PictureSize OutputSize(PictureSize area, unsigned scale) {
  if (scale > 0) return {area.Width * static_cast<int>(scale), area.Height * static_cast<int>(scale)};
  const int height = (area.Height * FourThreeHeightTenths + 10) / 20 * 2;  // to the nearest even
  return {area.Width * FourThreeWidthTenths / 10, height};
}

SharpScaler::SharpScaler(PictureSize area, PictureSize output)
    : area_(area), output_(output), sourceColumn_(NearestSources(area.Width, output.Width)),
      sourceRow_(NearestSources(area.Height, output.Height)) {}

void SharpScaler::Scale(const std::uint8_t* screen, std::uint8_t* picture, std::ptrdiff_t stride) const {
  const std::size_t width = static_cast<std::size_t>(output_.Width);
  for (int y = 0; y < output_.Height; ++y) {
    std::uint8_t* row = picture + stride * y;
    // A row that shows the same screen row as the one above is a copy of it.
    if (y > 0 && sourceRow_[static_cast<std::size_t>(y)] == sourceRow_[static_cast<std::size_t>(y) - 1]) {
      std::memcpy(row, row - stride, width);
      continue;
    }
    const std::uint8_t* source = screen + std::size_t{ScreenWidth} * static_cast<std::size_t>(sourceRow_[y]);
    if (area_.Width == output_.Width) {  // every column is the screen's own
      std::memcpy(row, source, width);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) row[x] = source[sourceColumn_[x]];
  }
}
