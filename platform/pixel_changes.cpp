#include "platform/pixel_changes.h"

#include <algorithm>
#include <cstring>

std::vector<int> DeviceRowStarts(int height) {
  std::vector<int> starts(ScreenHeight + 1, height);
  for (int device = height - 1; device >= 0; --device)
    starts[static_cast<std::size_t>(ScreenRowOf(device, height))] = device;
  return starts;
}

namespace {

// The columns of one row that differ: [begin, end), empty when none do.
std::pair<int, int> ChangedColumns(const std::uint8_t* now, const std::uint8_t* before) {
  int begin = 0, end = ScreenWidth;
  while (begin < end && now[begin] == before[begin]) ++begin;
  while (end > begin && now[end - 1] == before[end - 1]) --end;
  return {begin, end};
}

int RoundDown(int value, int step) { return value / step * step; }
int RoundUp(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

std::vector<DeviceRect> ShownScreen::Changes(const std::uint8_t* pixels, const ScreenColours& colours,
                                             const PixelFit& fit, bool toCells) {
  const bool all = !known_ || colours != colours_;
  if (pixels_.size() != ScreenBytes) pixels_.resize(ScreenBytes);
  const std::vector<int> rowStarts = DeviceRowStarts(fit.Height);
  std::vector<DeviceRect> rects;
  bool open = false;
  DeviceRect run;
  for (int y = 0; y <= ScreenHeight; ++y) {
    std::pair<int, int> columns{0, 0};
    if (y < ScreenHeight) {
      const std::size_t at = static_cast<std::size_t>(y) * ScreenWidth;
      columns = all ? std::pair{0, ScreenWidth} : ChangedColumns(pixels + at, &pixels_[at]);
    }
    if (columns.first < columns.second) {
      if (!open) run = {columns.first, y, columns.second, y + 1};
      run.Left = std::min(run.Left, columns.first);
      run.Right = std::max(run.Right, columns.second);
      run.Bottom = y + 1;
      open = true;
    } else if (open) {
      rects.push_back({run.Left * fit.Scale, rowStarts[static_cast<std::size_t>(run.Top)], run.Right * fit.Scale,
                       rowStarts[static_cast<std::size_t>(run.Bottom)]});
      open = false;
    }
  }
  std::memcpy(pixels_.data(), pixels, ScreenBytes);
  colours_ = colours;
  known_ = true;
  rects.erase(std::remove_if(rects.begin(), rects.end(), [](const DeviceRect& r) { return r.Top >= r.Bottom; }),
              rects.end());
  if (!toCells) return rects;

  std::vector<DeviceRect> joined;
  for (DeviceRect rect : rects) {
    rect.Left = RoundDown(rect.Left, fit.CellWidth);
    rect.Top = RoundDown(rect.Top, fit.CellHeight);
    rect.Right = std::min(RoundUp(rect.Right, fit.CellWidth), fit.Width);
    rect.Bottom = std::min(RoundUp(rect.Bottom, fit.CellHeight), fit.Height);
    if (!joined.empty() && rect.Top < joined.back().Bottom) {
      DeviceRect& last = joined.back();
      last = {std::min(last.Left, rect.Left), last.Top, std::max(last.Right, rect.Right),
              std::max(last.Bottom, rect.Bottom)};
    } else {
      joined.push_back(rect);
    }
  }
  return joined;
}
