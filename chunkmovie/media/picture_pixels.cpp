#include "chunkmovie/media/picture_pixels.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "chunkmovie/command_line/command_failure.h"
#include "chunkmovie/media/ffmpeg_library.h"
#include "chunkmovie/viewer_facts.h"
#include "lib/look/level_palette.h"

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

// The number in a field of an enum type that a file fills in: it may be
// none of the enum's values, so it is read as the number it is.
template <typename Enum>
int NumberIn(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(int));
  int number = 0;
  std::memcpy(&number, &field, sizeof number);
  return number;
}

// Full-range ("JPEG") values: the yuvj formats, grey pictures and whatever says so.
bool FullRange(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const int range = NumberIn(frame.color_range);
  if (range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_GRAY8) return true;
  if (range == AVCOL_RANGE_MPEG) return false;
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P;
}

// The colour space whose matrix turns the picture's Y'CbCr into R'G'B': the
// one it names, or that of standard-definition video when it names none or
// one of another kind (as FFmpeg's own conversions assume).
AVColorSpace Matrix(const AVFrame& frame) {
  switch (const int space = NumberIn(frame.colorspace)) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
      return static_cast<AVColorSpace>(space);
    default:
      return AVCOL_SPC_SMPTE170M;
  }
}

}  // namespace

bool IsLevelPicture(const AVFrame& frame) {
  if (frame.format != AV_PIX_FMT_PAL8 || frame.data[1] == nullptr) return false;
  static const PcxPalette levels = LevelPcxPalette();
  const auto* palette = reinterpret_cast<const std::uint32_t*>(frame.data[1]);  // 0xAARRGGBB an entry
  for (std::size_t entry = 0; entry < 256; ++entry) {
    const std::uint32_t colour = 0xFF000000u | std::uint32_t{levels[3 * entry]} << 16 |
                                 std::uint32_t{levels[3 * entry + 1]} << 8 | levels[3 * entry + 2];
    if (palette[entry] != colour) return false;
  }
  return true;
}

PicturePixels::PicturePixels(std::string name) : name_(std::move(name)) {
  levelTable_.fill(0);
  for (int level = 0; level <= HighestLevel; ++level) {
    levelTable_[static_cast<std::size_t>(level)] = static_cast<float>(WhiteShare(level));
  }
}

PicturePixels::~PicturePixels() { FFmpeg().sws_freeContext(scaler_); }

const YCbCrTable& PicturePixels::YCbCrFor(int matrix, bool full) {
  if (ycbcr_.Light.empty() || matrix != ycbcrMatrix_ || full != ycbcrFull_) {
    const AVLumaCoefficients& weights = *FFmpeg().av_csp_luma_coeffs_from_avcsp(static_cast<AVColorSpace>(matrix));
    ycbcr_ = MakeYCbCrTable(av_q2d(weights.cr), av_q2d(weights.cb), !full);
    ycbcrMatrix_ = matrix;
    ycbcrFull_ = full;
  }
  return ycbcr_;
}

PictureLight PicturePixels::Read(const AVFrame& frame, PictureOrientation way) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  PictureLight light;
  light.Width = frame.width;
  light.Height = frame.height;
  const bool full = FullRange(frame);
  const AVPixFmtDescriptor* layout = FFmpeg().av_pix_fmt_desc_get(format);
  if (layout == nullptr) throw CommandFailure(name_, "cannot read the colours of its pictures");
  const bool seeThrough = (layout->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
  const bool turned = way.Turns != 0 || way.UpsideDown;
  if (!turned && IsLevelPicture(frame)) {
    light.Planes[0] = frame.data[0];
    light.Strides[0] = frame.linesize[0];
    light.ToLinear = &levelTable_;
    light.Levels = true;
    return light;
  }
  if (turned || seeThrough) {
    // Converted below: the packed pixels are turned, and opacity is applied.
  } else if (format == AV_PIX_FMT_GRAY8) {
    light.Planes[0] = frame.data[0];
    light.Strides[0] = frame.linesize[0];
    light.ToLinear = full ? &fullTable_ : &limitedTable_;
    return light;
  } else if (IsPlanarYCbCr(format) || format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_NV21) {
    light.Kind = PictureLight::Layout::YCbCr;
    light.FromYCbCr = &YCbCrFor(Matrix(frame), full);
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
  scaler_ = FFmpeg().sws_getCachedContext(scaler_, frame.width, frame.height, format, frame.width, frame.height, target,
                                          SWS_POINT, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) throw CommandFailure(name_, "cannot read the colours of its pictures");
  const int* fromYCbCr = FFmpeg().sws_getCoefficients(Matrix(frame));
  const int* toTarget = FFmpeg().sws_getCoefficients(SWS_CS_DEFAULT);
  FFmpeg().sws_setColorspaceDetails(scaler_, fromYCbCr, full ? 1 : 0, toTarget, 1, 0, 1 << 16, 1 << 16);
  const int bytes = grey ? 1 : 3;
  const int convertedBytes = bytes + (seeThrough ? 1 : 0);
  const std::size_t stride = (static_cast<std::size_t>(frame.width) * convertedBytes + 63) / 64 * 64;
  converted_.resize(stride * static_cast<std::size_t>(frame.height));
  std::uint8_t* planes[4] = {converted_.data(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  FFmpeg().sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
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
  light.ToLinear = &fullTable_;
  return light;
}
