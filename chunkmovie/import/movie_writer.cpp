/*
 * Writes a movie under a temporary name, with a frame count of 0 in its header until the frames
 * are in. Finish must come last: it rewrites the count, closes the file and then commits the name.
 */
#include "chunkmovie/import/movie_writer.h"

#include "chunkmovie/command_line/file_access.h"

MovieWriter::MovieWriter(const std::string& name, FrameSize size)
    : output_(name), header_{0, static_cast<std::uint8_t>(size.Columns), static_cast<std::uint8_t>(size.Rows)} {
  WithFileLayer(name, [&] { file_ = CreateChunkMovie(output_.TemporaryName(), header_); });
}

void MovieWriter::Write(const std::uint8_t* levels) {
  WithFileLayer(output_.FinalName(), [&] { WriteChunkFrame(*file_, header_, levels); });
}

void MovieWriter::Finish(std::uint16_t frameCount) {
  WithFileLayer(output_.FinalName(), [&] {
    RewriteFrameCount(*file_, frameCount);
    file_->Close();
  });
  output_.Commit();
}
