#pragma once
// c_movie_ffmpeg: the FFMPEG player kind, which this build does not decode
// yet: every open fails with -2 and leaves the player closed.
#include "video/stream/movie_player.h"

// Uses of the format library by the live players of this kind, two each.
// The last player gone says the library is unused while the frame streams'
// verbose row is on.
extern INT32 av_format_user_nb;

class c_movie_ffmpeg : public c_movie_player {
public:
    static constexpr INT32 AV_FORMAT_USES = 2;

    explicit c_movie_ffmpeg(c_image_flux_buffer* shared_ring);
    ~c_movie_ffmpeg() override;

    INT32 open_specific() override;
    void close() override {}
    INT32 get_video_lib() override { return READER_FFMPEG; }
    void stop() override { _playing = false; }
    void pause() override { _playing = false; }
    void run() override {}
    void set_position(FLOAT32) override {}
    FLOAT32 get_position() override { return _read_position; }
    bool set_volume(FLOAT32) override { return true; }
    bool set_balance(FLOAT32) override { return true; }
    FLOAT64 set_time_factor(FLOAT64 factor) override
    {
        _time_factor = factor;
        return factor;
    }

private:
    FLOAT32 _read_position = 0.0f;
};
