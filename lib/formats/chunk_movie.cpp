/*
 * Moves movies strictly in sequence: opening or creating deals with the header, and each frame
 * call then transfers FrameBytes() bytes at the current file position. Nothing here counts frames,
 * so the caller must stop after FrameCount. A writer that began with a provisional count calls
 * RewriteFrameCount after its last frame.
 */
#include "lib/formats/chunk_movie.h"

#include <array>

#include "lib/console.h"
#include "lib/exit_report.h"

namespace {

void WriteFrameCount(BinaryFile& file, std::uint16_t frameCount) {
  // Split by hand so that the host's byte order does not matter: 300 goes out as 44, then 1.
  const std::uint8_t count[2] = {static_cast<std::uint8_t>(frameCount & 0xFF),
                                 static_cast<std::uint8_t>(frameCount >> 8)};
  file.Write(count, 2);
}

}  // namespace

BinaryFile OpenChunkMovie(const std::string& name, MovieHeader& header) {
  BinaryFile file = BinaryFile::OpenForReadingOrHalt(name);

  std::array<char, MovieSignature.size()> signature{};
  file.Read(signature.data(), signature.size());
  // The array has no terminator, so the view needs its length.
  if (std::string_view(signature.data(), signature.size()) != MovieSignature) {
    HaltWithDetail(OwnMessage, "Invalid input file type");
  }
  std::uint8_t count[2];
  file.Read(count, 2);
  header.FrameCount = static_cast<std::uint16_t>(count[0] | count[1] << 8);
  file.Read(&header.XSize, 1);
  file.Read(&header.YSize, 1);
  return file;
}

void ReadChunkFrame(BinaryFile& file, const MovieHeader& header, std::uint8_t* frame) {
  file.Read(frame, header.FrameBytes());
}

BinaryFile CreateChunkMovie(const std::string& name, const MovieHeader& header) {
  BinaryFile file = BinaryFile::CreateOrHalt(name);

  file.Write(MovieSignature.data(), MovieSignature.size());
  WriteFrameCount(file, header.FrameCount);
  file.Write(&header.XSize, 1);
  file.Write(&header.YSize, 1);
  return file;
}

void WriteChunkFrame(BinaryFile& file, const MovieHeader& header, const std::uint8_t* frame) {
  file.Write(frame, header.FrameBytes());
}

void RewriteFrameCount(BinaryFile& file, std::uint16_t frameCount) {
  const std::uint64_t end = file.Size();
  file.Seek(MovieSignature.size());
  WriteFrameCount(file, frameCount);
  // Without this the next frame would start at offset 12, over XSize and YSize.
  file.Seek(end);
}

void PrintMovieHeader(unsigned frameCount, unsigned width, unsigned height) {
  ConsoleWriteLine("Frames quantity: " + std::to_string(frameCount));
  ConsoleWriteLine("X size: " + std::to_string(width));
  ConsoleWriteLine("Y size: " + std::to_string(height));
}
