#pragma once
// One input file read picture by picture with FFmpeg's libraries: videos,
// animated pictures, still pictures and numbered sequences ("f%04d.png").
// Only the pictures asked for are turned into light. A video or a picture
// that says to turn it (a phone's) is turned upright, and a transparent pixel is
// shown over black.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chunkmovie/import/chunk_sampler.h"
#include "chunkmovie/import/fit_geometry.h"
#include "chunkmovie/media/picture_orientation.h"
#include "chunkmovie/media/picture_pixels.h"

struct AVFrame;
struct AVDictionary;

// The most pixels a picture may have unless the user lets more through: a
// movie is at most 255x255 chunks, and a picture larger than this is a
// decompression bomb more often than a photo.
inline constexpr std::uint64_t DefaultMostPixels = 64'000'000;

// How the work of making frames is shared among threads.
enum class ThreadUse {
  // As many threads as make the frames come sooner (import's): the
  // decoder's frame and slice threads, the sampler's parts.
  Soonest,
  // One thread for each step that keeps pace on one (a player's): frame
  // threads cost a third more processor time, the slice threads of a video
  // in tiles or wavefronts half as much again, and parts wake threads for
  // every frame. Beyond that pace, as for Soonest.
  Live,
};

// The pixels a second one thread keeps pace with, decoding a video or
// sampling its pictures: on this machine one thread decodes 1080p60 H.264
// in a quarter of a core, HEVC and VP9 in half of one, and samples it in a
// third of one.
inline constexpr double OneThreadPixelsASecond = 1920.0 * 1080 * 60;
// True when pictures of width x height, `rate` a second, are within that; false where the rate is not known.
inline bool KeepsPaceOnOneThread(double width, double height, double rate) {
  const double pixelsASecond = width * height * rate;
  return pixelsASecond > 0 && pixelsASecond <= OneThreadPixelsASecond;
}

class PictureDecoder {
 public:
  // Opens the file and its video stream; throws CommandFailure naming it,
  // also for pictures of more than mostPixels pixels (as they are decoded:
  // a large JPEG is decoded at a half, a quarter or an eighth of its size
  // where that still leaves 2048 pixels across or down).
  explicit PictureDecoder(const std::string& name, std::uint64_t mostPixels = DefaultMostPixels,
                          ThreadUse threads = ThreadUse::Soonest);
  // The same for the bytes of a file in memory, named `name` in messages,
  // decoded on one thread: a fuzzer's input. The bytes must outlive the decoder.
  PictureDecoder(const std::string& name, std::span<const std::uint8_t> bytes, std::uint64_t mostPixels);
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Still pictures and numbered sequences give one frame a picture; a
  // video or an animated picture gives frames at the movie's rate.
  bool IsStill() const { return still_; }
  // A numbered sequence ("f%04d.png"), not a single picture.
  bool IsSequence() const { return still_ && sequence_; }
  // Seconds the video lasts, when the file says.
  std::optional<double> Duration() const;
  // Seconds the video stream itself says it lasts (not the file, whose other streams may last longer).
  std::optional<double> StreamDuration() const;
  // Seconds of one tick of the stream's time base, to which picture times are rounded.
  double TimeTick() const;
  // Pictures a sequence holds, when the file says.
  std::optional<std::uint64_t> PictureCount() const;

  // Goes to the last key picture at or before seconds (later pictures follow from there).
  void SeekTo(double seconds);

  // One decoded picture; it stays valid while later ones are decoded.
  class Picture {
   public:
    Picture();
    ~Picture();
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    double Time() const { return time_; }          // seconds from the start of the stream
    double ShownFor() const { return shownFor_; }  // seconds until the next picture, 0 when unknown

   private:
    friend class PictureDecoder;
    AVFrame* frame_;
    double time_ = 0;
    double shownFor_ = 0;
  };

  // Decodes the next picture into picture; false after the last one.
  bool Next(Picture& picture);
  // Packets of the pictures' stream the decoder refused as damaged so far.
  std::uint64_t DamagedPackets() const { return damaged_; }
  // The picture's shape as it is shown, upright.
  PictureShape Shape(const Picture& picture) const;
  // The picture's pixels as the sampler reads them, upright; valid until the next call of Light.
  PictureLight Light(const Picture& picture);

 private:
  struct Libraries;  // FFmpeg's state
  struct MemoryFile;
  void Open(AVDictionary*& settings, ThreadUse threads, bool oneThread, std::uint64_t mostPixels);
  int ThreadTypeFor(ThreadUse threads, int width, int height) const;
  [[noreturn]] void OutOfMemory() const;
  void RefuseTooManyPixels() const;
  bool ReceivePicture(Picture& picture);
  PictureOrientation WayOf(const AVFrame& frame) const;  // how it is shown upright
  std::string name_;
  std::unique_ptr<MemoryFile> memory_;  // before av_: FFmpeg reads it until av_ is gone
  std::unique_ptr<Libraries> av_;
  bool still_ = false;
  bool sequence_ = false;
  bool draining_ = false;
  std::uint64_t damaged_ = 0;
  std::uint64_t mostPixels_ = DefaultMostPixels;
  bool streamMatrix_ = false;     // the stream says how to turn its pictures, whatever they say
  PictureOrientation streamWay_;  // how the stream's pictures are shown upright
  double lastEnd_ = 0;            // where the picture before ended, for one without a time
  PicturePixels pixels_;
};
