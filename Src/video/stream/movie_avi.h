#pragma once
// c_movie_avi: the "AVIFile" player kind. It plays the first video stream of
// a movie file, decoded by FFmpeg in a decoder helper of its own
// (movie_decode.h), on the view thread, with a clock of its own: each update
// advances the position by the program-clock time elapsed, and when the
// position falls on another frame that frame is decoded (seeking the key
// frame before it and decoding forward; consecutive frames decode once)
// and handed to the frame stream as a packed bitmap, 24-bit BGR or 32-bit
// BGRA when the stream has alpha. No sound, no transport, normal speed.
#include <atomic>
#include <memory>
#include <vector>

#include "video/stream/movie_player.h"

class avi_file;

class c_movie_avi : public c_movie_player {
public:
    // The codes of a failed open.
    static constexpr UINT32 REGDB_E_CLASSNOTREG = 0x80040154u;
    static constexpr UINT32 AVIERR_BADFORMAT = 0x80044066u;
    static constexpr UINT32 AVIERR_MEMORY = 0x80044067u;
    static constexpr UINT32 AVIERR_FILEREAD = 0x8004406Du;
    static constexpr UINT32 AVIERR_FILEOPEN = 0x8004406Fu;
    // The packed bitmap's header before its pixels.
    static constexpr INT32 HEADER_BYTES = 40;

    explicit c_movie_avi(c_image_flux_buffer* shared_ring);
    // Stops, closes, and releases the library when it was the last player.
    ~c_movie_avi() override;

    INT32 open_specific() override;
    void close() override;
    INT32 get_video_lib() override { return READER_AVIFILE; }
    void stop() override {}
    void pause() override {}
    void run() override {}
    void update() override;
    void show_frame(INT32 n) override;
    INT32 get_frame_index() override;
    void set_position(FLOAT32 seconds) override;
    FLOAT32 get_position() override { return _position; }
    // Always 1.0: this kind plays at normal speed only.
    FLOAT64 set_time_factor(FLOAT64) override { return 1.0; }

    // The frame of that time of the stream (0 without a stream).
    INT32 sample_at(FLOAT64 seconds);
    // The text of an open error code.
    static C_PCHAR error_text(UINT32 code);
    static void print_error_text(UINT32 code);
    // The process id of the open movie's decoder helper, -1 when none runs.
    INT32 decoder_pid() const;

    // The library count: the first player initialises it, the last one
    // leaving ends it. The counters tell how often each happened.
    static void library_acquire();
    static void library_release();
    static std::atomic<INT32> library_users;
    static std::atomic<INT32> library_inits;
    static std::atomic<INT32> library_exits;

    bool _advance = false;
    INT32 _sample_first = 0;
    INT32 _sample_end = 0;
    INT32 _frame_shown = -1;
    // The last decoded frame: a 40-byte bitmap header and its pixels.
    const UINT8* _frame = nullptr;
    // Frames the decoder actually decoded (consecutive frames decode once).
    INT64 _decoded_count = 0;

private:
    std::unique_ptr<avi_file> _avi;
};
