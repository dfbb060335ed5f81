/*
 * Opens a picture, a numbered sequence or a video and hands out its pictures one by one, with
 * times in seconds counted from the stream's start. The constructor picks one video stream and
 * opens its decoder, or throws a CommandFailure that says why in plain words. Next feeds packets
 * to the decoder until ReceivePicture gets a frame; Shape and Light then work on a Picture that
 * Next has filled. Timing falls back step by step where the file leaves it out, and damaged data
 * is counted in damaged_ rather than thrown.
 */
#include "chunkmovie/picture_decoder.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

#include "chunkmovie/command_failure.h"
#include "chunkmovie/ffmpeg_helpers.h"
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
  // A file shorter than the signature makes the read fail, so file is false and the zeros left in
  // start are not compared.
  return file && start == MovieSignature;
}

// The kind of file its first bytes show, when they show one clearly: a file
// that starts as a video but cannot be opened was cut short or damaged.
std::string KnownKind(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  // FFmpeg's probing may read past buf_size, so the buffer ends in AVPROBE_PADDING_SIZE zero
  // bytes. A short file is probed by the bytes it really has, from gcount.
  std::vector<unsigned char> start(4096 + AVPROBE_PADDING_SIZE, 0);
  file.read(reinterpret_cast<char*>(start.data()), 4096);
  AVProbeData probe{};
  probe.filename = name.c_str();
  probe.buf = start.data();
  probe.buf_size = static_cast<int>(file.gcount());
  int score = 0;
  const AVInputFormat* format = FFmpeg().av_probe_input_format3(&probe, 1, &score);
  // Below half the top score the match is only a guess; an empty text then makes OpenFailure fall
  // back to its general message.
  if (format == nullptr || score < AVPROBE_SCORE_MAX / 2 || format->long_name == nullptr) return {};
  return format->long_name;
}

// Whether a name holds a number field as sequences are named: %d, or %0Nd.
bool NamesANumberedSequence(const std::string& name) {
  for (std::size_t at = name.find('%'); at != std::string::npos; at = name.find('%', at + 1)) {
    // In "frame%04d.png" the digits 04 are skipped and the d is found; in "50%.png" a point
    // follows the sign, and the search goes on to the next one.
    std::size_t end = at + 1;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end < name.size() && name[end] == 'd') return true;
  }
  return false;
}

// The order matters: a folder or a network address is named as such whatever error code FFmpeg
// gave, and a chunk movie is recognised before KnownKind can call the file damaged.
std::string OpenFailure(const std::string& name, int error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(name, ignored)) return "is a folder, not a file";
  if (name.find("://") != std::string::npos) return "only files are read, not network addresses";
  if (error == AVERROR(ENOENT)) {
    return NamesANumberedSequence(name) ? "no such file, nor pictures numbered as it says" : "no such file";
  }
  if (error == AVERROR(EACCES)) return "permission denied";
  if (error == AVERROR_INVALIDDATA && StartsAsAMovie(name)) {
    return "a chunk movie already (chunkplay plays it; chunkmovie export makes a GIF or a video of it)";
  }
  if (error == AVERROR_INVALIDDATA) {
    // When the size cannot be had, file_size returns the largest value, not 0, so such a name is
    // not called empty.
    if (std::error_code ignored; std::filesystem::file_size(name, ignored) == 0) return "is empty";
    if (const std::string kind = KnownKind(name); !kind.empty()) {
      return "starts as a " + kind + " file but cannot be opened (is it cut short or damaged?)";
    }
    return "not a picture or video that can be read (no decoder knows it)";
  }
  return "cannot be read: " + AvError(error);
}

double Seconds(std::int64_t ticks, AVRational base) { return static_cast<double>(ticks) * av_q2d(base); }

}  // namespace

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

