// Builds a movie from an arbitrary data file naming the fixture pictures
// (a..f, of several sizes) and a picture "p" from the input: line ends,
// Ctrl-Z, long and empty lines and pictures of different sizes all come from
// the input. The first byte picks a fixed movie size or none (bit 0) and
// whether "p" follows (bit 1: two bytes of length, low first, then its
// bytes); the rest is the data file. Any list must end in a code; a list
// that builds without a fixed size must give a movie of one frame per line,
// each fixture's frame the top of its picture with levels above 15 as 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "creator/frameforge.h"
#include "fuzz/oracle.h"
#include "fuzz/scratch_files.h"
#include "fuzz/tool_fixtures.h"
#include "lib/formats/chunk_movie.h"
#include "tests/fake_platform.h"
#include "tests/test_files.h"

namespace {

constexpr const char* InputPicture = "p";

// The lines of a data file, read by the rules the README gives: ends at CR,
// LF or CR LF, the list at the end or at code 26, a last line end adds none.
std::vector<std::string> ListedLines(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (lines.empty() || !line.empty()) lines.push_back(line);
  return lines;
}

const PictureFixture* FixtureNamed(const std::string& name) {
  for (const PictureFixture& picture : FixturePictures) {
    if (name == picture.Name) return &picture;
  }
  return nullptr;
}

void CheckMovie(const std::vector<std::string>& lines) {
  const Bytes movie = ReadFile("out.cmv");
  Require(movie.size() >= MovieHeaderBytes, "no header");
  const std::size_t frameCount = movie[10] | movie[11] << 8;
  const std::size_t width = movie[12];
  const std::size_t height = movie[13];
  Require(frameCount == lines.size(), "not one frame per line");
  Require(movie.size() == MovieHeaderBytes + frameCount * width * height, "not all frames written");
  for (std::size_t f = 0; f < frameCount; ++f) {
    if (lines[f] == InputPicture) continue;  // its pixels are the PCX reader target's matter
    const PictureFixture* picture = FixtureNamed(lines[f]);
    Require(picture != nullptr, "a line that names no picture built a frame");
    const std::vector<std::uint8_t> pixels = FixturePixels(*picture);
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t pixel = pixels[y * static_cast<std::size_t>(picture->Width) + x];
        const std::uint8_t level = pixel > 15 ? 0 : pixel;
        Require(movie[MovieHeaderBytes + (f * height + y) * width + x] == level, "a chunk differs from its pixel");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ScratchRun run;
  WriteToolFixtures();
  const bool fixedSize = data[0] & 1;
  std::size_t at = 1;
  if ((data[0] & 2) && size >= 3) {
    const std::size_t length = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
    WriteScratchFile(InputPicture, data + 3, length);
    at = 3 + length;
  }
  std::string text(reinterpret_cast<const char*>(data + at), size - at);
  std::replace(text.begin(), text.end(), '/', '_');  // names stay inside the scratch folder
  WriteScratchFile("list.dat", text);
  Arguments arguments = {"list.dat", "out.cmv"};
  if (fixedSize) arguments.insert(arguments.end(), {"/X20", "/Y3"});
  FakePlatform platform;
  if (RunFrameForge(arguments, platform) == 0 && !fixedSize) CheckMovie(ListedLines(text));
  return 0;
}
