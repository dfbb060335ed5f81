#include "chunkmovie/sound_track.h"

#include <algorithm>
#include <cmath>

#include "platform/emulated_vga.h"

namespace {

constexpr double QueuedAhead = 0.25;  // seconds: more than a slow frame takes to make

}  // namespace

void SoundTrack::Begin(SoundDecoder& decoder, double seconds) {
  output_.Play(false);
  output_.Clear();
  decoder_ = &decoder;
  decoder.SeekTo(seconds);
  // The frame is seen a retrace after it is put on the screen, and a sample
  // heard the device's buffer after it is queued: silence makes up the difference.
  const double lead = 1 / RetraceHz - output_.LatencySeconds();
  if (lead > 0) {
    const auto frames = static_cast<std::size_t>(std::lround(lead * output_.Rate()));
    samples_.assign(frames * static_cast<std::size_t>(output_.Channels()), 0);
    output_.Queue(samples_.data(), frames);
  }
  TopUp();
}

void SoundTrack::End() {
  decoder_ = nullptr;
  output_.Play(false);
  output_.Clear();
}

void SoundTrack::Started() {
  if (decoder_ != nullptr || output_.QueuedSeconds() > 0) output_.Play(true);
}

void SoundTrack::Paused() { output_.Play(false); }

void SoundTrack::TopUp() {
  while (decoder_ != nullptr && output_.QueuedSeconds() < QueuedAhead) {
    samples_.clear();
    if (!decoder_->Next(samples_)) {
      decoder_ = nullptr;  // the rest of the queue plays out
      break;
    }
    output_.Queue(samples_.data(), samples_.size() / static_cast<std::size_t>(output_.Channels()));
  }
}
