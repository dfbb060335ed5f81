#include "chunkmovie/media/pictures_ahead.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "lib/worker_threads.h"

namespace {

// Pictures decoded and waiting: enough to cover a slow picture, few enough
// that a large video's pictures do not pile up (the decoder holds its own).
constexpr std::size_t MostReady = 2;

}  // namespace

PicturesAhead::PicturesAhead(PictureDecoder& decoder, const std::string& name) : decoder_(decoder) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error) || UsableProcessors() < 2) return;
  try {
    thread_ = StartWorker([this] { DecodeAhead(); });
  } catch (const std::system_error&) {
    // No thread to be had: the pictures are decoded in turn.
  }
}

PicturesAhead::~PicturesAhead() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

PicturesAhead::Decoded PicturesAhead::DecodeNext() {
  Decoded decoded;
  try {
    decoded.Any = decoder_.Next(decoded.Picture);
    if (decoded.Any) decoded.Shape = decoder_.Shape(decoded.Picture);
  } catch (...) {
    decoded.Any = false;
    decoded.Failure = std::current_exception();
  }
  decoded.Damaged = decoder_.DamagedPackets();
  return decoded;
}

void PicturesAhead::DecodeAhead() {
  for (bool more = true; more;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || ready_.size() < MostReady; });
      if (stopping_) return;
    }
    Decoded decoded = DecodeNext();
    more = decoded.Any;
    {
      const std::lock_guard lock(mutex_);
      ready_.push_back(std::move(decoded));
    }
    changed_.notify_all();
  }
}

bool PicturesAhead::Next(PictureDecoder::Picture& picture, PictureShape& shape) {
  Decoded decoded;
  if (!thread_.joinable()) {
    decoded = DecodeNext();
  } else {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !ready_.empty(); });
      Decoded& front = ready_.front();
      if (front.Any) {
        decoded = std::move(front);
        ready_.pop_front();
      } else {
        // The end stays at the front: asked again, it says the same.
        decoded.Damaged = front.Damaged;
        decoded.Failure = front.Failure;
      }
    }
    changed_.notify_all();
  }
  damaged_ = decoded.Damaged;
  if (decoded.Failure) std::rethrow_exception(decoded.Failure);
  if (!decoded.Any) return false;
  picture = std::move(decoded.Picture);
  shape = decoded.Shape;
  return true;
}
