/*
 * Turns a source's sound into encoded packets and hands them to an output container. SoundStream's
 * constructor does nearly all the work: it opens the source once to learn its channel count,
 * starts an encoder, adds the stream, and has EncodeCut run every pass through it. EncodeCut pulls
 * samples from a SoundReader, which decodes and resamples on demand, and opens a new reader for
 * each pass. The finished packets wait in a queue, so the whole encoded track is in memory before
 * the first is written. A SoundStream must therefore be made before the container's header is
 * written, and WriteUntil or WriteRest called after it.
 */
#include "chunkmovie/export/shared_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "chunkmovie/command_line/command_failure.h"

namespace {

constexpr int SoundRate = 48000;  // both encoders' own rate
// Also the divisor of the bit rate, whose table entries are for this many channels.
constexpr int MostChannels = 2;

struct SoundCodecRow {
  SoundCodec Codec;
  const char* Encoder;
  std::int64_t BitsPerSecond;  // for stereo; mono takes half
};
constexpr SoundCodecRow SoundCodecTable[] = {
    {SoundCodec::Aac, "aac", 160000},
    {SoundCodec::Opus, "libopus", 128000},
};

// A codec without a row gets the first one, so a new codec needs its own entry in the table.
const SoundCodecRow& RowOf(SoundCodec codec) {
  for (const SoundCodecRow& row : SoundCodecTable) {
    if (row.Codec == codec) return row;
  }
  return SoundCodecTable[0];
}

struct InputClose {
  // The library clears the pointer it is given; here that is the deleter's own copy.
  void operator()(AVFormatContext* format) const { FFmpeg().avformat_close_input(&format); }
};
struct ResamplerFree {
  void operator()(SwrContext* resampler) const { FFmpeg().swr_free(&resampler); }
};

// The source's sound from `start` on, resampled to the encoder's format; its
// samples before `start` are passed over.
class SoundReader {
 public:
  // Opens the source, its decoder and, for a later start, the place to read from. SetOutput must
  // follow before Read is called; Channels works without it.
  SoundReader(const std::string& source, double start)
      : source_(source), frame_(FFmpeg().av_frame_alloc()), packet_(FFmpeg().av_packet_alloc()) {
    if (!frame_ || !packet_) throw std::bad_alloc();
    FFmpeg().av_log_set_level(AV_LOG_QUIET);
    AVDictionary* settings = nullptr;
    FFmpeg().av_dict_set(&settings, "protocol_whitelist", "file", 0);  // files only, as import reads
    AVFormatContext* opened = nullptr;
    int result = FFmpeg().avformat_open_input(&opened, source.c_str(), nullptr, &settings);
    // Opening leaves the options it did not use in the dictionary, so it is freed before the
    // result is looked at, on success and failure alike.
    FFmpeg().av_dict_free(&settings);
    if (result < 0) throw CommandFailure(source, "cannot be read for its sound: " + AvError(result));
    // Owned only from here: a failed open has already freed the context itself.
    format_.reset(opened);
    result = FFmpeg().avformat_find_stream_info(opened, nullptr);
    if (result < 0) throw CommandFailure(source, "cannot be read for its sound: " + AvError(result));
    const AVCodec* decoder = nullptr;
    const int index = FFmpeg().av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND)
      throw CommandFailure(source, "has no sound (--audio takes a source with a sound track)");
    // A negative index here is chiefly the library's answer for a track that exists but has no
    // decoder.
    if (index < 0 || decoder == nullptr) throw CommandFailure(source, "has a sound track no decoder here knows");
    stream_ = opened->streams[index];
    codec_.reset(FFmpeg().avcodec_alloc_context3(decoder));
    if (!codec_) throw std::bad_alloc();
    result = FFmpeg().avcodec_parameters_to_context(codec_.get(), stream_->codecpar);
    if (result >= 0) result = FFmpeg().avcodec_open2(codec_.get(), decoder, nullptr);
    if (result < 0) throw CommandFailure(source, "cannot decode its sound: " + AvError(result));
    // Times count from the start of the pictures, as import's --start does, else of the sound.
    origin_ = StartOf(stream_);
    // Without pictures, or with pictures whose start is unknown, the sound's own start stays the
    // origin.
    const int video = FFmpeg().av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && opened->streams[video]->start_time != AV_NOPTS_VALUE) origin_ = StartOf(opened->streams[video]);
    start_ = start;
    // A time beyond what the stream's clock counts is not sought: the samples before it are passed over.
    const double at = (origin_ + start) / av_q2d(stream_->time_base);
    // The limit also keeps the conversion to a 64-bit integer in range. With an origin of 0.5 s, a
    // start of 10 s and a clock of 1/1000 s, the time sought is 10500.
    if (start > 0 && at < 0x1p62) {
      // The seek lands at or before the time, and Decode trims what is too early. A seek that
      // fails is no error: reading then goes on from where it is, and the same trimming applies.
      if (FFmpeg().av_seek_frame(opened, stream_->index, static_cast<std::int64_t>(at), AVSEEK_FLAG_BACKWARD) >= 0) {
        FFmpeg().avcodec_flush_buffers(codec_.get());
      }
    }
  }

  // Sound with more channels is mixed down to two by the resampler, because the encoder's layout
  // is made from this number.
  int Channels() const { return std::min(codec_->ch_layout.nb_channels, MostChannels); }

  // Ties the decoder's format to the encoder's and works out the sample layout that Read uses to
  // find its place in a frame.
  void SetOutput(const AVCodecContext& encoder) {
    SwrContext* made = nullptr;
    AVChannelLayout layout = encoder.ch_layout;  // the library's older versions take it unconst
    int result = FFmpeg().swr_alloc_set_opts2(&made, &layout, encoder.sample_fmt, encoder.sample_rate,
                                              &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
    // Owned before the checks, so that a failure in either call still frees it.
    resampler_.reset(made);
    if (result >= 0) result = FFmpeg().swr_init(made);
    if (result < 0) throw CommandFailure(source_, "cannot resample its sound: " + AvError(result));
    planar_ = FFmpeg().av_sample_fmt_is_planar(encoder.sample_fmt) != 0;
    // The distance from one sample to the next within a plane: for stereo floats, 4 bytes when
    // each channel has its own plane and 8 when they are interleaved.
    sampleBytes_ = FFmpeg().av_get_bytes_per_sample(encoder.sample_fmt) * (planar_ ? 1 : encoder.ch_layout.nb_channels);
  }

  // Up to `want` samples into `frame` from its sample `at` on; fewer only where the sound ends.
  int Read(AVFrame& frame, int at, int want) {
    // Each round first takes what the resampler has ready and decodes only when that is nothing. A
    // round may add no samples, when the decoder needs another packet or a frame lay before the
    // start; the loop then simply goes on.
    int got = 0;
    while (got < want) {
      std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
      for (int p = 0; p < (planar_ ? frame.ch_layout.nb_channels : 1) && p < AV_NUM_DATA_POINTERS; ++p) {
        planes[p] = frame.data[p] + std::ptrdiff_t{at + got} * sampleBytes_;
      }
      // What the resampler holds first (all of it, flushed, once the source has ended).
      const std::uint8_t* nothing[AV_NUM_DATA_POINTERS] = {};
      // A null input tells the resampler that no more will come and makes it release its tail. An
      // array of null planes with a count of 0 only asks for output already waiting, so later
      // frames can still follow.
      int made = FFmpeg().swr_convert(resampler_.get(), planes, want - got, ended_ ? nullptr : nothing, 0);
      if (made < 0) throw CommandFailure(source_, "cannot resample its sound: " + AvError(made));
      if (made == 0 && ended_) break;
      if (made == 0 && Decode()) {
        // The part of the frame before the start is left out.
        const bool planarIn = FFmpeg().av_sample_fmt_is_planar(codec_->sample_fmt) != 0;
        const int channels = codec_->ch_layout.nb_channels;
        const int bytes = FFmpeg().av_get_bytes_per_sample(codec_->sample_fmt) * (planarIn ? 1 : channels);
        std::vector<const std::uint8_t*> input(static_cast<std::size_t>(planarIn ? channels : 1));
        for (std::size_t p = 0; p < input.size(); ++p) {
          // extended_data lists every channel's plane, while data has room for only the first
          // eight.
          input[p] = frame_->extended_data[p] + std::ptrdiff_t{skip_} * bytes;
        }
        // Output that does not fit in the space left stays in the resampler and comes out in the
        // next round or the next call.
        made = FFmpeg().swr_convert(resampler_.get(), planes, want - got, input.data(), frame_->nb_samples - skip_);
        FFmpeg().av_frame_unref(frame_.get());
        if (made < 0) throw CommandFailure(source_, "cannot resample its sound: " + AvError(made));
      }
      got += made;
    }
    return got;
  }

 private:
  static double StartOf(const AVStream* stream) {
    return stream->start_time == AV_NOPTS_VALUE ? 0
                                                : static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
  }

  // The next decoded frame into frame_, with skip_ its samples before the start; false when none came yet.
  bool Decode() {
    // Asks for a frame before feeding the decoder, since one packet may give several. When the
    // decoder wants input, packets are read up to the next one of this stream and false is
    // returned; the following call collects the frame.
    int result = FFmpeg().avcodec_receive_frame(codec_.get(), frame_.get());
    if (result == AVERROR(EAGAIN)) {
      for (;;) {
        result = FFmpeg().av_read_frame(format_.get(), packet_.get());
        if (result < 0) {
          // Any failed read counts as the end of the source. The frames still held come out in
          // later calls, and only after them does the decoder report its end.
          FFmpeg().avcodec_send_packet(codec_.get(), nullptr);  // the end: the decoder gives what it holds
          break;
        }
        const bool ours = packet_->stream_index == stream_->index;
        if (ours) result = FFmpeg().avcodec_send_packet(codec_.get(), packet_.get());
        FFmpeg().av_packet_unref(packet_.get());
        if (ours) break;
      }
      return false;
    }
    if (result == AVERROR_EOF) {
      // From now on Read flushes the resampler instead of decoding.
      ended_ = true;
      return false;
    }
    if (result < 0) throw CommandFailure(source_, "cannot decode its sound: " + AvError(result));
    // Where the frame starts: by its time, else straight after the one before.
    const std::int64_t pts = frame_->best_effort_timestamp;
    const double time = pts == AV_NOPTS_VALUE ? next_ : static_cast<double>(pts) * av_q2d(stream_->time_base) - origin_;
    const double rate = codec_->sample_rate > 0 ? codec_->sample_rate : 1;
    // Kept even for a frame that is dropped below, so that a following frame without a time still
    // gets the right place.
    next_ = time + frame_->nb_samples / rate;
    const double before = start_ - time;
    // With a start of 10 s, a 48000 Hz frame of 1024 samples that begins at 9.99 s has 480 samples
    // skipped and 544 kept. The count never exceeds the frame's length.
    skip_ = before <= 0 ? 0 : static_cast<int>(std::min<double>(std::lround(before * rate), frame_->nb_samples));
    // The frame lies wholly before the start, or is empty.
    if (skip_ == frame_->nb_samples) {
      FFmpeg().av_frame_unref(frame_.get());
      return false;
    }
    return true;
  }

  std::string source_;
  std::unique_ptr<AVFormatContext, InputClose> format_;
  // Belongs to format_.
  AVStream* stream_ = nullptr;
  CodecPtr codec_;
  std::unique_ptr<SwrContext, ResamplerFree> resampler_;
  FramePtr frame_;
  PacketPtr packet_;
  double origin_ = 0;  // the source's time of its start, seconds
  double start_ = 0;
  double next_ = 0;  // where the next decoded frame starts, from the origin
  int skip_ = 0;
  bool planar_ = false;
  int sampleBytes_ = 0;  // of a sample in one plane
  bool ended_ = false;
};

