#include "chunkmovie/picture_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/csp.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "chunkmovie/command_failure.h"
#include "lib/formats/chunk_movie.h"

namespace {

// 8-bit Y'CbCr in three planes, read as they are (an alpha plane is passed over).
constexpr AVPixelFormat PlanarYCbCrFormats[] = {
    AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUV411P,  AV_PIX_FMT_YUV410P,
    AV_PIX_FMT_YUV440P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ440P,
};

bool IsPlanarYCbCr(AVPixelFormat format) {
  return std::find(std::begin(PlanarYCbCrFormats), std::end(PlanarYCbCrFormats), format) !=
         std::end(PlanarYCbCrFormats);
}

// A format of grey alone (with alpha, or more than 8 bits, at most): its light is its grey.
bool IsGrey(const AVPixFmtDescriptor& format) {
  return format.nb_components <= 2 && (format.flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_RGB)) == 0;
}

// Full-range ("JPEG") values: the yuvj formats, grey pictures and whatever says so.
bool FullRange(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  if (frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_GRAY8) return true;
  if (frame.color_range == AVCOL_RANGE_MPEG) return false;
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P;
}

// The colour space whose matrix turns the picture's Y'CbCr into R'G'B': the
// one it names, or that of standard-definition video when it names none or
// one of another kind (as FFmpeg's own conversions assume).
AVColorSpace Matrix(const AVFrame& frame) {
  switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
      return frame.colorspace;
    default:
      return AVCOL_SPC_SMPTE170M;
  }
}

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
  const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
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
  if (name.find("://") != std::string::npos) return "only files are read, not network addresses";
  if (error == AVERROR(ENOENT)) {
    return NamesANumberedSequence(name) ? "no such file, nor pictures numbered as it says" : "no such file";
  }
  if (error == AVERROR(EACCES)) return "permission denied";
  if (error == AVERROR_INVALIDDATA && StartsAsAMovie(name)) {
    return "a chunk movie already (chunkplay plays it; chunkmovie export makes a GIF or a video of it)";
  }
  if (error == AVERROR_INVALIDDATA) {
    if (std::error_code ignored; std::filesystem::file_size(name, ignored) == 0) return "is empty";
    if (const std::string kind = KnownKind(name); !kind.empty()) {
      return "starts as a " + kind + " file but cannot be opened (is it cut short or damaged?)";
    }
    return "not a picture or video that can be read (no decoder knows it)";
  }
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return std::string("cannot be read: ") + text;
}

// A phone films or photographs on its side and says how to turn the
// picture upright: in the stream's display matrix, or in each picture's.
// The stream's display matrix, if it has one.
const std::int32_t* StreamMatrix(const AVStream& stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
  const AVPacketSideData* side = av_packet_side_data_get(
      stream.codecpar->coded_side_data, stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  const auto* matrix = side != nullptr && side->size >= 9 * sizeof(std::int32_t)
                           ? reinterpret_cast<const std::int32_t*>(side->data)
                           : nullptr;
#else
  std::size_t size = 0;
  const auto* matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
  if (size < 9 * sizeof(std::int32_t)) matrix = nullptr;
#endif
  return matrix;
}

// A picture's own display matrix, as a JPEG's EXIF orientation gives it, if it has one.
const std::int32_t* PictureMatrix(const AVFrame& frame) {
  const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_DISPLAYMATRIX);
  return side != nullptr && side->size >= 9 * sizeof(std::int32_t) ? reinterpret_cast<const std::int32_t*>(side->data)
                                                                   : nullptr;
}

// What a display matrix asks for; nothing without one. A mirroring matrix
// (an EXIF orientation of 2, 4, 5 or 7) is its rotation after a flip upside
// down: the rotation is read from its first column, and the second is the
// other way round.
PictureOrientation OrientationOf(const std::int32_t* matrix) {
  if (matrix == nullptr) return {};
  const double counterclockwise = av_display_rotation_get(matrix);
  if (std::isnan(counterclockwise)) return {};
  const long turns = std::lround(-counterclockwise / 90);
  const double determinant = static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
  return {static_cast<int>((turns % 4 + 4) % 4), determinant < 0};
}

