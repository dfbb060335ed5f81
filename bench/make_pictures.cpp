// Writes numbered 256-colour PCX pictures for the frameforge benchmark
// (0000.pcx, 0001.pcx, ...) and a data file naming them, one per line.
// Each picture holds levels 0..15 in a drifting pattern of short runs, with
// a grey palette. The lines are coded the plain way other picture programs
// use (a run as long as it goes, up to 63), not with the tools' own encoder.
// Usage: make_pictures <directory> <pictures> <width> <height>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/formats/pcx_format.h"

namespace {

constexpr unsigned DotsPerInch = 72;
constexpr unsigned PaletteType = 1;  // what other picture programs put in that field

// One line run-length coded: repeats as runs of up to 63.
void CodeLine(const unsigned char* line, unsigned width, std::vector<unsigned char>& out) {
  for (unsigned x = 0; x < width;) {
    unsigned count = 1;
    while (x + count < width && count < PcxMaxRun && line[x + count] == line[x]) ++count;
    if (count > 1 || line[x] >= PcxRunFlags) out.push_back(static_cast<unsigned char>(PcxRunFlags + count));
    out.push_back(line[x]);
    x += count;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_pictures <directory> <pictures> <width> <height>\n");
    return 2;
  }
  const std::string directory = argv[1];
  const unsigned pictures = static_cast<unsigned>(std::atoi(argv[2]));
  const unsigned width = static_cast<unsigned>(std::atoi(argv[3]));
  const unsigned height = static_cast<unsigned>(std::atoi(argv[4]));
  if (pictures < 1 || pictures > 9999 || width < 1 || width > 320 || height < 1 || height > 200) return 1;
  const unsigned lineBytes = width + width % 2;  // lines of even length, as the format asks

  std::FILE* list = std::fopen((directory + "/list.dat").c_str(), "wb");
  if (list == nullptr) return 1;
  std::vector<unsigned char> pixels(lineBytes);
  std::vector<unsigned char> file;
  for (unsigned k = 0; k < pictures; ++k) {
    file.assign(PcxHeaderBytes, 0);
    file[PcxManufacturerAt] = PcxManufacturer;
    file[PcxVersionAt] = PcxVersion;
    file[PcxEncodingAt] = PcxRunLengthEncoding;
    file[PcxBitsPerPixelAt] = PcxBitsPerPixel;
    PutPcxWord(file.data(), PcxXmaxAt, width - 1);
    PutPcxWord(file.data(), PcxYmaxAt, height - 1);
    PutPcxWord(file.data(), PcxHorizontalResolutionAt, DotsPerInch);
    PutPcxWord(file.data(), PcxVerticalResolutionAt, DotsPerInch);
    file[PcxPlanesAt] = PcxPlanes;
    PutPcxWord(file.data(), PcxBytesPerLineAt, lineBytes);
    PutPcxWord(file.data(), PcxPaletteTypeAt, PaletteType);
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < lineBytes; ++x)
        pixels[x] = static_cast<unsigned char>(((x + k) / 5 + (y + k / 3) / 4) % 16);
      CodeLine(pixels.data(), lineBytes, file);
    }
    file.push_back(PcxPaletteMarker);
    for (unsigned i = 0; i < 256; ++i) {
      const unsigned char grey = static_cast<unsigned char>(i < 16 ? i * 17 : 0);
      file.insert(file.end(), {grey, grey, grey});
    }

    char name[16];
    std::snprintf(name, sizeof name, "%04u.pcx", k);
    const std::string path = directory + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0)
      return 1;
    std::fprintf(list, "%s\r\n", path.c_str());
  }
  return std::fclose(list) == 0 ? 0 : 1;
}
