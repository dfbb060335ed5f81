#include "chunkmovie/play/play_command.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/command_line/help_screen.h"
#include "chunkmovie/command_line/option_values.h"
#include "chunkmovie/import/import_command.h"
#include "chunkmovie/import/import_command_line.h"
#include "chunkmovie/import/import_settings.h"
#include "chunkmovie/info/movie_file.h"
#include "chunkmovie/media/picture_decoder.h"
#include "chunkmovie/play/player.h"
#include "chunkmovie/play/sound_track.h"
#include "lib/formats/packed_movie_reader.h"
#include "lib/look/played_frame.h"
#include "lib/program_platform.h"
#include "platform/emulated_vga.h"
#include "platform/host_platform.h"

namespace {

constexpr std::array PlayOwnOptions = {
    OptionSpec{"type", 0, "TYPE", "chunk type, dither or pixel, as chunkplay's /T (default dither)"},
    OptionSpec{"fast", 0, "", "one pixel row of every chunk per frame, older rows showing through, as /F"},
    OptionSpec{"loop", 0, "", "play the inputs again and again; a movie waits chunkplay's repeat delay"},
    OptionSpec{"mute", 0, "", "no sound (default: a video's sound plays, where a sound device opens)"},
    OptionSpec{"max-rate", 0, "BYTES", "at most this many bytes a second to a terminal, pictures left out beyond"},
};

// import's options without those of its output, then play's own.
const std::vector<OptionSpec>& PlayOptionTable() {
  static const std::vector<OptionSpec> table = [] {
    std::vector<OptionSpec> options;
    for (const OptionSpec& option : ImportHelp.Options) {
      const bool output = std::find(std::begin(ImportOutputOptions), std::end(ImportOutputOptions), option.Long) !=
                          std::end(ImportOutputOptions);
      if (!output && option.Long != QuietOption.Long && option.Long != HelpOption.Long) options.push_back(option);
    }
    options.insert(options.end(), PlayOwnOptions.begin(), PlayOwnOptions.end());
    options.push_back(QuietOption);
    options.push_back(HelpOption);
    return options;
  }();
  return table;
}

constexpr std::array PlayExamples = {
    HelpExample{"chunkmovie play clip.mp4", "a video live in the chunk look; q prints the import command of the look"},
    HelpExample{"chunkmovie play photo.jpg --fit fill --gamma 1.4", "a still picture, filling the screen, until a key"},
    HelpExample{"chunkmovie play intro.cmv --loop --type pixel", "a movie again and again, as chunkplay /T2"},
    HelpExample{"chunkmovie play intro.pmv --size 64x40", "a packed movie, at the size it was packed at"},
};

constexpr std::string_view PlaySummary =
    "Plays videos, pictures, chunk movies (CMV) and packed movies (PMV, with --size) in the chunk look, on\n"
    "the screen chunkplay uses. Pictures and videos are made into frames as import makes them.\n"
    "Keys: space pause, <- -> 5 s back or on, , . a frame when paused, g G gamma, l levels, d dither,\n"
    "i invert, t type, f fit, h help, q or Esc end.";

enum class InputKind { Pictures, Movie, Packed };

bool NamesPacked(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".pmv";
}

InputKind KindOf(const std::string& name) {
  if (NamesPacked(name)) return InputKind::Packed;
  std::ifstream file(name, std::ios::binary);
  char signature[MovieSignature.size()] = {};
  file.read(signature, sizeof signature);
  if (file && std::string_view(signature, sizeof signature) == MovieSignature) return InputKind::Movie;
  return InputKind::Pictures;
}

struct PlaySettings {
  ImportSettings Import;
  std::vector<InputKind> Kinds;
  PlayLook Look;
  bool Loop = false;
  bool Mute = false;
  std::uint64_t MaxRate = 0;  // bytes a second to a terminal; 0: as fast as it reads
};

PlaySettings ReadSettings(const SubcommandLine& line) {
  const ParsedOptions& options = line.Options;
  PlaySettings settings;
  ImportSettings& import = settings.Import;
  import.Inputs = line.Inputs;
  ReadFrameOptions(options, import);
  import.Quiet = line.Quiet;
  for (const std::string& input : import.Inputs) {
    settings.Kinds.push_back(KindOf(input));
    if (settings.Kinds.back() == InputKind::Packed && !options.Has("size")) {
      throw UsageFailure("'" + input + "' is a packed movie: give the size it was packed at (--size WxH)");
    }
  }
  const std::string type = options.Value("type").value_or("dither");
  if (type != "dither" && type != "pixel" && type != "1" && type != "2") {
    throw UsageFailure("option '--type' takes dither or pixel, not '" + type + "'");
  }
  settings.Look.ChunkTable = type == "pixel" || type == "2" ? &PixelChunks : &DitherChunks;
  settings.Look.FastOutput = options.Has("fast");
  settings.Look.Chosen = import.Chosen;
  settings.Look.Curve = import.Curve;
  settings.Look.AutoLevels = import.AutoLevels;
  settings.Look.Dither = import.Dither;
  settings.Look.Fit = import.Fit;
  settings.Loop = options.Has("loop");
  settings.Mute = options.Has("mute");
  constexpr std::uint32_t LeastRate = 1000, MostRate = 4'000'000'000;
  settings.MaxRate = NumberOption(options, "max-rate", LeastRate, MostRate, 0);
  return settings;
}

// Thrown out of the frames' road to start it again at a frame, or to end.
struct JumpTo {
  std::uint64_t Frame;
  bool SameLook = false;  // the scene look goes on as it was (the same frame with a new fit)
};
struct QuitPlay {};

constexpr std::uint32_t MovieFrameDelay = 1;  // chunkplay's /D and /B defaults
constexpr std::uint32_t MovieRepeatDelay = 10;
// A run of the frames' road is started afresh after this many frames, since
// one run counts at most a movie's 65535.
constexpr std::uint64_t FramesARun = 60000;

class Playback {
 public:
  Playback(PlaySettings& settings, Player& player, CommandStreams& streams, SoundOutput* sound)
      : settings_(settings), player_(player), streams_(streams), sound_(sound) {}

