/*
 * Compares new pixels with a stored copy, marks the terminal cells they touch and merges the
 * marked cells into rectangles. The copy is updated in the same call, so a caller has to draw what
 * it gets back or call Forget. A new fit, new colours or Forget marks all cells.
 */
#include "platform/pixel_changes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int JoinedGap = 2;  // unchanged cells between two changed ones drawn with them

}  // namespace

std::vector<int> DeviceRowStarts(int height) {
  std::vector<int> starts(ScreenHeight + 1, height);
  // Going upwards, the last write for a screen row is its first device row. At height 240, device
  // rows 2 and 3 both show screen row 2, so starts[2] ends as 2 and starts[3] is 4. The extra last
  // entry keeps the height.
  for (int device = height - 1; device >= 0; --device) {
    starts[static_cast<std::size_t>(ScreenRowOf(device, height))] = device;
  }
  return starts;
}

void ShownScreen::Layout(const PixelFit& fit) {
  fit_ = fit;
  columns_ = (fit.Width + fit.CellWidth - 1) / fit.CellWidth;
  rows_ = (fit.Height + fit.CellHeight - 1) / fit.CellHeight;
  rowStarts_ = DeviceRowStarts(fit.Height);
  known_ = false;
}

std::vector<DeviceRect> ShownScreen::Changes(const std::uint8_t* pixels, const ScreenColours& colours,
                                             const PixelFit& fit) {
  // The empty test lays out the first call even if its fit equals the default one.
  if (!(fit == fit_) || rowStarts_.empty()) Layout(fit);
  // A changed palette can alter the look of pixels whose index stayed the same.
  const bool all = !known_ || colours != colours_;
  if (pixels_.size() != ScreenBytes) pixels_.resize(ScreenBytes);
  dirty_.assign(static_cast<std::size_t>(columns_ * rows_), all);
  if (!all) {
    for (int y = 0; y < ScreenHeight; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * ScreenWidth;
      if (std::memcmp(pixels + at, &pixels_[at], ScreenWidth) == 0) continue;
      const int firstRow = rowStarts_[static_cast<std::size_t>(y)] / fit.CellHeight;
      // The next screen row's start, less one, is this row's last device row.
      const int lastRow = (rowStarts_[static_cast<std::size_t>(y + 1)] - 1) / fit.CellHeight;
      for (int x = 0; x < ScreenWidth; ++x) {
        if (pixels[at + static_cast<std::size_t>(x)] == pixels_[at + static_cast<std::size_t>(x)]) continue;
        // The cells the pixel's device columns fall into: one, or two where a cell edge cuts it.
        const int first = x * fit.Scale / fit.CellWidth, last = ((x + 1) * fit.Scale - 1) / fit.CellWidth;
        for (int r = firstRow; r <= lastRow; ++r) {
          for (int c = first; c <= last; ++c) dirty_[static_cast<std::size_t>(r * columns_ + c)] = true;
        }
      }
    }
  }
  std::memcpy(pixels_.data(), pixels, ScreenBytes);
  colours_ = colours;
  known_ = true;

  // Runs of changed cells along each row, joined with those of the row above they touch.
  std::vector<DeviceRect> rects;  // in cells until the end
  // Indices into rects rather than pointers, because push_back may move the elements.
  std::vector<std::size_t> open, stillOpen;
  for (int r = 0; r < rows_; ++r) {
    stillOpen.clear();
    for (int c = 0; c < columns_;) {
      if (!dirty_[static_cast<std::size_t>(r * columns_ + c)]) {
        ++c;
        continue;
      }
      // The end moves only onto changed cells, so trailing unchanged ones stay out. Changed cells
      // 0 and 3 form one run, 0 to 4; with 0 and 4 the gap reaches three and the run stops at 1.
      int end = c + 1, gap = 0;
      for (int next = end; next < columns_ && gap <= JoinedGap; ++next) {
        if (dirty_[static_cast<std::size_t>(r * columns_ + next)]) {
          end = next + 1;
          gap = 0;
        } else {
          ++gap;
        }
      }
      const auto touching = std::find_if(open.begin(), open.end(),
                                         [&](std::size_t i) { return rects[i].Left < end && c < rects[i].Right; });
      if (touching != open.end()) {
        DeviceRect& rect = rects[*touching];
        // The rectangle grows to enclose both runs, so it may take in unchanged cells.
        rect = {std::min(rect.Left, c), rect.Top, std::max(rect.Right, end), r + 1};
        // Two runs of this row can touch the same rectangle, which is to be listed once.
        if (std::find(stillOpen.begin(), stillOpen.end(), *touching) == stillOpen.end()) stillOpen.push_back(*touching);
      } else {
        rects.push_back({c, r, end, r + 1});
        stillOpen.push_back(rects.size() - 1);
      }
      c = end;
    }
    open.swap(stillOpen);
  }
  // The last column and row of cells may reach past the picture, so the edges are clipped to it.
  for (DeviceRect& rect : rects) {
    rect = {rect.Left * fit.CellWidth, rect.Top * fit.CellHeight, std::min(rect.Right * fit.CellWidth, fit.Width),
            std::min(rect.Bottom * fit.CellHeight, fit.Height)};
  }
  return rects;
}
