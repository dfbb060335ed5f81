#include "chunkmovie/media/picture_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/media/ffmpeg_helpers.h"
#include "chunkmovie/viewer_facts.h"
#include "lib/formats/chunk_movie.h"

namespace {

// Demuxers of single pictures and of numbered sequences: one frame a picture.
bool IsPictureDemuxer(const AVInputFormat& format) {
  const std::string_view name = format.name;
  return name == "image2" || name.ends_with("_pipe");
}

bool StartsAsAMovie(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::string start(MovieSignature.size(), '\0');
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  return file && start == MovieSignature;
}

// The kind of file its first bytes show, when they show one clearly: a file
// that starts as a video but cannot be opened was cut short or damaged.
std::string KnownKind(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::vector<unsigned char> start(4096 + AVPROBE_PADDING_SIZE, 0);
  file.read(reinterpret_cast<char*>(start.data()), 4096);
  AVProbeData probe{};
  probe.filename = name.c_str();
  probe.buf = start.data();
  probe.buf_size = static_cast<int>(file.gcount());
  int score = 0;
  const AVInputFormat* format = FFmpeg().av_probe_input_format3(&probe, 1, &score);
  if (format == nullptr || score < AVPROBE_SCORE_MAX / 2 || format->long_name == nullptr) return {};
  return format->long_name;
}

// Whether a name holds a number field as sequences are named: %d, or %0Nd.
bool NamesANumberedSequence(const std::string& name) {
  for (std::size_t at = name.find('%'); at != std::string::npos; at = name.find('%', at + 1)) {
    std::size_t end = at + 1;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end < name.size() && name[end] == 'd') return true;
  }
  return false;
}

std::string OpenFailure(const std::string& name, int error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) return "is a folder, not a file";
  // A pipe's bytes were read once and are gone: opening it again to look at
  // its start would wait for a writer that never comes.
  const bool canLookAgain = std::filesystem::is_regular_file(name, ignored);
  if (name.find("://") != std::string::npos) return "only files are read, not network addresses";
  if (error == AVERROR(ENOENT)) {
    return NamesANumberedSequence(name) ? "no such file, nor pictures numbered as it says" : "no such file";
  }
  if (error == AVERROR(EACCES)) return "permission denied";
  if (error == AVERROR_INVALIDDATA && canLookAgain && StartsAsAMovie(name)) {
    return "a chunk movie already (chunkplay plays it; chunkmovie export makes a GIF or a video of it)";
  }
  if (error == AVERROR_INVALIDDATA) {
    if (std::error_code ignored; std::filesystem::file_size(name, ignored) == 0) return "is empty";
    if (const std::string kind = canLookAgain ? KnownKind(name) : ""; !kind.empty()) {
      return "starts as a " + kind + " file but cannot be opened (is it cut short or damaged?)";
    }
    return "not a picture or video that can be read (no decoder knows it)";
  }
  return "cannot be read: " + AvError(error);
}

double Seconds(std::int64_t ticks, AVRational base) { return static_cast<double>(ticks) * av_q2d(base); }

// A picture is decoded at 1/2^reduction of its size where its decoder offers
// that (JPEG's scaled decoding), as long as it keeps this many pixels across
// or down: 8 a chunk of the largest movie.
constexpr int KeptPixels = 2048;

int ReductionFor(int width, int height, int mostReduction) {
  int reduction = 0;
  while (reduction < mostReduction && std::max(width, height) >> (reduction + 1) >= KeptPixels) ++reduction;
  return reduction;
}

// FFmpeg tells the size of a picture it refuses for its pixel count only in
// a log message, and forgets it; the message is caught here, on the thread
// that decodes. Nothing is printed: the tool says what went wrong in its own words.
thread_local unsigned refusedWidth = 0, refusedHeight = 0;

extern "C" void CatchRefusedSize(void*, int level, const char* format, va_list arguments) {
  constexpr std::string_view Refused = "Picture size %ux%u exceeds specified max pixel count";
  if (level > AV_LOG_ERROR || format == nullptr || std::string_view(format).substr(0, Refused.size()) != Refused) {
    return;
  }
  va_list numbers;
  va_copy(numbers, arguments);
  refusedWidth = va_arg(numbers, unsigned);
  refusedHeight = va_arg(numbers, unsigned);
  va_end(numbers);
}