CodecPtr OpenSoundEncoder(const SoundCut& cut, SoundCodec kind, int channels, bool globalHeader) {
  const SoundCodecRow& row = RowOf(kind);
  const AVCodec* encoder = FFmpeg().avcodec_find_encoder_by_name(row.Encoder);
  if (encoder == nullptr)
    throw CommandFailure(cut.Source, std::string("this FFmpeg has no ") + row.Encoder + " encoder for its sound");
  CodecPtr codec(FFmpeg().avcodec_alloc_context3(encoder));
  if (!codec) throw std::bad_alloc();
  codec->sample_rate = SoundRate;
  // One tick is one sample, so a frame's time is simply the number of samples before it.
  codec->time_base = {1, SoundRate};
  codec->sample_fmt = encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  FFmpeg().av_channel_layout_default(&codec->ch_layout, channels);
  // Mono AAC gets 160000 * 1 / 2 = 80000 bits per second.
  codec->bit_rate = row.BitsPerSecond * channels / MostChannels;
  // Such containers keep the codec's setup data in their own header. The flag has to be set before
  // the encoder is opened to have an effect.
  if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = FFmpeg().avcodec_open2(codec.get(), encoder, nullptr);
  if (opened < 0)
    throw CommandFailure(cut.Source, std::string("cannot start the ") + row.Encoder + " encoder: " + AvError(opened));
  return codec;
}

