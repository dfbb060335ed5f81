#pragma once
// A decoded picture's pixels routed to the sampler: grey and 8-bit Y'CbCr
// pictures are read in their own planes; any other format (RGB, a palette,
// more than 8 bits, transparency) and a picture to be turned upright are
// converted first, a transparent pixel shown over black. A picture of
// levels is read as its levels' shares of white (above 15: 0, as frameforge
// takes them).

#include <cstdint>
#include <string>
#include <vector>

#include "chunkmovie/import/chunk_sampler.h"
#include "chunkmovie/import/linear_light.h"
#include "chunkmovie/media/picture_orientation.h"

struct AVFrame;
struct SwsContext;

// Whether the picture is a picture of levels, as framesplit and import
// --pictures write them: 8 bits a pixel with exactly their grey palette
// (lib/look/level_palette.h), so each pixel value is a chunk's level.
bool IsLevelPicture(const AVFrame& frame);

class PicturePixels {
 public:
  // name is the file the pictures come from, named by a failure.
  explicit PicturePixels(std::string name);
  ~PicturePixels();
  PicturePixels(const PicturePixels&) = delete;
  PicturePixels& operator=(const PicturePixels&) = delete;

  // The picture's pixels as the sampler reads them, turned upright as way
  // says; valid until the next call.
  PictureLight Read(const AVFrame& frame, PictureOrientation way);

 private:
  const YCbCrTable& YCbCrFor(int matrix, bool full);

  std::string name_;
  SwsContext* scaler_ = nullptr;
  LinearTable fullTable_ = MakeLinearTable(false);
  LinearTable limitedTable_ = MakeLinearTable(true);
  LinearTable levelTable_;  // a level's share of white
  // The Y'CbCr table of the last colour space (an AVColorSpace) and range seen.
  YCbCrTable ycbcr_;
  int ycbcrMatrix_ = -1;
  bool ycbcrFull_ = false;
  std::vector<std::uint8_t> converted_;  // the picture in grey or RGB when its own planes cannot be read
  std::vector<std::uint8_t> turned_;     // the converted picture turned upright
};
