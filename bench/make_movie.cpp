// Writes a synthetic CMV movie for the benchmarks: a drifting pattern over a
// still background, so that part of every frame changes and part stays.
// Usage: make_movie <file> <frames> <x size> <y size>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_movie <file> <frames> <x size> <y size>\n");
    return 2;
  }
  const unsigned frames = static_cast<unsigned>(std::atoi(argv[2]));
  const unsigned width = static_cast<unsigned>(std::atoi(argv[3]));
  const unsigned height = static_cast<unsigned>(std::atoi(argv[4]));
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || frames > 65535 || width > 255 || height > 255) return 1;

  const unsigned char header[14] = {'C',
                                    'h',
                                    'u',
                                    'n',
                                    'k',
                                    'M',
                                    'o',
                                    'v',
                                    'i',
                                    'e',
                                    static_cast<unsigned char>(frames & 0xFF),
                                    static_cast<unsigned char>(frames >> 8),
                                    static_cast<unsigned char>(width),
                                    static_cast<unsigned char>(height)};
  std::fwrite(header, 1, sizeof header, out);
  std::vector<unsigned char> frame(static_cast<std::size_t>(width) * height);
  for (unsigned f = 0; f < frames; ++f) {
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        const bool moving = ((x + f) / 16 + y / 16) % 4 == 0;  // a quarter of the picture drifts
        frame[y * width + x] = static_cast<unsigned char>(moving ? (x + y + f) % 16 : (x * y) % 16);
      }
    }
    std::fwrite(frame.data(), 1, frame.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