  // One input; false when the user ended the play.
  bool PlayInput(std::size_t index) {
    const std::string& input = settings_.Import.Inputs[index];
    try {
      switch (settings_.Kinds[index]) {
        case InputKind::Movie:
          PlayMovie(input);
          break;
        case InputKind::Packed:
          PlayPacked(input);
          break;
        case InputKind::Pictures:
          PlayPictures(input);
          break;
      }
    } catch (const QuitPlay&) {
      return false;
    }
    return true;
  }

  std::uint64_t Shown() const { return shown_; }
  std::uint64_t PictureFrames() const { return pictureFrames_; }
  std::vector<std::string>& Warnings() { return warnings_; }

 private:
  void Check(const PlayRequest& request) {
    if (request.What == PlayRequest::Quit) throw QuitPlay{};
  }

  // A chunk movie, a frame at a time, at the viewer's pace; it is read again from where a seek goes.
  void PlayMovie(const std::string& name) {
    OpenedMovie movie = OpenWholeMovie(name);
    const MovieHeader& header = movie.Header;
    player_.Resize(header.XSize, header.YSize);
    player_.SetFramePace(MovieFrameDelay + 1);
    player_.ClearScreen();  // every pass starts on a cleared screen, as the viewer's
    const PlayTiming timing{MovieFrameDelay, static_cast<std::uint16_t>(settings_.Loop ? MovieRepeatDelay : 0)};
    std::vector<std::uint8_t> frame(header.FrameBytes());
    for (std::size_t i = 0; i < header.FrameCount;) {
      WithFileLayer(name, [&] { ReadChunkFrame(movie.File, header, frame.data()); });
      const PlayRequest request = player_.ShowLevels(frame.data(), RetracesShown(timing, i, header.FrameCount));
      ++shown_;
      Check(request);
      if (request.What == PlayRequest::Seek && movie.File.IsRegularFile()) {
        const auto target = static_cast<std::size_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(i) + request.Frames, 0, header.FrameCount - 1));
        WithFileLayer(name, [&] { movie.File.Seek(MovieHeaderBytes + std::uint64_t{target} * header.FrameBytes()); });
        player_.Resynchronise();
        i = target;
        continue;
      }
      ++i;
    }
  }

  // A packed movie, record by record onto the frame the inputs before left;
  // a seek back reads the file again from its first record.
  void PlayPacked(const std::string& name) {
    const FrameSize size = settings_.Import.Size;
    const std::size_t chunks = static_cast<std::size_t>(size.Columns) * static_cast<std::size_t>(size.Rows);
    if (chunks < 8) throw UsageFailure("frames of fewer than 8 chunks leave nothing in a PMV file to play");
    if (packedFrame_.size() != chunks) packedFrame_.assign(chunks, 0);
    player_.Resize(size.Columns, size.Rows);
    player_.SetFramePace(MovieFrameDelay + 1);
    BinaryFile file = OpenInputFile(name);
    const std::vector<std::uint8_t> first = packedFrame_;
    auto reader = std::make_unique<PackedRecordReader>(file, size.Columns, size.Rows);
    auto read = [&] {
      RecordEnd end = RecordEnd::EndOfFile;
      WithFileLayer(name, [&] { end = reader->ReadOnto(packedFrame_.data()); });
      if (end == RecordEnd::CutInMask || end == RecordEnd::CutInLevels) {
        throw CommandFailure(name, "the file ends inside a record: not a whole record for " +
                                       std::to_string(size.Columns) + "x" + std::to_string(size.Rows) +
                                       " frames (is --size right?)");
      }
      return end == RecordEnd::Whole;
    };
    std::uint64_t index = 0;
    while (read()) {
      PlayRequest request = player_.ShowLevels(packedFrame_.data(), MovieFrameDelay + 1);
      ++shown_;
      Check(request);
      if (request.What != PlayRequest::Seek) {
        ++index;
        continue;
      }
      const auto target =
          static_cast<std::uint64_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(index) + request.Frames));
      if (!file.IsRegularFile()) {
        ++index;
        continue;
      }
      WithFileLayer(name, [&] { file.Seek(0); });
      reader = std::make_unique<PackedRecordReader>(file, size.Columns, size.Rows);
      packedFrame_ = first;
      // The records before the target are applied, not shown; the target is the next one shown.
      for (index = 0; index < target && read(); ++index) {
      }
      player_.Resynchronise();
    }
    if (settings_.Loop) Check(player_.ShowLevels(packedFrame_.data(), MovieRepeatDelay));
  }

  // Pictures and videos through import's road, from the frame a seek goes to.
  void PlayPictures(const std::string& input) {
    ImportSettings& import = settings_.Import;
    bool still = false, standing = false;
    std::optional<double> length;
    {
      const PictureDecoder probe(input, import.MostPixels, ThreadUse::Live);
      still = probe.IsStill();
      standing = still && !probe.IsSequence();
      length = probe.Duration();
    }
    const double rate = import.Timing.Rate;
    // Every frame lasts its time at the rate: a video's, a held still's, a sequence's pictures.
    const double retracesPerFrame = RetraceHz / rate;
    // A still picture stays until a key, unless --hold or --duration says how long.
    const bool holdForAKey = standing && !import.Timing.Hold && !import.Timing.Duration;
    player_.Resize(import.Size.Columns, import.Size.Rows);
    player_.SetFramePace(retracesPerFrame);
    std::optional<std::uint64_t> lastFrame;
    if (!still && length) {
      double seconds = std::max(0.0, *length - import.Timing.Start);
      if (import.Timing.Duration) seconds = std::min(seconds, *import.Timing.Duration);
      lastFrame = static_cast<std::uint64_t>(std::max(0.0, std::ceil(seconds * rate) - 1));
    }
    if (import.Timing.Frames)
      lastFrame = std::min(lastFrame.value_or(*import.Timing.Frames), *import.Timing.Frames - 1);
    auto retracesOf = [&](std::uint64_t frame) {
      auto at = [&](std::uint64_t k) { return std::llround(static_cast<double>(k) * retracesPerFrame); };
      return static_cast<std::uint32_t>(at(frame + 1) - at(frame));
    };

    // The sound, started with each run that a start or a seek begins.
    std::unique_ptr<SoundDecoder> soundDecoder;
    std::optional<SoundTrack> track;
    if (sound_ != nullptr && !still) soundDecoder = SoundDecoder::Open(input, sound_->Rate(), sound_->Channels());
    if (soundDecoder) {
      track.emplace(*sound_);
      player_.SetCompanion(&*track);
    }
    struct Unhook {
      Player& player;
      ~Unhook() { player.SetCompanion(nullptr); }
    } unhook{player_};
    bool soundGoesOn = false;  // a long video's next run goes on with the sound as it is
    bool freshLook = true;     // the scene look starts anew, as at an input's start, not after a new fit
    player_.SetLightRate(rate);

    std::uint64_t position = 0;  // a video's run starts here; a sequence's frames before it are passed over
    for (;;) {
      FrameTiming timing = import.Timing;
      const double skipped = still ? 0 : static_cast<double>(position) / rate;
      timing.Start += skipped;
      if (timing.Duration) *timing.Duration -= skipped;
      if (timing.Frames) *timing.Frames -= still ? 0 : position;
      if (holdForAKey) timing.Hold = 0;  // one frame
      // A run makes at most a movie's frames; a longer video goes on in the next.
      const bool longRun = !still && (!timing.Frames || *timing.Frames > FramesARun);
      if (longRun) timing.Frames = FramesARun;
      std::uint64_t made = 0;
      ProgressBar quiet(streams_, true);
      if (track && !soundGoesOn) track->Begin(*soundDecoder, timing.Start);
      soundGoesOn = false;
      try {
        if (timing.Duration && *timing.Duration <= 0) return;
        ImportFrames(
            {input}, import.Size, settings_.Look.Fit, timing, quiet,
            [&](const ImportFrame& frame) {
              const std::uint64_t index = still ? made : position + made;
              ++made;
              if (still && index < position) return;
              const PlayRequest request = player_.ShowLight(frame.Means, frame.Place, retracesOf(index),
                                                            frame.FirstOfInput && freshLook, frame.Levels);
              ++shown_;
              ++pictureFrames_;
              Check(request);
              if (request.What == PlayRequest::Resample) throw JumpTo{index, true};
              if (request.What == PlayRequest::Seek) {
                const std::int64_t target =
                    std::max<std::int64_t>(0, static_cast<std::int64_t>(index) + request.Frames);
                throw JumpTo{std::min<std::uint64_t>(static_cast<std::uint64_t>(target), lastFrame.value_or(target))};
              }
            },
            warnings_, FileOpener(import), ThreadUse::Live);
      } catch (const JumpTo& jump) {
        freshLook = !jump.SameLook;
        position = jump.Frame;
        player_.Resynchronise();
        continue;
      } catch (const CommandFailure&) {
        if (position == 0 || made > 0) throw;
        return;  // a seek past the end of a video that does not say how long it lasts
      }
      if (longRun && made == FramesARun) {
        position += made;
        soundGoesOn = true;
        freshLook = false;
        continue;
      }
      if (holdForAKey) {
        const PlayRequest request = player_.Hold();
        Check(request);
        if (request.What == PlayRequest::Resample) continue;
      }
      return;
    }
  }

  PlaySettings& settings_;
  Player& player_;
  CommandStreams& streams_;
  SoundOutput* sound_;                     // none when muted or where no device opened
  std::vector<std::uint8_t> packedFrame_;  // a PMV series carries its frame from file to file
  std::vector<std::string> warnings_;
  std::uint64_t shown_ = 0;          // frames given to the player
  std::uint64_t pictureFrames_ = 0;  // of pictures and videos, shown or dropped
};

