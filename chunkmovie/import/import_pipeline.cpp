#include "chunkmovie/import/import_pipeline.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/import/chunk_sampler.h"
#include "chunkmovie/media/picture_decoder.h"
#include "chunkmovie/media/pictures_ahead.h"

namespace {

constexpr char TooManyFrames[] =
    "more than 65535 frames, the most a movie holds (try --frames, --duration or a lower --rate)";

// Frames of one picture, worked out once however many frames show it.
class FrameMaker {
 public:
  FrameMaker(FrameSize size, FitMode fit, double rate, ThreadUse threads)
      : size_(size), fit_(fit), rate_(rate), threads_(threads) {}

  ImportFrame Make(PictureDecoder& decoder, const PictureDecoder::Picture& picture, const PictureShape& shape) {
    if (!sampler_ || shape.Width != shape_.Width || shape.Height != shape_.Height ||
        shape.PixelAspect != shape_.PixelAspect) {
      shape_ = shape;
      place_ = PlacePicture(shape, size_.Columns, size_.Rows, fit_);
      sampler_ = std::make_unique<ChunkSampler>(place_, shape.Width, shape.Height, SamplerParts(shape));
      means_.resize(static_cast<std::size_t>(place_.Columns) * static_cast<std::size_t>(place_.Rows));
    }
    const PictureLight light = decoder.Light(picture);
    sampler_->Sample(light, means_.data());
    return {means_.data(), place_, false, light.Levels};
  }

 private:
  // One part (the calling thread alone) where it keeps pace; 0: as many as suit the picture.
  int SamplerParts(const PictureShape& shape) const {
    return threads_ == ThreadUse::Live && KeepsPaceOnOneThread(shape.Width, shape.Height, rate_) ? 1 : 0;
  }

  FrameSize size_;
  FitMode fit_;
  double rate_;  // frames a second, each sampled at most once
  ThreadUse threads_;
  PictureShape shape_;
  Placement place_;
  std::unique_ptr<ChunkSampler> sampler_;
  std::vector<float> means_;
};

// Counts the frames and stops at the limits.
class FrameCounter {
 public:
  FrameCounter(const FrameTiming& timing, ProgressBar& progress, const FrameSink& sink)
      : limit_(timing.Frames), progress_(progress), sink_(sink) {}

  bool Full() const { return limit_ && count_ >= *limit_; }
  std::uint64_t Count() const { return count_; }
  // The next frame is the first of an input.
  void BeginInput() { firstOfInput_ = true; }

  void Emit(const std::string& input, ImportFrame frame) {
    if (count_ == MaxMovieFrames) {
      throw CommandFailure(input, TooManyFrames);
    }
    frame.FirstOfInput = std::exchange(firstOfInput_, false);
    sink_(frame);
    progress_.Update(++count_);
  }

 private:
  std::optional<std::uint64_t> limit_;
  std::uint64_t count_ = 0;
  bool firstOfInput_ = false;
  ProgressBar& progress_;
  const FrameSink& sink_;
};

// A file that opens but gives not one picture: its pictures were cut off or damaged.
[[noreturn]] void NoPictureIn(const std::string& input) {
  throw CommandFailure(input, "holds no picture that can be decoded (is it cut short or damaged?)");
}

// The frames a still picture is held for: at least one.
std::uint64_t HoldFrames(const FrameTiming& timing) {
  const double seconds = timing.Hold.value_or(timing.Duration.value_or(DefaultHold));
  constexpr double Plenty = 1e12;  // far beyond a movie's frames, and exact in a double
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::min(std::round(seconds * timing.Rate), Plenty)));
}

// A still picture that stands alone, not one of a numbered sequence.
bool IsStandingStill(const PictureDecoder& decoder) { return decoder.IsStill() && !decoder.IsSequence(); }

// Each picture shown for `frames` frames.
void ImportStills(const std::string& input, PictureDecoder& decoder, std::uint64_t frames, FrameMaker& maker,
                  FrameCounter& counter) {
  PictureDecoder::Picture picture;
  std::uint64_t pictures = 0;
  while (!counter.Full() && decoder.Next(picture)) {
    ++pictures;
    const ImportFrame made = maker.Make(decoder, picture, decoder.Shape(picture));
    for (std::uint64_t frame = 0; frame < frames && !counter.Full(); ++frame) counter.Emit(input, made);
  }
  if (pictures == 0 && !counter.Full()) NoPictureIn(input);
}