// Turns a picture of packed pixels, bytes each, upright as way says (a
// flip, then quarter turns clockwise) into turned, whose lines are packed
// without a gap.
void TurnPixels(const std::uint8_t* data, std::size_t stride, int width, int height, int bytes, PictureOrientation way,
                std::vector<std::uint8_t>& turned) {
  const int turns = way.Turns;
  const int outWidth = turns % 2 == 1 ? height : width;
  const int outHeight = turns % 2 == 1 ? width : height;
  turned.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * bytes);
  // Where in the coded picture the pixel lies that lands at (x, y) once it is
  // turned: a sum of x and y, so the pixels are walked by two fixed steps.
  const auto from = [&](int x, int y) {
    const int sourceX = turns == 0 ? x : turns == 1 ? y : turns == 2 ? width - 1 - x : width - 1 - y;
    const int turnedY = turns == 0 ? y : turns == 1 ? height - 1 - x : turns == 2 ? height - 1 - y : x;
    const int sourceY = way.UpsideDown ? height - 1 - turnedY : turnedY;
    return static_cast<std::ptrdiff_t>(sourceY) * static_cast<std::ptrdiff_t>(stride) +
           static_cast<std::ptrdiff_t>(sourceX) * bytes;
  };
  const std::ptrdiff_t first = from(0, 0);
  const std::ptrdiff_t across = from(1, 0) - first;
  const std::ptrdiff_t down = from(0, 1) - first;
  std::uint8_t* out = turned.data();
  for (int y = 0; y < outHeight; ++y) {
    const std::uint8_t* line = data + (first + y * down);
    for (int x = 0; x < outWidth; ++x) out = std::copy_n(line + x * across, bytes, out);
  }
}

double Seconds(std::int64_t ticks, AVRational base) { return static_cast<double>(ticks) * av_q2d(base); }

}  // namespace

struct PictureDecoder::Libraries {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVPacket* Packet = av_packet_alloc();
  SwsContext* Scaler = nullptr;
  LinearTable FullTable = MakeLinearTable(false);
  LinearTable LimitedTable = MakeLinearTable(true);
  // The Y'CbCr table of the last colour space and range seen.
  YCbCrTable YCbCr;
  AVColorSpace YCbCrMatrix = AVCOL_SPC_UNSPECIFIED;
  bool YCbCrFull = false;

  const YCbCrTable& YCbCrFor(AVColorSpace matrix, bool full) {
    if (YCbCr.Light.empty() || matrix != YCbCrMatrix || full != YCbCrFull) {
      const AVLumaCoefficients& weights = *av_csp_luma_coeffs_from_avcsp(matrix);
      YCbCr = MakeYCbCrTable(av_q2d(weights.cr), av_q2d(weights.cb), !full);
      YCbCrMatrix = matrix;
      YCbCrFull = full;
    }
    return YCbCr;
  }

  ~Libraries() {
    sws_freeContext(Scaler);
    av_packet_free(&Packet);
    avcodec_free_context(&Codec);
    avformat_close_input(&Format);
  }
};

