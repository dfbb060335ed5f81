#pragma once
// The PCX reader: tests whether a file is a picture of the one kind the tools
// accept (lib/formats/pcx_format.h), reports its size and decodes it.
//
// Line n is decoded into row n of a ScreenBuffer from column 0, filler bytes
// of odd widths included. Pictures of more than 320 bytes per line or more
// than 200 lines do not fit a ScreenBuffer and are refused with 33.
//
// Every operation returns 0 or the exit code under which the caller ends:
// 32 the file cannot be opened (ErrorDetail holds the name), 33 the header is
// not of this kind (or the file is shorter than a header), 34 the palette
// marker is not 12 (or the file is too short to hold it). Read failures after
// these tests end the program through the file layer (100 at an early end).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lib/display.h"
#include "lib/formats/pcx_format.h"

inline constexpr std::uint8_t PcxOk = 0;

struct PcxOpening;

// A picture whose header and palette marker passed the tests, still open,
// with its header. OpenPcx makes one.
class OpenedPcx {
 public:
  ~OpenedPcx();
  OpenedPcx(OpenedPcx&&) noexcept;
  OpenedPcx& operator=(OpenedPcx&&) noexcept;

  std::uint16_t Width() const;   // Xmax - Xmin + 1, in 16 bits
  std::uint16_t Height() const;  // Ymax - Ymin + 1, in 16 bits

  // Decodes the lines into screen and the palette, each component shifted
  // down to 6 bits, into palette; bytes outside the picture are left as they
  // were. Closes the file.
  void Load(ScreenBuffer& screen, Palette& palette);
  void Close();

 private:
  class File;  // the picture's bytes, read through a window
  friend PcxOpening OpenPcx(const std::string& name);
  OpenedPcx(std::unique_ptr<File> file, const std::array<std::uint8_t, PcxHeaderBytes>& header);

  std::uint16_t Word(std::size_t offset) const { return PcxWordAt(header_.data(), offset); }
  std::uint16_t LastLine() const;
  bool HeaderAccepted() const;
  bool PaletteMarkerFound();
  void DecodeLines(ScreenBuffer& screen);

  std::unique_ptr<File> file_;
  std::array<std::uint8_t, PcxHeaderBytes> header_;
};

// The code, and the open picture when it is 0.
struct PcxOpening {
  std::uint8_t Code;
  std::optional<OpenedPcx> Picture;
};

// Opens the named picture and runs the header and palette tests.
PcxOpening OpenPcx(const std::string& name);

// The picture's width and height; written only on success.
std::uint8_t GetPcxSize(const std::string& name, std::uint16_t& width, std::uint16_t& height);

// Opens the picture and loads it (OpenedPcx::Load); written only on success.
std::uint8_t LoadPcx(const std::string& name, ScreenBuffer& screen, Palette& palette);
