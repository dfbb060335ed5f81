#pragma once
// The chunk renderer: one movie frame onto the 320x200 screen, every chunk a
// 4x4 block of black (index 0) and white (index 255) pixels taken from a
// pattern table. The drawing is chunkmovie.h's, which describes the look and
// the layout of a table; here the frame reaches the screen, from the
// off-screen buffer with one whole copy at the start of a retrace.

#include <chunkmovie.h>

#include <array>
#include <cstdint>

#include "platform/platform.h"

using ChunkPatterns = std::array<std::uint8_t, 256>;

inline constexpr std::uint8_t PatternBlack = CM_BLACK;  // palette entry 0, black from the start
inline constexpr std::uint8_t PatternWhite = CM_WHITE;  // palette entry 255, which the viewer makes white

inline constexpr int ChunkPixels = CM_CHUNK_PIXELS;                   // a chunk is 4x4 pixels
inline constexpr int ScreenChunkColumns = ScreenWidth / ChunkPixels;  // 80
inline constexpr int ScreenChunkRows = ScreenHeight / ChunkPixels;    // 50

// The two tables of chunkmovie.h, the one place where they are written out.
inline constexpr ChunkPatterns DitherChunks = {CM_DITHER_PATTERNS};  // chunk type 1
inline constexpr ChunkPatterns PixelChunks = {CM_PIXEL_PATTERNS};    // chunk type 2

// What a frame is drawn with: the movie's size in chunks, the active pattern
// table and the off-screen buffer. Chunks beyond 80 columns or 50 rows do not
// fit on the screen and are not drawn; a size of 0 draws nothing.
struct ChunkCanvas {
  std::uint8_t XSize = 0;
  std::uint8_t YSize = 0;
  const ChunkPatterns* ChunkTable = nullptr;
  std::uint8_t* ScreenBuffer = nullptr;
};

// All four pattern rows of every chunk, then WaitRetrace and CopyScreen.
void RenderFrame(const ChunkCanvas& canvas, const std::uint8_t* frame);
// Pattern row fastRow (0..3) of every chunk only, then WaitRetrace and CopyScreen.
void RenderFrameFast(const ChunkCanvas& canvas, const std::uint8_t* frame, std::uint8_t fastRow);

// The drawing alone, without the retrace and the copy.
void DrawFrame(const ChunkCanvas& canvas, const std::uint8_t* frame);
void DrawFrameRow(const ChunkCanvas& canvas, const std::uint8_t* frame, std::uint8_t fastRow);
// The showing alone: WaitRetrace, then the whole buffer onto the screen.
void ShowCanvas(const ChunkCanvas& canvas);
