#include "lib/pcx_writer.h"

#include <cstring>
#include <optional>

#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/file_io.h"

const std::array<HeaderColour, 16> PcxHeaderColours = {{
    {0, 0, 0},
    {216, 152, 56},
    {120, 116, 4},
    {112, 108, 4},
    {236, 172, 76},
    {248, 196, 128},
    {64, 36, 36},
    {36, 40, 20},
    {248, 188, 104},
    {212, 144, 156},
    {60, 36, 36},
    {116, 112, 8},
    {120, 116, 8},
    {124, 120, 8},
    {52, 48, 4},
    {240, 196, 136},
}};

namespace {

constexpr int MaxRun = 63;
constexpr std::uint8_t CountFlag = 0xC0;

// The picture's bytes collect here and reach the file in large writes. The
// file layer ends the program when a write fails, with everything before the
// failing write (and what the disk took of it) on disk; nothing else can end
// the program while bytes wait here, so no byte the file should hold is lost.
class PictureOutput {
 public:
  explicit PictureOutput(BinaryFile file) : file_(std::move(file)) {}

  void Put(std::uint8_t byte) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = byte;
  }
  void PutWord(unsigned value) {
    Put(static_cast<std::uint8_t>(value & 0xFF));
    Put(static_cast<std::uint8_t>(value >> 8 & 0xFF));
  }
  void PutZeros(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Put(0);
  }
  void Flush() {
    if (used_ > 0) file_.Write(buffer_.data(), used_);
    used_ = 0;
  }
  void Close() {
    Flush();
    file_.Close();
  }

 private:
  BinaryFile file_;
  std::array<std::uint8_t, 32768> buffer_;
  std::size_t used_ = 0;
};

void WritePcxHeader(PictureOutput& out, int width, int height) {
  out.Put(10);                                     // manufacturer
  out.Put(5);                                      // version
  out.Put(1);                                      // run-length encoding
  out.Put(8);                                      // bits per pixel
  out.PutWord(0);                                  // Xmin
  out.PutWord(0);                                  // Ymin
  out.PutWord(static_cast<unsigned>(width - 1));   // Xmax
  out.PutWord(static_cast<unsigned>(height - 1));  // Ymax
  out.PutWord(static_cast<unsigned>(width));       // horizontal resolution
  out.PutWord(static_cast<unsigned>(height));      // vertical resolution
  for (const HeaderColour& colour : PcxHeaderColours) {
    out.Put(colour.Red);
    out.Put(colour.Green);
    out.Put(colour.Blue);
  }
  out.Put(0);                                 // reserved
  out.Put(1);                                 // colour planes
  out.PutWord(static_cast<unsigned>(width));  // bytes per line
  out.PutWord(0);                             // palette type
  out.PutZeros(58);
}

void WritePcxLine(PictureOutput& out, int x, int line, int width) {
  std::array<std::uint8_t, ScreenWidth> bytes;
  std::memcpy(bytes.data(), DisplayModule().TargetBuffer + line * ScreenWidth + x, static_cast<std::size_t>(width));

  int pos = 0;
  while (pos < width) {
    int run = 0;
    while (run < MaxRun && pos + run + 1 < width && bytes[pos + run] == bytes[pos + run + 1]) ++run;
    if (run > 0) {
      out.Put(static_cast<std::uint8_t>(CountFlag + run));
      out.Put(bytes[pos]);
      pos += run;  // the run's last byte starts the next token
    } else {
      if (bytes[pos] >= CountFlag) out.Put(CountFlag + 1);
      out.Put(bytes[pos]);
      ++pos;
    }
  }
}

void WritePcxPalette(PictureOutput& out) {
  out.Put(PcxPaletteMarker);
  for (int index = 0; index < 256; ++index) {
    std::uint8_t red, green, blue;
    GetPaletteEntry(index, red, green, blue);
    out.Put(static_cast<std::uint8_t>(red * 4));
    out.Put(static_cast<std::uint8_t>(green * 4));
    out.Put(static_cast<std::uint8_t>(blue * 4));
  }
}

}  // namespace

std::uint8_t SavePcx(const std::string& fileName, int x, int y, int width, int height) {
  std::optional<BinaryFile> created = BinaryFile::Create(fileName);
  if (!created) return ErrorOpeningFile;
  PictureOutput out(std::move(*created));

  WritePcxHeader(out, width, height);
  for (int line = y; line < y + height; ++line) WritePcxLine(out, x, line, width);
  WritePcxPalette(out);
  out.Close();
  return 0;
}
