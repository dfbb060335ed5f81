#include "chunkmovie/export/screen_encoder.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/export/gif_writer.h"
#include "chunkmovie/export/packed_screens.h"
#include "chunkmovie/media/ffmpeg_helpers.h"
#include "lib/display.h"
#include "lib/worker_threads.h"

namespace {

// One retrace of the 70.086 Hz screen is 1000/70086 = 500/35043 of a second.
constexpr AVRational RetraceTime{500, 35043};
constexpr AVRational PictureRate{35043, 1000};  // two retraces a picture, the viewer's default pace

struct KindRow {
  std::string_view Extension;
  OutputKind Kind;
  const char* Muxer;
  const char* Encoder;
  AVPixelFormat PixelFormat;
  AVRational TimeBase;  // of the coded pictures
};

// A GIF is written by GifWriter; its row only names its extension.
constexpr KindRow KindTable[] = {
    {".gif", OutputKind::Gif, nullptr, nullptr, AV_PIX_FMT_NONE, RetraceTime},
    {".png", OutputKind::Png, "apng", "apng", AV_PIX_FMT_GRAY8, RetraceTime},
    {".apng", OutputKind::Png, "apng", "apng", AV_PIX_FMT_GRAY8, RetraceTime},
    {".mp4", OutputKind::Mp4, "mp4", "libx264", AV_PIX_FMT_YUV420P, RetraceTime},
    {".webm", OutputKind::WebM, "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, RetraceTime},
    {"", OutputKind::Still, "image2", "png", AV_PIX_FMT_GRAY8, RetraceTime},
};

const KindRow& RowOf(OutputKind kind) {
  for (const KindRow& row : KindTable) {
    if (row.Kind == kind) return row;
  }
  return KindTable[0];
}

// Screens coded by one thread: a video run starts with a key picture, as
// often as the encoder would place one by itself (every 250 pictures).
constexpr std::size_t VideoRunScreens = 250;
constexpr unsigned MaxRunThreads = 8;
// The processors are shared among this many runs' encoders, each given at
// most MaxVideoRunThreads threads of its own. The threads and the look-ahead
// shape the coded pictures; how many runs are coded at once does not.
constexpr unsigned MaxVideoRuns = 4;
constexpr unsigned MaxVideoRunThreads = 4;
// Pictures looked ahead; the encoder's own 40 adds about 50 MB to each for pictures hardly better.
constexpr int VideoLookahead = 20;

// An H.264 encoder at 960x720 holds about 37 MB, 8 MB more for each thread
// of its own and 2.4 MB for each picture it looks ahead: 87 MB with one
// thread, 120 MB with four, 265 MB with the 22 it chooses by itself on 15
// processors. At other sizes all of it goes with the picture's area, which
// the bound below, a ratio of two such figures, leaves out.
double EncoderMegabytes(double threads) { return 37 + 8 * threads + 2.4 * VideoLookahead; }

// The threads an H.264 encoder chooses by itself for these processors: three for each two.
unsigned OwnThreads(unsigned processors) { return std::max(1u, processors * 3 / 2); }

// The encoders of the runs coded at once hold no more than half again what
// one encoder holds with its own threads for these processors; at least one
// run. A run's screens add 2 MB, at a bit a pixel.
unsigned VideoRunsInMemory(unsigned codecThreads, unsigned processors) {
  const double bound = 1.5 * EncoderMegabytes(OwnThreads(processors));
  return std::max(1u, static_cast<unsigned>(bound / EncoderMegabytes(codecThreads)));
}
// The H.264 encoder holds back at most this many pictures to code them out of order (its B-pictures).
constexpr std::int64_t MaxReorderedPictures = 4;

// What the encoders and the muxer need to know, and whom a failure names.
struct Job {
  const KindRow* Row;
  EncoderSettings Settings;
  std::string ShownName;
  int CodecThreads = 0;  // of each encoder; 0 lets it choose

  [[noreturn]] void Fail(const std::string& what, int code) const {
    throw CommandFailure(ShownName, what + ": " + AvError(code));
  }
  [[noreturn]] void Fail(const std::string& what) const { throw CommandFailure(ShownName, what); }
};

CodecPtr OpenEncoder(const Job& job, bool globalHeader) {
  const AVCodec* encoder = FFmpeg().avcodec_find_encoder_by_name(job.Row->Encoder);
  if (encoder == nullptr) job.Fail(std::string("this FFmpeg has no ") + job.Row->Encoder + " encoder");
  CodecPtr codec(FFmpeg().avcodec_alloc_context3(encoder));
  if (!codec) throw std::bad_alloc();
  codec->width = job.Settings.Size.Width;
  codec->height = job.Settings.Size.Height;
  codec->pix_fmt = job.Row->PixelFormat;
  codec->time_base = job.Row->TimeBase;
  codec->framerate = PictureRate;
  codec->sample_aspect_ratio = {1, 1};
  if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (job.Row->PixelFormat == AV_PIX_FMT_YUV420P) codec->color_range = AVCOL_RANGE_MPEG;
  if (job.Row->Kind == OutputKind::Mp4) {
    codec->thread_count = job.CodecThreads;
    FFmpeg().av_opt_set_int(codec->priv_data, "rc-lookahead", VideoLookahead, 0);
  }
  if (job.Row->Kind == OutputKind::WebM) {
    // Constant quality, and fast enough to be waited for.
    codec->bit_rate = 0;
    codec->thread_count = static_cast<int>(WorkerCount(8));
    FFmpeg().av_opt_set(codec->priv_data, "crf", "31", 0);
    FFmpeg().av_opt_set(codec->priv_data, "deadline", "good", 0);
    FFmpeg().av_opt_set(codec->priv_data, "cpu-used", "4", 0);
    FFmpeg().av_opt_set(codec->priv_data, "row-mt", "1", 0);
  }
  const int opened = FFmpeg().avcodec_open2(codec.get(), encoder, nullptr);
  if (opened < 0) job.Fail(std::string("cannot start the ") + job.Row->Encoder + " encoder", opened);
  return codec;
}

// The output file and its one stream.
class Muxer {
 public:
  Muxer(const std::string& path, const Job& job) : job_(job) {
    const int made = FFmpeg().avformat_alloc_output_context2(&format_, nullptr, job.Row->Muxer, path.c_str());
    if (made < 0) job.Fail("cannot make the file", made);
  }
  ~Muxer() {
    // A run that failed after the header: the trailer lets the muxer let go of
    // what it holds (the APNG muxer keeps the last picture back); the file is
    // removed after, so what it writes does not matter.
    if (started_ && !finished_) FFmpeg().av_write_trailer(format_);
    if (format_->pb != nullptr) FFmpeg().avio_closep(&format_->pb);
    FFmpeg().avformat_free_context(format_);
  }
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  bool WantsGlobalHeader() const { return (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }

  void Start(const std::string& path, const AVCodecContext& codec) {
    stream_ = FFmpeg().avformat_new_stream(format_, nullptr);
    if (stream_ == nullptr) throw std::bad_alloc();
    int result = FFmpeg().avcodec_parameters_from_context(stream_->codecpar, &codec);
    if (result < 0) job_.Fail("cannot describe the stream", result);
    stream_->time_base = codec.time_base;
    // A WebM block carries no length of its own here: a reader takes the
    // track's default, one retrace, and the closing picture ends the stream on time.
    if (job_.Row->Kind == OutputKind::WebM) stream_->avg_frame_rate = av_inv_q(RetraceTime);
    if (job_.Settings.Sound) {
      sound_.emplace(format_, *job_.Settings.Sound,
                     job_.Row->Kind == OutputKind::Mp4 ? SoundCodec::Aac : SoundCodec::Opus);
    }
    // A muxer of pictures (the still PNG) opens its file itself.
    if ((format_->oformat->flags & AVFMT_NOFILE) == 0) {
      result = FFmpeg().avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
      if (result < 0) job_.Fail("cannot write", result);
    }
    AVDictionary* options = nullptr;
    const bool loop = job_.Settings.LoopForever;
    switch (job_.Row->Kind) {
      case OutputKind::Png:
        FFmpeg().av_dict_set(&options, "plays", loop ? "0" : "1", 0);
        break;
      case OutputKind::Mp4:
        FFmpeg().av_dict_set(&options, "movflags", "+faststart", 0);  // plays on a web page before it has all arrived
        break;
      case OutputKind::Gif:
      case OutputKind::WebM:
        break;
      case OutputKind::Still:
        FFmpeg().av_dict_set(&options, "update", "1", 0);  // the one picture under the name as it is, unnumbered
        break;
    }
    result = FFmpeg().avformat_write_header(format_, &options);
    FFmpeg().av_dict_free(&options);
    if (result < 0) job_.Fail("cannot write", result);
    started_ = true;
    from_ = codec.time_base;
  }

  void Write(AVPacket& packet) {
    packet.stream_index = stream_->index;
    FFmpeg().av_packet_rescale_ts(&packet, from_, stream_->time_base);
    if (sound_) sound_->WriteUntil(static_cast<double>(packet.dts) * av_q2d(stream_->time_base));
    const int result = FFmpeg().av_interleaved_write_frame(format_, &packet);
    if (result < 0) job_.Fail("cannot write", result);
  }

  // The last picture's time is not told by a picture after it; the PNG muxer takes it as an option.
  void Finish(std::int64_t lastDuration) {
    if (job_.Row->Kind == OutputKind::Png) {
      AVRational seconds;
      FFmpeg().av_reduce(&seconds.num, &seconds.den, lastDuration * RetraceTime.num, RetraceTime.den, 65535);
      FFmpeg().av_opt_set_q(format_->priv_data, "final_delay", seconds, 0);
    }
    if (sound_) sound_->WriteRest();
    finished_ = true;
    int result = FFmpeg().av_write_trailer(format_);
    if (result < 0) job_.Fail("cannot write", result);
    result = FFmpeg().avio_closep(&format_->pb);
    if (result < 0) job_.Fail("cannot write", result);
  }

 private:
  const Job& job_;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  std::optional<SoundStream> sound_;  // a video's sound, written in time with its pictures
  AVRational from_{1, 1};
  bool started_ = false;   // the header is written
  bool finished_ = false;  // the trailer was tried
};

// Screens into the encoder's frames, scaled straight into the frame; for a
// video its grey levels become studio-range luma, screen pixel by screen
// pixel before the scaling copies them, and the colour planes stay neutral.
class FrameFiller {
 public:
  FrameFiller(const Job& job, const SharpScaler& scaler)
      : job_(job), scaler_(scaler), frame_(FFmpeg().av_frame_alloc()) {
    if (!frame_) throw std::bad_alloc();
    const PictureSize size = job.Settings.Size;
    frame_->format = job.Row->PixelFormat;
    frame_->width = size.Width;
    frame_->height = size.Height;
    if (job.Row->PixelFormat == AV_PIX_FMT_YUV420P) frame_->color_range = AVCOL_RANGE_MPEG;
    const int result = FFmpeg().av_frame_get_buffer(frame_.get(), 0);
    if (result < 0) job.Fail("no memory for a picture", result);
    for (int level = 0; level < 256; ++level)
      studioLuma_[level] = static_cast<std::uint8_t>(16 + (level * 219 + 127) / 255);
  }

  AVFrame* Fill(const std::uint8_t* screen, std::int64_t pts) {
    const int result = FFmpeg().av_frame_make_writable(frame_.get());
    if (result < 0) job_.Fail("no memory for a picture", result);
    if (job_.Row->PixelFormat != AV_PIX_FMT_YUV420P) {
      scaler_.Scale(screen, frame_->data[0], frame_->linesize[0]);
    } else {
      for (std::size_t i = 0; i < ScreenBytes; ++i) luma_[i] = studioLuma_[screen[i]];
      scaler_.Scale(luma_.data(), frame_->data[0], frame_->linesize[0]);
      const PictureSize size = job_.Settings.Size;
      for (int plane = 1; plane <= 2; ++plane) {
        for (int y = 0; y < (size.Height + 1) / 2; ++y) {
          std::memset(frame_->data[plane] + std::ptrdiff_t{frame_->linesize[plane]} * y, 128,
                      std::size_t((size.Width + 1) / 2));
        }
      }
    }
    frame_->pts = pts;
    return frame_.get();
  }

 private:
  const Job& job_;
  const SharpScaler& scaler_;
  FramePtr frame_;
  std::array<std::uint8_t, 256> studioLuma_{};
  ScreenBuffer luma_{};  // of a video's screen
};

// One encoder and the durations of the pictures it still holds; packets go to `take`.
class PictureCoder {
 public:
  PictureCoder(const Job& job, const SharpScaler& scaler, bool globalHeader)
      : job_(job), codec_(OpenEncoder(job, globalHeader)), filler_(job, scaler), packet_(FFmpeg().av_packet_alloc()) {
    if (!packet_) throw std::bad_alloc();
  }
  const AVCodecContext& Codec() const { return *codec_; }

  template <typename Take>
  void Send(const std::uint8_t* screen, std::int64_t pts, std::int64_t duration, Take take) {
    durations_[pts] = duration;
    const int result = FFmpeg().avcodec_send_frame(codec_.get(), filler_.Fill(screen, pts));
    if (result < 0) job_.Fail("cannot encode", result);
    Drain(take);
  }

  template <typename Take>
  void Flush(Take take) {
    const int result = FFmpeg().avcodec_send_frame(codec_.get(), nullptr);
    if (result < 0) job_.Fail("cannot encode", result);
    Drain(take);
  }

 private:
  template <typename Take>
  void Drain(Take take) {
    for (;;) {
      const int result = FFmpeg().avcodec_receive_packet(codec_.get(), packet_.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      if (result < 0) job_.Fail("cannot encode", result);
      const auto duration = durations_.find(packet_->pts);
      if (duration != durations_.end()) {
        packet_->duration = duration->second;
        durations_.erase(duration);
      }
      take(*packet_);
      FFmpeg().av_packet_unref(packet_.get());
    }
  }

  const Job& job_;
  CodecPtr codec_;
  FrameFiller filler_;
  PacketPtr packet_;
  std::map<std::int64_t, std::int64_t> durations_;  // by pts, until the picture's packet comes
};

// A run of screens for one thread.
struct Run {
  PackedScreens Screens;
  std::vector<std::int64_t> Pts;
  std::vector<std::int64_t> Durations;
};
struct CodedRun {
  std::vector<PacketPtr> Packets;
  std::vector<std::uint8_t> StreamHeader;  // the encoder's global header, which every run must share
};

// Every run's encoder takes its pictures' memory afresh and gives it back at
// the end of the run. The C library by default takes a block given back that
// large as a sign to keep such blocks in its own heaps from then on, where the
// encoders of later runs, on other threads, leave them scattered: the process
// grew by half again over a long movie. Large blocks kept apart go back to
// the system whole.
void KeepLargeBlocksApart() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// Codes a run with an encoder of its own.
CodedRun CodeRun(const Job& job, const SharpScaler& scaler, bool globalHeader, const Run& run) {
  PictureCoder coder(job, scaler, globalHeader);
  CodedRun coded;
  const AVCodecContext& codec = coder.Codec();
  coded.StreamHeader.assign(codec.extradata, codec.extradata + codec.extradata_size);
  const auto keep = [&](AVPacket& packet) {
    PacketPtr copy(FFmpeg().av_packet_clone(&packet));
    if (!copy) throw std::bad_alloc();
    coded.Packets.push_back(std::move(copy));
  };
  ScreenBuffer screen;
  for (std::size_t i = 0; i < run.Pts.size(); ++i) {
    run.Screens.Unpack(i, screen.data());
    coder.Send(screen.data(), run.Pts[i], run.Durations[i], keep);
  }
  coder.Flush(keep);
  return coded;
}

}  // namespace

class ScreenEncoder::Impl {
 public:
  Impl(const std::string& path, Job job)
      : job_(std::move(job)), muxer_(path, job_), scaler_(job_.Settings.Area, job_.Settings.Size) {
    const unsigned processors = UsableProcessors();
    const unsigned threads = job_.Settings.Threads != 0 ? job_.Settings.Threads : std::min(processors, MaxRunThreads);
    if (threads > 1 && job_.Row->Kind == OutputKind::Mp4) {
      const unsigned sharing = std::min(threads, MaxVideoRuns);
      runScreens_ = VideoRunScreens;
      rewritesDecodeTimes_ = true;
      // The processors shared among the runs' encoders.
      const unsigned shared = job_.Settings.Threads != 0 ? job_.Settings.Threads : processors;
      unsigned codecThreads = std::min((shared + sharing - 1) / sharing, MaxVideoRunThreads);
      runThreads_ = std::min(sharing, VideoRunsInMemory(codecThreads, shared));
      // A run coded alone has its encoder's own threads for all the processors,
      // where one share of them left the rest idle (one of two processors).
      if (runThreads_ == 1) codecThreads = OwnThreads(shared);
      job_.CodecThreads = static_cast<int>(codecThreads);
      KeepLargeBlocksApart();
    }
    // The stream is described by an encoder of the kind, which goes on to code the screens when they are coded in turn.
    auto coder = std::make_unique<PictureCoder>(job_, scaler_, muxer_.WantsGlobalHeader());
    const AVCodecContext& codec = coder->Codec();
    streamHeader_.assign(codec.extradata, codec.extradata + codec.extradata_size);
    muxer_.Start(path, codec);
    if (runThreads_ == 0) coder_ = std::move(coder);
  }

  void Add(const std::uint8_t* screen, std::uint64_t firstRetrace, std::uint32_t retraces) {
    const std::int64_t start = Timestamp(firstRetrace);
    const std::int64_t duration = Timestamp(firstRetrace + retraces) - start;
    lastDuration_ = duration;
    if (IsVideo()) {
      last_.Pixels.assign(screen, screen + ScreenBytes);
      last_.FirstRetrace = firstRetrace;
      last_.Retraces = retraces;
    }
    if (coder_) {
      coder_->Send(screen, start, duration, [&](AVPacket& packet) { muxer_.Write(packet); });
      return;
    }
    if (run_.Pts.empty()) {
      run_.Screens.Reserve(runScreens_);
      run_.Pts.reserve(runScreens_);
      run_.Durations.reserve(runScreens_);
    }
    run_.Screens.Add(screen);
    run_.Pts.push_back(start);
    run_.Durations.push_back(duration);
    if (rewritesDecodeTimes_) shownTimes_.push_back(start);
    if (run_.Pts.size() == runScreens_) StartRun();
  }

  void Finish() {
    CloseVideo();
    if (coder_) {
      coder_->Flush([&](AVPacket& packet) { muxer_.Write(packet); });
    } else {
      if (!run_.Pts.empty()) StartRun();
      while (!running_.empty()) WriteOldestRun();
    }
    muxer_.Finish(lastDuration_);
  }

 private:
  bool IsVideo() const { return job_.Row->Kind == OutputKind::Mp4 || job_.Row->Kind == OutputKind::WebM; }

  // A video's last picture is shown until the next picture or the end of the
  // stream, and neither container tells a reader how long that is: the MP4
  // times a picture by the decoding time of the next one, the WebM not at all.
  // The last screen is coded once more for its last retrace, so the stream
  // itself runs to the end of the viewer's time.
  void CloseVideo() {
    if (!IsVideo() || last_.Retraces <= 1) return;
    const Screen closing = std::move(last_);
    Add(closing.Pixels.data(), closing.FirstRetrace + closing.Retraces - 1, 1);
  }

  // A retrace count in the coded time base.
  std::int64_t Timestamp(std::uint64_t retraces) const {
    return FFmpeg().av_rescale_q(static_cast<std::int64_t>(retraces), RetraceTime, job_.Row->TimeBase);
  }

  void StartRun() {
    Run next;
    // No more than runThreads_ runs are coded at once, each holding an encoder and its pictures.
    while (running_.size() >= runThreads_) WriteOldestRun();
    // The run's thread takes no signals, nor do the encoder's own threads it starts.
    running_.push_back(
        StartWorkerTask(CodeRun, std::cref(job_), std::cref(scaler_), muxer_.WantsGlobalHeader(), std::move(run_)));
    run_ = std::move(next);
  }

  void WriteOldestRun() {
    CodedRun coded = running_.front().get();
    running_.pop_front();
    if (coded.StreamHeader != streamHeader_) job_.Fail("the encoder's runs do not share one stream header");
    for (PacketPtr& packet : coded.Packets) {
      if (rewritesDecodeTimes_) SetDecodeTime(*packet);
      muxer_.Write(*packet);
    }
  }

  // Each run of a video starts with its own key picture and times its decoding
  // from its own first picture, so the runs' decode times do not join up. The
  // n-th packet of the whole video is decoded at the n-th picture's time less a
  // fixed lead; no packet is reordered by more than MaxReorderedPictures
  // pictures, so a lead of that many of the longest pictures keeps every
  // packet decoded no later than it is shown.
  void SetDecodeTime(AVPacket& packet) {
    const std::int64_t lead = MaxReorderedPictures * static_cast<std::int64_t>(job_.Settings.LongestRetraces);
    packet.dts = shownTimes_.front() - lead;
    shownTimes_.pop_front();
    if (packet.dts > packet.pts) job_.Fail("a picture would be decoded after it is shown");
  }

  Job job_;
  Muxer muxer_;
  SharpScaler scaler_;
  std::vector<std::uint8_t> streamHeader_;
  std::unique_ptr<PictureCoder> coder_;  // when the screens are coded here, in turn
  std::int64_t lastDuration_ = 0;
  struct Screen {
    std::vector<std::uint8_t> Pixels;
    std::uint64_t FirstRetrace = 0;
    std::uint32_t Retraces = 0;
  };
  Screen last_;              // of a video, to close it with
  unsigned runThreads_ = 0;  // runs coded at once; 0 when the screens are coded here
  std::size_t runScreens_ = 0;
  bool rewritesDecodeTimes_ = false;
  std::deque<std::int64_t> shownTimes_;  // of the screens whose packets are not written yet
  Run run_;
  std::deque<std::future<CodedRun>> running_;
};

std::optional<OutputKind> OutputKindOf(std::string_view name) {
  for (const KindRow& row : KindTable) {
    if (row.Extension.empty() || name.size() <= row.Extension.size()) continue;
    const std::string_view end = name.substr(name.size() - row.Extension.size());
    if (std::equal(end.begin(), end.end(), row.Extension.begin(),
                   [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; })) {
      return row.Kind;
    }
  }
  return std::nullopt;
}

ScreenEncoder::ScreenEncoder(const std::string& path, const std::string& shownName, OutputKind kind,
                             const EncoderSettings& settings) {
  if (kind == OutputKind::Gif) {
    gif_ = std::make_unique<GifWriter>(path, shownName, settings);
    return;
  }
  FFmpeg().av_log_set_level(AV_LOG_QUIET);  // the libraries' failures come back as codes and are reported as ours
  impl_ = std::make_unique<Impl>(path, Job{&RowOf(kind), settings, shownName});
}

ScreenEncoder::~ScreenEncoder() = default;

void ScreenEncoder::Add(const std::uint8_t* screen, std::uint64_t firstRetrace, std::uint32_t retraces) {
  if (gif_) return gif_->Add(screen, firstRetrace, retraces);
  impl_->Add(screen, firstRetrace, retraces);
}

void ScreenEncoder::Finish() {
  if (gif_) return gif_->Finish();
  impl_->Finish();
}
