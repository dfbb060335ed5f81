#pragma once
// A video's sound read with FFmpeg's libraries and resampled by
// libswresample to 16-bit samples at the rate and channel count of the sound
// output, from any point of the video on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundDecoder {
 public:
  // Nothing when the file has no sound that can be decoded (a still picture, a silent video).
  static std::unique_ptr<SoundDecoder> Open(const std::string& name, int rate, int channels);
  ~SoundDecoder();
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  // The next samples come from this many seconds into the stream.
  void SeekTo(double seconds);
  // Appends the next samples, interleaved; false after the last (or a damaged stream).
  bool Next(std::vector<std::int16_t>& samples);

 private:
  struct Libraries;
  explicit SoundDecoder(std::unique_ptr<Libraries> av, int rate, int channels);
  std::unique_ptr<Libraries> av_;
  int rate_, channels_;
  double from_ = 0;  // samples before this time are dropped, after a seek
  bool ended_ = false;
};
