#pragma once
// The viewer: loads a whole CMV movie into memory, then plays it in a loop on
// the 320x200 screen, every chunk a 4x4 black-and-white pattern, until a key
// is pressed.

#include <cstdint>
#include <memory>

#include "lib/command_line.h"
#include "lib/console.h"
#include "lib/display.h"
#include "lib/formats/chunk_movie.h"
#include "lib/look/chunk_renderer.h"
#include "platform/platform.h"
#include "viewer/frame_list.h"

// Viewer state, one instance per program (see chunkplay.cpp).
struct ViewerState {
  std::unique_ptr<ScreenBuffer> Screen;     // the off-screen buffer, also the display's target
  std::uint16_t FrameDelay = 1;             // retraces waited after every frame (/D)
  std::uint16_t RepeatDelay = 10;           // retraces waited after the last frame of a pass (/B)
  ChunkPatterns ChunkTable = DitherChunks;  // the active pattern table (/T)
  bool FastOutput = false;                  // one pattern row per frame (/F)
  std::uint8_t FastRow = 0;                 // the row RenderFrameFast draws; never reset
  std::unique_ptr<FrameList> Frames;        // the loaded movie, in file order
  MovieHeader Header;
  Spinner Progress;  // turns once for every frame loaded
};
ViewerState& ViewerModule();

// The cleanup hook: frees the buffer and every loaded frame.
void ViewerCleanup();

int RunChunkPlay(const Arguments& arguments, Platform& platform);
