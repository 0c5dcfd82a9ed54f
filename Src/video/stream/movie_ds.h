#pragma once
// c_movie_ds: the "DirectShow" player kind. The movie file is demuxed and
// decoded through FFmpeg in a decoder helper of its own (movie_decode.h); a
// decode thread asks it for each frame, converted to the format the texture
// asks for, and pushes it into the threaded frame stream at the pace of its
// time stamps and the speed asked. A helper that crashes, times out or
// refuses while the movie plays is one line, and the movie stops as a file
// that does not open. The five graph
// ways (LAV with ffdshow or LAV decoders, RenderFile, AVI, MPEG, Windows
// Media) stay choices and messages; each builds the same pipeline. Sound,
// when asked, is decoded on the same thread and played through the audio
// layer's default output (none on a machine without a sound device: one
// line, the picture plays). Sound files play without a picture.
//
// The view thread opens, runs, pauses, seeks and closes (and ends the play
// of a movie whose helper failed, at its update); the decode thread only
// reads the requests under the pipeline's mutex, asks the helper, and
// calls frame_cb with each frame where the helper put it.
// The thread is stopped and joined before anything it uses is released.
#include <atomic>
#include <memory>
#include <string>

#include "video/stream/ds_helper.h"
#include "video/stream/movie_player.h"

class ds_pipeline;

class c_movie_ds : public c_movie_player, public ds_sample_callback {
public:
    // File kinds of a name.
    enum file_kind : INT32 { KIND_AVI = 0, KIND_MPG = 2, KIND_WMV = 3, KIND_MKV = 5, KIND_OTHER = 6 };
    // The ways of building the pipeline.
    enum graph_way : INT32 { WAY_NONE = 0, WAY_FFDSHOW_LAV, WAY_LAV, WAY_RENDERFILE, WAY_AVI, WAY_MPG, WAY_WMV };
    static constexpr double NO_SAMPLE = -42.0;

    explicit c_movie_ds(c_image_flux_buffer* shared_ring);
    // Stops and joins the decode thread, then releases the pipeline.
    ~c_movie_ds() override;

    INT32 open_specific() override;
    void close() override;
    INT32 get_video_lib() override { return READER_DIRECTSHOW; }
    void stop() override;
    void pause() override;
    void run() override;
    // With _loop, the end of the stream sets the position to 0.
    void update() override;
    INT32 get_frame_index() override { return _position > 1e-9f ? 1 : 0; }
    void set_position(FLOAT32 seconds) override;
    FLOAT32 get_position() override;
    bool set_volume(FLOAT32 value) override;
    bool set_balance(FLOAT32 value) override;
    FLOAT64 set_time_factor(FLOAT64 factor) override;

    // One decoded frame (the decode thread): skipped while not running and
    // when its time is the previous frame's.
    HRESULT_QVK sample_cb(double sample_time, const UINT8* data, UINT32 bytes, UINT32 sequence) override;
    // The same for a decoded frame as a source, copied straight into the
    // ring image when its move is a plain copy and the helper wrote it in
    // the ring image's form (the decode thread).
    HRESULT_QVK frame_cb(double sample_time, image_flux_source& source);

    // What the texture asks of the pipeline before an open.
    void set_graph_options(bool lav, bool ffdshow, bool renderfile, bool sound);
    // The way an open takes for that file name with the options set.
    INT32 choose_way(C_PCHAR name) const;
    static INT32 kind_from_file_name(C_PCHAR name);
    static bool is_audio_file(C_PCHAR name);
    static C_PCHAR way_function(INT32 way);
    // Position without comparing (the pipeline seeks).
    void seek(FLOAT64 seconds);
    // Sound frames handed to the audio output since the open, and whether
    // the open file plays its sound.
    INT64 audio_frames_out() const;
    // The process id of the open movie's decoder helper, -1 when none runs.
    INT32 decoder_pid() const;
    bool has_sound_output() const;

    bool _option_lav = false, _option_ffdshow = false, _option_renderfile = false, _sound_asked = false;
    INT32 _way = WAY_NONE;      // the way of the last open
    INT32 _stride = 0;
    bool _audio_ok = true;
    bool _has_picture = false;
    std::atomic<bool> _running{false};
    std::atomic<double> _sample_time_last{NO_SAMPLE};
    // What reached the pipeline: the rate (and how often), the volume and
    // balance in hundredths of a decibel.
    FLOAT64 _pipeline_rate = 1.0;
    INT32 _rate_sets = 0;
    INT32 _pipeline_volume = 0, _pipeline_balance = 0;
    // Frames handed to the stream.
    std::atomic<INT64> _frames_delivered{0};

private:
    // Builds the pipeline: 0 or -1 (with its lines).
    INT32 open_low();
    // The sound chain of an open with _sound: decoder, converter, output.
    void open_sound();
    // Says each stage of the open movie's pipeline, one line each.
    void print_filters() const;
    std::unique_ptr<ds_pipeline> _pipeline;
};
