/*
 * Reports on a PCX picture by reading it twice: first the raw header, then through OpenPcx, whose
 * code tells whether the reader takes it. The header bytes give the printed size and, after a
 * refusal, the fields at fault. A refused picture gets its report and then a CommandFailure; an
 * accepted one is loaded into a screen buffer and its pixels are counted by value.
 */
#include "chunkmovie/info/picture_info.h"

#include <array>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/info/level_histogram.h"
#include "chunkmovie/viewer_facts.h"
#include "lib/display.h"
#include "lib/exit_report.h"
#include "lib/formats/pcx_reader.h"
#include "lib/visible_text.h"

namespace {

// frameforge's own limits on the first picture, which fixes the movie's size.
constexpr int MaxMovieWidth = 255;
constexpr int MaxMovieHeight = ScreenHeight;
// The code whose message Refusal words itself; the others are looked up with ErrorMessage.
constexpr int OwnMessageCode = 255;

// Bytes starts as zeros, so sizes can be computed even for a short file, but they mean something
// only when Whole is true.
struct HeaderFacts {
  std::array<std::uint8_t, PcxHeaderBytes> Bytes{};
  std::uint64_t FileBytes = 0;
  bool Whole = false;  // the file holds a whole header
};

// A file shorter than a header is no error here: it comes back with Whole false, and the caller
// still reports on it.
HeaderFacts ReadHeader(const std::string& name) {
  HeaderFacts facts;
  BinaryFile file = OpenInputFile(name);
  WithFileLayer(name, [&] {
    facts.FileBytes = file.Size();
    facts.Whole = file.ReadUpTo(facts.Bytes.data(), facts.Bytes.size()) == facts.Bytes.size();
  });
  return facts;
}

// Why the reader's header test fails, in the terms of what it takes.
std::string HeaderFault(const HeaderFacts& facts) {
  const auto& b = facts.Bytes;
  if (!facts.Whole) return "shorter than a PCX header (" + std::to_string(facts.FileBytes) + " bytes)";
  std::string faults;
  // Joins the faults with commas, so a header wrong in several ways names them all.
  const auto add = [&](const std::string& fault) { faults += (faults.empty() ? "" : ", ") + fault; };
  if (b[PcxManufacturerAt] != PcxManufacturer) add("not a PCX file");
  if (b[PcxVersionAt] != PcxVersion) add("version " + std::to_string(b[PcxVersionAt]) + ", not 5");
  if (b[PcxBitsPerPixelAt] != PcxBitsPerPixel) add(std::to_string(b[PcxBitsPerPixelAt]) + " bits a pixel, not 8");
  if (b[PcxPlanesAt] != PcxPlanes) add(std::to_string(b[PcxPlanesAt]) + " colour planes, not 1");
  if (PcxWordAt(b.data(), PcxBytesPerLineAt) > ScreenWidth) add("lines of more than 320 bytes");
  // Ymax is the last line, so a difference of 199 is 200 lines and passes, while 200 is one too
  // many. The cast wraps a Ymax one below Ymin to 65535, which fails as well.
  if (static_cast<std::uint16_t>(PcxWordAt(b.data(), PcxYmaxAt) - PcxWordAt(b.data(), PcxYminAt)) >= ScreenHeight) {
    add("more than 200 lines");
  }
  return faults.empty() ? "a header it does not take" : faults;
}

// A code that ErrorMessage does not know leaves the brackets empty.
std::string Refusal(int code, const std::string& why) {
  const std::string message(code == OwnMessageCode ? "Invalid PCX size"
                                                   : ErrorMessage(static_cast<std::uint16_t>(code)).value_or(""));
  return "refuses it with code " + std::to_string(code) + " (" + message + "): " + why;
}

}  // namespace

void ReportPicture(const std::string& name, CommandStreams& streams, bool quiet) {
  const HeaderFacts facts = ReadHeader(name);
  const auto& b = facts.Bytes;
  // Both edges belong to the picture, hence the + 1: Xmin 0 and Xmax 79 give 80. Xmin 10 and Xmax
  // 9 give 0, which the range test further down refuses.
  const int width = static_cast<std::uint16_t>(PcxWordAt(b.data(), PcxXmaxAt) - PcxWordAt(b.data(), PcxXminAt) + 1);
  const int height = static_cast<std::uint16_t>(PcxWordAt(b.data(), PcxYmaxAt) - PcxWordAt(b.data(), PcxYminAt) + 1);

  std::string text = VisibleText(name) + ": PCX picture\n";
  if (facts.Whole) {
    text += "  size:       " + std::to_string(width) + "x" + std::to_string(height) + " pixels\n";
    text += "  header:     version " + std::to_string(b[PcxVersionAt]) + ", " + std::to_string(b[PcxBitsPerPixelAt]) +
            " bits a pixel, " + std::to_string(b[PcxPlanesAt]) + " colour plane" + (b[PcxPlanesAt] == 1 ? "" : "s") +
            ", " + std::to_string(PcxWordAt(b.data(), PcxBytesPerLineAt)) + " bytes a line\n";
  }

  PcxOpening opening = OpenPcx(name);
  std::optional<std::string> refusal;
  if (opening.Code == InvalidPcxFormat) refusal = Refusal(opening.Code, HeaderFault(facts));
  if (opening.Code == InvalidPcxPalette) {
    refusal = Refusal(opening.Code, "no palette marker (12) 769 bytes before the end of the file");
  }
  // The reader's limits are wider than a movie's: lines of 320 bytes pass its header test, but a
  // width of 320 is over 255 and is refused here.
  if (opening.Code == PcxOk && (width < 1 || width > MaxMovieWidth || height < 1 || height > MaxMovieHeight)) {
    refusal = Refusal(OwnMessageCode, "a movie is 1 to 255 chunks wide and 1 to 200 high");
  }
  if (refusal) {
    text += "  frameforge: " + *refusal + "\n";
    streams.Out(text);
    throw CommandFailure(name, "frameforge " + *refusal);
  }
  text += "  frameforge: takes it as a frame of " + std::to_string(width) + "x" + std::to_string(height) + " chunks\n";

  // The pixel values as frameforge takes them: 0 to 15 are levels, the rest become 0.
  const std::unique_ptr<ScreenBuffer> screen = AllocateScreenBuffer();
  // Load fills a palette too, but only the pixel values count in this report.
  Palette palette{};
  WithFileLayer(name, [&] { opening.Picture->Load(*screen, palette); });
  LevelHistogram values;
  // Rows lie ScreenWidth apart in the buffer whatever the picture's width, so only the first
  // `width` pixels of each are counted.
  for (int row = 0; row < height; ++row) {
    values.Add(screen->data() + static_cast<std::ptrdiff_t>(row) * ScreenWidth, static_cast<std::size_t>(width));
  }
  const std::uint64_t above = values.AboveLevels();
  text += "  above 15:   " + std::to_string(above) + " of " + std::to_string(values.Total()) +
          " pixels (they become level 0)\n";
  text += "  levels:\n" + FormatHistogram(values, "    ");
  streams.Out(text);
  // Strictly more than half: of 100 pixels, 50 above 15 give no warning and 51 do.
  if (!quiet && 2 * above > values.Total()) {
    WriteMessage(streams, "chunkmovie: warning: " + name +
                              ": most pixels are above 15 and become level 0: the picture holds colours, not levels "
                              "(try 'chunkmovie import' for pictures of any kind)");
  }
}