std::string TooManyPixels(int width, int height, std::uint64_t mostPixels) {
  char text[200];
  std::snprintf(text, sizeof text,
                "is a picture of %dx%d pixels (%.0f megapixels), more than the %.0f import takes "
                "(--max-megapixels lets more through)",
                width, height, static_cast<double>(width) * height / 1e6, static_cast<double>(mostPixels) / 1e6);
  return text;
}

}  // namespace

// A file's bytes in memory, read through FFmpeg's I/O callbacks.
struct PictureDecoder::MemoryFile {
  std::span<const std::uint8_t> Bytes;
  std::size_t At = 0;
  AVIOContext* Io = nullptr;

  explicit MemoryFile(std::span<const std::uint8_t> bytes) : Bytes(bytes) {
    constexpr int BufferBytes = 4096;
    auto* buffer = static_cast<unsigned char*>(FFmpeg().av_malloc(BufferBytes));
    if (buffer == nullptr) throw std::bad_alloc();
    Io = FFmpeg().avio_alloc_context(buffer, BufferBytes, 0, this, &Read, nullptr, &Seek);
    if (Io == nullptr) {
      FFmpeg().av_free(buffer);
      throw std::bad_alloc();
    }
  }
  ~MemoryFile() {
    FFmpeg().av_freep(&Io->buffer);
    FFmpeg().avio_context_free(&Io);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  static int Read(void* opaque, std::uint8_t* into, int most) {
    MemoryFile& file = *static_cast<MemoryFile*>(opaque);
    const std::size_t count = std::min(file.Bytes.size() - file.At, static_cast<std::size_t>(std::max(most, 0)));
    if (count == 0) return AVERROR_EOF;
    std::memcpy(into, file.Bytes.data() + file.At, count);
    file.At += count;
    return static_cast<int>(count);
  }
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    MemoryFile& file = *static_cast<MemoryFile*>(opaque);
    const auto size = static_cast<std::int64_t>(file.Bytes.size());
    if (whence & AVSEEK_SIZE) return size;
    const std::int64_t from = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? static_cast<std::int64_t>(file.At)
                              : (whence & ~AVSEEK_FORCE) == SEEK_END ? size
                                                                     : 0;
    if (offset < -from || offset > size - from) return AVERROR(EINVAL);
    file.At = static_cast<std::size_t>(from + offset);
    return from + offset;
  }
};

struct PictureDecoder::Libraries {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVPacket* Packet = FFmpeg().av_packet_alloc();

  ~Libraries() {
    FFmpeg().av_packet_free(&Packet);
    FFmpeg().avcodec_free_context(&Codec);
    FFmpeg().avformat_close_input(&Format);
  }
};

PictureDecoder::PictureDecoder(const std::string& name, std::uint64_t mostPixels, ThreadUse threads)
    : name_(name), av_(std::make_unique<Libraries>()), pixels_(name) {
  if (name.empty()) throw CommandFailure(name, "empty file name");
  // Files only: a playlist or a name like "http://..." reaches no network and nothing but files.
  AVDictionary* settings = nullptr;
  FFmpeg().av_dict_set(&settings, "protocol_whitelist", "file", 0);
  // A file of that very name is read as itself, though its name reads as a numbered pattern ("a%d.png").
  if (std::error_code ignored; std::filesystem::is_regular_file(name, ignored)) {
    FFmpeg().av_dict_set(&settings, "pattern_type", "none", 0);
  } else if (NamesANumberedSequence(name)) {
    // A sequence may start at any number (frame0100.png), not only at 0 to 4.
    FFmpeg().av_dict_set(&settings, "start_number_range", "100000", 0);
    sequence_ = true;
  }
  Open(settings, threads, false, mostPixels);
}

PictureDecoder::PictureDecoder(const std::string& name, std::span<const std::uint8_t> bytes, std::uint64_t mostPixels)
    : name_(name), memory_(std::make_unique<MemoryFile>(bytes)), av_(std::make_unique<Libraries>()), pixels_(name) {
  av_->Format = FFmpeg().avformat_alloc_context();
  if (av_->Format == nullptr) throw std::bad_alloc();
  av_->Format->pb = memory_->Io;  // no file is opened: a playlist's names lead nowhere
  AVDictionary* settings = nullptr;
  FFmpeg().av_dict_set(&settings, "protocol_whitelist", "", 0);
  Open(settings, ThreadUse::Soonest, true, mostPixels);
}

