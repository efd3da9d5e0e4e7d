#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <expected>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace talvorn::platform {

// FFmpeg is opened on first use (see SystemLibrary), once for every tool that reads or writes sound and
// video: recordings, their finishing copy, motion clips, kept dictation and the video tools. These are
// the functions its users call, all through the one table below (one name a line, in order).
#define TALVORN_FFMPEG_FUNCTIONS(X) \
    X(av_buffersink_get_ch_layout) \
    X(av_buffersink_get_format) \
    X(av_buffersink_get_frame) \
    X(av_buffersink_get_frame_rate) \
    X(av_buffersink_get_h) \
    X(av_buffersink_get_sample_rate) \
    X(av_buffersink_get_time_base) \
    X(av_buffersink_get_w) \
    X(av_buffersink_set_frame_size) \
    X(av_buffersrc_add_frame) \
    X(av_buffersrc_add_frame_flags) \
    X(av_buffersrc_close) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_default) \
    X(av_channel_layout_describe) \
    X(av_channel_layout_uninit) \
    X(av_dict_free) \
    X(av_dict_set) \
    X(av_dict_set_int) \
    X(av_display_rotation_get) \
    X(av_find_best_stream) \
    X(av_find_input_format) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_get_buffer) \
    X(av_frame_make_writable) \
    X(av_frame_ref) \
    X(av_frame_unref) \
    X(av_free) \
    X(av_get_sample_fmt_name) \
    X(av_interleaved_write_frame) \
    X(av_log_set_level) \
    X(av_max_alloc) \
    X(av_malloc) \
    X(av_packet_alloc) \
    X(av_packet_clone) \
    X(av_packet_free) \
    X(av_packet_rescale_ts) \
    X(av_packet_unref) \
    X(av_read_frame) \
    X(av_rescale_q) \
    X(av_seek_frame) \
    X(av_strdup) \
    X(av_stream_get_side_data) \
    X(av_stream_new_side_data) \
    X(av_strerror) \
    X(av_write_trailer) \
    X(avcodec_alloc_context3) \
    X(avcodec_find_decoder) \
    X(avcodec_find_encoder) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_flush_buffers) \
    X(avcodec_free_context) \
    X(avcodec_open2) \
    X(avcodec_parameters_copy) \
    X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame) \
    X(avcodec_receive_packet) \
    X(avcodec_send_frame) \
    X(avcodec_send_packet) \
    X(avfilter_get_by_name) \
    X(avfilter_graph_alloc) \
    X(avfilter_graph_config) \
    X(avfilter_graph_create_filter) \
    X(avfilter_graph_free) \
    X(avfilter_graph_parse_ptr) \
    X(avfilter_inout_alloc) \
    X(avfilter_inout_free) \
    X(avformat_alloc_context) \
    X(avformat_alloc_output_context2) \
    X(avformat_close_input) \
    X(avformat_find_stream_info) \
    X(avformat_free_context) \
    X(avformat_new_stream) \
    X(avformat_open_input) \
    X(avformat_write_header) \
    X(avio_alloc_context) \
    X(avio_closep) \
    X(avio_context_free) \
    X(avio_flush) \
    X(avio_open) \
    X(avio_seek) \
    X(swr_alloc_set_opts2) \
    X(swr_convert) \
    X(swr_free) \
    X(swr_init) \
    X(sws_freeContext) \
    X(sws_getCachedContext) \
    X(sws_scale)

struct FFmpegFunctions {
#define TALVORN_FFMPEG_SLOT(name) decltype(&::name) name = nullptr;
    TALVORN_FFMPEG_FUNCTIONS(TALVORN_FFMPEG_SLOT)
#undef TALVORN_FFMPEG_SLOT
};

// The functions once every library and every one of them were found, or a sentence saying which was
// missing. A failed load is tried again on the next call, so a library installed meanwhile is taken
// without a restart.
std::expected<const FFmpegFunctions*, PlatformError> ffmpegLibrary();

// The same as a sentence for callers whose failures are sentences: nothing once loaded.
std::expected<void, QString> ffmpegReady();

// The loaded table; only for callers that have had `ffmpegLibrary()` succeed.
const FFmpegFunctions& ffmpeg();

// FFmpeg's text for an error code as a sentence: "No such file or directory."
QString ffmpegSentence(int code);

} // namespace talvorn::platform
