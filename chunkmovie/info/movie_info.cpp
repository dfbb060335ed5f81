/*
 * Reads a whole movie, prints what it holds and only then fails if it is unsound. ReadMovie
 * collects the header, the file's size, the number of whole frames and the level counts, and
 * ReportMovie turns them into text. A cut movie is therefore still described as far as it goes
 * before the exception reaches the caller.
 */
#include "chunkmovie/info/movie_info.h"

#include <algorithm>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/info/level_histogram.h"
#include "chunkmovie/info/play_time.h"
#include "chunkmovie/viewer_facts.h"
#include "lib/formats/chunk_movie.h"
#include "lib/visible_text.h"

namespace {

struct MovieContents {
  MovieHeader Header;
  std::uint64_t FileBytes = 0;
  // Never more than the header's count, even when the file is longer.
  std::uint64_t WholeFrames = 0;
  LevelHistogram Levels;
};

// Does not look at the signature; KindOf has matched it before ReportMovie is called.
MovieContents ReadMovie(const std::string& name) {
  MovieContents movie;
  BinaryFile file = OpenInputFile(name);
  WithFileLayer(name, [&] {
    movie.FileBytes = file.Size();
    std::uint8_t header[MovieHeaderBytes];
    // Having the full header also keeps the subtraction of MovieHeaderBytes below from wrapping
    // around.
    if (file.ReadUpTo(header, sizeof header) != sizeof header) {
      throw CommandFailure(name, "too short for a movie header (" + std::to_string(movie.FileBytes) + " bytes)");
    }
    movie.Header.FrameCount = static_cast<std::uint16_t>(header[10] | header[11] << 8);
    movie.Header.XSize = header[12];
    movie.Header.YSize = header[13];
    const std::uint64_t frameBytes = movie.Header.FrameBytes();
    if (frameBytes == 0) {
      // There is nothing to divide by or to read, so the header's count is taken as it is and the
      // size of 0 is reported as the failure later.
      movie.WholeFrames = movie.Header.FrameCount;
      return;
    }
    const std::uint64_t available = (movie.FileBytes - MovieHeaderBytes) / frameBytes;
    movie.WholeFrames = std::min<std::uint64_t>(movie.Header.FrameCount, available);
    // Whole frames in blocks of about a megabyte.
    const std::uint64_t framesPerBlock = std::max<std::uint64_t>(1, (1u << 20) / frameBytes);
    // Frames of 4000 bytes go 262 to a block, 1048000 bytes. A frame larger than a megabyte would
    // still get a block of its own, as the count is at least 1.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(framesPerBlock * frameBytes));
    for (std::uint64_t done = 0; done < movie.WholeFrames;) {
      // The last block is usually shorter, so only its own bytes are read and counted, not what
      // the buffer still holds from before.
      const std::uint64_t frames = std::min(framesPerBlock, movie.WholeFrames - done);
      const std::size_t bytes = static_cast<std::size_t>(frames * frameBytes);
      file.Read(block.data(), bytes);
      movie.Levels.Add(block.data(), bytes);
      done += frames;
    }
  });
  return movie;
}

}  // namespace

void ReportMovie(const std::string& name, CommandStreams& streams) {
  const MovieContents movie = ReadMovie(name);
  const MovieHeader& header = movie.Header;
  const std::uint64_t frameBytes = header.FrameBytes();
  const std::uint64_t expectedBytes = MovieHeaderBytes + header.FrameCount * frameBytes;
  const bool complete = movie.WholeFrames == header.FrameCount;

  std::string text = VisibleText(name) + ": chunk movie\n";
  text += "  size:       " + std::to_string(header.XSize) + "x" + std::to_string(header.YSize) + " chunks";
  if (header.XSize > ShownColumns || header.YSize > ShownRows) text += " (the viewer shows its top-left 80x50)";
  text += "\n  frames:     " + std::to_string(header.FrameCount);
  if (complete) {
    text += ", complete\n";
  } else {
    text += " in the header, " + std::to_string(movie.WholeFrames) + " whole in the file (incomplete)\n";
  }
  text += "  bytes:      " + std::to_string(movie.FileBytes) + " (a 14-byte header and " +
          std::to_string(header.FrameCount) + (header.FrameCount == 1 ? " frame of " : " frames of ") +
          std::to_string(frameBytes) + ")";
  if (movie.FileBytes > expectedBytes) {
    text += ", " + std::to_string(movie.FileBytes - expectedBytes) + " more after the last frame (never read)";
  }
  // Timed from the frames really in the file, so a cut movie shows the time of what is left.
  text += "\n  play time:  " + PassTimeText(PlayTiming{}, movie.WholeFrames) + ", chunkplay's defaults\n";
  // A frame of 50 chunks, for example, keeps 48 and loses the last 2.
  if (frameBytes % 8 != 0) {
    // deltapress stores whole groups of eight chunks only.
    text += "  packing:    a PMV file keeps " + std::to_string(frameBytes / 8 * 8) +
            " chunks of each frame; the last " + std::to_string(frameBytes % 8) +
            " come back from it (chunkmovie unpack) as 0\n";
  }
  // Empty for a movie without whole frames, which then gets no level section.
  if (movie.Levels.Total() > 0) text += "  levels:\n" + FormatHistogram(movie.Levels, "    ");
  // Put out before the checks that throw, so the details appear along with the failure.
  streams.Out(text);
  if (auto warning = UnplayableWarning(header.FrameCount)) {
    WriteMessage(streams, "chunkmovie: warning: " + name + ": " + *warning);
  }

  // A size of 0 always passes as complete, because ReadMovie copied the count, so it needs this
  // check of its own.
  if (frameBytes == 0) throw CommandFailure(name, "frames of no chunks (a size of 0)");
  if (!complete) {
    throw CommandFailure(name, "incomplete movie: holds " + std::to_string(movie.WholeFrames) + " of its " +
                                   std::to_string(header.FrameCount) + " frames (was it cut short?)");
  }
}
