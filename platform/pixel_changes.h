#pragma once
// What changed on the screen since a graphics painter last drew it, as
// rectangles of the enlarged picture in whole cells: the cells whose pixels
// changed, run together along each cell row (across gaps of up to two
// unchanged cells, cheaper to draw again than to start a new picture for),
// and runs that touch from one cell row to the next joined.

#include <cstdint>
#include <vector>

#include "platform/pixel_fit.h"

struct DeviceRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // device pixels, right and bottom excluded
  friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

class ShownScreen {
 public:
  // Nothing is known to be shown: the next changes are the whole picture.
  void Forget() { known_ = false; }
  // The parts of the picture to draw again for these pixels; from now on
  // they count as shown.
  std::vector<DeviceRect> Changes(const std::uint8_t* pixels, const ScreenColours& colours, const PixelFit& fit);

 private:
  void Layout(const PixelFit& fit);

  bool known_ = false;
  std::vector<std::uint8_t> pixels_;
  ScreenColours colours_{};
  PixelFit fit_;
  int columns_ = 0, rows_ = 0;  // cells of the picture
  std::vector<int> rowStarts_;
  std::vector<bool> dirty_;
};

// The first device row of every screen row, and the end of the last one.
std::vector<int> DeviceRowStarts(int height);