// Every pass's sound through the encoder; the packets go to `take`.
template <typename Take>
void EncodeCut(const SoundCut& cut, AVCodecContext& codec, Take take) {
  FramePtr frame(FFmpeg().av_frame_alloc());
  PacketPtr packet(FFmpeg().av_packet_alloc());
  if (!frame || !packet) throw std::bad_alloc();
  // An encoder that takes frames of any length reports 0.
  const int frameSamples = codec.frame_size > 0 ? codec.frame_size : 1024;
  const auto drain = [&] {
    for (;;) {
      const int result = FFmpeg().avcodec_receive_packet(&codec, packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      if (result < 0) throw CommandFailure(cut.Source, "cannot encode its sound: " + AvError(result));
      // The packet is emptied straight after the call, so whoever wants to keep it must take a
      // reference of its own.
      take(*packet);
      FFmpeg().av_packet_unref(packet.get());
    }
  };
  // Each pass's sound starts on its pass's own sample, so that the passes never drift.
  const auto passEnd = [&](std::uint32_t pass) { return std::llround(cut.PassSeconds * (pass + 1) * SoundRate); };
  // Ends are rounded from the whole product, not added up. Passes of 48000.48 samples end at
  // 48000, 96001 and 144001, where adding rounded lengths would give 144000 for the third.
  const std::int64_t total = passEnd(cut.Passes - 1);
  std::uint32_t pass = 0;
  auto reader = std::make_unique<SoundReader>(cut.Source, cut.Start);
  reader->SetOutput(codec);
  const int planes = FFmpeg().av_sample_fmt_is_planar(codec.sample_fmt) ? codec.ch_layout.nb_channels : 1;
  const int bytes =
      FFmpeg().av_get_bytes_per_sample(codec.sample_fmt) * (planes == 1 ? codec.ch_layout.nb_channels : 1);
  for (std::int64_t written = 0; written < total;) {
    // Every frame but the last is whole, the encoders' rule; one may hold the end of a pass and the start of the next.
    const int want = static_cast<int>(std::min<std::int64_t>(frameSamples, total - written));
    // The buffer's size follows from the sample count, format and channel layout, so these are set
    // before it is asked for. They are set anew each round because releasing the frame resets
    // them.
    frame->nb_samples = want;
    frame->format = codec.sample_fmt;
    frame->sample_rate = codec.sample_rate;
    int result = FFmpeg().av_channel_layout_copy(&frame->ch_layout, &codec.ch_layout);
    if (result >= 0) result = FFmpeg().av_frame_get_buffer(frame.get(), 0);
    if (result < 0) throw CommandFailure(cut.Source, "no memory for its sound: " + AvError(result));
    for (int filled = 0; filled < want;) {
      // The next sample is the first of a new pass. This is also tested at the start of a frame,
      // which covers a pass that ended exactly on a frame's edge.
      if (written + filled == passEnd(pass)) {
        reader = std::make_unique<SoundReader>(cut.Source, cut.Start);
        reader->SetOutput(codec);
        ++pass;
      }
      // Stops at the end of the pass. With passes of 48000 samples and frames of 1024, the 47th
      // frame starts at 47104 and takes 896 samples from the first pass, then 128 from the second.
      const int part = static_cast<int>(std::min<std::int64_t>(want - filled, passEnd(pass) - written - filled));
      const int got = reader->Read(*frame, filled, part);
      // Past the source's end, silence (zero in every format the encoders take).
      for (int p = 0; p < planes; ++p) {
        std::memset(frame->data[p] + std::ptrdiff_t{filled + got} * bytes, 0,
                    std::size_t(part - got) * std::size_t(bytes));
      }
      filled += part;
    }
    frame->pts = written;
    written += want;
    result = FFmpeg().avcodec_send_frame(&codec, frame.get());
    FFmpeg().av_frame_unref(frame.get());
    if (result < 0) throw CommandFailure(cut.Source, "cannot encode its sound: " + AvError(result));
    drain();
  }
  // A null frame ends the input and makes the encoder give up the packets it was still holding
  // back.
  if (FFmpeg().avcodec_send_frame(&codec, nullptr) >= 0) drain();
}

}  // namespace

