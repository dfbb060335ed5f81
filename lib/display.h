#pragma once
// The display module: a small drawing state and the operations the tools use
// on 320x200 byte surfaces (a ScreenBuffer of the tool's, or VideoMemory).
// Rectangles move between a packed block (width x height bytes, row after
// row) and a surface, by copy or by exclusive-or. The adapter (video mode,
// DAC, video memory, retrace) is reached only through the current platform.
// Callers keep rectangles inside the surface; nothing is clipped.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

// 256 entries of red, green and blue, 6 bits each; entry i at bytes 3i..3i+2.
using Palette = std::array<std::uint8_t, 768>;
inline constexpr int BrightestComponent = 63;

// A 320x200 surface of palette indices; pixel (x, y) is byte y*320 + x.
using ScreenBuffer = std::array<std::uint8_t, ScreenBytes>;
std::unique_ptr<ScreenBuffer> AllocateScreenBuffer();  // cleared

// Module state, one instance per program (one adapter to draw on).
struct DisplayState {
  std::uint8_t* TargetBuffer = nullptr;  // the surface that is cleared, drawn on and saved
  bool XorMode = false;
  std::uint8_t TextFont = 1;  // 1: 6x8 font, 0: 4x8 font
  Palette DisplayPalette{};
};
DisplayState& DisplayModule();

void InitDisplay();
std::uint8_t GetVideoMode();
void SetVideoMode(std::uint8_t mode);  // TextMode or GraphicsMode; clears video memory
std::uint8_t* VideoMemory();

void SetPaletteEntry(int index, int red, int green, int blue);  // low 8 bits of each count
void GetPaletteEntry(int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
void LoadPalette(const Palette& palette);
void WaitRetrace();

void ClearTarget();
void CopyScreen(const std::uint8_t* source, std::uint8_t* destination);
void PutImage(const std::uint8_t* source, std::uint8_t* destination, int x, int y, int width, int height);
void GetImage(const std::uint8_t* source, std::uint8_t* destination, int x, int y, int width, int height);
