#pragma once
// The spectrum synthesizer module ("Sound Spectrum Synthezier"): up to 1024
// sine partials spread over 20 Hz .. 20 kHz on a logarithmic scale, each
// band's level from the 32 band parameters or from image 40 of the 2D
// bank read as a score (a column a moment, a row a band), played through a
// BASS output stream that pulls samples from the module. It draws nothing.
// Its update runs on the view thread, its stream procedure on BASS's
// playback thread; both hold the module's mutex for their whole work, but
// the stream's start, stop and free, which BASS may run the procedure from
// or wait on, come after the update let the mutex go.
#include <atomic>

#include "base/mutex.h"
#include "bdd/bdd_multiple.h"

class c_img_2d;
class c_print_repeat;

// The repeat rule of the module's errors: "Can't open Bass Channel", tried
// every frame while the module is active, is printed once, then counted.
c_print_repeat& snd_synth_error_repeat();

class c_bdd_snd_synth_spectrum : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 57;
    static constexpr INT32 TABLE_SIZE = 1024;
    static constexpr INT32 BAND_PARAM_NB = 32;
    static constexpr INT32 SCORE_IMAGE = 40;  // the bank image read as the score

    explicit c_bdd_snd_synth_spectrum(c_factory_base* factory = get_factory());
    // Stops and frees the stream when open.
    ~c_bdd_snd_synth_spectrum() override;
    static c_factory_base* get_factory();

    void update() override;
    void param_attach() override;
    void alloc() override {}
    void dealloc() override {}
    void draw_single() override {}

    // The stream procedure: fills `bytes` bytes of interleaved stereo floats
    // (user: the module); gives the byte count, 0 for an empty buffer.
    static UINT32 stream_proc(UINT32 handle, void* buffer, UINT32 bytes, void* user);
    // The score's level of value v with level_min and level_max (0 .. 1).
    static FLOAT32 score_level(FLOAT32 value, FLOAT32 lo, FLOAT32 hi);
    // bias(t, b) = t / ((1 / b - 2) (1 - t) + 1).
    static FLOAT32 bias(FLOAT32 t, FLOAT32 b);

    qvk::c_mutex mutex;
    bool use_image = false;
    INT32 component = 0;
    FLOAT32 level_min = 0, level_max = 0;
    INT32 band_nb = 0;
    FLOAT32 volume = 0;
    FLOAT32 freq_start = 0, freq_stop = 0;
    FLOAT32 freq_bias = 0;
    FLOAT32 freq_power = 0;  // kept with its row; controls nothing
    FLOAT32 freq_u = 0;
    FLOAT32 signal_min = 0, signal_max = 0;
    bool stream_open = false;
    bool active = false;  // wanted state of the stream
    bool start_trig = false, stop_trig = false, init_trig = false;
    FLOAT32 shape_gain = 0, shape_bias = 0;
    FLOAT32 volume_power = 0;
    UINT32 stream = 0;
    FLOAT32 amplitude[TABLE_SIZE] = {};
    FLOAT32 phase[TABLE_SIZE] = {};
    FLOAT32 level[TABLE_SIZE] = {};  // entries 0 .. 31: band_01 .. band_32
    FLOAT32 increment[TABLE_SIZE] = {};
    FLOAT32 target[TABLE_SIZE] = {};

    // The score image, shared by every synthesizer (view thread).
    static c_img_2d* score_image;

private:
    // Creates the stream (started after the mutex is let go); "Can't open
    // Bass Channel" when refused.
    void open_stream();
    // Marks the stream closed; it is stopped and freed after the mutex is
    // let go.
    void close_stream();
    static void stream_free(UINT32& handle);
    void update_locked();
    UINT32 pending_play = 0;  // the stream to start once the mutex is let go
    UINT32 pending_free = 0;  // the stream to stop and free then
    void read_score();
    // What the stream procedure met since the last update, which says it.
    std::atomic<bool> met_bad_value{false};
    std::atomic<bool> met_empty_buffer{false};
};
