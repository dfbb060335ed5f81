/*
 * Carries out the import subcommand: reads its options into settings, opens the outputs, and turns
 * each sampled frame into levels for the movie and, if asked, for picture files. Frames come from
 * ImportFrames on the calling thread and go through a FrameHandOff to a sink that picks the
 * mapping and writes. The sink shares the level buffer, the scene state and the writers with
 * RunImport, so these are finished only after the hand-off has been drained.
 */
#include "chunkmovie/import/import_command.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/option_values.h"
#include "chunkmovie/import/frame_hand_off.h"
#include "chunkmovie/import/import_pipeline.h"
#include "chunkmovie/import/import_settings.h"
#include "chunkmovie/import/level_mapping.h"
#include "chunkmovie/import/movie_output_name.h"
#include "chunkmovie/import/movie_writer.h"
#include "chunkmovie/import/picture_writer.h"
#include "chunkmovie/import/scene_look.h"
#include "chunkmovie/info/play_time.h"
#include "chunkmovie/media/picture_decoder.h"
#include "chunkmovie/viewer_facts.h"

namespace {

// The long names are also the keys for looking values up, as ReadSettings does with "pictures", so
// a name changed here must change there too. The output name and quiet reach ReadSettings as
// fields of the SubcommandLine instead.
constexpr std::array ImportOptions = {
    OptionSpec{"output", 'o', "FILE", "the movie to write (needed)"},
    OptionSpec{"size", 's', "WxH", "frame size in chunks, 1 to 255 each (default 80x50, the whole screen)"},
    OptionSpec{"fit", 0, "MODE", "fit: whole picture, level-0 bars (default); fill: cropped; stretch"},
    OptionSpec{"rate", 'r', "FPS", "frames taken a second of video (default 35.043, the viewer's pace)"},
    OptionSpec{"start", 0, "TIME", "start this far into each video, seconds or [h:]m:s (default 0)"},
    OptionSpec{"duration", 't', "TIME", "take this much of each video (default all); of a still without --hold"},
    OptionSpec{"hold", 0, "TIME", "show each still picture this long (default 3 s; 0: one frame)"},
    OptionSpec{"frames", 'n', "N", "at most N frames in all (default all, at most 65535)"},
    OptionSpec{"look", 0, "LOOK",
               "scene: a curve fitted to each scene, shadows kept (default); linear: the light itself"},
    OptionSpec{"levels", 0, "RANGE",
               "the linear look: full, black to white (default); auto, the movie's own darkest to brightest"},
    OptionSpec{"gamma", 0, "G", "the linear look: a curve on the light, above 1 lightens the middle (default 1)"},
    OptionSpec{"invert", 0, "", "bright becomes dark"},
    OptionSpec{"dither", 0, "KIND", "between neighbouring levels: none (default), ordered or diffusion"},
    OptionSpec{"pictures", 0, "DIR", "also write each frame as a PCX picture and DIR/frames.txt for frameforge"},
    OptionSpec{"max-megapixels", 0, "N", "refuse pictures of more than N million pixels (default 64, at most 2000)"},
    QuietOption,
    HelpOption,
};

constexpr std::array ImportExamples = {
    HelpExample{"chunkmovie import clip.mp4 -o clip.cmv", "a video at the viewer's pace, fitted into 80x50"},
    HelpExample{"chunkmovie import title.png frame%04d.png -o intro.cmv --fit fill",
                "a still picture for 3 s, then a numbered sequence, one frame a picture, filling the screen"},
    HelpExample{"chunkmovie import a.jpg b.jpg c.jpg --hold 5 -o show.cmv", "a slideshow of three photos, 5 s each"},
    HelpExample{"chunkmovie import party.gif -o party.cmv --size 40x25 --start 1.5 -t 10 --dither ordered",
                "ten seconds of an animated GIF from 1.5 s on, at quarter size, dithered"},
};

}  // namespace

// Stands outside the unnamed namespace because other files refer to it. The extern declaration in
// the included header gives it external linkage; a constexpr variable would otherwise be local to
// this file.
constexpr HelpScreen ImportHelp{
    "chunkmovie import [OPTIONS] INPUT... -o OUTPUT.cmv",
    "Makes a chunk movie of videos, animated pictures, still pictures and numbered sequences (f%04d.png),\n"
    "one after another. Each chunk's level follows the picture's mean brightness, by default through a\n"
    "curve fitted to each scene; --look linear takes the light as it is (--gamma or --levels pick it).",
    ImportOptions,
    ImportExamples,
};

