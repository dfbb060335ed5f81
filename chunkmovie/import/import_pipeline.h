#pragma once
// The road of import from input files to frames: each input is decoded in
// turn; a still picture is held for frames of --hold seconds (of --duration
// when only that is given; 3 s by default, 0 for one frame); each picture of
// a numbered sequence gives one frame; a video or an animated picture gives a frame every 1/rate seconds
// from --start for --duration, each the picture on show at that moment.
// Pictures no frame needs are decoded but never converted. Every frame
// reaches the sink as its chunks' mean linear luminance, with its placement.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chunkmovie/command_line/progress_bar.h"
#include "chunkmovie/import/fit_geometry.h"
#include "chunkmovie/media/picture_decoder.h"
#include "lib/formats/chunk_movie.h"

struct FrameTiming {
  double Rate = 0;                      // frames a second of video
  double Start = 0;                     // seconds into each video
  std::optional<double> Duration;       // seconds of each video
  std::optional<std::uint64_t> Frames;  // frames of the whole movie
  std::optional<double> Hold;           // seconds each still picture shows, as --hold gave it
};

// A still picture shows this long when neither --hold nor --duration says.
inline constexpr double DefaultHold = 3;

struct ImportFrame {
  const float* Means;  // Placement.Columns x Placement.Rows, row after row
  Placement Place;
  bool FirstOfInput = false;  // the first frame an input gives
  bool Levels = false;        // of a picture of levels (framesplit's): the means are levels' shares of white
};

using FrameSink = std::function<void(const ImportFrame& frame)>;

// The highest rate: far beyond any use, and small enough for every sum and product it enters.
inline constexpr double MostFrameRate = 1e6;

// Opens an input for reading: the file of that name, or bytes in memory named so, its video decoded on threads as said.
using DecoderOpener = std::function<std::unique_ptr<PictureDecoder>(const std::string& input, ThreadUse threads)>;

// Runs every input through the sink; returns the number of frames. Throws
// CommandFailure for an input that cannot be read, a still picture given a
// --start or a movie of too many frames; adds to warnings, each starting
// with the input's name or the option, what a user should know of an input
// that was read (a video that ends early) or of an option that found no
// input to act on. The frames are the same whatever the threads.
std::uint64_t ImportFrames(const std::vector<std::string>& inputs, FrameSize size, FitMode fit,
                           const FrameTiming& timing, ProgressBar& progress, const FrameSink& sink,
                           std::vector<std::string>& warnings, const DecoderOpener& open, ThreadUse threads);