// The pictures' darkest and brightest, for --levels auto, with the fit of the moment.
void FindPicturesRange(const PlaySettings& settings, CommandStreams& streams, LevelCurve& curve) {
  ImportSettings pictures = settings.Import;
  pictures.Fit = settings.Look.Fit;
  pictures.Quiet = true;
  pictures.Inputs.clear();
  for (std::size_t i = 0; i < settings.Kinds.size(); ++i) {
    if (settings.Kinds[i] == InputKind::Pictures) pictures.Inputs.push_back(settings.Import.Inputs[i]);
  }
  if (pictures.Inputs.empty()) return;
  curve.Black = 0;
  curve.White = 1;
  FindMovieRange(pictures, streams, curve);
}

bool AnyVideoHasSound(const PlaySettings& settings) {
  constexpr int AnyRate = 48000, AnyChannels = 2;
  for (std::size_t i = 0; i < settings.Kinds.size(); ++i) {
    if (settings.Kinds[i] == InputKind::Pictures &&
        SoundDecoder::Open(settings.Import.Inputs[i], AnyRate, AnyChannels)) {
      return true;
    }
  }
  return false;
}

bool AllPictures(const PlaySettings& settings) {
  return std::all_of(settings.Kinds.begin(), settings.Kinds.end(),
                     [](InputKind kind) { return kind == InputKind::Pictures; });
}

}  // namespace

