#pragma once
// The progress bar on standard error: frames done, the rate and the time
// left, redrawn in place on one line. It is drawn only when standard error is
// a terminal and the run is not quiet, so a pipe or a log gets nothing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "chunkmovie/command_line/command_streams.h"

struct ProgressState {
  std::uint64_t Done = 0;
  std::optional<std::uint64_t> Total;  // unknown for some inputs: then no bar and no time left
  double ElapsedSeconds = 0;
};

// One line of at most width characters: "[#####     ] 523/1051 frames  412 fps  0:01 left".
std::string ProgressLine(const ProgressState& state, std::size_t width);

class ProgressBar {
 public:
  ProgressBar(CommandStreams& streams, bool quiet);
  ~ProgressBar() { Finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void SetTotal(std::optional<std::uint64_t> total) { state_.Total = total; }
  void Update(std::uint64_t done);  // redrawn at most ten times a second
  void Finish();                    // the line is erased, so what follows starts clean

 private:
  using Clock = std::chrono::steady_clock;
  CommandStreams& streams_;
  bool enabled_;
  bool drawn_ = false;
  ProgressState state_;
  Clock::time_point start_ = Clock::now();
  std::optional<Clock::time_point> lastDraw_;
};
