#pragma once
// One frame of an animated GIF, coded against the picture on show before it.
//
// Every frame is left in place for the next one to be drawn over (disposal 1,
// "do not dispose"), so a frame holds only the rectangle of pixels that
// changed, or one pixel when none did. Within the rectangle an unchanged pixel
// may be its own colour or the frame's transparent index, which leaves the
// pixel below: the frame is coded with every such pixel its colour, with
// every one transparent, and with each the one that makes the longer strings
// (GifLzwCoder::CodeThreeWays), and the shortest kept. A frame of
// black and white pixels takes the file's colour table; any other carries a
// table of its own colours, no larger than it needs. The first frame covers
// the whole picture, opaque.
//
// Bytes of a frame: the graphic control extension (21 F9 04, flags, the
// delay in hundredths of a second, the transparent index, 00), the image
// descriptor (2C, left, top, width, height, flags), its own colour table if
// any, the LZW minimum code size and the LZW codes in blocks of up to 255
// bytes, each after its length, then 00.

#include <array>
#include <cstdint>
#include <vector>

#include "chunkmovie/export/gif_lzw.h"
#include "chunkmovie/export/screen_geometry.h"

// The file's colour table: the screens' two colours, black and white, and a
// spare entry that frames name transparent.
inline constexpr std::array<std::uint8_t, 4> GifFileGreys{0, 255, 0, 0};
inline constexpr std::uint8_t GifFileTransparent = 2;

class GifFrameCoder {
 public:
  explicit GifFrameCoder(PictureSize size) : size_(size) {}

  // Appends the frame that turns `shown` into `picture` (grey levels, rows of
  // the size's width), shown for `delay` hundredths; `shown` is null for the first frame.
  void Code(const std::uint8_t* shown, const std::uint8_t* picture, std::uint16_t delay,
            std::vector<std::uint8_t>& out);

 private:
  PictureSize size_;
  GifLzwCoder lzw_;
  std::vector<std::uint8_t> opaque_, transparent_;  // the rectangle's colour indices each way
  std::vector<std::uint8_t> codes_[3];              // opaque, transparent and mixed
};
