#include <cstdlib>

#include "platform/sdl_library.h"
#include "platform/sound_output.h"
#include "platform/standard_error_silenced.h"

namespace {

constexpr int AskedRate = 48000;
constexpr int AskedChannels = 2;
constexpr int DeviceFrames = 480;  // 10 ms at 48 kHz: the device's buffer is its latency

class SdlSound final : public SoundOutput {
 public:
  SdlSound(const SdlLibrary& sdl, SDL_AudioDeviceID device, const SDL_AudioSpec& format)
      : sdl_(sdl), device_(device), format_(format) {}
  ~SdlSound() override {
    sdl_.CloseAudioDevice(device_);
    sdl_.QuitSubSystem(SDL_INIT_AUDIO);
  }

  int Rate() const override { return format_.freq; }
  int Channels() const override { return format_.channels; }
  double LatencySeconds() const override { return static_cast<double>(format_.samples) / format_.freq; }
  void Queue(const std::int16_t* samples, std::size_t frames) override {
    sdl_.QueueAudio(device_, samples, static_cast<Uint32>(frames * format_.channels * sizeof(std::int16_t)));
  }
  double QueuedSeconds() override {
    const double bytes = sdl_.GetQueuedAudioSize(device_);
    return bytes / (static_cast<double>(format_.channels) * sizeof(std::int16_t) * format_.freq);
  }
  void Play(bool playing) override { sdl_.PauseAudioDevice(device_, playing ? 0 : 1); }
  void Clear() override { sdl_.ClearQueuedAudio(device_); }

 private:
  const SdlLibrary& sdl_;
  SDL_AudioDeviceID device_;
  SDL_AudioSpec format_;  // what the device plays: rate, channels, buffer
};

}  // namespace

std::unique_ptr<SoundOutput> OpenSoundOutput(std::string& why) {
  const SdlLibrary* sdl = Sdl();
  if (sdl == nullptr) {
    why = "SDL2 is not installed";
    return nullptr;
  }
  // The break signals belong to the program, not to SDL.
  sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The sound libraries' own complaints (ALSA's, a line for every step of a
  // configuration without a card) stay off standard error: why is said once.
  const StandardErrorSilenced quiet;
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = sdl->GetError();
    return nullptr;
  }
  SDL_AudioSpec asked{};
  asked.freq = AskedRate;
  asked.format = AUDIO_S16SYS;
  asked.channels = AskedChannels;
  asked.samples = DeviceFrames;
  SDL_AudioSpec given{};
  const SDL_AudioDeviceID device = sdl->OpenAudioDevice(
      nullptr, 0, &asked, &given, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    why = sdl->GetError();
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::make_unique<SdlSound>(*sdl, device, given);
}