// Frame k shows the picture on show at start + k / rate: the last one that
// began at or before then (the first picture stands in before its own time).
// A picture's end is known when the next one arrives, so one is held back.
// Returns the damaged packets of the pictures taken.
std::uint64_t ImportVideo(const std::string& input, PictureDecoder& decoder, const FrameTiming& timing,
                          FrameMaker& maker, FrameCounter& counter, std::vector<std::string>& warnings) {
  const double end = timing.Duration ? timing.Start + *timing.Duration : INFINITY;
  decoder.SeekTo(timing.Start);
  PicturesAhead pictures(decoder, input);
  std::uint64_t k = 0;
  // Times are rounded, to the file's time base (a GIF's to a hundredth) and
  // in a reader's sums of rounded delays (an animated PNG's): a picture
  // counts from half a tick, and at least a millisecond, before its time,
  // and the last one ends a millisecond early.
  constexpr double EndSlack = 1e-3;
  const double Slack = std::max(decoder.TimeTick() / 2, EndSlack);
  PictureDecoder::Picture held, next;
  PictureShape heldShape, nextShape;

  // Every frame before until shows the held picture.
  // From the start of a video its first picture gives the first frame,
  // however soon the next one follows (pictures a nanosecond apart).
  auto showHeldUntil = [&](double until) {
    std::optional<ImportFrame> made;
    while (!counter.Full() && ((k == 0 && timing.Start <= 0) ||
                               timing.Start + static_cast<double>(k) / timing.Rate < std::min(until, end))) {
      if (!made) made = maker.Make(decoder, held, heldShape);
      counter.Emit(input, *made);
      ++k;
    }
  };

  std::uint64_t count = 0;
  while (!counter.Full() && pictures.Next(next, nextShape)) {
    if (count++ > 0) showHeldUntil(next.Time() - Slack);
    std::swap(held, next);
    heldShape = nextShape;
    if (held.Time() - Slack >= end) return pictures.DamagedPackets();
  }
  if (count == 0 && !counter.Full()) {
    if (timing.Start > 0) throw CommandFailure(input, "gives no picture from --start on (is --start past its end?)");
    NoPictureIn(input);
  }
  if (count == 1 && !counter.Full()) {
    // A file of one picture (a GIF that does not move) is a still picture, held as one.
    const ImportFrame made = maker.Make(decoder, held, heldShape);
    for (std::uint64_t frame = HoldFrames(timing); frame > 0 && !counter.Full(); --frame) counter.Emit(input, made);
  } else if (count > 1) {
    // The last picture lasts its own time (a frame's time when the file does not say).
    const double lastEnd = held.Time() + (held.ShownFor() > 0 ? held.ShownFor() : 1 / timing.Rate);
    showHeldUntil(lastEnd - EndSlack);
    if (k == 0 && !counter.Full() && timing.Start > 0) {
      // A file that does not say how long it lasts (read from a pipe): found out at its end.
      char text[96];
      std::snprintf(text, sizeof text, "--start %g s is past its end (its pictures end at %.1f s)", timing.Start,
                    lastEnd);
      throw CommandFailure(input, text);
    }
    // Pictures that stop well before the time the stream says it lasts: a
    // file cut short (a download broken off) or damaged on the way.
    constexpr double Missing = 0.5;
    const std::optional<double> length = decoder.StreamDuration();
    if (!counter.Full() && length && lastEnd + Missing < std::min(*length, end)) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "its pictures end at %.1f s of the %.1f s it says it lasts (is it cut short or damaged?)", lastEnd,
                    *length);
      warnings.push_back(input + ": " + text);
    }
  }
  return pictures.DamagedPackets();
}

