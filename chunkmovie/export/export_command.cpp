/*
 * Plays a movie by the viewer's timing rules and writes the resulting screens as a GIF, PNG, MP4
 * or WebM, or wraps the movie itself in a web page. RunExport picks the path by the output's name:
 * a page goes to ExportPage, which carries the movie's bytes and the settings instead of drawn
 * screens. For the rest, what the options alone can get wrong is mostly checked first; then the
 * movie is opened and a ScreenSequence hands out timed screens in order, to a single picture, to
 * numbered pictures or to one ScreenEncoder.
 */
#include "chunkmovie/export/export_command.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/option_values.h"
#include "chunkmovie/command_line/pending_output.h"
#include "chunkmovie/command_line/progress_bar.h"
#include "chunkmovie/export/movie_packing.h"
#include "chunkmovie/export/player_script.h"
#include "chunkmovie/export/screen_encoder.h"
#include "chunkmovie/export/screen_geometry.h"
#include "chunkmovie/export/screen_pictures.h"
#include "chunkmovie/export/screen_sequence.h"
#include "chunkmovie/export/shared_sound.h"
#include "chunkmovie/export/web_page.h"
#include "chunkmovie/info/movie_file.h"
#include "chunkmovie/info/play_time.h"
#include "chunkmovie/viewer_facts.h"

namespace {

// The defaults named in these texts are only words; the values in force are the fallbacks in
// RulesFrom, ChunkTableOption and RunExport, so both places change together.
constexpr std::array ExportOptions = {
    OptionSpec{"output", 'o', "FILE",
               "the file to write: .gif, .png (animated), .mp4 (H.264), .webm (VP9) or .html (a page that plays it)"},
    OptionSpec{"frame", 0, "N", "only the screen of frame N (from 1), as one PNG picture"},
    OptionSpec{"at", 0, "TIME", "only the screen on show TIME into the play (seconds or [h:]m:s), as one PNG"},
    OptionSpec{"html-assets", 0, "DIR",
               "for a site: the page loads the web player and the movie (PMV) from files written into DIR"},
    OptionSpec{"audio", 0, "SOURCE", "a video's or page's sound: SOURCE's sound track, cut to the movie's play time"},
    OptionSpec{"audio-start", 0, "TIME",
               "the sound from TIME into SOURCE (seconds or [h:]m:s; as import's --start, default 0)"},
    OptionSpec{"delay", 'd', "N", "retraces to wait after every frame, as chunkplay's /D (default 1)"},
    OptionSpec{"repeat-delay", 'b', "N", "retraces to wait after the last frame of a pass, as /B (default 10)"},
    OptionSpec{"type", 't', "TYPE", "chunk type, dither or pixel, as /T (default dither)"},
    OptionSpec{"fast", 'f', "", "one pixel row of every chunk per frame, older rows showing through, as /F"},
    OptionSpec{"passes", 'p', "N", "passes of the movie, one after the other (default 1; a page: for ever)"},
    OptionSpec{"once", 0, "", "a GIF or PNG plays once and stops (default: again and again)"},
    OptionSpec{"scale", 's', "N", "N output pixels each way per screen pixel (default: 4:3 as a monitor, 960x720)"},
    OptionSpec{"crop", 'c', "", "only the movie's rectangle, not the whole 320x200 screen"},
    HelpOption,
    QuietOption,
};

constexpr std::array ExportExamples = {
    HelpExample{"chunkmovie export ball.cmv -o ball.gif", "the movie as chunkplay plays it, as a GIF that loops"},
    HelpExample{"chunkmovie export ball.cmv --passes 3 --fast -o ball.mp4", "three passes in fast output, as a video"},
    HelpExample{"chunkmovie export ball.cmv -o ball.html",
                "one page that plays the movie exactly, offline, in any browser"},
    HelpExample{"chunkmovie export clip.cmv --audio clip.mp4 --audio-start 1:30 -o clip.webm",
                "with the sound of the video it was imported from (--start 1:30)"},
    HelpExample{"chunkmovie export ball.cmv --scale 1 --crop --type pixel -o ball.png",
                "the movie's rectangle pixel for pixel, with pixel chunks, as an animated PNG"},
    HelpExample{"chunkmovie export clip.cmv --at 2.5 -o shot.png", "a quick look: the screen 2.5 s in"},
    HelpExample{"chunkmovie export clip.cmv -o 'shots/f%04d.png'", "every screen as a picture of its own"},
};

}  // namespace

