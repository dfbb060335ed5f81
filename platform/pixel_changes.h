#pragma once
// What changed on the screen since a graphics painter last drew it, as
// rectangles of the enlarged picture: rows of the screen that changed, run
// together, across the columns that changed in them.

#include <cstdint>
#include <vector>

#include "platform/pixel_fit.h"

struct DeviceRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // device pixels, right and bottom excluded
  friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

class ShownScreen {
 public:
  void Forget() { known_ = false; }
  // The parts of the picture to draw again for these pixels, and from now
  // on they count as shown. `toCells` widens each part to whole cells and
  // joins parts that then overlap.
  std::vector<DeviceRect> Changes(const std::uint8_t* pixels, const ScreenColours& colours, const PixelFit& fit,
                                  bool toCells);

 private:
  bool known_ = false;
  std::vector<std::uint8_t> pixels_;
  ScreenColours colours_{};
};

// The first device row of every screen row, and the end of the last one.
std::vector<int> DeviceRowStarts(int height);
