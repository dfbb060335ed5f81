#pragma once
// A video's sound beside its pictures: queued a quarter of a second ahead on
// the sound output, started when the first frame of a run is put on the
// screen (and so heard as it is seen), paused with the pictures, and read
// again from the frame a seek goes to.

#include <cstdint>
#include <vector>

#include "chunkmovie/player.h"
#include "chunkmovie/sound_decoder.h"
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
  void Retrace() override { TopUp(); }

 private:
  void TopUp();
  SoundOutput& output_;
  SoundDecoder* decoder_ = nullptr;
  std::vector<std::int16_t> samples_;
};
