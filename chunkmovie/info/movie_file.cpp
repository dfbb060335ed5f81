/*
 * Opens a movie and leaves it positioned at its first frame, with the header decoded. Reading goes
 * strictly forward, so a pipe works as well, but only a regular file has its length compared with
 * the frame count.
 */
#include "chunkmovie/info/movie_file.h"

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"

OpenedMovie OpenWholeMovie(const std::string& name) {
  OpenedMovie movie{OpenInputFile(name), {}};
  WithFileLayer(name, [&] {
    std::uint8_t header[MovieHeaderBytes];
    const std::size_t got = movie.File.ReadUpTo(header, sizeof header);
    // Tested before the header's length, so a short file of another kind is not called a cut
    // movie.
    if (got < MovieSignature.size() ||
        std::string_view(reinterpret_cast<const char*>(header), MovieSignature.size()) != MovieSignature) {
      throw CommandFailure(name, "not a chunk movie (it does not start with \"ChunkMovie\")");
    }
    if (got < sizeof header) throw CommandFailure(name, "the movie's header is cut short");
    // The low byte comes first: 44 and 1 give 44 + 256 = 300 frames.
    movie.Header.FrameCount = static_cast<std::uint16_t>(header[10] | header[11] << 8);
    movie.Header.XSize = header[12];
    movie.Header.YSize = header[13];
    if (!movie.File.IsRegularFile()) return;  // a pipe shows its length only by ending
    const std::uint64_t frameBytes = movie.Header.FrameBytes();
    // Frames of no bytes would divide by zero, so they count as all present. Otherwise a part
    // frame is dropped: 10014 bytes with frames of 4000 hold 2.
    const std::uint64_t whole =
        frameBytes == 0 ? movie.Header.FrameCount : (movie.File.Size() - MovieHeaderBytes) / frameBytes;
    if (whole < movie.Header.FrameCount) {
      throw CommandFailure(name, "incomplete movie: holds " + std::to_string(whole) + " of its " +
                                     std::to_string(movie.Header.FrameCount) + " frames (was it cut short?)");
    }
  });
  return movie;
}