// Takes `settings` (freed here) for opening the input.
void PictureDecoder::Open(AVDictionary*& settings, ThreadUse threads, bool oneThread, std::uint64_t mostPixels) {
  const std::string& name = name_;
  FFmpeg().av_log_set_level(AV_LOG_QUIET);
  FFmpeg().av_log_set_callback(CatchRefusedSize);
  refusedWidth = refusedHeight = 0;
  if (av_->Packet == nullptr) throw std::bad_alloc();
  const int opened = FFmpeg().avformat_open_input(&av_->Format, name.c_str(), nullptr, &settings);
  FFmpeg().av_dict_free(&settings);
  if (opened == AVERROR(ENOMEM)) OutOfMemory();
  if (opened < 0) throw CommandFailure(name, OpenFailure(name, opened));
  // The pictures the demuxer decodes to learn a stream's format are held to
  // the same bound as the pictures of the work.
  std::vector<AVDictionary*> streamSettings(av_->Format->nb_streams, nullptr);
  const std::int64_t mostDecoded = static_cast<std::int64_t>(std::min<std::uint64_t>(mostPixels, INT_MAX));
  const std::string mostText = std::to_string(mostDecoded);
  for (AVDictionary*& each : streamSettings) FFmpeg().av_dict_set(&each, "max_pixels", mostText.c_str(), 0);
  const int found =
      FFmpeg().avformat_find_stream_info(av_->Format, streamSettings.empty() ? nullptr : streamSettings.data());
  for (AVDictionary*& each : streamSettings) FFmpeg().av_dict_free(&each);
  if (found == AVERROR(ENOMEM)) OutOfMemory();
  if (found < 0) throw CommandFailure(name, "not a picture or video that can be read (no decoder knows it)");
  const AVCodec* codec = nullptr;
  const int stream = FFmpeg().av_find_best_stream(av_->Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream == AVERROR_STREAM_NOT_FOUND) throw CommandFailure(name, "no video stream (is it an audio file?)");
  if (stream < 0 || codec == nullptr) throw CommandFailure(name, "no decoder for its pictures");
  av_->Stream = av_->Format->streams[stream];
  for (unsigned i = 0; i < av_->Format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) av_->Format->streams[i]->discard = AVDISCARD_ALL;
  }

  av_->Codec = FFmpeg().avcodec_alloc_context3(codec);
  if (av_->Codec == nullptr) throw std::bad_alloc();
  FFmpeg().avcodec_parameters_to_context(av_->Codec, av_->Stream->codecpar);
  still_ = IsPictureDemuxer(*av_->Format->iformat) || (av_->Stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
  // A picture's size is checked before it is decoded: a small file can hold
  // a picture of gigabytes. Where the demuxer did not learn the size, as the
  // size of a picture too large for it to decode, the refusal told it.
  const AVCodecParameters& told = *av_->Stream->codecpar;
  const bool known = told.width > 0 && told.height > 0;
  const int width = known ? told.width : static_cast<int>(std::min<unsigned>(refusedWidth, INT_MAX));
  const int height = known ? told.height : static_cast<int>(std::min<unsigned>(refusedHeight, INT_MAX));
  const int reduction = width > 0 && height > 0 ? ReductionFor(width, height, codec->max_lowres) : 0;
  av_->Codec->lowres = reduction;
  const auto decodedPixels = static_cast<std::uint64_t>(AV_CEIL_RSHIFT(width, reduction)) *
                             static_cast<std::uint64_t>(AV_CEIL_RSHIFT(height, reduction));
  if (decodedPixels > mostPixels) throw CommandFailure(name, TooManyPixels(width, height, mostPixels));
  // The decoder checks the size before the reduction.
  av_->Codec->max_pixels = std::min<std::int64_t>(mostDecoded << (2 * reduction), INT_MAX);
  refusedWidth = refusedHeight = 0;
  mostPixels_ = mostPixels;
  const int threadType = ThreadTypeFor(threads, AV_CEIL_RSHIFT(width, reduction), AV_CEIL_RSHIFT(height, reduction));
  av_->Codec->thread_count = oneThread || threadType == 0 ? 1 : 0;  // 0: as many as the machine has
  av_->Codec->thread_type = threadType;
  if (FFmpeg().avcodec_open2(av_->Codec, codec, nullptr) < 0) {
    throw CommandFailure(name, std::string("cannot decode its pictures (") + codec->name + ")");
  }
  const std::int32_t* matrix = StreamMatrix(*av_->Stream);
  streamMatrix_ = matrix != nullptr;
  streamWay_ = OrientationOf(matrix);
}