PictureDecoder::PictureDecoder(const std::string& name)
    : name_(name), av_(std::make_unique<Libraries>()), pixels_(name) {
  FFmpeg().av_log_set_level(AV_LOG_QUIET);  // the tool says what went wrong in its own words
  // When the constructor throws, from here on, the destructor of PictureDecoder does not run, but
  // av_ is already built and its Libraries frees what was opened.
  if (av_->Packet == nullptr) throw std::bad_alloc();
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
  const int opened = FFmpeg().avformat_open_input(&av_->Format, name.c_str(), nullptr, &settings);
  // avformat_open_input leaves the settings it did not use in the dictionary, so it is freed
  // before a failure is thrown.
  FFmpeg().av_dict_free(&settings);
  if (opened < 0) throw CommandFailure(name, OpenFailure(name, opened));
  if (FFmpeg().avformat_find_stream_info(av_->Format, nullptr) < 0) {
    throw CommandFailure(name, "not a picture or video that can be read (no decoder knows it)");
  }
  const AVCodec* codec = nullptr;
  const int stream = FFmpeg().av_find_best_stream(av_->Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream == AVERROR_STREAM_NOT_FOUND) throw CommandFailure(name, "no video stream (is it an audio file?)");
  if (stream < 0 || codec == nullptr) throw CommandFailure(name, "no decoder for its pictures");
  av_->Stream = av_->Format->streams[stream];
  // The demuxer may skip the packets of the other streams; Next still checks the stream index of
  // those that come.
  for (unsigned i = 0; i < av_->Format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) av_->Format->streams[i]->discard = AVDISCARD_ALL;
  }

  av_->Codec = FFmpeg().avcodec_alloc_context3(codec);
  if (av_->Codec == nullptr) throw std::bad_alloc();
  FFmpeg().avcodec_parameters_to_context(av_->Codec, av_->Stream->codecpar);
  // The thread settings count only when made before avcodec_open2. Threads that work on whole
  // frames make the decoder hold several pictures back, which is why Next drains it at the end.
  av_->Codec->thread_count = 0;  // as many as the machine has
  av_->Codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (FFmpeg().avcodec_open2(av_->Codec, codec, nullptr) < 0) {
    throw CommandFailure(name, std::string("cannot decode its pictures (") + codec->name + ")");
  }
  const std::int32_t* matrix = StreamMatrix(*av_->Stream);
  streamMatrix_ = matrix != nullptr;
  streamWay_ = OrientationOf(matrix);
  // A cover picture attached to a sound file counts as still, though its demuxer is not one for
  // pictures.
  still_ = IsPictureDemuxer(*av_->Format->iformat) || (av_->Stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

PictureDecoder::~PictureDecoder() = default;

std::optional<double> PictureDecoder::Duration() const {
  if (av_->Stream->duration > 0) return Seconds(av_->Stream->duration, av_->Stream->time_base);
  // The container's length is in units of AV_TIME_BASE, not in the stream's time base, and may be
  // that of a longer stream, such as the sound; StreamDuration therefore leaves this step out.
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
  if (const std::optional<double> seconds = Duration(); seconds && rate.num > 0) {
    // The 0.5 rounds to the nearest count: 10.01 s at 30000/1001 pictures a second gives 300, even
    // if the product falls just short of it.
    return static_cast<std::uint64_t>(*seconds * av_q2d(rate) + 0.5);
  }
  return std::nullopt;
}

void PictureDecoder::SeekTo(double seconds) {
  if (seconds <= 0) return;
  std::int64_t ticks = static_cast<std::int64_t>(seconds / av_q2d(av_->Stream->time_base));
  // ReceivePicture takes start_time off each time, so it is added here: with a time base of 1/1000
  // and a start_time of 1400, 2 s is tick 3400. The seek lands at or before that tick, so the
  // first pictures may be earlier than asked.
  if (av_->Stream->start_time != AV_NOPTS_VALUE) ticks += av_->Stream->start_time;
  if (FFmpeg().av_seek_frame(av_->Format, av_->Stream->index, ticks, AVSEEK_FLAG_BACKWARD) >= 0) {
    FFmpeg().avcodec_flush_buffers(av_->Codec);
  }
  // A file that cannot seek is read from its start; the pictures before are passed over.
}

PictureDecoder::Picture::Picture() : frame_(FFmpeg().av_frame_alloc()) {
  if (frame_ == nullptr) throw std::bad_alloc();
}

PictureDecoder::Picture::~Picture() { FFmpeg().av_frame_free(&frame_); }

// The frame has one owner, so the other picture is left with none and needs another assigned to it
// before it is used again.
PictureDecoder::Picture::Picture(Picture&& other) noexcept
    : frame_(std::exchange(other.frame_, nullptr)), time_(other.time_), shownFor_(other.shownFor_) {}

PictureDecoder::Picture& PictureDecoder::Picture::operator=(Picture&& other) noexcept {
  // The swap hands this picture's old frame to the other one, whose destructor frees it; nothing
  // is allocated or leaked.
  std::swap(frame_, other.frame_);
  time_ = other.time_;
  shownFor_ = other.shownFor_;
  return *this;
}

bool PictureDecoder::ReceivePicture(Picture& picture) {
  const int received = FFmpeg().avcodec_receive_frame(av_->Codec, picture.frame_);
  if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return false;
  if (received < 0) {
    ++damaged_;  // passed over, as players do
    return false;
  }
  const AVFrame& frame = *picture.frame_;
  const AVRational base = av_->Stream->time_base;
  if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
    std::int64_t ticks = frame.best_effort_timestamp;
    // A stream that starts at tick 1400 with a time base of 1/1000 has its picture of tick 1440 at
    // 0.04 s. A picture without a timestamp starts where the last one ended.
    if (av_->Stream->start_time != AV_NOPTS_VALUE) ticks -= av_->Stream->start_time;
    picture.time_ = Seconds(ticks, base);
  } else {
    picture.time_ = lastEnd_;
  }
  picture.shownFor_ = frame.pkt_duration > 0 ? Seconds(frame.pkt_duration, base) : 0;
  // Without a duration of its own, a picture lasts one step of the average frame rate, or of
  // r_frame_rate when there is no average: 0.04 s at 25 a second. With neither it is 0.
  if (picture.shownFor_ <= 0) {
    const AVRational rate =
        av_->Stream->avg_frame_rate.num > 0 ? av_->Stream->avg_frame_rate : av_->Stream->r_frame_rate;
    picture.shownFor_ = rate.num > 0 ? 1 / av_q2d(rate) : 0;
  }
  lastEnd_ = picture.time_ + picture.shownFor_;
  return true;
}

