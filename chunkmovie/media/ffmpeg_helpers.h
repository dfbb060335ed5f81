#pragma once
// What every user of FFmpeg's libraries here needs: an error code in words,
// and owners that free the libraries' objects with the libraries' own calls.

#include <memory>
#include <string>

#include "chunkmovie/media/ffmpeg_library.h"

// An FFmpeg error code as FFmpeg words it.
inline std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  FFmpeg().av_strerror(code, text, sizeof text);
  return text;
}

struct CodecFree {
  void operator()(AVCodecContext* codec) const { FFmpeg().avcodec_free_context(&codec); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { FFmpeg().av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { FFmpeg().av_packet_free(&packet); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
