#include "chunkmovie/export/gif_writer.h"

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
  run_.Screens.insert(run_.Screens.end(), screen, screen + ScreenBytes);
  run_.Delays.push_back(GifDelay(firstRetrace, retraces));
  if (run_.Delays.size() == RunScreens) StartRun();
}

void GifWriter::Finish() {
  if (!run_.Delays.empty()) StartRun();
  while (!running_.empty()) WriteOldestRun();
  Write({GifFileEnd});
  WithFileLayer(shownName_, [&] { file_.Close(); });
}

void GifWriter::StartRun() {
  Run next;
  next.Before.assign(run_.Screens.end() - static_cast<std::ptrdiff_t>(ScreenBytes), run_.Screens.end());
  if (runThreads_ <= 1) {
    Write(CodeRun(run_, scaler_, settings_.Size));
  } else {
    while (running_.size() >= runThreads_) WriteOldestRun();
    running_.push_back(StartWorkerTask(CodeRun, std::move(run_), std::cref(scaler_), settings_.Size));
  }
  run_ = std::move(next);
}

void GifWriter::WriteOldestRun() {
  const std::vector<std::uint8_t> frames = running_.front().get();
  running_.pop_front();
  Write(frames);
}

void GifWriter::Write(const std::vector<std::uint8_t>& bytes) {
  WithFileLayer(shownName_, [&] { file_.Write(bytes.data(), bytes.size()); });
}