const HelpScreen PlayHelp{"chunkmovie play [OPTIONS] INPUT...", PlaySummary, PlayOptionTable(), PlayExamples};

namespace {

// The play itself, on a platform.
int Play(const SubcommandLine& line, CommandStreams& streams, Platform& platform) {
  PlaySettings settings = ReadSettings(line);
  if (settings.Look.AutoLevels) FindPicturesRange(settings, streams, settings.Look.Curve);

  // The sound device is opened before the screen is taken, so that a line saying it did not open is seen.
  std::unique_ptr<SoundOutput> sound;
  if (!settings.Mute && AnyVideoHasSound(settings)) {
    std::string why;
    sound = OpenSoundOutput(why);
    if (!sound && !settings.Import.Quiet) {
      WriteMessage(streams, "chunkmovie play: no sound device opens (" + why + "); the video plays silently");
    }
  }

  const PlatformScope scope(platform);
  InitDisplay();
  // play keeps its inputs' clock: a picture the terminal cannot take in time is left out.
  platform.LeavePicturesOutWhenBehind(settings.MaxRate);
  std::uint64_t dropped = 0, pictureFrames = 0;
  std::vector<std::string> warnings;
  {
    Player player(platform, settings.Import.Size.Columns, settings.Import.Size.Rows, settings.Look,
                  [&](LevelCurve& curve) { FindPicturesRange(settings, streams, curve); });
    Playback playback(settings, player, streams, sound.get());
    bool going = true;
    do {
      const std::uint64_t before = playback.Shown();
      for (std::size_t i = 0; i < settings.Import.Inputs.size() && going; ++i) going = playback.PlayInput(i);
      if (playback.Shown() == before) break;  // a pass that shows nothing would loop for ever
    } while (going && settings.Loop);
    if (going) player.LetLastFrameLast();
    dropped = player.Dropped();
    pictureFrames = playback.PictureFrames();
    warnings = std::move(playback.Warnings());
  }

  if (!settings.Import.Quiet) {
    std::sort(warnings.begin(), warnings.end());
    warnings.erase(std::unique(warnings.begin(), warnings.end()), warnings.end());
    for (const std::string& warning : warnings) WriteMessage(streams, "chunkmovie: warning: " + warning);
    if (pictureFrames > 0) {
      WriteMessage(streams, "chunkmovie play: " + std::to_string(dropped) + " of " + std::to_string(pictureFrames) +
                                " frames dropped to keep the video's time");
    }
    if (const std::uint64_t leftOut = platform.PicturesLeftOut(); leftOut > 0) {
      WriteMessage(streams, "chunkmovie play: " + std::to_string(leftOut) + (leftOut == 1 ? " picture" : " pictures") +
                                " left out while the terminal was behind");
    }
  }
  if (AllPictures(settings)) {
    ImportSettings made = settings.Import;
    made.Fit = settings.Look.Fit;
    made.Chosen = settings.Look.Chosen;
    made.Curve.Gamma = settings.Look.Curve.Gamma;
    made.Curve.Invert = settings.Look.Curve.Invert;
    made.AutoLevels = settings.Look.AutoLevels;
    made.Dither = settings.Look.Dither;
    streams.Out(ImportCommandLine(made) + "\n");
  }
  return ExitDone;
}

}  // namespace

int RunPlay(const SubcommandLine& line, CommandStreams& streams) {
  const std::unique_ptr<Platform> platform = MakeHostPlatform();
  return Play(line, streams, *platform);
}

int RunPlay(const Arguments& arguments, CommandStreams& streams, Platform& platform) {
  const std::optional<SubcommandLine> line = CheckLine(arguments, PlayHelp, PlayLine, streams);
  return line ? Play(*line, streams, platform) : ExitDone;
}
