#pragma once
// CMV chunk movie files.
//
//   offset 0   10 bytes   "ChunkMovie" (no length byte, no terminator)
//   offset 10   2 bytes   FrameCount, unsigned, low byte first
//   offset 12   1 byte    XSize, frame width in chunks
//   offset 13   1 byte    YSize, frame height in chunks
//   offset 14             FrameCount frames of XSize x YSize level bytes,
//                         each row after row, each row left to right
//
// There is no per-frame header and no trailer; bytes after the last frame
// are never read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/file_io.h"

inline constexpr std::string_view MovieSignature = "ChunkMovie";
inline constexpr std::size_t MovieHeaderBytes = 14;
// The most the header can count: frames in two bytes, chunks across or down in one each.
inline constexpr std::uint32_t MaxMovieFrames = 65535;
inline constexpr std::uint32_t MaxMovieSide = 255;

// A frame's size in chunks, as the tools are told it (XSize by YSize in the header).
struct FrameSize {
  int Columns = 0;
  int Rows = 0;
};

struct MovieHeader {
  std::uint16_t FrameCount = 0;
  std::uint8_t XSize = 0;
  std::uint8_t YSize = 0;

  std::size_t FrameBytes() const { return std::size_t{XSize} * YSize; }
};

// Opens a movie and reads its header, leaving the file at the first frame.
// Ends the program with 32 (cannot open), 255 "Invalid input file type" or 100.
BinaryFile OpenChunkMovie(const std::string& name, MovieHeader& header);
void ReadChunkFrame(BinaryFile& file, const MovieHeader& header, std::uint8_t* frame);

// Creates (or replaces) a movie and writes its header; 32 when it cannot be created.
BinaryFile CreateChunkMovie(const std::string& name, const MovieHeader& header);
void WriteChunkFrame(BinaryFile& file, const MovieHeader& header, const std::uint8_t* frame);
// For a writer that learns the frame count only at the end: puts it into the
// header of a movie being written and returns to the end of the file.
void RewriteFrameCount(BinaryFile& file, std::uint16_t frameCount);

// "Frames quantity: ", "X size: " and "Y size: " lines.
void PrintMovieHeader(unsigned frameCount, unsigned width, unsigned height);