// Making the reader is the whole check: its constructor throws for a source that cannot be opened,
// has no sound or has no usable decoder.
void CheckSoundSource(const std::string& source) { SoundReader reader(source, 0); }

SoundStream::SoundStream(AVFormatContext* format, const SoundCut& cut, SoundCodec kind) : format_(format) {
  // This reader lives only for this statement; EncodeCut opens its own.
  const int channels = SoundReader(cut.Source, cut.Start).Channels();
  CodecPtr codec = OpenSoundEncoder(cut, kind, channels, (format->oformat->flags & AVFMT_GLOBALHEADER) != 0);
  stream_ = FFmpeg().avformat_new_stream(format, nullptr);
  if (stream_ == nullptr) throw std::bad_alloc();
  // Copied after the encoder is opened, because opening it fills in the setup data that the
  // container's header needs.
  const int result = FFmpeg().avcodec_parameters_from_context(stream_->codecpar, codec.get());
  if (result < 0) throw CommandFailure(cut.Source, "cannot describe its sound: " + AvError(result));
  stream_->time_base = codec->time_base;
  // The container may choose another clock for the stream when its header is written, so the
  // encoder's is remembered for the packets' times.
  from_ = codec->time_base;
  EncodeCut(cut, *codec, [&](AVPacket& packet) {
    // A clone shares the encoded data by reference and keeps it after EncodeCut empties its own
    // packet.
    PacketPtr copy(FFmpeg().av_packet_clone(&packet));
    if (!copy) throw std::bad_alloc();
    packets_.push_back(std::move(copy));
  });
}

