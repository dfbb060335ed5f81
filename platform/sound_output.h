#pragma once
// Sound through the machine's audio device: 16-bit samples, interleaved,
// queued ahead and played at the device's own pace. SDL2's audio does it,
// loaded at run time as for the window, so a program that plays no sound
// never loads it. SDL_AUDIODRIVER chooses the driver as SDL reads it (disk
// writes the sound into a file, as fast as it would play).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual int Rate() const = 0;      // sample frames a second
  virtual int Channels() const = 0;  // samples a frame
  // Seconds between a sample leaving the queue and its being heard: the device's own buffer.
  virtual double LatencySeconds() const = 0;
  virtual void Queue(const std::int16_t* samples, std::size_t frames) = 0;
  virtual double QueuedSeconds() = 0;   // queued and not yet taken by the device
  virtual void Play(bool playing) = 0;  // a new device is paused
  virtual void Clear() = 0;             // everything queued is dropped
};

// The default device, asked for stereo at 48 kHz (it may give another rate or
// channel count); nothing, and why in `why`, where none opens.
std::unique_ptr<SoundOutput> OpenSoundOutput(std::string& why);
