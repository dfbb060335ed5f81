#pragma once
// The header and frames of fuzzed bytes read as a movie, for the oracles:
// the frames are those the bytes hold whole.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/formats/chunk_movie.h"

struct FuzzedMovie {
  MovieHeader Header;
  std::vector<std::vector<std::uint8_t>> Frames;
};

inline FuzzedMovie ReadFuzzedMovie(const std::uint8_t* data, std::size_t size) {
  FuzzedMovie movie;
  if (size < MovieHeaderBytes) return movie;
  movie.Header.FrameCount = static_cast<std::uint16_t>(data[10] | data[11] << 8);
  movie.Header.XSize = data[12];
  movie.Header.YSize = data[13];
  const std::size_t frameBytes = movie.Header.FrameBytes();
  for (std::size_t at = MovieHeaderBytes; movie.Frames.size() < movie.Header.FrameCount && at + frameBytes <= size;
       at += frameBytes) {
    movie.Frames.emplace_back(data + at, data + at + frameBytes);
  }
  return movie;
}
