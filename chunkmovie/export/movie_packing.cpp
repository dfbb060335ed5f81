/*
 * Both functions read the movie front to back from its current position, which must be the first
 * frame, and build the result in memory.
 */
#include "chunkmovie/export/movie_packing.h"

#include <vector>

#include "lib/formats/packed_movie.h"

std::string PackedMovieBytes(BinaryFile& movie, const MovieHeader& header) {
  const std::size_t chunks = header.FrameBytes();
  // The first frame has none before it and is coded against zeros.
  std::vector<std::uint8_t> previous(chunks, 0), frame(chunks);
  FrameDeltaCoder coder(chunks);
  std::string packed;
  for (std::size_t k = 0; k < header.FrameCount; ++k) {
    ReadChunkFrame(movie, header, frame.data());
    coder.Code(frame.data(), previous.data());
    packed.append(coder.Mask().begin(), coder.Mask().end());
    packed.append(reinterpret_cast<const char*>(coder.Levels()), coder.LevelBytes());
    // The frame just read becomes the one the next is compared with.
    previous.swap(frame);
  }
  return packed;
}

std::string WholeMovieBytes(BinaryFile& movie, const MovieHeader& header) {
  std::string bytes(MovieSignature);
  // The count goes low byte first: 300 becomes 2C 01.
  bytes += static_cast<char>(header.FrameCount & 0xFF);
  bytes += static_cast<char>(header.FrameCount >> 8);
  bytes += static_cast<char>(header.XSize);
  bytes += static_cast<char>(header.YSize);
  std::vector<std::uint8_t> frame(header.FrameBytes());
  for (std::size_t k = 0; k < header.FrameCount; ++k) {
    ReadChunkFrame(movie, header, frame.data());
    bytes.append(frame.begin(), frame.end());
  }
  return bytes;
}
