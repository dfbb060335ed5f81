/*
 * Runs the tool in-process on captured streams, and outside programs through the shell, for tests
 * that compare the two. Paths put into a command pass through Quoted first. ReadMovie and
 * FfmpegPixels turn files into plain bytes and throw on input they cannot use, which fails the
 * calling test.
 */
#include "chunkmovie/tests/tool_files.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "chunkmovie/chunkmovie.h"

CliRun RunCli(const Arguments& arguments, bool terminal) {
  CapturedStreams streams;
  streams.terminal = terminal;
  const int code = RunChunkmovie(arguments, streams);
  return {code, streams.out, streams.err};
}

bool RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so it closes them, adds \' and opens
  // them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool MediaToolsInstalled() { return RunShell("command -v ffmpeg") && RunShell("command -v convert"); }

Movie ReadMovie(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  if (bytes.size() < 14 || std::string(bytes.begin(), bytes.begin() + 10) != "ChunkMovie") {
    throw std::runtime_error(path + " is not a movie");
  }
  Movie movie;
  // The count is stored low byte first: 44 and 1 give 44 + 256 = 300.
  movie.HeaderFrames = static_cast<std::uint16_t>(bytes[10] | bytes[11] << 8);
  movie.Columns = bytes[12];
  movie.Rows = bytes[13];
  const std::size_t frameBytes = static_cast<std::size_t>(movie.Columns) * movie.Rows;
  // Frames are counted by the bytes present, not by the header. A part of a frame at the end is
  // dropped, and a zero dimension gives no frames instead of an endless loop.
  for (std::size_t at = 14; frameBytes > 0 && at + frameBytes <= bytes.size(); at += frameBytes) {
    movie.Frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  }
  return movie;
}

Bytes FfmpegPixels(const std::string& input, const std::string& format, int bytesPerPixel, int width, int height,
                   int frames) {
  const std::string command = "ffmpeg -v error -i " + Quoted(input) + " -frames:v " + std::to_string(frames) +
                              " -vf format=" + format + " -f rawvideo -";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run ffmpeg");
  Bytes pixels(static_cast<std::size_t>(bytesPerPixel) * width * height * frames);
  const std::size_t got = std::fread(pixels.data(), 1, pixels.size(), pipe);
  ::pclose(pipe);
  if (got != pixels.size()) throw std::runtime_error("ffmpeg gave " + std::to_string(got) + " bytes of " + input);
  return pixels;
}
