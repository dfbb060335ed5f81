#pragma once
// Where a picture lands in a movie frame. The viewer shows a chunk 1.2 times
// as tall as it is wide, so a frame of C x R chunks is seen with the shape
// C : 1.2 R (80x50 fills a 4:3 screen). A picture keeps its own shape, its
// width x pixel aspect : its height, under --fit fit (whole, centred, the
// rest level 0) and fill (centred, cut to fill the frame); stretch ignores
// both shapes.

#include <string_view>

enum class FitMode { Fit, Fill, Stretch };
inline constexpr std::string_view FitModeNames[] = {"fit", "fill", "stretch"};

struct PictureShape {
  int Width = 0;
  int Height = 0;
  double PixelAspect = 1;  // a pixel's width over its height
};

struct Placement {
  // The part of the picture used, in pixels (fractions at cut edges).
  double SourceX = 0, SourceY = 0, SourceWidth = 0, SourceHeight = 0;
  // The chunks it covers; chunks outside are bars.
  int Column = 0, Row = 0, Columns = 0, Rows = 0;
};

Placement PlacePicture(const PictureShape& picture, int columns, int rows, FitMode mode);
