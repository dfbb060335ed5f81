#pragma once
// Frames like a chunk movie's on the screen: every chunk a 4x4 pattern of
// black (entry 0) and white (entry 255) pixels for its level 0..15, here a
// bright blob drifting over a dark gradient, so that each frame changes a
// part of the chunks and leaves the rest.

#include <cmath>
#include <cstdint>

#include "platform/platform.h"

inline constexpr int ChunkSize = 4;

// Ordered 4x4 threshold pattern: level l lights the pixels whose entry is below l.
inline constexpr std::uint8_t ChunkThresholds[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

inline int ChunkLevel(int column, int row, int frame) {
  const double cx = 40 + 28 * std::sin(frame * 0.1), cy = 25 + 16 * std::cos(frame * 0.073);
  const double distance = std::hypot(column - cx, row - cy);
  const int blob = distance < 12 ? static_cast<int>(15 - distance) : 0;
  const int gradient = column / 20;
  return blob > gradient ? blob : gradient;
}

// Draws frame `frame` into rows top..top+rows*4 of a 320-wide surface.
inline void DrawChunkFrame(std::uint8_t* surface, int frame, int top = 0, int rows = ScreenHeight / ChunkSize) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < ScreenWidth / ChunkSize; ++column) {
      const int level = ChunkLevel(column, row, frame);
      for (int y = 0; y < ChunkSize; ++y) {
        std::uint8_t* pixel = surface + (top + row * ChunkSize + y) * ScreenWidth + column * ChunkSize;
        for (int x = 0; x < ChunkSize; ++x) pixel[x] = ChunkThresholds[y][x] < level ? 255 : 0;
      }
    }
  }
}