PictureDecoder::PictureDecoder(const std::string& name) : name_(name), av_(std::make_unique<Libraries>()) {
  av_log_set_level(AV_LOG_QUIET);  // the tool says what went wrong in its own words
  if (av_->Packet == nullptr) throw std::bad_alloc();
  if (name.empty()) throw CommandFailure(name, "empty file name");
  // Files only: a playlist or a name like "http://..." reaches no network and nothing but files.
  AVDictionary* settings = nullptr;
  av_dict_set(&settings, "protocol_whitelist", "file", 0);
  // A file of that very name is read as itself, though its name reads as a numbered pattern ("a%d.png").
  if (std::error_code ignored; std::filesystem::is_regular_file(name, ignored)) {
    av_dict_set(&settings, "pattern_type", "none", 0);
  } else if (NamesANumberedSequence(name)) {
    // A sequence may start at any number (frame0100.png), not only at 0 to 4.
    av_dict_set(&settings, "start_number_range", "100000", 0);
  }
  const int opened = avformat_open_input(&av_->Format, name.c_str(), nullptr, &settings);
  av_dict_free(&settings);
  if (opened < 0) throw CommandFailure(name, OpenFailure(name, opened));
  if (avformat_find_stream_info(av_->Format, nullptr) < 0) {
    throw CommandFailure(name, "not a picture or video that can be read (no decoder knows it)");
  }
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(av_->Format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream == AVERROR_STREAM_NOT_FOUND) throw CommandFailure(name, "no video stream (is it an audio file?)");
  if (stream < 0 || codec == nullptr) throw CommandFailure(name, "no decoder for its pictures");
  av_->Stream = av_->Format->streams[stream];
  for (unsigned i = 0; i < av_->Format->nb_streams; ++i) {
    if (static_cast<int>(i) != stream) av_->Format->streams[i]->discard = AVDISCARD_ALL;
  }

  av_->Codec = avcodec_alloc_context3(codec);
  if (av_->Codec == nullptr) throw std::bad_alloc();
  avcodec_parameters_to_context(av_->Codec, av_->Stream->codecpar);
  av_->Codec->thread_count = 0;  // as many as the machine has
  av_->Codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (avcodec_open2(av_->Codec, codec, nullptr) < 0) {
    throw CommandFailure(name, std::string("cannot decode its pictures (") + codec->name + ")");
  }
  const std::int32_t* matrix = StreamMatrix(*av_->Stream);
  streamMatrix_ = matrix != nullptr;
  streamWay_ = OrientationOf(matrix);
  still_ = IsPictureDemuxer(*av_->Format->iformat) || (av_->Stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

PictureDecoder::~PictureDecoder() = default;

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
  if (const std::optional<double> seconds = Duration(); seconds && rate.num > 0) {
    return static_cast<std::uint64_t>(*seconds * av_q2d(rate) + 0.5);
  }
  return std::nullopt;
}

void PictureDecoder::SeekTo(double seconds) {
  if (seconds <= 0) return;
  std::int64_t ticks = static_cast<std::int64_t>(seconds / av_q2d(av_->Stream->time_base));
  if (av_->Stream->start_time != AV_NOPTS_VALUE) ticks += av_->Stream->start_time;
  if (av_seek_frame(av_->Format, av_->Stream->index, ticks, AVSEEK_FLAG_BACKWARD) >= 0) {
    avcodec_flush_buffers(av_->Codec);
  }
  // A file that cannot seek is read from its start; the pictures before are passed over.
}

PictureDecoder::Picture::Picture() : frame_(av_frame_alloc()) {
  if (frame_ == nullptr) throw std::bad_alloc();
}

PictureDecoder::Picture::~Picture() { av_frame_free(&frame_); }

PictureDecoder::Picture::Picture(Picture&& other) noexcept
    : frame_(std::exchange(other.frame_, nullptr)), time_(other.time_), shownFor_(other.shownFor_) {}

PictureDecoder::Picture& PictureDecoder::Picture::operator=(Picture&& other) noexcept {
  std::swap(frame_, other.frame_);
  time_ = other.time_;
  shownFor_ = other.shownFor_;
  return *this;
}

bool PictureDecoder::ReceivePicture(Picture& picture) {
  const int received = avcodec_receive_frame(av_->Codec, picture.frame_);
  if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return false;
  if (received < 0) {
    ++damaged_;  // passed over, as players do
    return false;
  }
  const AVFrame& frame = *picture.frame_;
  const AVRational base = av_->Stream->time_base;
  if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
    std::int64_t ticks = frame.best_effort_timestamp;
    if (av_->Stream->start_time != AV_NOPTS_VALUE) ticks -= av_->Stream->start_time;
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
  av_frame_unref(picture.frame_);
  for (;;) {
    if (ReceivePicture(picture)) return true;
    if (draining_) return false;
    const int read = av_read_frame(av_->Format, av_->Packet);
    if (read < 0) {
      avcodec_send_packet(av_->Codec, nullptr);  // the end: the decoder gives what it holds
      draining_ = true;
      continue;
    }
    if (av_->Packet->stream_index == av_->Stream->index) {
      // A damaged packet is passed over, as players do, and counted.
      const int sent = avcodec_send_packet(av_->Codec, av_->Packet);
      if (sent < 0 && sent != AVERROR(EAGAIN)) ++damaged_;
    }
    av_packet_unref(av_->Packet);
  }
}

PictureOrientation PictureDecoder::WayOf(const AVFrame& frame) const {
  return streamMatrix_ ? streamWay_ : OrientationOf(PictureMatrix(frame));
}

PictureShape PictureDecoder::Shape(const Picture& picture) const {
  AVFrame* frame = picture.frame_;
  const AVRational aspect = av_guess_sample_aspect_ratio(av_->Format, av_->Stream, frame);
  const double pixelAspect = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
  if (WayOf(*frame).Turns % 2 == 1) return {frame->height, frame->width, 1 / pixelAspect};  // on its side
  return {frame->width, frame->height, pixelAspect};
}

PictureLight PictureDecoder::Light(const Picture& picture) {
  const AVFrame& frame = *picture.frame_;
  const auto format = static_cast<AVPixelFormat>(frame.format);
  PictureLight light;
  light.Width = frame.width;
  light.Height = frame.height;
  const bool full = FullRange(frame);
  const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
  if (layout == nullptr) throw CommandFailure(name_, "cannot read the colours of its pictures");
  const bool seeThrough = (layout->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  const PictureOrientation way = WayOf(frame);
  const bool turned = way.Turns != 0 || way.UpsideDown;
  if (turned || seeThrough) {
    // Converted below: the packed pixels are turned, and opacity is applied.
  } else if (format == AV_PIX_FMT_GRAY8) {
    light.Planes[0] = frame.data[0];
    light.Strides[0] = frame.linesize[0];
    light.ToLinear = full ? &av_->FullTable : &av_->LimitedTable;
    return light;
  } else if (IsPlanarYCbCr(format) || format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_NV21) {
    light.Kind = PictureLight::Layout::YCbCr;
    light.FromYCbCr = &av_->YCbCrFor(Matrix(frame), full);
    light.ChromaShiftX = layout->log2_chroma_w;
    light.ChromaShiftY = layout->log2_chroma_h;
    light.Planes[0] = frame.data[0];
    light.Strides[0] = frame.linesize[0];
    if (IsPlanarYCbCr(format)) {
      light.Planes[1] = frame.data[1];
      light.Planes[2] = frame.data[2];
      light.Strides[1] = frame.linesize[1];
      light.Strides[2] = frame.linesize[2];
    } else {
      // Cb and Cr take turns in the second plane (Cr first in NV21).
      const bool crFirst = format == AV_PIX_FMT_NV21;
      light.Planes[1] = frame.data[1] + (crFirst ? 1 : 0);
      light.Planes[2] = frame.data[1] + (crFirst ? 0 : 1);
      light.Strides[1] = light.Strides[2] = frame.linesize[1];
      light.ChromaStep = 2;
    }
    return light;
  }
  // Any other format (RGB, a palette, more than 8 bits, transparency) and a
  // picture to be turned are converted at the picture's own size, so its
  // pixels are made linear before any averaging: to full-range grey when it
  // holds nothing but grey, to packed RGB otherwise, with its opacity beside
  // them where it has one.
  const bool grey = IsGrey(*layout);
  const AVPixelFormat target =
      grey ? (seeThrough ? AV_PIX_FMT_YA8 : AV_PIX_FMT_GRAY8) : (seeThrough ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24);
  av_->Scaler = sws_getCachedContext(av_->Scaler, frame.width, frame.height, format, frame.width, frame.height, target,
                                     SWS_POINT, nullptr, nullptr, nullptr);
  if (av_->Scaler == nullptr) throw CommandFailure(name_, "cannot read the colours of its pictures");
  const int* fromYCbCr = sws_getCoefficients(Matrix(frame));
  const int* toTarget = sws_getCoefficients(SWS_CS_DEFAULT);
  sws_setColorspaceDetails(av_->Scaler, fromYCbCr, full ? 1 : 0, toTarget, 1, 0, 1 << 16, 1 << 16);
  const int bytes = grey ? 1 : 3;
  const int convertedBytes = bytes + (seeThrough ? 1 : 0);
  const std::size_t stride = (static_cast<std::size_t>(frame.width) * convertedBytes + 63) / 64 * 64;
  converted_.resize(stride * static_cast<std::size_t>(frame.height));
  std::uint8_t* planes[4] = {converted_.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  sws_scale(av_->Scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
  if (seeThrough) {
    // Shown over black, the level-0 bars' colour, as a viewer on a black page
    // shows it: a transparent pixel is dark whatever colour it hides. Each
    // pixel loses its opacity, in place, packed at its line's start.
    for (int y = 0; y < frame.height; ++y) {
      std::uint8_t* line = converted_.data() + static_cast<std::size_t>(y) * stride;
      for (int x = 0; x < frame.width; ++x) {
        const std::uint8_t* pixel = line + static_cast<std::size_t>(x) * convertedBytes;
        const int opacity = pixel[bytes];
        for (int c = 0; c < bytes; ++c) {
          line[x * bytes + c] = static_cast<std::uint8_t>((pixel[c] * opacity + 127) / 255);
        }
      }
    }
  }
  light.Kind = grey ? PictureLight::Layout::Luma : PictureLight::Layout::Rgb;
  light.Planes[0] = converted_.data();
  light.Strides[0] = static_cast<std::ptrdiff_t>(stride);
  if (turned) {
    TurnPixels(converted_.data(), stride, frame.width, frame.height, bytes, way, turned_);
    if (way.Turns % 2 == 1) std::swap(light.Width, light.Height);
    light.Planes[0] = turned_.data();
    light.Strides[0] = static_cast<std::ptrdiff_t>(light.Width) * bytes;
  }
  light.ToLinear = &av_->FullTable;
  return light;
}
