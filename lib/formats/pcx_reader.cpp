#include "lib/formats/pcx_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/exit_report.h"
#include "lib/file_io.h"

// One picture file read through a window, so that a small picture takes a
// single read and the decoder does not ask the system for every byte.
class OpenedPcx::File {
 public:
  // A regular file's size is the one it had when opened a moment ago.
  explicit File(BinaryFile file)
      : file_(std::move(file)), size_(file_.IsRegularFile() ? file_.SizeWhenOpened() : file_.Size()) {}

  std::uint64_t Size() const { return size_; }

  // Copies count bytes (at most a window) from position; false when the file ends before them.
  bool ReadAt(std::uint64_t position, std::uint8_t* destination, std::size_t count) {
    if (position > size_ || count > size_ - position) return false;
    if (position < windowStart_ || position + count > windowStart_ + windowLength_) Fill(position);
    std::memcpy(destination, window_.data() + (position - windowStart_), count);
    return true;
  }

  // The pixel data, in order from position; the end of the file is a read error.
  void StartSequence(std::uint64_t position) { cursor_ = position; }
  // The bytes from the cursor on that are in memory (at least one; the end
  // of the file is a read error), without taking them.
  const std::uint8_t* Ahead(std::size_t& available) {
    if (cursor_ - windowStart_ >= windowLength_) {
      if (cursor_ >= size_) HaltProgram(DiskReadError);
      Fill(cursor_);
    }
    available = static_cast<std::size_t>(windowStart_ + windowLength_ - cursor_);
    return window_.data() + (cursor_ - windowStart_);
  }
  void Skip(std::size_t count) { cursor_ += count; }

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

namespace {

// How many of bytes[0..count) are pixels, before the first count byte.
std::size_t PixelsBeforeCount(const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
#if defined(__SSE2__)
  const __m128i runFlags = _mm_set1_epi8(static_cast<char>(PcxRunFlags));
  for (; done + 16 <= count; done += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
    const auto counts =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(chunk, runFlags), runFlags)));
    if (counts != 0) return done + static_cast<std::size_t>(__builtin_ctz(counts));
  }
#endif
  while (done < count && (bytes[done] & PcxRunFlags) != PcxRunFlags) ++done;
  return done;
}

// count copies of value at at, and nothing beyond: most runs are a few bytes
// long, too short to be worth a call of memset.
void FillRun(std::uint8_t* at, std::size_t count, std::uint8_t value) {
  if (count >= 16) {
    std::memset(at, value, count);
    return;
  }
  const std::uint64_t pattern = 0x0101010101010101ull * value;
  // Two stores that overlap in the middle cover any count between one and two of their size.
  const auto putTwice = [&](auto word) {
    std::memcpy(at, &word, sizeof word);
    std::memcpy(at + count - sizeof word, &word, sizeof word);
  };
  if (count >= 8) {
    putTwice(pattern);
  } else if (count >= 4) {
    putTwice(static_cast<std::uint32_t>(pattern));
  } else if (count >= 2) {
    putTwice(static_cast<std::uint16_t>(pattern));
  } else if (count == 1) {
    *at = value;
  }
}

// The tokens of a line while sixteen more bytes of it and seventeen of the
// file are at hand: every store is then sixteen bytes wide, pixels and short
// runs alike, and what it puts beyond the token is written over by the
// tokens after it, which must fill the line. Longer runs, and the end of the
// line or of the memory, are left to the caller.
void DecodeWhileRoomy(std::uint8_t* row, unsigned& column, unsigned lineBytes, const std::uint8_t*& in,
                      const std::uint8_t* end) {
#if defined(__SSE2__)
  const __m128i runFlags = _mm_set1_epi8(static_cast<char>(PcxRunFlags));
  while (column + 16 <= lineBytes && end - in >= 17) {
    const std::uint8_t code = *in;
    if ((code & PcxRunFlags) != PcxRunFlags) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + column), chunk);
      const auto counts =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(chunk, runFlags), runFlags)));
      const unsigned pixels = counts == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(counts));
      column += pixels;
      in += pixels;
      continue;
    }
    const unsigned count = code & PcxRunCountMask;
    if (count > 16) return;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + column), _mm_set1_epi8(static_cast<char>(in[1])));
    column += count;
    in += 2;
  }
#else
  (void)row, (void)column, (void)lineBytes, (void)in, (void)end;
#endif
}

}  // namespace

// Decodes lines 0..LastLine() of bytes-per-line bytes each into the rows of screen.
void OpenedPcx::DecodeLines(ScreenBuffer& screen) {
  const unsigned lastLine = LastLine();
  const unsigned lineBytes = Word(PcxBytesPerLineAt);
  unsigned line = 0;
  unsigned column = 0;
  std::uint8_t* row = screen.data();
  // The bytes in memory from the cursor on, used from here; the file gets
  // the count back whenever they run out.
  file_->StartSequence(PcxHeaderBytes);
  std::size_t held = 0;
  const std::uint8_t* in = file_->Ahead(held);
  const std::uint8_t* end = in + held;
  const auto refillIfUsed = [&] {
    if (in != end) return;
    file_->Skip(held);
    in = file_->Ahead(held);
    end = in + held;
  };
  for (;;) {
    while (column < lineBytes) {
      DecodeWhileRoomy(row, column, lineBytes, in, end);
      if (column == lineBytes) break;
      refillIfUsed();
      if ((*in & PcxRunFlags) != PcxRunFlags) {
        // The pixels up to the next count byte, as many at once as the line and the memory hold.
        const std::size_t pixels =
            PixelsBeforeCount(in, std::min<std::size_t>(static_cast<std::size_t>(end - in), lineBytes - column));
        std::memcpy(row + column, in, pixels);
        column += static_cast<unsigned>(pixels);
        in += pixels;
        continue;
      }
      unsigned count = *in++ & PcxRunCountMask;
      refillIfUsed();
      const std::uint8_t value = *in++;
      // A run may go on into the next line; past the last line the rest is dropped.
      while (column + count > lineBytes) {
        FillRun(row + column, lineBytes - column, value);
        count -= lineBytes - column;
        if (++line > lastLine) return;
        column = 0;
        row = screen.data() + line * ScreenWidth;
      }
      FillRun(row + column, count, value);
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
