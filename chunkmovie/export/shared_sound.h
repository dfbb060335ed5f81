#pragma once
// A source's sound track beside a shared movie: decoded from a time into the
// source, resampled to 48 kHz, cut to the movie's play time and encoded, AAC
// for an MP4 and Opus for a WebM or a page. Every pass of the movie starts
// the sound again from that time, so a page that loops and a video of
// several passes sound alike; a source that ends early is followed by
// silence, so each pass's sound starts with its pass.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "chunkmovie/media/ffmpeg_helpers.h"

struct SoundCut {
  std::string Source;
  double Start = 0;          // seconds into the source, as import's --start counts them
  double PassSeconds = 0;    // of sound for each pass
  std::uint32_t Passes = 1;  // one after the other
};

enum class SoundCodec { Aac, Opus };

// Throws CommandFailure naming the source when it cannot be read or has no sound.
void CheckSoundSource(const std::string& source);

// The cut's sound in a container's stream beside the pictures: the stream is
// added when made (before the header is written), its packets written in time
// with the pictures'.
class SoundStream {
 public:
  SoundStream(AVFormatContext* format, const SoundCut& cut, SoundCodec codec);
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Every packet of sound that starts before `seconds`.
  void WriteUntil(double seconds);
  void WriteRest();

 private:
  AVFormatContext* format_;
  AVStream* stream_ = nullptr;
  AVRational from_{1, 1};
  std::deque<PacketPtr> packets_;
};

// The cut's sound alone as a WebM file (Opus), for a page to play.
void WriteSoundFile(const SoundCut& cut, const std::string& path, const std::string& shownName);
