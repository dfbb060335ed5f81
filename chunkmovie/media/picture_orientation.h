#pragma once
// A phone films or photographs on its side and says how to turn the
// picture upright: in the stream's display matrix, or in each picture's
// (as a JPEG's EXIF orientation gives it).

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;
struct AVStream;

// How a picture is turned upright: flipped upside down first when it says
// so, then turned clockwise by quarter turns.
struct PictureOrientation {
  int Turns = 0;
  bool UpsideDown = false;
};

// The stream's display matrix, if it has one.
const std::int32_t* StreamMatrix(const AVStream& stream);
// A picture's own display matrix, if it has one.
const std::int32_t* PictureMatrix(const AVFrame& frame);
// What a display matrix asks for; nothing without one.
PictureOrientation OrientationOf(const std::int32_t* matrix);

// Turns a picture of packed pixels, bytes each, upright as way says (a
// flip, then quarter turns clockwise) into turned, whose lines are packed
// without a gap.
void TurnPixels(const std::uint8_t* data, std::size_t stride, int width, int height, int bytes, PictureOrientation way,
                std::vector<std::uint8_t>& turned);
