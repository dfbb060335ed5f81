#pragma once
// What the viewer does with a movie, as far as making and judging one needs:
// its pace, how much of a frame it shows and how a chunk looks on its screen,
// in the words of the renderer, the play rule and the screen they state them in.

#include "lib/look/chunk_renderer.h"
#include "lib/look/played_frame.h"

// The screen refreshes 70.086 times a second; by default a frame stays two
// refreshes (one drawn, one delay) and a pass ends with ten more.
inline constexpr double RefreshRate = RetracesPerSecond;
inline constexpr int DefaultRetracesPerFrame = 1 + PlayTiming{}.FrameDelay;
inline constexpr int DefaultRetracesBeforeRepeat = PlayTiming{}.RepeatDelay;
inline constexpr double DefaultFrameRate = RefreshRate / DefaultRetracesPerFrame;

// The top-left 80x50 chunks fill the screen; more is not shown.
inline constexpr int ShownColumns = ScreenChunkColumns;
inline constexpr int ShownRows = ScreenChunkRows;

// 320x200 pixels on a 4:3 screen: a chunk of 4x4 pixels is seen 1.2 times as tall as wide.
inline constexpr double ChunkHeightToWidth = 3.0 * ScreenWidth / (4.0 * ScreenHeight);

// A level L shows as L white pixels of the chunk's 16, except 15, which is all 16.
inline constexpr int HighestLevel = 15;
inline constexpr double WhiteShare(int level) { return level >= HighestLevel ? 1.0 : level / 16.0; }