PictureDecoder::~PictureDecoder() = default;

// FFmpeg's thread types for the decoding, none for one thread.
int PictureDecoder::ThreadTypeFor(ThreadUse threads, int width, int height) const {
  // A still picture's threads share its one picture by slices. (Frame
  // threads gain nothing there, and FFmpeg 5.1 ends a frame-threaded stream
  // whose last picture could not be allocated as if it held none, where
  // one thread tells that memory ran out.)
  if (still_) return FF_THREAD_SLICE;
  if (threads == ThreadUse::Live) {
    const AVRational rate =
        av_->Stream->avg_frame_rate.num > 0 ? av_->Stream->avg_frame_rate : av_->Stream->r_frame_rate;
    if (KeepsPaceOnOneThread(width, height, rate.den > 0 ? av_q2d(rate) : 0)) return 0;
  }
  return FF_THREAD_FRAME | FF_THREAD_SLICE;
}

// A later picture larger than the first (a video's size may change).
void PictureDecoder::RefuseTooManyPixels() const {
  if (refusedWidth == 0 && refusedHeight == 0) return;
  throw CommandFailure(name_, TooManyPixels(static_cast<int>(std::min<unsigned>(refusedWidth, INT_MAX)),
                                            static_cast<int>(std::min<unsigned>(refusedHeight, INT_MAX)), mostPixels_));
}

void PictureDecoder::OutOfMemory() const { throw CommandFailure(name_, "not enough memory to decode its pictures"); }

std::optional<double> PictureDecoder::Duration() const {
  if (av_->Stream->duration > 0) return Seconds(av_->Stream->duration, av_->Stream->time_base);
  if (av_->Format->duration > 0) return static_cast<double>(av_->Format->duration) / AV_TIME_BASE;
  return std::nullopt;
}

std::optional<double> PictureDecoder::StreamDuration() const {
  if (av_->Stream->duration > 0) return Seconds(av_->Stream->duration, av_->Stream->time_base);
  return std::nullopt;
}

double PictureDecoder::TimeTick() const {
  const AVRational base = av_->Stream->time_base;
  return base.num > 0 && base.den > 0 ? av_q2d(base) : 0;
}

std::optional<std::uint64_t> PictureDecoder::PictureCount() const {
  if (av_->Stream->nb_frames > 0) return static_cast<std::uint64_t>(av_->Stream->nb_frames);
  const AVRational rate = av_->Stream->avg_frame_rate;
  if (const std::optional<double> seconds = Duration(); seconds && rate.num > 0 && rate.den > 0) {
    const double count = *seconds * av_q2d(rate) + 0.5;
    if (count < 1e15) return static_cast<std::uint64_t>(count);  // more is no count a file can truly have
  }
  return std::nullopt;
}

void PictureDecoder::SeekTo(double seconds) {
  if (seconds <= 0 || TimeTick() <= 0) return;
  // A time beyond what the stream's clock counts is not sought: the file is read from its start.
  const double at = seconds / TimeTick();
  if (!(at < 0x1p62)) return;
  std::int64_t ticks = static_cast<std::int64_t>(at);
  if (av_->Stream->start_time != AV_NOPTS_VALUE && __builtin_add_overflow(ticks, av_->Stream->start_time, &ticks)) {
    return;
  }
  if (FFmpeg().av_seek_frame(av_->Format, av_->Stream->index, ticks, AVSEEK_FLAG_BACKWARD) >= 0) {
    FFmpeg().avcodec_flush_buffers(av_->Codec);
  }
  // A file that cannot seek is read from its start; the pictures before are passed over.
}

