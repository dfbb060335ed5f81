#pragma once
// ScreenEncoder's animated GIF, written by our own coder: the screens scaled
// to the output size, each coded against the one before it, in runs of
// screens on worker threads when there are processors for them. Each run
// starts from the screen before it and each frame's codes start afresh, so
// the runs' frames join into the file that one thread would write.
//
// A screen equal to the one before it adds no frame: the frame that shows the
// picture first lasts until the picture changes, its delay the rounded end of
// the picture's time less the rounded start, as the repeats' delays would sum
// to. Repeats are folded here, before the screens are cut into runs, so a
// repeat across a run's border folds as one within a run does.

#include <cstdint>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "chunkmovie/export/screen_encoder.h"
#include "chunkmovie/export/screen_geometry.h"
#include "lib/file_io.h"

class GifWriter {
 public:
  // Writes to path; failures are reported as CommandFailure about shownName.
  GifWriter(const std::string& path, const std::string& shownName, const EncoderSettings& settings);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  void Add(const std::uint8_t* screen, std::uint64_t firstRetrace, std::uint32_t retraces);
  void Finish();

  // Screens of 320x200 and the delays they are shown for, to be coded after the screen `Before` (none for the first
  // run).
  struct Run {
    std::vector<std::uint8_t> Before;
    std::vector<std::uint8_t> Screens;
    std::vector<std::uint16_t> Delays;
  };

 private:
  void AddHeldPicture();
  void StartRun();
  void WriteOldestRun();
  void Write(const std::vector<std::uint8_t>& bytes);

  std::string shownName_;
  EncoderSettings settings_;
  SharpScaler scaler_;
  BinaryFile file_;
  unsigned runThreads_ = 1;                     // runs coded at once; with one, each is coded here in turn
  std::vector<std::uint8_t> held_;              // the screen on show, its frame not yet added; empty before the first
  std::uint64_t heldFrom_ = 0, heldUntil_ = 0;  // the retraces it is shown from and until
  Run run_;
  std::deque<std::future<std::vector<std::uint8_t>>> running_;
};
