#include "lib/formats/pcx_writer.h"

#include <optional>

#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/file_io.h"
#include "lib/formats/pcx_encoder.h"

namespace {

// The display's palette as the file holds it: 6-bit components times four.
PcxPalette DisplayedPalette() {
  PcxPalette palette;
  for (int index = 0; index < 256; ++index) {
    std::uint8_t red, green, blue;
    GetPaletteEntry(index, red, green, blue);
    palette[3 * index] = static_cast<std::uint8_t>(red * 4);
    palette[3 * index + 1] = static_cast<std::uint8_t>(green * 4);
    palette[3 * index + 2] = static_cast<std::uint8_t>(blue * 4);
  }
  return palette;
}

}  // namespace

std::uint8_t SavePcx(const std::string& fileName, int x, int y, int width, int height) {
  std::optional<BinaryFile> created = BinaryFile::Create(fileName);
  if (!created) return ErrorOpeningFile;
  const std::uint8_t* corner = DisplayModule().TargetBuffer + y * ScreenWidth + x;
  const std::vector<std::uint8_t> file = EncodePcx(corner, ScreenWidth, width, height, DisplayedPalette());
  // One write: a failure ends the program with everything the disk took of it kept.
  created->Write(file.data(), file.size());
  created->Close();
  return 0;
}