PictureDecoder::Picture::Picture() : frame_(FFmpeg().av_frame_alloc()) {
  if (frame_ == nullptr) throw std::bad_alloc();
}

PictureDecoder::Picture::~Picture() { FFmpeg().av_frame_free(&frame_); }

PictureDecoder::Picture::Picture(Picture&& other) noexcept
    : frame_(std::exchange(other.frame_, nullptr)), time_(other.time_), shownFor_(other.shownFor_) {}

PictureDecoder::Picture& PictureDecoder::Picture::operator=(Picture&& other) noexcept {
  std::swap(frame_, other.frame_);
  time_ = other.time_;
  shownFor_ = other.shownFor_;
  return *this;
}

bool PictureDecoder::ReceivePicture(Picture& picture) {
  const int received = FFmpeg().avcodec_receive_frame(av_->Codec, picture.frame_);
  if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return false;
  if (received == AVERROR(ENOMEM)) OutOfMemory();
  RefuseTooManyPixels();
  if (received < 0) {
    ++damaged_;  // passed over, as players do
    return false;
  }
  const AVFrame& frame = *picture.frame_;
  const AVRational base = av_->Stream->time_base;
  std::int64_t ticks = frame.best_effort_timestamp;
  if (ticks != AV_NOPTS_VALUE &&
      (av_->Stream->start_time == AV_NOPTS_VALUE || !__builtin_sub_overflow(ticks, av_->Stream->start_time, &ticks))) {
    picture.time_ = Seconds(ticks, base);
  } else {
    picture.time_ = lastEnd_;
  }
  picture.shownFor_ = frame.pkt_duration > 0 ? Seconds(frame.pkt_duration, base) : 0;
  if (picture.shownFor_ <= 0) {
    const AVRational rate =
        av_->Stream->avg_frame_rate.num > 0 ? av_->Stream->avg_frame_rate : av_->Stream->r_frame_rate;
    picture.shownFor_ = rate.num > 0 ? 1 / av_q2d(rate) : 0;
  }
  lastEnd_ = picture.time_ + picture.shownFor_;
  return true;
}

bool PictureDecoder::Next(Picture& picture) {
  FFmpeg().av_frame_unref(picture.frame_);
  for (;;) {
    if (ReceivePicture(picture)) return true;
    if (draining_) return false;
    const int read = FFmpeg().av_read_frame(av_->Format, av_->Packet);
    if (read < 0) {
      FFmpeg().avcodec_send_packet(av_->Codec, nullptr);  // the end: the decoder gives what it holds
      draining_ = true;
      continue;
    }
    if (av_->Packet->stream_index == av_->Stream->index) {
      // A damaged packet is passed over, as players do, and counted.
      const int sent = FFmpeg().avcodec_send_packet(av_->Codec, av_->Packet);
      if (sent == AVERROR(ENOMEM)) OutOfMemory();
      RefuseTooManyPixels();
      if (sent < 0 && sent != AVERROR(EAGAIN)) ++damaged_;
    }
    FFmpeg().av_packet_unref(av_->Packet);
  }
}

PictureOrientation PictureDecoder::WayOf(const AVFrame& frame) const {
  return streamMatrix_ ? streamWay_ : OrientationOf(PictureMatrix(frame));
}

PictureShape PictureDecoder::Shape(const Picture& picture) const {
  AVFrame* frame = picture.frame_;
  const AVRational aspect = FFmpeg().av_guess_sample_aspect_ratio(av_->Format, av_->Stream, frame);
  // A picture of levels holds a chunk a pixel, seen as the viewer shows a chunk.
  const double pixelAspect = IsLevelPicture(*frame)             ? 1 / ChunkHeightToWidth
                             : aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect)
                                                                : 1.0;
  if (WayOf(*frame).Turns % 2 == 1) return {frame->height, frame->width, 1 / pixelAspect};  // on its side
  return {frame->width, frame->height, pixelAspect};
}

PictureLight PictureDecoder::Light(const Picture& picture) {
  return pixels_.Read(*picture.frame_, WayOf(*picture.frame_));
}