bool PictureDecoder::Next(Picture& picture) {
  // Lets go of the picture the caller got last time, so one Picture can be used for a whole video.
  FFmpeg().av_frame_unref(picture.frame_);
  for (;;) {
    if (ReceivePicture(picture)) return true;
    // Tested only after ReceivePicture, so the pictures the decoder held back are handed out
    // before the end is reported. draining_ also keeps the empty packet from being sent twice.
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
      if (sent < 0 && sent != AVERROR(EAGAIN)) ++damaged_;
    }
    FFmpeg().av_packet_unref(av_->Packet);
  }
}

// A matrix of the stream holds for all its pictures; only without one does each frame's own matrix
// decide. Shape and Light both ask here, so the size and the pixels agree on the turn.
PictureOrientation PictureDecoder::WayOf(const AVFrame& frame) const {
  return streamMatrix_ ? streamWay_ : OrientationOf(PictureMatrix(frame));
}

PictureShape PictureDecoder::Shape(const Picture& picture) const {
  AVFrame* frame = picture.frame_;
  const AVRational aspect = FFmpeg().av_guess_sample_aspect_ratio(av_->Format, av_->Stream, frame);
  const double pixelAspect = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
  // An odd number of turns swaps the sides and inverts the pixel aspect: 1920x1080 with pixels of
  // 4/3 becomes 1080x1920 with pixels of 0.75. An aspect that is not known counts as 1.
  if (WayOf(*frame).Turns % 2 == 1) return {frame->height, frame->width, 1 / pixelAspect};  // on its side
  return {frame->width, frame->height, pixelAspect};
}

PictureLight PictureDecoder::Light(const Picture& picture) {
  return pixels_.Read(*picture.frame_, WayOf(*picture.frame_));
}
