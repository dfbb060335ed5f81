/*
 * Clears, copies and combines byte surfaces, and hands palette, mode and retrace calls to the
 * current platform. InitDisplay has to run before ClearTarget, because the target is null until
 * then. ClearTarget and CopyScreen tell the platform when they have written its video memory.
 * PutImage and GetImage take their surfaces from the caller and only the exclusive-or switch from
 * the shared state.
 */
#include "lib/display.h"

#include <algorithm>
#include <cstring>

#include "lib/console.h"
#include "lib/program_platform.h"

namespace {

// One per program: the program has one adapter, and the drawing calls share
// the target, the mode and the font that the tool set last.
DisplayState state;

// Wraps instead of clamping: 256 becomes 0 and -1 becomes 255.
std::uint8_t Low8(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

}  // namespace

DisplayState& DisplayModule() { return state; }

std::unique_ptr<ScreenBuffer> AllocateScreenBuffer() { return std::make_unique<ScreenBuffer>(); }

void InitDisplay() {
  state.TargetBuffer = VideoMemory();
  state.XorMode = false;
  state.TextFont = 1;
  // DisplayPalette is left alone: it is all zero at program start and
  // belongs to the tool from then on.
}

std::uint8_t GetVideoMode() { return CurrentPlatform().GetVideoMode(); }

void SetVideoMode(std::uint8_t mode) { CurrentPlatform().SetVideoMode(mode); }

std::uint8_t* VideoMemory() { return CurrentPlatform().VideoMemory(); }

void SetPaletteEntry(int index, int red, int green, int blue) {
  CurrentPlatform().SetDacEntry(Low8(index), Rgb{Low8(red), Low8(green), Low8(blue)});
}

void GetPaletteEntry(int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  const Rgb colour = CurrentPlatform().GetDacEntry(Low8(index));
  red = colour.Red;
  green = colour.Green;
  blue = colour.Blue;
}

// Entry 1 comes from bytes 3 to 5, entry 255 from bytes 765 to 767. DisplayPalette is not updated.
void LoadPalette(const Palette& palette) {
  for (int i = 0; i < 256; ++i) SetPaletteEntry(i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

void WaitRetrace() {
  // Lets a break end a loop that waits for retraces but writes no text.
  PollBreak();
  CurrentPlatform().WaitRetrace();
}

void ClearTarget() {
  std::memset(state.TargetBuffer, 0, ScreenBytes);
  if (state.TargetBuffer == VideoMemory()) CurrentPlatform().VideoMemoryWritten();
}

void CopyScreen(const std::uint8_t* source, std::uint8_t* destination) {
  // The two surfaces must not overlap, and both need ScreenBytes bytes.
  std::memcpy(destination, source, ScreenBytes);
  if (destination == VideoMemory()) CurrentPlatform().VideoMemoryWritten();
}

void PutImage(const std::uint8_t* source, std::uint8_t* destination, int x, int y, int width, int height) {
  const bool exclusiveOr = state.XorMode;
  // With x = 10 and y = 2 the first byte is 2 * 320 + 10 = 650.
  std::uint8_t* row = destination + y * ScreenWidth + x;
  for (int r = 0; r < height; ++r, row += ScreenWidth, source += width) {
    if (exclusiveOr) {
      // Putting the same block twice at one place restores what was there.
      for (int i = 0; i < width; ++i) row[i] ^= source[i];
    } else {
      std::memcpy(row, source, static_cast<std::size_t>(width));
    }
  }
}

void GetImage(const std::uint8_t* source, std::uint8_t* destination, int x, int y, int width, int height) {
  const bool exclusiveOr = state.XorMode;
  const std::uint8_t* row = source + y * ScreenWidth + x;
  for (int r = 0; r < height; ++r, row += ScreenWidth, destination += width) {
    if (exclusiveOr) {
      // Combines with what the block already holds, so only a zeroed block ends up as a plain
      // copy.
      for (int i = 0; i < width; ++i) destination[i] ^= row[i];
    } else {
      std::memcpy(destination, row, static_cast<std::size_t>(width));
    }
  }
}
