/*
 * Collects timed screens, cuts them into runs and writes the coded runs to the file in order. Add
 * keeps the latest screen back until a different one arrives, because only then is its delay
 * known. AddHeldPicture moves it into run_, and a full run is coded at once or handed to a worker
 * whose future waits in running_. Finish must be called to write what is still held and the
 * closing byte; the destructor does not.
 */
#include "chunkmovie/export/gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/command_line/file_access.h"
#include "chunkmovie/export/gif_file.h"
#include "chunkmovie/export/gif_frame.h"
#include "lib/display.h"
#include "lib/worker_threads.h"

namespace {

// Screens a run codes: enough that starting from the screen before costs little.
constexpr std::size_t RunScreens = 64;
constexpr unsigned MostRunThreads = 8;

// The frames of a run, one after the other.
std::vector<std::uint8_t> CodeRun(const GifWriter::Run& run, const SharpScaler& scaler, PictureSize size) {
  const std::size_t pictureBytes = static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height);
  std::vector<std::uint8_t> shown(pictureBytes), picture(pictureBytes), frames;
  const std::uint8_t* lastScreen = nullptr;
  // The screen before the run is only scaled for comparison and adds no frame. Without one,
  // lastScreen stays null and the first frame is coded whole.
  if (!run.Before.empty()) {
    scaler.Scale(run.Before.data(), shown.data(), size.Width);
    lastScreen = run.Before.data();
  }
  GifFrameCoder coder(size);
  for (std::size_t i = 0; i < run.Delays.size(); ++i) {
    const std::uint8_t* screen = run.Screens.data() + i * ScreenBytes;
    if (lastScreen != nullptr && std::memcmp(screen, lastScreen, ScreenBytes) == 0) {
      picture = shown;
    } else {
      scaler.Scale(screen, picture.data(), size.Width);
    }
    coder.Code(lastScreen != nullptr ? shown.data() : nullptr, picture.data(), run.Delays[i], frames);
    // The old buffer is overwritten in the next round, so swapping saves a copy.
    shown.swap(picture);
    lastScreen = screen;
  }
  return frames;
}

}  // namespace

GifWriter::GifWriter(const std::string& path, const std::string& shownName, const EncoderSettings& settings)
    : shownName_(shownName), settings_(settings), scaler_(settings.Area, settings.Size) {
  std::optional<BinaryFile> file = BinaryFile::Create(path);
  if (!file) throw CommandFailure(shownName_, std::string("cannot write: ") + std::strerror(errno));
  file_ = std::move(*file);
  runThreads_ = settings.Threads != 0 ? settings.Threads : WorkerCount(MostRunThreads);
  Write(GifFileStart(settings.Size, settings.LoopForever));
}

GifWriter::~GifWriter() = default;

void GifWriter::Add(const std::uint8_t* screen, std::uint64_t firstRetrace, std::uint32_t retraces) {
  if (!held_.empty() && std::memcmp(screen, held_.data(), ScreenBytes) == 0) {
    heldUntil_ = firstRetrace + retraces;
    return;
  }
  if (!held_.empty()) AddHeldPicture();
  // The held picture must be added before this, as AddHeldPicture reads the screen and times
  // replaced here.
  held_.assign(screen, screen + ScreenBytes);
  heldFrom_ = firstRetrace;
  heldUntil_ = firstRetrace + retraces;
}

void GifWriter::Finish() {
  if (!held_.empty()) AddHeldPicture();
  if (!run_.Delays.empty()) StartRun();
  while (!running_.empty()) WriteOldestRun();
  Write({GifFileEnd});
  WithFileLayer(shownName_, [&] { file_.Close(); });
}

// The held picture for its whole time; past the longest delay, the frames after
// the first repeat it, each coded as no change.
void GifWriter::AddHeldPicture() {
  // Retraces 0, 1, 2 and 3 round to hundredths 0, 1, 3 and 4, so single-retrace screens get delays
  // of 1, 2 and 1.
  std::uint64_t delay = HundredthAtRetrace(heldUntil_) - HundredthAtRetrace(heldFrom_);
  // A delay of 70000 is split into 65535 and 4465. The body runs at least once, so a picture whose
  // delay rounds to 0 still gets its frame.
  do {
    const std::uint64_t part = std::min(delay, GifLongestDelay);
    run_.Screens.insert(run_.Screens.end(), held_.begin(), held_.end());
    run_.Delays.push_back(static_cast<std::uint16_t>(part));
    if (run_.Delays.size() == RunScreens) StartRun();
    delay -= part;
  } while (delay > 0);
}

// The run must hold at least one screen, since its last one is copied as the next run's Before.
// That copy has to be taken before run_ is moved away.
void GifWriter::StartRun() {
  Run next;
  next.Before.assign(run_.Screens.end() - static_cast<std::ptrdiff_t>(ScreenBytes), run_.Screens.end());
  if (runThreads_ <= 1) {
    Write(CodeRun(run_, scaler_, settings_.Size));
  } else {
    while (running_.size() >= runThreads_) WriteOldestRun();
    // The scaler is shared by reference, so it must outlive every task in running_.
    running_.push_back(StartWorkerTask(CodeRun, std::move(run_), std::cref(scaler_), settings_.Size));
  }
  run_ = std::move(next);
}

void GifWriter::WriteOldestRun() {
  // Waits for the oldest run even if later ones are done, which keeps the file in order; an
  // exception from the task is thrown again here.
  const std::vector<std::uint8_t> frames = running_.front().get();
  running_.pop_front();
  Write(frames);
}

void GifWriter::Write(const std::vector<std::uint8_t>& bytes) {
  WithFileLayer(shownName_, [&] { file_.Write(bytes.data(), bytes.size()); });
}
