#include "lib/pcx_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "lib/exit_report.h"
#include "lib/file_io.h"

namespace {

constexpr std::size_t PcxHeaderBytes = 128;
constexpr std::size_t PaletteBytes = 768;
constexpr std::uint64_t TrailerBytes = PaletteBytes + 1;  // the marker and the palette

constexpr std::uint8_t Manufacturer = 10;
constexpr std::uint8_t Version = 5;
constexpr std::uint8_t BitsPerPixel = 8;
constexpr std::uint8_t Planes = 1;
constexpr std::uint8_t PaletteMarker = 12;
constexpr std::uint8_t RunFlags = 0xC0;  // both top bits set: a run
constexpr std::uint8_t RunCountMask = 0x3F;

// Header offsets.
constexpr std::size_t ManufacturerAt = 0, VersionAt = 1, BitsPerPixelAt = 3;
constexpr std::size_t XminAt = 4, YminAt = 6, XmaxAt = 8, YmaxAt = 10;
constexpr std::size_t PlanesAt = 65, BytesPerLineAt = 66;

// One picture file read through a window, so that a small picture takes a
// single read and the decoder does not ask the system for every byte.
class PictureFile {
 public:
  explicit PictureFile(BinaryFile file) : file_(std::move(file)), size_(file_.Size()) {}

  std::uint64_t Size() const { return size_; }

  // Copies count bytes (at most a window) from position; false when the file ends before them.
  bool ReadAt(std::uint64_t position, std::uint8_t* destination, std::size_t count) {
    if (position > size_ || count > size_ - position) return false;
    if (position < windowStart_ || position + count > windowStart_ + windowLength_) Fill(position);
    std::memcpy(destination, window_.data() + (position - windowStart_), count);
    return true;
  }

  // The pixel data, byte after byte from position; the end of the file is a read error.
  void StartSequence(std::uint64_t position) { cursor_ = position; }
  std::uint8_t NextByte() {
    if (cursor_ - windowStart_ >= windowLength_) {
      if (cursor_ >= size_) HaltProgram(DiskReadError);
      Fill(cursor_);
    }
    return window_[cursor_++ - windowStart_];
  }

  void Close() { file_.Close(); }

 private:
  void Fill(std::uint64_t position) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), size_ - position));
    if (position != filePosition_) file_.Seek(position);
    file_.Read(window_.data(), length);
    filePosition_ = position + length;
    windowStart_ = position;
    windowLength_ = length;
  }

  BinaryFile file_;
  std::uint64_t size_;
  std::uint64_t filePosition_ = 0;
  std::uint64_t windowStart_ = 0;
  std::size_t windowLength_ = 0;
  std::uint64_t cursor_ = 0;
  std::array<std::uint8_t, 65536> window_;
};

// Module state: the picture opened last and its header.
std::optional<PictureFile> picture;
std::array<std::uint8_t, PcxHeaderBytes> PcxHeader{};

std::uint16_t HeaderWord(std::size_t offset) {
  return static_cast<std::uint16_t>(PcxHeader[offset] | PcxHeader[offset + 1] << 8);
}

// Ymax - Ymin in 16 bits: the picture has one line more.
std::uint16_t LastLine() { return static_cast<std::uint16_t>(HeaderWord(YmaxAt) - HeaderWord(YminAt)); }

bool HeaderAccepted() {
  const bool ofThisKind = PcxHeader[ManufacturerAt] == Manufacturer && PcxHeader[VersionAt] == Version &&
                          PcxHeader[BitsPerPixelAt] == BitsPerPixel && PcxHeader[PlanesAt] == Planes;
  // Anything larger would be decoded outside the ScreenBuffer.
  const bool fitsTheScreen = HeaderWord(BytesPerLineAt) <= ScreenWidth && LastLine() < ScreenHeight;
  return ofThisKind && fitsTheScreen;
}

std::uint8_t Refuse(std::uint8_t code) {
  picture.reset();
  return code;
}

// Decodes lines 0..LastLine() of bytes-per-line bytes each into the rows of screen.
void DecodeLines(PictureFile& file, ScreenBuffer& screen) {
  const unsigned lastLine = LastLine();
  const unsigned lineBytes = HeaderWord(BytesPerLineAt);
  unsigned line = 0;
  unsigned column = 0;
  std::uint8_t* row = screen.data();
  file.StartSequence(PcxHeaderBytes);
  for (;;) {
    while (column < lineBytes) {
      const std::uint8_t code = file.NextByte();
      if ((code & RunFlags) != RunFlags) {
        row[column++] = code;
        continue;
      }
      unsigned count = code & RunCountMask;
      const std::uint8_t value = file.NextByte();
      // A run may go on into the next line; past the last line the rest is dropped.
      while (column + count > lineBytes) {
        std::fill(row + column, row + lineBytes, value);
        count -= lineBytes - column;
        if (++line > lastLine) return;
        column = 0;
        row = screen.data() + line * ScreenWidth;
      }
      std::fill(row + column, row + column + count, value);
      column += count;
    }
    if (line == lastLine) return;
    ++line;
    column = 0;
    row = screen.data() + line * ScreenWidth;
  }
}

}  // namespace

std::uint8_t OpenPcx(const std::string& name) {
  picture.reset();
  std::optional<BinaryFile> opened = BinaryFile::OpenForReading(name);
  if (!opened) {
    SetErrorDetail(name);
    return ErrorOpeningFile;
  }
  picture.emplace(std::move(*opened));

  if (!picture->ReadAt(0, PcxHeader.data(), PcxHeaderBytes) || !HeaderAccepted()) return Refuse(InvalidPcxFormat);

  std::uint8_t marker = 0;
  const std::uint64_t size = picture->Size();
  if (size < TrailerBytes || !picture->ReadAt(size - TrailerBytes, &marker, 1) || marker != PaletteMarker) {
    return Refuse(InvalidPcxPalette);
  }
  return PcxOk;
}

std::uint8_t GetPcxSize(const std::string& name, std::uint16_t& width, std::uint16_t& height) {
  if (const std::uint8_t code = OpenPcx(name); code != PcxOk) return code;
  width = static_cast<std::uint16_t>(HeaderWord(XmaxAt) - HeaderWord(XminAt) + 1);
  height = static_cast<std::uint16_t>(LastLine() + 1);
  picture->Close();
  picture.reset();
  return PcxOk;
}

std::uint8_t LoadPcx(const std::string& name, ScreenBuffer& screen, Palette& palette) {
  if (const std::uint8_t code = OpenPcx(name); code != PcxOk) return code;
  DecodeLines(*picture, screen);

  // The palette is found from the end of the file, wherever the pixel data stopped.
  if (!picture->ReadAt(picture->Size() - PaletteBytes, palette.data(), PaletteBytes)) HaltProgram(DiskReadError);
  for (std::uint8_t& component : palette) component = static_cast<std::uint8_t>(component >> 2);
  picture->Close();
  picture.reset();
  return PcxOk;
}
