#pragma once
// Pictures of the viewer's screen into an animated GIF (by our own coder,
// gif_writer.h), an animated PNG, an MP4 (H.264, with AAC sound) or a WebM
// (VP9, with Opus sound) file, through FFmpeg's libraries, one picture at a
// time, each with the retraces it stays on the screen.
//
// Time: one retrace is 1/70.086 s, that is 500/35043 s. The animated PNG and
// the videos are timed in retraces, exactly; the MP4 stores them exactly as
// 500 ticks of 1/35043 s, the WebM as milliseconds. A video's last screen is
// coded once more for its last retrace, so that a reader, which times a
// picture by the next one, shows the last for its whole time. A GIF counts hundredths
// of a second: each picture starts at its exact time rounded to the nearest
// hundredth, so the rounding never adds up and the whole lasts the viewer's
// time to within half a hundredth.
//
// A GIF is coded by several threads at once, in runs of screens; a run
// starts from the screen before it, so that each picture is coded against
// the one before it exactly as in one run, and the file is the same
// whatever the number of threads. An MP4 is coded in runs too, each
// starting with a key picture; its encoder's threads alone cannot keep a
// processor busy on pictures this small. At most four runs are coded at
// once, their encoders sharing the processors and looking ahead 20 pictures,
// fewer where their memory would pass half again that of one encoder with
// the threads it chooses by itself; a run coded alone has those threads.
// The screens waiting for an encoder are held at a bit a pixel, so the whole
// takes the encoders' memory and little more, however long the movie.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunkmovie/export/screen_geometry.h"
#include "chunkmovie/export/shared_sound.h"

// Still: one screen as a plain PNG picture, which no extension asks for.
enum class OutputKind { Gif, Png, Mp4, WebM, Still };

// The kind an output name asks for by its extension, in either case (a .png is an animated one).
std::optional<OutputKind> OutputKindOf(std::string_view name);

struct EncoderSettings {
  PictureSize Area;                   // of the screen, from its top-left corner
  PictureSize Size;                   // of the output, the area scaled sharply
  std::uint32_t LongestRetraces = 1;  // that any screen stays
  bool LoopForever = true;            // a GIF or PNG plays again and again; else once
  unsigned Threads = 0;               // coding threads; 0 for one per processor (at most 8)
  std::optional<SoundCut> Sound;      // a video's sound track beside the pictures
};

class ScreenEncoder {
 public:
  // Writes to path; failures are reported as CommandFailure about shownName.
  ScreenEncoder(const std::string& path, const std::string& shownName, OutputKind kind,
                const EncoderSettings& settings);
  ~ScreenEncoder();
  ScreenEncoder(const ScreenEncoder&) = delete;
  ScreenEncoder& operator=(const ScreenEncoder&) = delete;

  // The next screen (320x200, 0 black and 255 white), shown from retrace
  // firstRetrace for `retraces` retraces.
  void Add(const std::uint8_t* screen, std::uint64_t firstRetrace, std::uint32_t retraces);
  // Codes what is left and completes the file.
  void Finish();

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<class GifWriter> gif_;  // a GIF is written by our own coder, not FFmpeg's
};
