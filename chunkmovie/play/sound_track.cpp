#include "chunkmovie/play/sound_track.h"

#include <algorithm>
#include <cmath>

#include "platform/emulated_vga.h"

namespace {

constexpr double QueuedAhead = 0.25;  // seconds: more than a slow frame takes to make
constexpr double RetraceSeconds = 1 / RetraceHz;
constexpr double Settled = 0.2;  // seconds after a start when the device has taken its first buffers

}  // namespace

void SoundTrack::Begin(SoundDecoder& decoder, double seconds) {
  output_.Play(false);
  output_.Clear();
  queued_ = 0;
  playing_ = false;
  decoder_ = &decoder;
  // The frame is seen a retrace after it is put on the screen, and a sample
  // heard about two device buffers after it is queued (the one playing, then
  // its own): silence, or as much of the sound passed over, makes up the difference.
  const double lead = RetraceSeconds - 2 * output_.LatencySeconds();
  decoder.SeekTo(seconds - std::min(lead, 0.0));
  if (lead > 0) {
    const auto frames = static_cast<std::size_t>(std::lround(lead * output_.Rate()));
    samples_.assign(frames * static_cast<std::size_t>(output_.Channels()), 0);
    Queue(samples_.data(), frames);
  }
  TopUp();
}

void SoundTrack::End() {
  decoder_ = nullptr;
  playing_ = false;
  output_.Play(false);
  output_.Clear();
}

void SoundTrack::Started() {
  if (decoder_ == nullptr && output_.QueuedSeconds() <= 0) return;
  output_.Play(true);
  playing_ = true;
  start_ = Clock::now();
  takenAtStart_ = Taken();
  usualLead_.reset();
}

void SoundTrack::Paused() {
  output_.Play(false);
  playing_ = false;
}

double SoundTrack::Taken() { return queued_ - output_.QueuedSeconds(); }

int SoundTrack::Retrace() {
  TopUp();
  if (!playing_ || (decoder_ == nullptr && output_.QueuedSeconds() <= 0)) return 0;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  if (elapsed < Settled) return 0;
  // The device takes its sound a buffer at a time, a few buffers ahead: its
  // lead over the clock, once settled, is its own; what changes beyond that is drift.
  const double lead = Taken() - takenAtStart_ - elapsed;
  if (!usualLead_) usualLead_ = lead;
  const double drift = lead - *usualLead_;
  if (drift > RetraceSeconds) {
    start_ -= std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RetraceSeconds));
    return 1;
  }
  if (drift < -RetraceSeconds) {
    start_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(RetraceSeconds));
    return -1;
  }
  return 0;
}

void SoundTrack::Queue(const std::int16_t* samples, std::size_t frames) {
  output_.Queue(samples, frames);
  queued_ += static_cast<double>(frames) / output_.Rate();
}

void SoundTrack::TopUp() {
  while (decoder_ != nullptr && output_.QueuedSeconds() < QueuedAhead) {
    samples_.clear();
    if (!decoder_->Next(samples_)) {
      decoder_ = nullptr;  // the rest of the queue plays out
      break;
    }
    Queue(samples_.data(), samples_.size() / static_cast<std::size_t>(output_.Channels()));
  }
}
