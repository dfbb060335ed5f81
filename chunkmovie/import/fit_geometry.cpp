/*
 * Works out which part of a picture is used and which chunks it covers. It starts with the whole
 * picture over the whole frame, then shortens one side: of the chunks for fit, of the source for
 * fill.
 */
#include "chunkmovie/import/fit_geometry.h"

#include <algorithm>
#include <cmath>

#include "chunkmovie/viewer_facts.h"

Placement PlacePicture(const PictureShape& picture, int columns, int rows, FitMode mode) {
  Placement place{0, 0, static_cast<double>(picture.Width), static_cast<double>(picture.Height), 0, 0, columns, rows};
  if (mode == FitMode::Stretch) return place;

  const double pictureShape = picture.Width * picture.PixelAspect / picture.Height;
  const double frameShape = columns / (rows * ChunkHeightToWidth);
  const bool wider = pictureShape > frameShape;
  if (mode == FitMode::Fit) {
    if (wider) {
      // The clamp leaves a very flat picture one row. With square pixels, 640x320 in 80x50 gives
      // 80 / (2 x 1.2) = 33.3, so 33 rows, with 8 empty above and 9 below.
      place.Rows = std::clamp(static_cast<int>(std::lround(columns / (pictureShape * ChunkHeightToWidth))), 1, rows);
    } else {
      place.Columns = std::clamp(static_cast<int>(std::lround(rows * ChunkHeightToWidth * pictureShape)), 1, columns);
    }
    place.Column = (columns - place.Columns) / 2;
    place.Row = (rows - place.Rows) / 2;
    return place;
  }
  // Fill: the middle of the picture with the frame's shape.
  if (wider) {
    place.SourceWidth = picture.Height * frameShape / picture.PixelAspect;
    place.SourceX = (picture.Width - place.SourceWidth) / 2;
  } else {
    place.SourceHeight = picture.Width * picture.PixelAspect / frameShape;
    place.SourceY = (picture.Height - place.SourceHeight) / 2;
  }
  return place;
}
