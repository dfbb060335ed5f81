/*
 * Turns a file's sound into interleaved 16-bit samples at the rate and channel count the caller
 * asks for. Open builds the chain of demuxer, decoder and resampler in one Libraries, or gives
 * nothing when a link of it fails; Next then pulls frames through the chain until the decoder is
 * drained or fails. SeekTo moves the demuxer and empties the decoder and resampler, which
 * otherwise carry data from call to call. from_ hands the wanted time from SeekTo to Next, and
 * ended_ keeps Next answering false until another seek.
 */
#include "chunkmovie/media/sound_decoder.h"

#include <algorithm>
#include <cmath>

#include "chunkmovie/media/ffmpeg_library.h"

struct SoundDecoder::Libraries {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVPacket* Packet = FFmpeg().av_packet_alloc();
  AVFrame* Frame = FFmpeg().av_frame_alloc();
  SwrContext* Resampler = nullptr;
  // Runs too when Open gives up halfway, since each of these calls accepts a pointer that is still
  // null. Stream belongs to Format and is not freed by itself.
  ~Libraries() {
    FFmpeg().swr_free(&Resampler);
    FFmpeg().av_frame_free(&Frame);
    FFmpeg().av_packet_free(&Packet);
    FFmpeg().avcodec_free_context(&Codec);
    FFmpeg().avformat_close_input(&Format);
  }
};

std::unique_ptr<SoundDecoder> SoundDecoder::Open(const std::string& name, int rate, int channels) {
  auto av = std::make_unique<Libraries>();
  if (av->Packet == nullptr || av->Frame == nullptr) return nullptr;
  AVDictionary* settings = nullptr;
  FFmpeg().av_dict_set(&settings, "protocol_whitelist", "file", 0);  // files only, as for the pictures
  const int opened = FFmpeg().avformat_open_input(&av->Format, name.c_str(), nullptr, &settings);
  FFmpeg().av_dict_free(&settings);
  if (opened < 0 || FFmpeg().avformat_find_stream_info(av->Format, nullptr) < 0) return nullptr;
  const AVCodec* codec = nullptr;
  const int stream = FFmpeg().av_find_best_stream(av->Format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || codec == nullptr) return nullptr;
  av->Stream = av->Format->streams[stream];
  for (unsigned i = 0; i < av->Format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) av->Format->streams[i]->discard = AVDISCARD_ALL;
  }
  av->Codec = FFmpeg().avcodec_alloc_context3(codec);
  if (av->Codec == nullptr) return nullptr;
  FFmpeg().avcodec_parameters_to_context(av->Codec, av->Stream->codecpar);
  if (FFmpeg().avcodec_open2(av->Codec, codec, nullptr) < 0) return nullptr;
  AVChannelLayout out{};
  FFmpeg().av_channel_layout_default(&out, channels);
  AVChannelLayout in{};
  // A codec that does not state its channels leaves a layout of 0 channels, which the resampler
  // cannot use; the default layout for at least one channel takes its place.
  if (FFmpeg().av_channel_layout_copy(&in, &av->Codec->ch_layout) < 0 || in.nb_channels == 0) {
    FFmpeg().av_channel_layout_default(&in, std::max(1, av->Codec->ch_layout.nb_channels));
  }
  const int made = FFmpeg().swr_alloc_set_opts2(&av->Resampler, &out, AV_SAMPLE_FMT_S16, rate, &in,
                                                av->Codec->sample_fmt, av->Codec->sample_rate, 0, nullptr);
  FFmpeg().av_channel_layout_uninit(&in);
  FFmpeg().av_channel_layout_uninit(&out);
  if (made < 0 || FFmpeg().swr_init(av->Resampler) < 0) return nullptr;
  return std::unique_ptr<SoundDecoder>(new SoundDecoder(std::move(av), rate, channels));
}

SoundDecoder::SoundDecoder(std::unique_ptr<Libraries> av, int rate, int channels)
    : av_(std::move(av)), rate_(rate), channels_(channels) {}

SoundDecoder::~SoundDecoder() = default;

void SoundDecoder::SeekTo(double seconds) {
  const AVRational base = av_->Stream->time_base;
  const auto target = static_cast<std::int64_t>(seconds / av_q2d(base));
  FFmpeg().av_seek_frame(av_->Format, av_->Stream->index, target, AVSEEK_FLAG_BACKWARD);
  // Frames still in the decoder belong to the old place. The flush drops them and lets a decoder
  // drained to its end take packets again; closing and starting the resampler drops the samples it
  // had buffered.
  FFmpeg().avcodec_flush_buffers(av_->Codec);
  FFmpeg().swr_close(av_->Resampler);
  FFmpeg().swr_init(av_->Resampler);
  from_ = seconds;
  ended_ = false;
}

bool SoundDecoder::Next(std::vector<std::int16_t>& samples) {
  while (!ended_) {
    const int received = FFmpeg().avcodec_receive_frame(av_->Codec, av_->Frame);
    if (received == 0) {
      AVFrame& frame = *av_->Frame;
      const double start = frame.best_effort_timestamp == AV_NOPTS_VALUE
                               ? from_
                               : frame.best_effort_timestamp * av_q2d(av_->Stream->time_base);
      // room is an upper bound in samples per channel, while the vector counts the values of all
      // channels: in stereo a room of 1056 adds 2112 values, and 1024 samples really made cut that
      // back to 2048. A negative error code counts as 0, so nothing is appended.
      const int room = FFmpeg().swr_get_out_samples(av_->Resampler, frame.nb_samples);
      const std::size_t before = samples.size();
      samples.resize(before + static_cast<std::size_t>(std::max(room, 0) * channels_));
      auto* out = reinterpret_cast<std::uint8_t*>(samples.data() + before);
      const int got = FFmpeg().swr_convert(av_->Resampler, &out, room,
                                           const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
      samples.resize(before + static_cast<std::size_t>(std::max(got, 0) * channels_));
      FFmpeg().av_frame_unref(&frame);
      // After a seek the stream starts at a packet before the point: its samples before the point are dropped.
      if (start < from_) {
        // With from_ 10.0, start 9.99, a rate of 48000 and 2 channels, early is 480 * 2 = 960
        // values. The min keeps the erase within what this frame appended, and the caller's
        // earlier samples are not touched.
        const auto early = static_cast<std::size_t>(std::lround((from_ - start) * rate_)) * channels_;
        samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(before),
                      samples.begin() + static_cast<std::ptrdiff_t>(std::min(samples.size(), before + early)));
      }
      from_ = 0;
      // A frame can leave no samples, so the loop goes on to the next: true means that something
      // was appended.
      if (samples.size() > before) return true;
      continue;
    }
    if (received == AVERROR_EOF) {
      ended_ = true;
      break;
    }
    if (received != AVERROR(EAGAIN)) {
      ended_ = true;  // a damaged stream: the rest is silence
      break;
    }
    const int read = FFmpeg().av_read_frame(av_->Format, av_->Packet);
    // A read error and the end of the file are treated alike. The next turns receive the frames
    // left in the decoder, then AVERROR_EOF, which sets ended_.
    if (read < 0) {
      FFmpeg().avcodec_send_packet(av_->Codec, nullptr);  // the decoder gives what it still holds
      continue;
    }
    if (av_->Packet->stream_index == av_->Stream->index) FFmpeg().avcodec_send_packet(av_->Codec, av_->Packet);
    FFmpeg().av_packet_unref(av_->Packet);
  }
  return false;
}