namespace {

// Gathers the settings before RunImport creates any writer, so a UsageFailure thrown here comes
// before any output is begun. A doubtful output name is only noted in NameWarning, which RunImport
// prints unless quiet is set.
ImportSettings ReadSettings(const SubcommandLine& line) {
  const ParsedOptions& options = line.Options;
  ImportSettings settings;
  settings.Inputs = line.Inputs;
  settings.Output = line.Output;
  settings.NameWarning = CheckMovieOutputName(settings.Output);
  ReadFrameOptions(options, settings);
  settings.Pictures = options.Value("pictures");
  if (settings.Pictures && settings.Pictures->empty()) {
    throw UsageFailure("option '--pictures' takes a folder name, not ''");
  }
  // frames.txt names the pictures one a line.
  if (settings.Pictures && settings.Pictures->find_first_of("\n\r") != std::string::npos) {
    throw UsageFailure(
        "option '--pictures' takes a folder name without line breaks (frames.txt names a picture a line)");
  }
  settings.Quiet = line.Quiet;
  return settings;
}

// For 120 frames this gives "show.cmv: 120 frames of 80x50 chunks, " followed by the play time; a
// single frame gets the singular.
std::string Summary(const ImportSettings& settings, std::uint64_t frames) {
  return settings.Output + ": " + std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") +
         std::to_string(settings.Size.Columns) + "x" + std::to_string(settings.Size.Rows) + " chunks, " +
         PassTimeText(PlayTiming{}, frames);
}

}  // namespace

int RunImport(const SubcommandLine& line, CommandStreams& streams) {
  const ImportSettings settings = ReadSettings(line);
  std::optional<PictureWriter> pictures;
  if (settings.Pictures) pictures.emplace(*settings.Pictures, settings.Size);
  if (!settings.Quiet && settings.NameWarning) WriteMessage(streams, "chunkmovie: warning: " + *settings.NameWarning);
  // Only a warning: the movie is still made at the full size asked for.
  if (!settings.Quiet && (settings.Size.Columns > ShownColumns || settings.Size.Rows > ShownRows)) {
    WriteMessage(streams, "chunkmovie: warning: the viewer shows only the top-left 80x50 chunks of a larger movie");
  }

  // A copy, since the settings are const and the range found goes into the curve. It has to be
  // final before the first frame is handed over, because the sink reads it by reference, possibly
  // on another thread.
  LevelCurve curve = settings.Curve;
  if (settings.AutoLevels) FindMovieRange(settings, streams, curve);

  // The writers, the buffer and the scene state are declared before the hand-off whose sink refers
  // to them. If an exception leaves this function, the hand-off is destroyed first and joins its
  // thread while they still exist.
  MovieWriter movie(settings.Output, settings.Size);
  // One buffer serves all frames because the sink handles one frame at a time and has written it
  // out before taking the next.
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(settings.Size.Columns) * settings.Size.Rows);
  SceneLook scene(settings.Timing.Rate);
  ProgressBar progress(streams, settings.Quiet);
  std::vector<std::string> warnings;
  // Levels are found and written on a thread of their own while the next picture is sampled.
  FrameHandOff writing([&](const ImportFrame& frame) {
    if (frame.Levels) {
      // A picture of levels (framesplit's, or --pictures'): its levels as they are, whatever the look.
      MapLevels(frame.Means, frame.Place, settings.Size.Columns, settings.Size.Rows, LevelCurve{}, DitherMode::None,
                levels.data());
    } else if (settings.Chosen == Look::Scene) {
      // Of the curve's settings only Invert counts here; the rest of the curve is used by the
      // linear look alone. The scene object lives across frames, so frames must reach it in order,
      // and it is told where a new input begins.
      scene.Map(frame.Means, frame.Place, settings.Size.Columns, settings.Size.Rows, frame.FirstOfInput,
                settings.Dither, settings.Curve.Invert, levels.data());
    } else {
      MapLevels(frame.Means, frame.Place, settings.Size.Columns, settings.Size.Rows, curve, settings.Dither,
                levels.data());
    }
    // The movie and the picture files get the same buffer, so both show the same levels after
    // dithering and inversion.
    movie.Write(levels.data());
    if (pictures) pictures->Write(levels.data());
  });
  // Give blocks while four frames are waiting, so sampling cannot run far ahead of a slow disk. If
  // the sink has failed, Give throws from inside this call and the import stops there.
  const std::uint64_t frames = ImportFrames(
      settings.Inputs, settings.Size, settings.Fit, settings.Timing, progress,
      [&](const ImportFrame& frame) { writing.Give(frame); }, warnings, FileOpener(settings), ThreadUse::Soonest);
  // Must come before anything that finishes the writers: the worker may still be writing the last
  // frames, and a failure on one of them has no later Give to raise it.
  writing.Finish();
  progress.Finish();
  if (!settings.Quiet) {
    for (const std::string& warning : warnings) WriteMessage(streams, "chunkmovie: warning: " + warning);
  }
  // Comes after the warnings, so they are still shown when nothing was imported, and before the
  // Finish calls, so an empty movie is not completed.
  if (frames == 0) throw CommandFailure(settings.Output, "no frames to write (is --start past the end of the video?)");
  if (pictures) pictures->Finish();
  // The cast relies on the count being at most 65535, the limit stated for --frames; 65536 would
  // become 0.
  movie.Finish(static_cast<std::uint16_t>(frames));
  if (!settings.Quiet) {
    WriteMessage(streams, Summary(settings, frames));
    if (auto warning = UnplayableWarning(frames)) WriteMessage(streams, "chunkmovie: warning: " + *warning);
  }
  return ExitDone;
}
