#pragma once
// The chunk renderer: one movie frame onto the 320x200 screen, every chunk a
// 4x4 block of black (index 0) and white (index 255) pixels taken from a
// pattern table. Chunk (cx, cy) covers x 4cx..4cx+3 and y 4cy..4cy+3; the
// movie sits at the top-left corner, unscaled. The frame is drawn into the
// off-screen buffer and reaches the screen with one whole copy at the start
// of a retrace.
//
// A pattern table holds 16 entries of 16 bytes, one per level: entry L at
// bytes 16L..16L+15, its pattern row r at 16L+4r..16L+4r+3, left pixel first.
// Only the low four bits of a chunk byte select the entry (0x1F is level 15).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

using ChunkPatterns = std::array<std::uint8_t, 256>;

inline constexpr std::uint8_t PatternBlack = 0x00;  // palette entry 0, black from the start
inline constexpr std::uint8_t PatternWhite = 0xFF;  // palette entry 255, which the viewer makes white

inline constexpr int ChunkPixels = 4;                                 // a chunk is 4x4 pixels
inline constexpr int ScreenChunkColumns = ScreenWidth / ChunkPixels;  // 80
inline constexpr int ScreenChunkRows = ScreenHeight / ChunkPixels;    // 50

namespace chunk_art {

// One line per level, 0 first: pattern rows 0 to 3, '#' white, '.' black.
using PatternArt = std::array<std::string_view, 16>;

inline constexpr PatternArt Dither = {
    ".... .... .... ....",  // 0
    "#... .... .... ....",  // 1
    "#... .... ..#. ....",  // 2
    "#.#. .... ..#. ....",  // 3
    "#.#. .... #.#. ....",  // 4
    "#.#. .#.. #.#. ....",  // 5
    "#.#. .#.. #.#. ...#",  // 6
    "#.#. .#.# #.#. ...#",  // 7
    "#.#. .#.# #.#. .#.#",  // 8
    "###. .#.# #.#. .#.#",  // 9
    "###. .#.# #.## .#.#",  // 10
    "#### .#.# #.## .#.#",  // 11
    "#### .#.# #### .#.#",  // 12
    "#### ##.# #### .#.#",  // 13
    "#### ##.# #### .###",  // 14
    "#### #### #### ####",  // 15
};

inline constexpr PatternArt Pixel = {
    ".... .... .... ....",  // 0
    ".... .##. .... ....",  // 1
    ".... .##. .#.. ....",  // 2
    ".... .##. .##. ....",  // 3
    ".... .##. .### ....",  // 4
    ".... .### .### ....",  // 5
    "...# .### .### ....",  // 6
    "..## .### .### ....",  // 7
    ".### .### .### ....",  // 8
    "#### .### .### ....",  // 9
    "#### #### .### ....",  // 10
    "#### #### #### ....",  // 11
    "#### #### #### #...",  // 12
    "#### #### #### ##..",  // 13
    "#### #### #### ###.",  // 14
    "#### #### #### ####",  // 15
};

// Turns the art into table bytes; a malformed line stops the build.
consteval ChunkPatterns ToPatterns(const PatternArt& art) {
  ChunkPatterns table{};
  std::size_t at = 0;
  for (std::string_view line : art) {
    const std::size_t lineStart = at;
    for (char c : line) {
      if (c == ' ') continue;
      if (c != '#' && c != '.') throw "pattern art holds only '#', '.' and blanks";
      table[at++] = c == '#' ? PatternWhite : PatternBlack;
    }
    if (at - lineStart != 16) throw "a level has four rows of four pixels";
  }
  return table;
}

}  // namespace chunk_art

inline constexpr ChunkPatterns DitherChunks = chunk_art::ToPatterns(chunk_art::Dither);  // chunk type 1
inline constexpr ChunkPatterns PixelChunks = chunk_art::ToPatterns(chunk_art::Pixel);    // chunk type 2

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
