#pragma once
// Helpers for chunkmovie's tests: one run of the tool in-process, and the
// outside programs (ffmpeg, ImageMagick) that make real input files.

#include <string>

#include "lib/command_line.h"
#include "tests/test_files.h"

struct CliRun {
  int Code;
  std::string Out;
  std::string Err;
};

// Runs chunkmovie with these arguments; standard error poses as a terminal when asked.
CliRun RunCli(const Arguments& arguments, bool terminal = false);

// Runs a shell command quietly; true when it ends with 0.
bool RunShell(const std::string& command);

// The command put in single quotes for the shell.
std::string Quoted(const std::string& text);

// True when ffmpeg and ImageMagick's convert are on the path.
bool MediaToolsInstalled();

// A chunk movie read back: its header and its frames.
struct Movie {
  int Columns = 0;
  int Rows = 0;
  std::vector<Bytes> Frames;
  std::uint16_t HeaderFrames = 0;
};
Movie ReadMovie(const std::string& path);

// The picture as ffmpeg's own conversion to this pixel format gives it
// ("rgb24": R, G, B a pixel; "gray": full-range grey).
Bytes FfmpegPixels(const std::string& input, const std::string& format, int bytesPerPixel, int width, int height,
                   int frames = 1);