void SoundStream::WriteUntil(double seconds) {
  // Queued packets keep the encoder's clock until they are written. A packet at tick 24000 starts
  // at 0.5 s, so WriteUntil(0.5) leaves it in the queue.
  while (!packets_.empty() && static_cast<double>(packets_.front()->pts) * av_q2d(from_) < seconds) {
    AVPacket& packet = *packets_.front();
    packet.stream_index = stream_->index;
    FFmpeg().av_packet_rescale_ts(&packet, from_, stream_->time_base);
    const int result = FFmpeg().av_interleaved_write_frame(format_, &packet);
    // Writing has taken over the packet's data, even when it failed, so the packet goes before the
    // result is checked.
    packets_.pop_front();
    if (result < 0) throw CommandFailure("", "cannot write the sound: " + AvError(result));
  }
}

// Every finite time is below infinity, so the queue is emptied.
void SoundStream::WriteRest() { WriteUntil(INFINITY); }

void WriteSoundFile(const SoundCut& cut, const std::string& path, const std::string& shownName) {
  AVFormatContext* format = nullptr;
  int result = FFmpeg().avformat_alloc_output_context2(&format, nullptr, "webm", path.c_str());
  if (result < 0) throw CommandFailure(shownName, "cannot make the sound's file: " + AvError(result));
  struct OutputFree {
    void operator()(AVFormatContext* format) const {
      // On the normal path the file is closed already and its pointer is null; this closes it when
      // an error leaves the function early.
      if (format->pb != nullptr) FFmpeg().avio_closep(&format->pb);
      FFmpeg().avformat_free_context(format);
    }
  };
  std::unique_ptr<AVFormatContext, OutputFree> owner(format);
  // Encodes the whole cut before the output is opened, so a source that fails leaves no file
  // begun. Declared after owner, it is also destroyed before the container it points into.
  SoundStream sound(format, cut, SoundCodec::Opus);
  result = FFmpeg().avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (result >= 0) result = FFmpeg().avformat_write_header(format, nullptr);
  if (result < 0) throw CommandFailure(shownName, "cannot write: " + AvError(result));
  sound.WriteRest();
  result = FFmpeg().av_write_trailer(format);
  // Closing writes out the last buffered bytes, so a full disk may show only here.
  if (result >= 0) result = FFmpeg().avio_closep(&format->pb);
  if (result < 0) throw CommandFailure(shownName, "cannot write: " + AvError(result));
}
