/*
 * Draws a movie frame into the canvas's off-screen buffer through cm_render_patterns, and
 * separately copies that buffer to video memory; the Render functions do both in turn.
 */
#include "lib/look/chunk_renderer.h"

#include "lib/display.h"

namespace {

constexpr int WholeFrame = -1;  // cm_render's fast row for all four rows

}  // namespace

// ChunkTable must be set even for a canvas of size 0, as it is dereferenced before the call.
void DrawFrame(const ChunkCanvas& canvas, const std::uint8_t* frame) {
  cm_render_patterns(frame, canvas.XSize, canvas.YSize, canvas.ChunkTable->data(), WholeFrame, canvas.ScreenBuffer);
}

void DrawFrameRow(const ChunkCanvas& canvas, const std::uint8_t* frame, std::uint8_t fastRow) {
  cm_render_patterns(frame, canvas.XSize, canvas.YSize, canvas.ChunkTable->data(), fastRow, canvas.ScreenBuffer);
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
