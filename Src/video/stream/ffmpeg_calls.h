#pragma once
// The FFmpeg calls of the movie players, bound at run time: FFmpeg's five
// libraries (and the hundred and more codec and network libraries they
// bring) are loaded the first time a movie is opened, not at every start
// of the program.
#include <string>

#include "platform/library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#define FFMPEG_CALLS(F)                                                                                    \
    F(av_channel_layout_default)                                                                           \
    F(av_channel_layout_uninit)                                                                            \
    F(av_find_best_stream)                                                                                 \
    F(av_frame_alloc)                                                                                      \
    F(av_frame_free)                                                                                       \
    F(av_frame_unref)                                                                                      \
    F(av_guess_frame_rate)                                                                                 \
    F(av_log_get_level)                                                                                    \
    F(av_log_set_callback)                                                                                 \
    F(av_packet_alloc)                                                                                     \
    F(av_packet_free)                                                                                      \
    F(av_packet_unref)                                                                                     \
    F(av_pix_fmt_desc_get)                                                                                 \
    F(av_read_frame)                                                                                       \
    F(av_rescale_q)                                                                                        \
    F(av_seek_frame)                                                                                       \
    F(av_strerror)                                                                                         \
    F(avcodec_alloc_context3)                                                                              \
    F(avcodec_find_decoder)                                                                                \
    F(avcodec_flush_buffers)                                                                               \
    F(avcodec_free_context)                                                                                \
    F(avcodec_open2)                                                                                       \
    F(avcodec_parameters_to_context)                                                                       \
    F(avcodec_receive_frame)                                                                               \
    F(avcodec_send_packet)                                                                                 \
    F(avformat_close_input)                                                                                \
    F(avformat_find_stream_info)                                                                           \
    F(avformat_open_input)                                                                                 \
    F(swr_alloc_set_opts2)                                                                                 \
    F(swr_convert)                                                                                         \
    F(swr_free)                                                                                            \
    F(swr_get_out_samples)                                                                                 \
    F(swr_init)                                                                                            \
    F(sws_freeContext)                                                                                     \
    F(sws_getCachedContext)                                                                                \
    F(sws_getColorspaceDetails)                                                                            \
    F(sws_scale)                                                                                           \
    F(sws_setColorspaceDetails)

struct ffmpeg_call_table {
    FFMPEG_CALLS(LIBRARY_CALL_MEMBER)
};

// Loads the libraries on the first call (any thread; once for the process,
// kept to its end): true when every call is bound. Otherwise false, with
// why in *error (the same text at every call).
bool ffmpeg_load(std::string* error);

// The bound calls: only after ffmpeg_load returned true.
const ffmpeg_call_table& ffmpeg();

// The scaler of a decoded frame to that size and format, from the cached
// one (sws_getCachedContext's rule). The full-range formats of JPEG-coded
// frames ("yuvj", deprecated) are given as their plain formats with the
// source range set full, as is a frame that says it is full range, so the
// scaler neither warns nor is made again at every frame. Null when it can't
// be made. Only after ffmpeg_load returned true.
SwsContext* ffmpeg_frame_scaler(SwsContext* cached, const AVFrame* frame, int width, int height, AVPixelFormat target,
                                int flags);
