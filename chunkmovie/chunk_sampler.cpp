/*
 * Turns a luma picture into one mean of linear light per chunk. The constructor works out once,
 * for columns and rows apart, which pixels each cell covers and with what weight; Sample then
 * applies these weights to a picture, which must have the size the constructor was given. Sample
 * overwrites the shared scratch line, so two threads must not call it on one object at once.
 */
#include "chunkmovie/chunk_sampler.h"

#include <algorithm>
#include <cmath>

void ChunkSampler::AddTaps(double start, double length, int cells, int pixels, std::vector<Tap>& taps,
                           std::vector<float>& weights) {
  const double step = length / cells;
  for (int cell = 0; cell < cells; ++cell) {
    const double from = start + cell * step;
    const double to = from + step;
    // With 10 pixels over 4 cells a step is 2.5: cell 1 spans 2.5 to 5, so pixels 2 to 4 with
    // weights 0.2, 0.4 and 0.4. The clamps leave a cell outside the picture one edge pixel, of
    // weight 0.
    const int first = std::clamp(static_cast<int>(std::floor(from)), 0, pixels - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(to)) - 1, first, pixels - 1);
    Tap tap{first, 0, weights.size()};
    for (int pixel = first; pixel <= last; ++pixel) {
      const double covered = std::min<double>(to, pixel + 1) - std::max<double>(from, pixel);
      weights.push_back(static_cast<float>(std::max(covered, 0.0) / step));
      ++tap.Count;
    }
    taps.push_back(tap);
  }
}

ChunkSampler::ChunkSampler(const Placement& placement, int width, int height) {
  AddTaps(placement.SourceX, placement.SourceWidth, placement.Columns, width, columns_, weights_);
  AddTaps(placement.SourceY, placement.SourceHeight, placement.Rows, height, rows_, weights_);
  line_.resize(static_cast<std::size_t>(width));
}

void ChunkSampler::Sample(const LumaPlane& plane, float* means) const {
  const LinearTable& toLinear = *plane.ToLinear;
  // Cells run left to right, so the first and last taps bound the pixels to convert; there must be
  // at least one column.
  const int firstColumn = columns_.front().First;
  const int endColumn = columns_.back().First + columns_.back().Count;
  const std::size_t columns = columns_.size();
  std::fill(means, means + columns * rows_.size(), 0.0f);
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    float* out = means + row * columns;
    const Tap& rowTap = rows_[row];
    for (int i = 0; i < rowTap.Count; ++i) {
      const float rowWeight = weights_[rowTap.Weights + static_cast<std::size_t>(i)];
      const std::uint8_t* pixels = plane.Data + (rowTap.First + i) * plane.Stride;
      for (int x = firstColumn; x < endColumn; ++x) line_[static_cast<std::size_t>(x)] = toLinear[pixels[x]];
      for (std::size_t column = 0; column < columns; ++column) {
        const Tap& tap = columns_[column];
        const float* weight = weights_.data() + tap.Weights;
        const float* light = line_.data() + tap.First;
        float sum = 0;
        for (int k = 0; k < tap.Count; ++k) sum += weight[k] * light[k];
        out[column] += rowWeight * sum;
      }
    }
  }
}
