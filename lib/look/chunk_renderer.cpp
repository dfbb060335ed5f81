#include "lib/look/chunk_renderer.h"

#include <algorithm>
#include <cstring>

#include "lib/display.h"

namespace {

constexpr int PatternBytes = 16;
constexpr int RowBytes = 4;
constexpr std::size_t BlockRowStep = ScreenWidth * ChunkPixels;  // 1280: one chunk row down

// The entry a chunk byte selects, found by a shift: only its low four bits count.
const std::uint8_t* PatternOf(const ChunkPatterns& table, std::uint8_t chunk) {
  return table.data() + ((chunk * PatternBytes) & 0xFF);
}

// A pattern row moves as one 32-bit unit.
void CopyPatternRow(const std::uint8_t* row, std::uint8_t* pixels) {
  std::uint32_t unit;
  std::memcpy(&unit, row, RowBytes);
  std::memcpy(pixels, &unit, RowBytes);
}

int VisibleColumns(const ChunkCanvas& canvas) { return std::min<int>(canvas.XSize, ScreenChunkColumns); }
int VisibleRows(const ChunkCanvas& canvas) { return std::min<int>(canvas.YSize, ScreenChunkRows); }

}  // namespace

void DrawFrame(const ChunkCanvas& canvas, const std::uint8_t* frame) {
  const int columns = VisibleColumns(canvas);
  const int rows = VisibleRows(canvas);
  // Storage order: chunk rows top to bottom, each left to right.
  for (int cy = 0; cy < rows; ++cy) {
    const std::uint8_t* chunk = frame + std::size_t{canvas.XSize} * cy;
    std::uint8_t* block = canvas.ScreenBuffer + BlockRowStep * cy;
    for (int cx = 0; cx < columns; ++cx, block += ChunkPixels) {
      const std::uint8_t* pattern = PatternOf(*canvas.ChunkTable, chunk[cx]);
      CopyPatternRow(pattern, block);
      CopyPatternRow(pattern + RowBytes, block + ScreenWidth);
      CopyPatternRow(pattern + 2 * RowBytes, block + 2 * ScreenWidth);
      CopyPatternRow(pattern + 3 * RowBytes, block + 3 * ScreenWidth);
    }
  }
}

void DrawFrameRow(const ChunkCanvas& canvas, const std::uint8_t* frame, std::uint8_t fastRow) {
  const int columns = VisibleColumns(canvas);
  const int rows = VisibleRows(canvas);
  const int row = fastRow % ChunkPixels;
  for (int cy = 0; cy < rows; ++cy) {
    const std::uint8_t* chunk = frame + std::size_t{canvas.XSize} * cy;
    std::uint8_t* pixels = canvas.ScreenBuffer + BlockRowStep * cy + ScreenWidth * row;
    for (int cx = 0; cx < columns; ++cx, pixels += ChunkPixels) {
      CopyPatternRow(PatternOf(*canvas.ChunkTable, chunk[cx]) + RowBytes * row, pixels);
    }
  }
}

void ShowCanvas(const ChunkCanvas& canvas) {
  WaitRetrace();
  CopyScreen(canvas.ScreenBuffer, VideoMemory());
}

void RenderFrame(const ChunkCanvas& canvas, const std::uint8_t* frame) {
  DrawFrame(canvas, frame);
  ShowCanvas(canvas);
}

void RenderFrameFast(const ChunkCanvas& canvas, const std::uint8_t* frame, std::uint8_t fastRow) {
  DrawFrameRow(canvas, frame, fastRow);
  ShowCanvas(canvas);
}
