/*
 * Turns a count of finished frames into one line of text and keeps it redrawn in place on a
 * terminal. Update stores the count and, when a redraw is due, measures the time since
 * construction, has ProgressLine build the text and sends it behind an erase sequence. Finish
 * erases the line, and the destructor calls it too, so the line also goes when an exception
 * unwinds the owner.
 */
#include "chunkmovie/command_line/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::size_t LineWidth = 79;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);
constexpr std::string_view EraseLine = "\r\x1b[K";  // to column 1, then erased to its end

std::string ClockText(double seconds) {
  // Rounded up, so that 0.2 s left reads 0:01 and 59.5 s reads 1:00.
  const auto whole = static_cast<long long>(std::ceil(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::string ProgressLine(const ProgressState& state, std::size_t width) {
  std::string counts = std::to_string(state.Done);
  if (state.Total) {
    counts += '/';
    counts += std::to_string(*state.Total);
  }
  counts += " frames";
  const double rate = state.ElapsedSeconds > 0 ? static_cast<double>(state.Done) / state.ElapsedSeconds : 0;
  if (rate > 0) {
    counts += "  ";
    counts += std::to_string(static_cast<long long>(std::lround(rate)));
    counts += " fps";
  }
  // The counts are unsigned: with more done than the total, the subtraction would wrap to a huge
  // time.
  if (state.Total && rate > 0 && *state.Total >= state.Done) {
    counts += "  ";
    counts += ClockText(static_cast<double>(*state.Total - state.Done) / rate);
    counts += " left";
  }
  // The brackets and the space take three characters and the bar at least one, hence the 4.
  if (!state.Total || *state.Total == 0 || counts.size() + 4 > width) return counts.substr(0, width);

  const std::size_t barWidth = std::min<std::size_t>(30, width - counts.size() - 3);
  // 523 of 1051 in a bar of 30 gives 14.9, cut to 14; capping at the total keeps barWidth - filled
  // from wrapping.
  const std::size_t filled =
      static_cast<std::size_t>(static_cast<double>(barWidth) * static_cast<double>(std::min(state.Done, *state.Total)) /
                               static_cast<double>(*state.Total));
  std::string line = "[";
  line.append(filled, '#');
  line.append(barWidth - filled, ' ');
  line += "] ";
  return line + counts;
}

ProgressBar::ProgressBar(CommandStreams& streams, bool quiet)
    : streams_(streams), enabled_(!quiet && streams.ErrIsTerminal()) {}

void ProgressBar::Update(std::uint64_t done) {
  state_.Done = done;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (lastDraw_ && now - *lastDraw_ < RedrawInterval) return;
  lastDraw_ = now;
  state_.ElapsedSeconds = std::chrono::duration<double>(now - start_).count();
  std::string line(EraseLine);
  // One column short of the terminal's width, so that the cursor never wraps to a new line.
  const std::size_t columns = streams_.ErrColumns();
  line += ProgressLine(state_, std::min(LineWidth, columns > 1 ? columns - 1 : 1));
  streams_.Err(line);
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (!drawn_) return;
  streams_.Err(EraseLine);
  drawn_ = false;
}
