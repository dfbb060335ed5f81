#include "viewer/chunkplay.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/exit_report.h"
#include "lib/look/played_frame.h"
#include "viewer/keyboard.h"
#include "viewer/run_reader.h"

namespace {

// One per program: the options, the loaded movie and the buffers are shared
// by the loading, the play loop and the cleanup hook, which takes no arguments.
ViewerState state;

[[noreturn]] void ShowUsage() {
  HaltWithUsage("Chunk movies viewer v1.0",
                {"Usage: CHUNKPLAY <Movie_filename> [/D /B /T /F]",
                 "Keys parametrs format:", "/D<Delay> - delay between two frames of movie (default 1)",
                 "/B<Delay> - delay before repeat movie (default 10)", "/T<Chunk type> - chunk type to use",
                 "Chunk types:", " 1 - dither chunk (default)", " 2 - pixel chunk",
                 "/F - if this key is present, then fast output algorithm emulation will be used"});
}

void StartUp() {
  state.Screen = AllocateScreenBuffer();
  DisplayModule().TargetBuffer = state.Screen->data();
  ClearTarget();
  state.FrameDelay = PlayTiming{}.FrameDelay;
  state.RepeatDelay = PlayTiming{}.RepeatDelay;
  state.ChunkTable = DitherChunks;
  state.FastOutput = false;
  state.FastRow = 0;
  state.Frames = std::make_unique<FrameList>();
  state.Header = MovieHeader();
  state.Progress = Spinner();
  SetCleanupHook(ViewerCleanup);
}

// "/F" with anything after it, or "/D", "/B", "/T" with a number.
void ApplyOption(const std::string& parameter) {
  const CommandOption option = SplitOption(parameter);
  if (option.Letter == 'F') {
    state.FastOutput = true;
    return;
  }
  const std::uint16_t value = OptionNumber(option, NumberRange::HexAll32);
  switch (option.Letter) {
    case 'D':
      state.FrameDelay = value;
      break;
    case 'B':
      state.RepeatDelay = value;
      break;
    case 'T':
      if (value == 1) {
        state.ChunkTable = DitherChunks;
      } else if (value == 2) {
        state.ChunkTable = PixelChunks;
      } else {
        InvalidParameter(parameter);
      }
      break;
    default:
      InvalidParameter(parameter);
  }
}

// Frames are read in runs of about this many bytes, straight into the frame list.
constexpr std::size_t ReadRunBytes = std::size_t{1} << 21;

// Appends the whole frames of a run that is in memory; the spinner steps once for every frame.
void AppendFrameRun(std::uint8_t* bytes, std::size_t count) {
  FrameList& frames = *state.Frames;
  const std::size_t frameBytes = state.Header.FrameBytes();
  std::string steps;
  for (std::size_t i = 0; i < count; ++i) {
    frames.Append(LoadedFrame{bytes + i * frameBytes});
    steps += state.Progress.Turn();
  }
  ConsoleWrite(steps);
}

// Reads `count` frames into the list; the spinner steps once for every frame.
// A run that comes up short still adds its whole frames and shows their steps
// before the missing bytes end the program with 100, exactly as reading frame
// by frame would.
void LoadFrameRun(BinaryFile& file, std::size_t count) {
  FrameList& frames = *state.Frames;
  const std::size_t frameBytes = state.Header.FrameBytes();
  std::uint8_t* bytes = frames.TakeRoomForFrames(frameBytes, count);
  const std::size_t whole = frameBytes == 0 ? count : file.ReadUpTo(bytes, count * frameBytes) / frameBytes;
  AppendFrameRun(bytes, whole);
  if (whole < count) ReadChunkFrame(file, state.Header, bytes + whole * frameBytes);  // the file ended: 100
}

// The frames of a regular file that are surely there and fit in the list are
// read by several threads at once; the list gets them in order, run by run,
// with their spinner steps. Returns how many frames it loaded.
std::size_t LoadWholeFramesAtOnce(BinaryFile& file, std::size_t runFrames) {
  const std::size_t frameBytes = state.Header.FrameBytes();
  if (!file.IsRegularFile() || frameBytes == 0) return 0;
  const std::uint64_t size = file.Size();
  const std::uint64_t present = size > MovieHeaderBytes ? (size - MovieHeaderBytes) / frameBytes : 0;
  const std::size_t frames =
      std::min<std::size_t>({state.Header.FrameCount, FrameList::MaxFrames, static_cast<std::size_t>(present)});
  state.Frames->ReserveFrames(frameBytes, frames);
  std::vector<FileRun> runs;
  std::size_t planned = 0;
  try {
    while (planned < frames) {
      const std::size_t count = std::min(frames - planned, runFrames);
      std::uint8_t* bytes = state.Frames->TakeRoomForFrames(frameBytes, count);
      runs.push_back({MovieHeaderBytes + std::uint64_t{planned} * frameBytes, bytes, count * frameBytes});
      planned += count;
    }
  } catch (const std::bad_alloc&) {
    // The runs that found room are read; the next one fails again, in its turn.
  }
  if (runs.empty()) return 0;
  RunReader reader(file, runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    reader.WaitFor(i);
    AppendFrameRun(runs[i].Bytes, runs[i].Count / frameBytes);
  }
  file.Seek(MovieHeaderBytes + std::uint64_t{planned} * frameBytes);
  return planned;
}

// The whole movie into FrameList. The file stays open until the program ends.
BinaryFile LoadMovie(const std::string& name) {
  BinaryFile file = OpenChunkMovie(name, state.Header);
  PrintMovieHeader(state.Header.FrameCount, state.Header.XSize, state.Header.YSize);
  ConsoleWrite("Preloading movie...  ");
  // From a pipe or FIFO the frames come as the writer sends them: each is read
  // alone, so that the spinner steps as it arrives.
  const std::size_t framesPerRun =
      file.IsRegularFile()
          ? std::max<std::size_t>(1, ReadRunBytes / std::max<std::size_t>(1, state.Header.FrameBytes()))
          : 1;
  std::size_t left = state.Header.FrameCount - LoadWholeFramesAtOnce(file, framesPerRun);
  // What is left, the file's end or the frame beyond the list's room, is read in turn.
  while (left > 0) {
    // A run ends where the list is full, so the frame that overflows it comes alone.
    const std::size_t room = FrameList::MaxFrames - std::min(state.Frames->Count(), FrameList::MaxFrames);
    const std::size_t run = std::min({left, framesPerRun, std::max<std::size_t>(room, 1)});
    LoadFrameRun(file, run);
    left -= run;
  }
  ConsoleColumnBack();
  ConsoleWriteLine("Done");
  return file;
}

// Waits the given number of retraces; true as soon as a key waits after one of them.
bool DelayUntilKey(std::uint32_t retraces) {
  for (unsigned i = 0; i < retraces; ++i) {
    WaitRetrace();
    if (KeyAvailable()) return true;
  }
  return false;
}

// One pass of the movie; true when a key ends playing.
bool PlayPass(const ChunkCanvas& canvas) {
  ClearTarget();
  const FrameList& frames = *state.Frames;
  const PlayTiming timing{state.FrameDelay, state.RepeatDelay};
  for (std::size_t i = 0; i < frames.Count(); ++i) {
    DrawPlayedFrame(canvas, frames[i].Bytes, state.FastOutput, state.FastRow);
    ShowCanvas(canvas);
    if (DelayUntilKey(DelayAfterFrame(timing, i, frames.Count()))) return true;
  }
  if (frames.Empty() && DelayUntilKey(state.RepeatDelay)) return true;

  // A pass whose delays are all 0 looked at no key; look once here so that a
  // key still ends it. A pass that waited no retrace at all (no frames) waits
  // one first, so that an empty movie does not spin.
  const bool keyLooked = state.RepeatDelay != 0 || (state.FrameDelay != 0 && !frames.Empty());
  if (keyLooked) return false;
  if (frames.Empty()) WaitRetrace();
  return KeyAvailable();
}

void PlayMovie() {
  SetVideoMode(GraphicsMode);
  SetPaletteEntry(PatternWhite, BrightestComponent, BrightestComponent, BrightestComponent);
  const ChunkCanvas canvas{state.Header.XSize, state.Header.YSize, &state.ChunkTable, state.Screen->data()};
  while (!PlayPass(canvas)) {
  }
  SetVideoMode(TextMode);
  FlushKeyboard();  // the key is not read: it and any others are discarded
}

}  // namespace

ViewerState& ViewerModule() { return state; }

void ViewerCleanup() {
  state.Frames.reset();
  if (state.Screen && DisplayModule().TargetBuffer == state.Screen->data()) DisplayModule().TargetBuffer = nullptr;
  state.Screen.reset();
}

int RunChunkPlay(const Arguments& arguments, Platform& platform) {
  return RunProgram(platform, [&] {
    InitDisplay();
    AnswerUsageRequests(arguments, "chunkplay", ShowUsage);
    StartUp();
    for (std::size_t i = 1; i < arguments.size(); ++i) ApplyOption(arguments[i]);
    BinaryFile movie = LoadMovie(arguments[0]);
    PlayMovie();
    HaltProgram(ExitOk);
  });
}