// A video that --start skips whole would give no frame: said now, naming it,
// rather than a movie without it (or none at all) after the work.
void RefuseStartPastTheEnd(const std::string& input, const PictureDecoder& decoder, const FrameTiming& timing) {
  if (decoder.IsStill() || timing.Start <= 0) return;
  const std::optional<double> length = decoder.Duration();
  if (!length || timing.Start < *length) return;
  char text[96];
  std::snprintf(text, sizeof text, "--start %g s is past its end (it lasts %.1f s)", timing.Start, *length);
  throw CommandFailure(input, text);
}

// Frames the inputs are expected to give, for the progress bar; nothing when one cannot tell.
std::optional<std::uint64_t> ExpectedFrames(PictureDecoder& decoder, const FrameTiming& timing) {
  if (decoder.IsSequence()) return decoder.PictureCount();
  if (decoder.IsStill()) return HoldFrames(timing);
  const std::optional<double> length = decoder.Duration();
  if (!length) return std::nullopt;
  double seconds = std::max(0.0, *length - timing.Start);
  if (timing.Duration) seconds = std::min(seconds, *timing.Duration);
  const double frames = std::ceil(seconds * timing.Rate);
  if (!(frames < 1e15)) return std::nullopt;  // no length a file can truly have
  return static_cast<std::uint64_t>(frames);
}

// Inputs that say they give far more frames than a movie holds are refused
// before the work, not after hours of it. A length the file says may be
// rounded, so only a clear excess is refused here; the frame past the last
// a movie holds is refused as it comes.
void RefuseTooManyFrames(const std::string& input, std::uint64_t expected, const FrameTiming& timing) {
  if (timing.Frames || expected <= MaxMovieFrames + MaxMovieFrames / 100) return;
  throw CommandFailure(input, TooManyFrames);
}

}  // namespace

std::uint64_t ImportFrames(const std::vector<std::string>& inputs, FrameSize size, FitMode fit,
                           const FrameTiming& timing, ProgressBar& progress, const FrameSink& sink,
                           std::vector<std::string>& warnings, const DecoderOpener& open, ThreadUse threads) {
  // Every input is looked at first, so a bad one is named before any work;
  // the first stays open for the work.
  std::optional<std::uint64_t> expected = 0;
  std::unique_ptr<PictureDecoder> first;
  bool anyStill = false;
  for (const std::string& input : inputs) {
    std::unique_ptr<PictureDecoder> decoder = open(input, threads);
    if (IsStandingStill(*decoder) && timing.Start > 0) {
      throw CommandFailure(input, "a still picture has no time for --start to go into (--hold sets how long it shows)");
    }
    anyStill |= IsStandingStill(*decoder);
    RefuseStartPastTheEnd(input, *decoder, timing);
    const std::optional<std::uint64_t> frames = ExpectedFrames(*decoder, timing);
    expected = expected && frames ? std::optional(*expected + *frames) : std::nullopt;
    if (expected) RefuseTooManyFrames(input, *expected, timing);
    if (!first) first = std::move(decoder);
  }
  if (expected && timing.Frames) expected = std::min(*expected, *timing.Frames);
  progress.SetTotal(expected);
  if (timing.Hold && !anyStill) {
    warnings.push_back("--hold: no input is a still picture (a numbered sequence gives one frame a picture)");
  }

  FrameMaker maker(size, fit, timing.Rate, threads);
  FrameCounter counter(timing, progress, sink);
  for (const std::string& input : inputs) {
    const std::unique_ptr<PictureDecoder> decoder = first ? std::move(first) : open(input, threads);
    const std::size_t warned = warnings.size();
    counter.BeginInput();
    std::uint64_t damaged = 0;
    if (decoder->IsStill()) {
      ImportStills(input, *decoder, decoder->IsSequence() ? 1 : HoldFrames(timing), maker, counter);
      damaged = decoder->DamagedPackets();
    } else {
      damaged = ImportVideo(input, *decoder, timing, maker, counter, warnings);
    }
    // A video cut short ends in a torn piece: the warning of the cut says it.
    if (damaged > 0 && warnings.size() == warned) {
      warnings.push_back(
          input + ": " + std::to_string(damaged) +
          (damaged == 1 ? " damaged piece of its pictures was" : " damaged pieces of its pictures were") +
          " passed over (is the file damaged?)");
    }
  }
  return counter.Count();
}
