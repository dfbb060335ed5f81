#include "platform/half_block_painter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char32_t UpperHalfBlock = U'\u2580';

// A terminal cell is about twice as high as wide, so a half block is square.
// The picture keeps 4:3: Width cells across, Height = Width * 3/8 cells down.
constexpr int MaxPictureWidth = 2 * ScreenWidth;

// The tools draw in chunks of 4x4 pixels whose patterns stand for greys. A
// cell half takes the light of the blocks of 4x4 pixels it covers, each
// weighed by the part it covers: a flat level is then one grey at any size,
// where cells of 5 pixels against patterns of 4 would alternate, taking in
// one pattern column or two.
constexpr int BlockPixels = 4;
constexpr int BlockColumns = ScreenWidth / BlockPixels;
constexpr int BlockRows = ScreenHeight / BlockPixels;

// Box filter from `length` blocks to `count` samples: each sample covers an
// equal stretch of the picture and weighs every block by the part it covers.
std::vector<std::vector<FilterTap>> BoxFilter(int count, int length) {
  std::vector<std::vector<FilterTap>> taps(static_cast<std::size_t>(count));
  const double step = static_cast<double>(length) / count;
  for (int i = 0; i < count; ++i) {
    const double from = i * step, to = from + step;
    for (int pixel = static_cast<int>(from); pixel < length && pixel < to; ++pixel) {
      const double covered = std::min<double>(pixel + 1, to) - std::max<double>(pixel, from);
      if (covered > 0) taps[static_cast<std::size_t>(i)].push_back({pixel, static_cast<float>(covered / step)});
    }
  }
  return taps;
}

}  // namespace

TerminalLayout FitPicture(int columns, int rows) {
  TerminalLayout layout;
  layout.Columns = std::max(columns, 1);
  layout.Rows = std::max(rows, 1);
  layout.Width = std::min({layout.Columns, layout.Rows * 8 / 3, MaxPictureWidth});
  layout.Width = std::max(layout.Width, 1);
  layout.Height = std::clamp((layout.Width * 3 + 4) / 8, 1, layout.Rows);
  layout.Left = (layout.Columns - layout.Width) / 2;
  layout.Top = (layout.Rows - layout.Height) / 2;
  return layout;
}

void HalfBlockPainter::Resize(const TerminalSize& size) {
  layout_ = FitPicture(size.Columns, size.Rows);
  cells_.Reset(layout_.Width, layout_.Height, layout_.Left, layout_.Top);
  columnTaps_ = BoxFilter(layout_.Width, BlockColumns);
  rowTaps_ = BoxFilter(2 * layout_.Height, BlockRows);
}

// Each half cell shows the mean colour of the part of the picture it covers.
void HalfBlockPainter::Paint(const std::uint8_t* pixels, const ScreenColours& colours, std::string& out) {
  float rgb[256][3];
  for (std::size_t i = 0; i < 256; ++i) {
    rgb[i][0] = static_cast<float>(colours[i] >> 16);
    rgb[i][1] = static_cast<float>((colours[i] >> 8) & 0xFF);
    rgb[i][2] = static_cast<float>(colours[i] & 0xFF);
  }
  // The mean colour of every block.
  blocks_.assign(BlockRows * BlockColumns * 3, 0.0f);
  constexpr float PixelShare = 1.0f / (BlockPixels * BlockPixels);
  for (std::size_t y = 0; y < ScreenHeight; ++y) {
    const std::uint8_t* row = pixels + y * ScreenWidth;
    float* block = &blocks_[y / BlockPixels * BlockColumns * 3];
    for (std::size_t x = 0; x < ScreenWidth; ++x) {
      const float* colour = rgb[row[x]];
      float* mean = block + x / BlockPixels * 3;
      mean[0] += PixelShare * colour[0];
      mean[1] += PixelShare * colour[1];
      mean[2] += PixelShare * colour[2];
    }
  }
  const std::size_t width = static_cast<std::size_t>(layout_.Width);
  const std::size_t halves = 2 * static_cast<std::size_t>(layout_.Height);
  // Across first: every row of blocks becomes `width` colours.
  narrowRows_.assign(BlockRows * width * 3, 0.0f);
  for (std::size_t y = 0; y < BlockRows; ++y) {
    const float* row = &blocks_[y * BlockColumns * 3];
    float* narrow = &narrowRows_[y * width * 3];
    for (std::size_t column = 0; column < width; ++column, narrow += 3) {
      for (const FilterTap& tap : columnTaps_[column]) {
        const float* colour = row + static_cast<std::size_t>(tap.Pixel) * 3;
        narrow[0] += tap.Weight * colour[0];
        narrow[1] += tap.Weight * colour[1];
        narrow[2] += tap.Weight * colour[2];
      }
    }
  }
  // Then down: every half cell from the rows of blocks it covers.
  std::vector<TextCell>& cells = cells_.Next();
  sum_.resize(width * 3);
  std::vector<std::uint32_t> top(width);
  for (std::size_t half = 0; half < halves; ++half) {
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    for (const FilterTap& tap : rowTaps_[half]) {
      const float* in = &narrowRows_[static_cast<std::size_t>(tap.Pixel) * width * 3];
      for (std::size_t i = 0; i < width * 3; ++i) sum_[i] += tap.Weight * in[i];
    }
    for (std::size_t column = 0; column < width; ++column) {
      // Weights that add up to one leave a sum some millionths off: taken to
      // 1/256 first, a mean just between two greys (127.5) always rounds alike.
      auto channel = [&](std::size_t c) {
        const float mean = std::round(sum_[column * 3 + c] * 256.0f) / 256.0f;
        return static_cast<std::uint32_t>(std::clamp(mean + 0.5f, 0.0f, 255.0f));
      };
      const std::uint32_t colour = channel(0) << 16 | channel(1) << 8 | channel(2);
      if (half % 2 == 0) {
        top[column] = colour;
        continue;
      }
      TextCell& cell = cells[half / 2 * width + column];
      const bool solid = top[column] == colour;
      cell = {solid ? U' ' : UpperHalfBlock, solid ? 0u : top[column], colour};
    }
  }
  cells_.AppendChanges(out);
}
