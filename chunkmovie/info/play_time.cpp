/*
 * Words a movie's play time and the warning for too many frames, leaving the printing to the
 * caller.
 */
#include "chunkmovie/info/play_time.h"

#include <cstdio>

std::string PassTimeText(const PlayTiming& timing, std::uint64_t frames) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f s a pass at /D%u /B%u", PassSeconds(timing, frames),
                unsigned{timing.FrameDelay}, unsigned{timing.RepeatDelay});
  return text;
}

std::optional<std::string> UnplayableWarning(std::uint64_t frames) {
  // A movie of exactly MostPlayedFrames gets no warning.
  if (frames <= MostPlayedFrames) return std::nullopt;
  return std::to_string(frames) + " frames, more than the " + std::to_string(MostPlayedFrames) +
         " chunkplay holds: it will not play this movie (error 214); export and info still take it";
}
