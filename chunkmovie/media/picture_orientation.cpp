#include "chunkmovie/media/picture_orientation.h"

#include <algorithm>
#include <cmath>

#include "chunkmovie/media/ffmpeg_library.h"

const std::int32_t* StreamMatrix(const AVStream& stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
  const AVPacketSideData* side = FFmpeg().av_packet_side_data_get(
      stream.codecpar->coded_side_data, stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  const auto* matrix = side != nullptr && side->size >= 9 * sizeof(std::int32_t)
                           ? reinterpret_cast<const std::int32_t*>(side->data)
                           : nullptr;
#else
  std::size_t size = 0;
  const auto* matrix = reinterpret_cast<const std::int32_t*>(
      FFmpeg().av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
  if (size < 9 * sizeof(std::int32_t)) matrix = nullptr;
#endif
  return matrix;
}

// A picture's own display matrix, as a JPEG's EXIF orientation gives it, if it has one.
const std::int32_t* PictureMatrix(const AVFrame& frame) {
  const AVFrameSideData* side = FFmpeg().av_frame_get_side_data(&frame, AV_FRAME_DATA_DISPLAYMATRIX);
  return side != nullptr && side->size >= 9 * sizeof(std::int32_t) ? reinterpret_cast<const std::int32_t*>(side->data)
                                                                   : nullptr;
}

// What a display matrix asks for; nothing without one. A mirroring matrix
// (an EXIF orientation of 2, 4, 5 or 7) is its rotation after a flip upside
// down: the rotation is read from its first column, and the second is the
// other way round.
PictureOrientation OrientationOf(const std::int32_t* matrix) {
  if (matrix == nullptr) return {};
  const double counterclockwise = FFmpeg().av_display_rotation_get(matrix);
  if (std::isnan(counterclockwise)) return {};
  const long turns = std::lround(-counterclockwise / 90);
  const double determinant = static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
  return {static_cast<int>((turns % 4 + 4) % 4), determinant < 0};
}

void TurnPixels(const std::uint8_t* data, std::size_t stride, int width, int height, int bytes, PictureOrientation way,
                std::vector<std::uint8_t>& turned) {
  const int turns = way.Turns;
  const int outWidth = turns % 2 == 1 ? height : width;
  const int outHeight = turns % 2 == 1 ? width : height;
  turned.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * bytes);
  // Where in the coded picture the pixel lies that lands at (x, y) once it is
  // turned: a sum of x and y, so the pixels are walked by two fixed steps.
  const auto from = [&](int x, int y) {
    const int sourceX = turns == 0 ? x : turns == 1 ? y : turns == 2 ? width - 1 - x : width - 1 - y;
    const int turnedY = turns == 0 ? y : turns == 1 ? height - 1 - x : turns == 2 ? height - 1 - y : x;
    const int sourceY = way.UpsideDown ? height - 1 - turnedY : turnedY;
    return static_cast<std::ptrdiff_t>(sourceY) * static_cast<std::ptrdiff_t>(stride) +
           static_cast<std::ptrdiff_t>(sourceX) * bytes;
  };
  const std::ptrdiff_t first = from(0, 0);
  const std::ptrdiff_t across = from(1, 0) - first;
  const std::ptrdiff_t down = from(0, 1) - first;
  std::uint8_t* out = turned.data();
  for (int y = 0; y < outHeight; ++y) {
    const std::uint8_t* line = data + (first + y * down);
    for (int x = 0; x < outWidth; ++x) out = std::copy_n(line + x * across, bytes, out);
  }
}
