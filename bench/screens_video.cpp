// Writes the screens chunkplay shows for a movie (dither chunks, every frame
// drawn whole) as a YUV4MPEG2 video of 320x200 grey pictures at the retrace
// rate, so that a video player can show the very same screens.
//   screens_video MOVIE.CMV OUT.y4m

#include <cstdio>
#include <string>
#include <vector>

#include "lib/look/chunk_renderer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screens_video MOVIE.CMV OUT.y4m\n");
    return 2;
  }
  std::FILE* movie = std::fopen(argv[1], "rb");
  std::FILE* video = std::fopen(argv[2], "wb");
  if (movie == nullptr || video == nullptr) return 1;
  unsigned char header[14];
  if (std::fread(header, 1, sizeof header, movie) != sizeof header) return 1;
  const int frames = header[10] | header[11] << 8, xSize = header[12], ySize = header[13];
  std::fprintf(video, "YUV4MPEG2 W320 H200 F70086:1000 Ip A1:1 C420jpeg\n");
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(xSize * ySize)), screen(ScreenBytes, 0);
  const std::vector<std::uint8_t> chroma(320 * 200 / 2, 128);
  ChunkCanvas canvas{static_cast<std::uint8_t>(xSize), static_cast<std::uint8_t>(ySize), &DitherChunks, screen.data()};
  for (int i = 0; i < frames; ++i) {
    if (std::fread(frame.data(), 1, frame.size(), movie) != frame.size()) return 1;
    DrawFrame(canvas, frame.data());
    std::fputs("FRAME\n", video);
    for (std::uint8_t pixel : screen) std::fputc(pixel != 0 ? 255 : 0, video);
    std::fwrite(chroma.data(), 1, chroma.size(), video);
  }
  return std::fclose(video) == 0 ? 0 : 1;
}