// The header's extern declaration gives this constexpr object external linkage, so the subcommand
// table can hold its address. It therefore stands outside the unnamed namespaces around it.
constexpr HelpScreen ExportHelp{
    "chunkmovie export [OPTIONS] MOVIE.cmv -o OUTPUT",
    "Writes the screens chunkplay shows for a movie, at its pace, as an animation, a video or a web page.",
    ExportOptions,
    ExportExamples,
};

namespace {

constexpr std::uint32_t MaxScale = 8;

// The result points at one of two shared tables, and PageSettingsFrom compares that address to
// tell pixel chunks from dither. The numbers 1 and 2 are accepted as well as the names.
const ChunkPatterns* ChunkTableOption(const ParsedOptions& options) {
  const std::string type = options.Value("type").value_or("dither");
  if (type == "dither" || type == "1") return &DitherChunks;
  if (type == "pixel" || type == "2") return &PixelChunks;
  throw UsageFailure("option '--type' takes dither or pixel, not '" + type + "'");
}

ViewerRules RulesFrom(const ParsedOptions& options) {
  ViewerRules rules;
  // The upper bound of 65535 is what makes the cast to 16 bits lossless.
  rules.Timing.FrameDelay = static_cast<std::uint16_t>(NumberOption(options, "delay", 0, 65535, 1));
  rules.Timing.RepeatDelay = static_cast<std::uint16_t>(NumberOption(options, "repeat-delay", 0, 65535, 10));
  rules.ChunkTable = ChunkTableOption(options);
  rules.FastOutput = options.Has("fast");
  rules.Passes = NumberOption(options, "passes", 1, 65535, 1);
  return rules;
}

// A GIF counts hundredths, and browsers slow down frames of less than two to a tenth.
void WarnOfShortGifFrames(const ViewerRules& rules, CommandStreams& streams) {
  // A delay of 1 already holds a frame for two retraces, about 0.029 s, so only 0 falls under the
  // limit.
  if (rules.Timing.FrameDelay != 0) return;
  WriteMessage(streams,
               "chunkmovie export: warning: frames of one retrace (--delay 0) last 0.014 s; "
               "browsers show GIF frames of under 0.02 s at 0.1 s (a video keeps the pace)");
}

// What was written: the movie's frames, how long they play and the file's bytes.
std::string Summary(const std::string& output, std::uint64_t frames, const ViewerRules& rules, PictureSize size) {
  std::string text = output + ": " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " as " +
                     std::to_string(size.Width) + "x" + std::to_string(size.Height) + " pictures, " +
                     PassTimeText(rules.Timing, frames);
  if (rules.Passes > 1) text += ", " + std::to_string(rules.Passes) + " passes";
  std::error_code unknown;
  // The error code form does not throw: when the size cannot be had, the summary just leaves the
  // bytes out. RunExport commits the output before it asks, so the finished file is measured.
  const std::uintmax_t bytes = std::filesystem::file_size(output, unknown);
  if (!unknown) text += ", " + std::to_string(bytes) + " bytes";
  return text;
}

// Writes under a temporary name and commits only after the file is closed, so a failed write
// throws before the output's own name is given the bytes.
void WriteWholeFile(const std::string& name, std::string_view bytes) {
  PendingOutput pending(name);
  std::optional<BinaryFile> file = BinaryFile::Create(pending.TemporaryName());
  if (!file) throw CommandFailure(name, "cannot be created");
  WithFileLayer(name, [&] {
    file->Write(bytes.data(), bytes.size());
    file->Close();
  });
  pending.Commit();
}

std::string Joined(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name; out and out/ both give out/name.
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Which one screen --frame or --at asks for, if either.
struct ChosenMoment {
  std::optional<std::uint32_t> Frame;  // from 1, of the first pass
  std::optional<double> Seconds;       // into the play
};

// Neither option gives an empty moment, which RunExport takes as a request for the whole play. The
// checks need only the options and the output's name, so RunExport makes them before it opens the
// movie.
ChosenMoment MomentFrom(const ParsedOptions& options, OutputKind kind, const std::string& output) {
  ChosenMoment moment;
  if (options.Has("frame")) moment.Frame = NumberOption(options, "frame", 1, 65535, 1);
  if (auto text = options.Value("at")) moment.Seconds = ParseSeconds("at", *text);
  if (!moment.Frame && !moment.Seconds) return moment;
  if (moment.Frame && moment.Seconds) throw UsageFailure("give one of --frame and --at, not both");
  if (kind != OutputKind::Png) throw UsageFailure("--frame and --at write one PNG picture (-o NAME.png)");
  if (NamesNumberedPictures(output)) {
    throw UsageFailure("--frame and --at write one picture; a numbered name ('" + output + "') writes every screen");
  }
  return moment;
}

// Whether this screen is the one the moment names.
bool IsTheMoment(const ChosenMoment& moment, std::uint64_t index, const TimedScreen& screen) {
  // index counts from 0 and --frame from 1.
  if (moment.Frame) return index + 1 == *moment.Frame;
  // Only the screen's end is compared, so this holds for every later screen too, and the caller
  // must ask in order and stop at the first match. With screens of two retraces and about 70.086
  // retraces a second, 2.5 s is retrace 175.2: the screen ending at 174 fails and the one ending
  // at 176 matches.
  const double retrace = *moment.Seconds * RefreshRate;
  return retrace < static_cast<double>(screen.FirstRetrace + screen.Retraces);
}

// The one screen of a moment as a PNG picture.
int ExportMoment(const std::string& name, ScreenSequence& screens, const MovieHeader& header,
                 const ChosenMoment& moment, const EncoderSettings& settings, const std::string& output, bool quiet,
                 CommandStreams& streams) {
  if (moment.Frame && *moment.Frame > header.FrameCount) {
    throw CommandFailure(name, "has " + std::to_string(header.FrameCount) + " frames: --frame " +
                                   std::to_string(*moment.Frame) + " is not one of them");
  }
  // The end itself is already past: the last screen covers the retraces up to it, not including
  // it. Refusing here also saves reading the movie to its end for nothing.
  if (moment.Seconds && *moment.Seconds * RefreshRate >= static_cast<double>(screens.TotalRetraces())) {
    char text[128];
    std::snprintf(text, sizeof text, "--at %g s is past the end: it plays %.2f s", *moment.Seconds,
                  static_cast<double>(screens.TotalRetraces()) / RefreshRate);
    throw CommandFailure(name, text);
  }
  std::uint64_t index = 0;
  std::optional<TimedScreen> screen;
  // index goes up only after a screen that did not match, so it is the position of the screen
  // being tested.
  WithFileLayer(name, [&] {
    while ((screen = screens.Next()) && !IsTheMoment(moment, index, *screen)) ++index;
  });
  if (!screen) throw CommandFailure(name, "nothing on show then");
  WriteScreenPicture(output, screen->Pixels, settings);
  if (!quiet) {
    char text[96];
    std::snprintf(text, sizeof text, "the screen shown from %.3f s, as a %dx%d picture",
                  static_cast<double>(screen->FirstRetrace) / RefreshRate, settings.Size.Width, settings.Size.Height);
    WriteMessage(streams, output + ": " + text);
  }
  return ExitDone;
}

// Every shown screen as a numbered PNG picture, from 1; the folder is made when it is missing.
int ExportNumberedPictures(const std::string& name, ScreenSequence& screens, const EncoderSettings& settings,
                           const std::string& pattern, bool quiet, CommandStreams& streams) {
  // For shots/f%04d.png this is shots; a bare name has no parent and nothing is made.
  const std::filesystem::path folder = std::filesystem::path(pattern).parent_path();
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  // What counts is that the folder is there, made now or before; the error only adds the cause to
  // the message.
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    throw CommandFailure(folder.string(), "cannot make the folder" + (error ? ": " + error.message() : ""));
  }
  ProgressBar progress(streams, quiet);
  progress.SetTotal(screens.Count());
  std::uint64_t written = 0;
  WithFileLayer(name, [&] {
    while (const std::optional<TimedScreen> screen = screens.Next()) {
      WriteScreenPicture(NumberedPictureName(pattern, written + 1), screen->Pixels, settings);
      // Counted after the picture is written, so written is also the number in the last file's
      // name, which the message below uses.
      progress.Update(++written);
    }
  });
  // The bar's line must be gone before the message goes to the same place.
  progress.Finish();
  if (!quiet) {
    WriteMessage(streams, pattern + ": " + std::to_string(written) + (written == 1 ? " picture, " : " pictures, ") +
                              NumberedPictureName(pattern, 1) +
                              (written == 1 ? "" : " to " + NumberedPictureName(pattern, written)) + ", " +
                              std::to_string(settings.Size.Width) + "x" + std::to_string(settings.Size.Height));
  }
  return ExitDone;
}

// The sound --audio asks for, for `passes` passes of the movie; refused for pictures.
std::optional<SoundCut> SoundCutFrom(const ParsedOptions& options, std::optional<OutputKind> kind,
                                     const PlayTiming& timing, std::uint64_t frames, std::uint32_t passes) {
  // A kind of nullopt stands for a page, which may carry sound. The file itself is checked last,
  // after every complaint that the options alone can raise.
  const std::optional<std::string> source = options.Value("audio");
  if (!source) {
    if (options.Has("audio-start")) throw UsageFailure("option '--audio-start' is for a sound (--audio SOURCE)");
    return std::nullopt;
  }
  if (kind && *kind != OutputKind::Mp4 && *kind != OutputKind::WebM) {
    throw UsageFailure(
        "option '--audio' is for a video or a page (-o NAME.mp4, .webm or .html); pictures have no sound");
  }
  if (source->empty()) throw UsageFailure("option '--audio' takes a file with sound, not an empty name");
  SoundCut cut;
  cut.Source = *source;
  if (auto text = options.Value("audio-start")) cut.Start = ParseSeconds("audio-start", *text);
  // The length of one pass; the number of passes is kept apart from it.
  cut.PassSeconds = PassSeconds(timing, frames);
  cut.Passes = passes;
  CheckSoundSource(cut.Source);
  return cut;
}

// A page's sound track, one pass of it: the page starts it again with every pass.
std::string PageSound(const SoundCut& cut, const std::string& output) {
  // Never committed: only its temporary name is used, as a place to write the sound, and the
  // output's own name stays untouched until the page is written.
  PendingOutput file(output);
  WriteSoundFile(cut, file.TemporaryName(), output);
  std::ifstream in(file.TemporaryName(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open sets the fail state without end of file. Without this check it would give empty
  // bytes, which ExportPage takes for a page without sound.
  if (!in.eof() && in.fail()) throw CommandFailure(output, "cannot read back the sound just written");
  return bytes;
}

// A page plays as chunkplay does, again and again, unless passes are asked for.
PageSettings PageSettingsFrom(const ParsedOptions& options, const ViewerRules& rules) {
  struct NotForPages {
    const char* Option;
    const char* Why;
  };
  // Options a page has no use for are refused with a reason rather than ignored.
  for (const NotForPages& refused :
       {NotForPages{"scale", "a page shows the whole screen at 4:3"},
        NotForPages{"crop", "a page shows the whole screen at 4:3"},
        NotForPages{"frame", "a page plays the whole movie"}, NotForPages{"at", "a page plays the whole movie"}}) {
    if (options.Has(refused.Option)) {
      throw UsageFailure(std::string("option '--") + refused.Option + "' is for pictures and videos; " + refused.Why);
    }
  }
  PageSettings settings;
  settings.Timing = rules.Timing;
  settings.PixelChunks = rules.ChunkTable == &PixelChunks;
  settings.FastOutput = rules.FastOutput;
  // 0 means for ever. rules.Passes is 1 when --passes is missing, so Has must tell that from a
  // given --passes 1. With both --once and --passes 3, --once wins and the page plays one pass.
  settings.Passes = options.Has("once") ? 1 : options.Has("passes") ? rules.Passes : 0;
  return settings;
}

// The movie as a page carries it: packed when its frames pack whole.
PageMovie PageMovieOf(const std::string& name, const ViewerRules& rules, const ParsedOptions& options,
                      const std::string& output) {
  OpenedMovie movie = OpenWholeMovie(name);
  const MovieHeader& header = movie.Header;
  if (header.FrameBytes() == 0) throw CommandFailure(name, "frames of no chunks: nothing to show");
  // Without frames a pass still lasts for the repeat delay, so only a delay of 0 leaves nothing to
  // show.
  if (header.FrameCount == 0 && rules.Timing.RepeatDelay == 0) {
    throw CommandFailure(name, "nothing to show: no frames and no repeat delay");
  }
  PageMovie page;
  WithFileLayer(name, [&] {
    // Packing needs a frame size divisible by 8: frames of 4000 bytes are packed, frames of 4001
    // go in as the plain movie. Size is set only in the packed case, and ExportPage reads it to
    // choose between .pmv and .cmv.
    if (header.FrameBytes() % 8 == 0) {
      page.Bytes = PackedMovieBytes(movie.File, header);
      page.Size = std::to_string(header.XSize) + "x" + std::to_string(header.YSize);
    } else {
      page.Bytes = WholeMovieBytes(movie.File, header);
    }
  });
  if (const std::optional<SoundCut> cut = SoundCutFrom(options, std::nullopt, rules.Timing, header.FrameCount, 1)) {
    page.Sound = PageSound(*cut, output);
  }
  return page;
}

// The page at the output; with --html-assets it loads the player and the movie from files in that folder.
int ExportPage(const SubcommandLine& line, const ViewerRules& rules) {
  if (PlayerScript.empty()) {
    throw CommandFailure("", "this chunkmovie was built without the web player (it needs clang and lld to build it)");
  }
  const ParsedOptions& options = line.Options;
  const std::string& name = line.Inputs[0];
  // Settled before the movie is read, so a refused option is reported first.
  const PageSettings settings = PageSettingsFrom(options, rules);
  const PageMovie movie = PageMovieOf(name, rules, options, line.Output);
  // The name without folder and extension: films/ball.cmv gives ball. It also names the movie and
  // sound files among the assets.
  const std::string title = std::filesystem::path(name).stem().string();
  const std::optional<std::string> assets = options.Value("html-assets");
  if (!assets) {
    WriteWholeFile(line.Output, SelfContainedPage(title, movie, settings));
    return ExitDone;
  }
  if (assets->empty()) throw UsageFailure("option '--html-assets' takes a folder, not an empty name");
  std::error_code error;
  std::filesystem::create_directories(*assets, error);
  if (!std::filesystem::is_directory(*assets)) {
    throw CommandFailure(*assets, "cannot make the folder" + (error ? ": " + error.message() : ""));
  }
  // The folder as the page reaches it, from the page's own folder.
  const std::filesystem::path pageFolder = std::filesystem::absolute(line.Output).parent_path();
  // A page at /w/site/ball.html with assets in /w/site/player gives player/; assets in the page's
  // own folder give a single dot and then an empty prefix. The paths are compared as text, so
  // links on disk are not followed.
  std::string url =
      std::filesystem::absolute(*assets).lexically_normal().lexically_relative(pageFolder).generic_string();
  if (url.empty() || url == ".")
    url = "";
  else if (url.back() != '/')
    url += '/';
  const std::string movieFile = title + (movie.Size.empty() ? ".cmv" : ".pmv");
  // The page is written last, so that by the time it appears the files it loads are in place.
  WriteWholeFile(Joined(*assets, "chunk-movie.js"), PlayerScript);
  WriteWholeFile(Joined(*assets, "chunk-movie.mjs"), PlayerModule);
  WriteWholeFile(Joined(*assets, movieFile), movie.Bytes);
  const std::string soundFile = movie.Sound.empty() ? "" : title + ".webm";
  if (!soundFile.empty()) WriteWholeFile(Joined(*assets, soundFile), movie.Sound);
  WriteWholeFile(line.Output, SitePage(title, url, movieFile, soundFile, movie, settings));
  return ExitDone;
}

}  // namespace

int RunExport(const SubcommandLine& line, CommandStreams& streams) {
  const ParsedOptions& options = line.Options;
  const std::string& output = line.Output;
  const std::optional<OutputKind> kind = OutputKindOf(output);  // one of them: the line was checked
  const ViewerRules rules = RulesFrom(options);
  if (!kind) return ExportPage(line, rules);
  if (options.Has("html-assets")) throw UsageFailure("option '--html-assets' is for a page (-o PAGE.html)");
  const ChosenMoment moment = MomentFrom(options, *kind, output);
  // For a GIF or PNG this either throws or finds no sound, so the empty timing and the frame count
  // of 0 are never used. The real cut is made below, once the movie's frame count is known.
  if (*kind != OutputKind::Mp4 && *kind != OutputKind::WebM) SoundCutFrom(options, kind, {}, 0, 1);  // refused at once
  // The fallback 0 lies outside the range of 1 to 8, so OutputSize can tell a missing --scale from
  // a given one.
  const std::uint32_t scale = NumberOption(options, "scale", 1, MaxScale, 0);
  const bool quiet = line.Quiet;

  const std::string& name = line.Inputs[0];
  OpenedMovie movie = OpenWholeMovie(name);
  // Every pass reads the movie again from its first frame; a pipe gives its bytes once.
  if (rules.Passes > 1 && movie.Header.FrameCount > 0 && !movie.File.IsRegularFile()) {
    throw CommandFailure(name, "more than one pass (--passes " + std::to_string(rules.Passes) +
                                   ") needs a movie file that can be read again, not a pipe or a device "
                                   "(save the movie to a file first)");
  }
  const PictureSize area = ShownArea(movie.Header, options.Has("crop"));
  if (area.Width == 0 || area.Height == 0) throw CommandFailure(name, "frames of no chunks: nothing to show");
  ScreenSequence screens(movie.File, movie.Header, rules);
  if (screens.Count() == 0) throw CommandFailure(name, "nothing to show: no frames and no repeat delay");
  if (*kind == OutputKind::Gif && !quiet) WarnOfShortGifFrames(rules, streams);

  EncoderSettings settings;
  settings.Area = area;
  settings.Size = OutputSize(area, scale);
  // The last frame of a pass waits both delays and one retrace more: 1 + 10 + 1 = 12 by default.
  // The largest sum, 131071, needs more than 16 bits.
  settings.LongestRetraces = std::uint32_t{rules.Timing.FrameDelay} + rules.Timing.RepeatDelay + 1;
  settings.LoopForever = !options.Has("once");
  settings.Sound = SoundCutFrom(options, kind, rules.Timing, movie.Header.FrameCount, rules.Passes);
  // Both picture paths return from here, before a pending output or an encoder exists for the
  // name.
  if (moment.Frame || moment.Seconds) {
    return ExportMoment(name, screens, movie.Header, moment, settings, output, quiet, streams);
  }
  if (*kind == OutputKind::Png && NamesNumberedPictures(output)) {
    return ExportNumberedPictures(name, screens, settings, output, quiet, streams);
  }

  // Declared before the encoder, so it outlives it when a failure unwinds. The encoder is finished
  // first and the output committed after it; a throw anywhere before that skips the commit.
  PendingOutput pending(output);
  ScreenEncoder encoder(pending.TemporaryName(), output, *kind, settings);
  ProgressBar progress(streams, quiet);
  progress.SetTotal(screens.Count());
  std::uint64_t done = 0;
  WithFileLayer(name, [&] {
    while (const std::optional<TimedScreen> screen = screens.Next()) {
      encoder.Add(screen->Pixels, screen->FirstRetrace, screen->Retraces);
      progress.Update(++done);
    }
  });
  encoder.Finish();
  progress.Finish();
  pending.Commit();
  if (!quiet) {
    std::string summary = Summary(output, movie.Header.FrameCount, rules, settings.Size);
    if (settings.Sound) summary += ", with the sound of " + settings.Sound->Source;
    WriteMessage(streams, summary);
  }
  return ExitDone;
}
