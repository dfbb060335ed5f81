#pragma once
// A video's sound beside its pictures: queued a quarter of a second ahead on
// the sound output, started when the first frame of a run is put on the
// screen (and so heard as it is seen), paused with the pictures, and read
// again from the frame a seek goes to. A device's clock is not the
// machine's: when the sound has run a retrace ahead of the pictures (or
// behind), the pictures' times move by a retrace to follow it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "chunkmovie/media/sound_decoder.h"
#include "chunkmovie/play/player.h"
#include "platform/sound_output.h"

class SoundTrack final : public PlayCompanion {
 public:
  explicit SoundTrack(SoundOutput& output) : output_(output) {}
  ~SoundTrack() override { End(); }
  SoundTrack(const SoundTrack&) = delete;
  SoundTrack& operator=(const SoundTrack&) = delete;

  // The sound from `seconds` into the stream on, waiting for the next start of the pictures.
  void Begin(SoundDecoder& decoder, double seconds);
  // No more sound: what is queued is dropped.
  void End();

  void Started() override;
  void Paused() override;
  int Retrace() override;

 private:
  using Clock = std::chrono::steady_clock;
  void Queue(const std::int16_t* samples, std::size_t frames);
  void TopUp();
  double Taken();  // seconds of sound the device took since it started

  SoundOutput& output_;
  SoundDecoder* decoder_ = nullptr;
  std::vector<std::int16_t> samples_;
  double queued_ = 0;  // seconds queued since Begin
  // Since the pictures started: when, how much the device had taken then, and
  // how far ahead of the clock it runs once it has filled its own buffers.
  bool playing_ = false;
  Clock::time_point start_;
  double takenAtStart_ = 0;
  std::optional<double> usualLead_;
};
