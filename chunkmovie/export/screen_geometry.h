#pragma once
// Which part of the viewer's screen an export shows and at what size, and the
// sharp (nearest-pixel) scaling that gets it there. The screen is 320x200
// pixels seen on a 4:3 monitor, so its pixels are 1.2 times as tall as wide;
// by default a picture shows it that way, three output pixels wide and 3.6
// tall for each screen pixel (960x720 for the whole screen), every output
// pixel the colour of one screen pixel, never a blend.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/formats/chunk_movie.h"

struct PictureSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The whole screen, or with crop the movie's rectangle at its top-left corner
// (as much of it as the screen shows; nothing for a movie of no chunks).
PictureSize ShownArea(const MovieHeader& header, bool crop);

// The output size: scale times the area each way, or for scale 0 the area as
// a 4:3 screen shows it. Heights are rounded to even, as videos need.
PictureSize OutputSize(PictureSize area, unsigned scale);

class SharpScaler {
 public:
  SharpScaler(PictureSize area, PictureSize output);
  // From the top-left area of a 320x200 screen to an output picture whose rows are `stride` bytes apart.
  void Scale(const std::uint8_t* screen, std::uint8_t* picture, std::ptrdiff_t stride) const;

 private:
  PictureSize area_;
  PictureSize output_;
  std::vector<int> sourceColumn_;  // for each output column
  std::vector<int> sourceRow_;     // for each output row
};
