#pragma once
// FFmpeg's libraries, loaded when the first picture or video is opened or
// the first one written rather than when chunkmovie starts: linked in, they
// would bring over a hundred libraries (codecs, their own dependencies) into
// every run, most of the start-up time and memory of help, info of chunk
// movies and unpack, which never use them. The decoders and the encoder call
// FFmpeg through this table; its types and inline helpers come from
// FFmpeg's headers as usual.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/csp.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The FFmpeg functions chunkmovie calls, one a line (the formatter would
// fold the list differently on every run).
// clang-format off
#define CHUNKMOVIE_FFMPEG_FUNCTIONS(F) \
  F(av_channel_layout_copy) \
  F(av_channel_layout_default) \
  F(av_channel_layout_uninit) \
  F(av_csp_luma_coeffs_from_avcsp) \
  F(av_dict_free) \
  F(av_dict_set) \
  F(av_display_rotation_get) \
  F(av_find_best_stream) \
  F(av_frame_alloc) \
  F(av_frame_free) \
  F(av_frame_get_buffer) \
  F(av_frame_get_side_data) \
  F(av_frame_make_writable) \
  F(av_frame_unref) \
  F(av_free) \
  F(av_freep) \
  F(av_get_bytes_per_sample) \
  F(av_guess_sample_aspect_ratio) \
  F(av_interleaved_write_frame) \
  F(av_log_set_callback) \
  F(av_log_set_level) \
  F(av_malloc) \
  F(av_opt_set) \
  F(av_opt_set_int) \
  F(av_opt_set_q) \
  F(av_packet_alloc) \
  F(av_packet_clone) \
  F(av_packet_free) \
  F(av_packet_rescale_ts) \
  F(av_packet_unref) \
  F(av_pix_fmt_desc_get) \
  F(av_probe_input_format3) \
  F(av_read_frame) \
  F(av_reduce) \
  F(av_rescale_q) \
  F(av_sample_fmt_is_planar) \
  F(av_seek_frame) \
  F(av_strerror) \
  F(av_write_trailer) \
  F(avcodec_alloc_context3) \
  F(avcodec_find_encoder_by_name) \
  F(avcodec_flush_buffers) \
  F(avcodec_free_context) \
  F(avcodec_open2) \
  F(avcodec_parameters_from_context) \
  F(avcodec_parameters_to_context) \
  F(avcodec_receive_frame) \
  F(avcodec_receive_packet) \
  F(avcodec_send_frame) \
  F(avcodec_send_packet) \
  F(avformat_alloc_context) \
  F(avformat_alloc_output_context2) \
  F(avformat_close_input) \
  F(avformat_find_stream_info) \
  F(avformat_free_context) \
  F(avformat_new_stream) \
  F(avformat_open_input) \
  F(avformat_write_header) \
  F(avio_alloc_context) \
  F(avio_closep) \
  F(avio_context_free) \
  F(avio_open) \
  F(swr_alloc_set_opts2) \
  F(swr_close) \
  F(swr_convert) \
  F(swr_free) \
  F(swr_get_out_samples) \
  F(swr_init) \
  F(sws_freeContext) \
  F(sws_getCachedContext) \
  F(sws_getCoefficients) \
  F(sws_scale) \
  F(sws_setColorspaceDetails) \
  CHUNKMOVIE_FFMPEG_SIDE_DATA(F)
// A stream's side data moved to its codec parameters in libavcodec 60.29.
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
#define CHUNKMOVIE_FFMPEG_SIDE_DATA(F) F(av_packet_side_data_get)
#else
#define CHUNKMOVIE_FFMPEG_SIDE_DATA(F) F(av_stream_get_side_data)
#endif
// clang-format on

struct FFmpegLibrary {
#define CHUNKMOVIE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  CHUNKMOVIE_FFMPEG_FUNCTIONS(CHUNKMOVIE_FFMPEG_POINTER)
#undef CHUNKMOVIE_FFMPEG_POINTER
};

// The libraries, loaded on the first call and kept; throws CommandFailure
// naming the library when one cannot be loaded or lacks a function.
const FFmpegLibrary& FFmpeg();
