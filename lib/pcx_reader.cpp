#include "lib/pcx_reader.h"

#include <algorithm>
#include <cstring>

#include "lib/exit_report.h"
#include "lib/file_io.h"

// One picture file read through a window, so that a small picture takes a
// single read and the decoder does not ask the system for every byte.
class OpenedPcx::File {
 public:
  explicit File(BinaryFile file) : file_(std::move(file)), size_(file_.Size()) {}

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

OpenedPcx::OpenedPcx(std::unique_ptr<File> file, const std::array<std::uint8_t, PcxHeaderBytes>& header)
    : file_(std::move(file)), header_(header) {}
OpenedPcx::~OpenedPcx() = default;
OpenedPcx::OpenedPcx(OpenedPcx&&) noexcept = default;
OpenedPcx& OpenedPcx::operator=(OpenedPcx&&) noexcept = default;

// Ymax - Ymin in 16 bits: the picture has one line more.
std::uint16_t OpenedPcx::LastLine() const { return static_cast<std::uint16_t>(Word(PcxYmaxAt) - Word(PcxYminAt)); }

std::uint16_t OpenedPcx::Width() const { return static_cast<std::uint16_t>(Word(PcxXmaxAt) - Word(PcxXminAt) + 1); }

std::uint16_t OpenedPcx::Height() const { return static_cast<std::uint16_t>(LastLine() + 1); }

// Decodes lines 0..LastLine() of bytes-per-line bytes each into the rows of screen.
void OpenedPcx::DecodeLines(ScreenBuffer& screen) {
  const unsigned lastLine = LastLine();
  const unsigned lineBytes = Word(PcxBytesPerLineAt);
  unsigned line = 0;
  unsigned column = 0;
  std::uint8_t* row = screen.data();
  file_->StartSequence(PcxHeaderBytes);
  for (;;) {
    while (column < lineBytes) {
      const std::uint8_t code = file_->NextByte();
      if ((code & PcxRunFlags) != PcxRunFlags) {
        row[column++] = code;
        continue;
      }
      unsigned count = code & PcxRunCountMask;
      const std::uint8_t value = file_->NextByte();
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

void OpenedPcx::Load(ScreenBuffer& screen, Palette& palette) {
  DecodeLines(screen);
  if (!file_->ReadAt(file_->Size() - PcxPaletteBytes, palette.data(), PcxPaletteBytes)) HaltProgram(DiskReadError);
  for (std::uint8_t& component : palette) component = static_cast<std::uint8_t>(component >> 2);
  Close();
}

void OpenedPcx::Close() { file_->Close(); }

bool OpenedPcx::HeaderAccepted() const {
  const bool ofThisKind = header_[PcxManufacturerAt] == PcxManufacturer && header_[PcxVersionAt] == PcxVersion &&
                          header_[PcxBitsPerPixelAt] == PcxBitsPerPixel && header_[PcxPlanesAt] == PcxPlanes;
  // Anything larger would be decoded outside the ScreenBuffer.
  const bool fitsTheScreen = Word(PcxBytesPerLineAt) <= ScreenWidth && LastLine() < ScreenHeight;
  return ofThisKind && fitsTheScreen;
}

bool OpenedPcx::PaletteMarkerFound() {
  std::uint8_t marker = 0;
  const std::uint64_t size = file_->Size();
  return size >= PcxTrailerBytes && file_->ReadAt(size - PcxTrailerBytes, &marker, 1) && marker == PcxPaletteMarker;
}

PcxOpening OpenPcx(const std::string& name) {
  std::optional<BinaryFile> opened = BinaryFile::OpenForReading(name);
  if (!opened) {
    SetErrorDetail(name);
    return {ErrorOpeningFile, std::nullopt};
  }
  auto file = std::make_unique<OpenedPcx::File>(std::move(*opened));
  std::array<std::uint8_t, PcxHeaderBytes> header{};
  const bool headerRead = file->ReadAt(0, header.data(), PcxHeaderBytes);
  OpenedPcx picture(std::move(file), header);

  // A refused picture's file is closed as the picture goes.
  if (!headerRead || !picture.HeaderAccepted()) return {InvalidPcxFormat, std::nullopt};
  if (!picture.PaletteMarkerFound()) return {InvalidPcxPalette, std::nullopt};
  return {PcxOk, std::move(picture)};
}

std::uint8_t GetPcxSize(const std::string& name, std::uint16_t& width, std::uint16_t& height) {
  PcxOpening opening = OpenPcx(name);
  if (opening.Code != PcxOk) return opening.Code;
  width = opening.Picture->Width();
  height = opening.Picture->Height();
  opening.Picture->Close();
  return PcxOk;
}

std::uint8_t LoadPcx(const std::string& name, ScreenBuffer& screen, Palette& palette) {
  PcxOpening opening = OpenPcx(name);
  if (opening.Code != PcxOk) return opening.Code;
  opening.Picture->Load(screen, palette);
  return PcxOk;
}
