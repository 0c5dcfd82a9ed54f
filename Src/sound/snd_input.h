#pragma once
// c_snd_input: the object of the tree that stands for one analysed sound
// input. The current driver keeps one and updates it once a frame; it opens
// a capture input of the driver with its channel count, rate and sample
// size, takes the blocks the input queued, keeps the newest samples of every
// channel in a ring and computes one spectrum per channel in every frame in
// which blocks arrived. Channels are numbered from 1 across the analysis
// objects of the driver; an object reads channel (channel - 1) modulo its
// channel count. View thread only.
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/obj_base.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

class c_spectrum;

// The newest samples of one channel: at most 176,400 values.
class c_buf_loop_real : public c_obj {
public:
    static constexpr INT32 CAPACITY = 176400;
    c_buf_loop_real() = default;
    ~c_buf_loop_real() override;
    c_buf_loop_real(const c_buf_loop_real&) = delete;
    c_buf_loop_real& operator=(const c_buf_loop_real&) = delete;
    // Grows the storage to CAPACITY; the capacity is 0 when that fails.
    void set_nb_max();
    // Appends n values (n at most nb_max), dropping the oldest.
    void append(const double* values, INT32 n);
    // The newest n values, oldest first; the part older than what the ring
    // received is zero-filled.
    void newest(FLOAT32* out, INT32 n) const;

    INT32 nb_max = 0;
    INT32 nb = 0;
    FLOAT32* data = nullptr;
};

// Converts n samples of `bits` bits (8 unsigned around 128, 16, 24 and 32
// signed, little-endian) from src, one every `stride` samples, times
// scale / 2^(bits - 1); entries past src_count are zero.
void transfert_from_int(double* dst, INT32 n, const UINT8* src, INT32 src_count, INT32 stride, INT32 bits,
                        double scale);

class c_sound;
class c_sound_input;

class c_snd_input : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 27;

    c_snd_input();
    // Closes the input first.
    ~c_snd_input() override;
    // Registry name "snd_input", label "sound Input", extension "snd_input".
    static c_factory_base* get_factory();

    void update() override;
    void param_bind() override;
    // The calibration files of every spectrum, next to the parameter file:
    // its name then ".data_01" (channel 1) ...; -1 when one did not load or
    // save whole. A load before the object opened all its channels (the
    // spectra are made at opening) is done again once it opens.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;

    // The master's shared input, enabled with this object's format; false
    // when there is no driver or the input does not start.
    bool open();
    // Stops, unlists and deletes the input, and clears the master's.
    void close();

    // The spectra from the newest block (or the test tone).
    void compute_spectra();
    // compute_spectra when a block arrived since the last computation.
    void refresh();
    // n bands of the first channel's spectrum between lo and hi (fractions
    // of the Nyquist frequency): n; -1 when not open, -2 without that
    // spectrum (destination zero-filled).
    INT32 get_spectrum_band(FLOAT32* dst, INT32 n, FLOAT32 lo, FLOAT32 hi);
    // The first channel's N / 2 + 1 spectrum values: their count; -1 when
    // not open, -2 without that spectrum (zero-filled).
    INT32 get_spectrum(FLOAT32* dst);
    // The newest n samples of a channel: n; 0 (zero-filled) while no block
    // buffer was ever made.
    INT32 get_samples(FLOAT32* dst, INT32 n, INT32 channel);
    // Mean absolute value of a channel's samples in the newest block, the
    // samples scaled to +-128 and the sum divided by all samples of the block.
    FLOAT32 get_amplitude(INT32 channel);
    // A channel's beat level, 0..1: 1 at an onset (a block whose energy
    // rises well above the channel's recent mean), then falling to 0 within
    // a few tenths of a second; 0 before any block.
    FLOAT32 get_beat(INT32 channel) const;
    // The name of a channel's calibration file.
    static std::string calibration_file(C_PCHAR fname, INT32 channel);
    static void fft_verbose_toggle();
    static void fft_verbose_set(bool on);

    // The driver it opened on; null once that driver is gone.
    c_obj_link<c_sound> driver;
    INT32 sample_per_capture = 0;
    INT32 capture_index = 0;
    INT32 computed_index = 0;
    INT32 blocks_this_update = 0;
    UINT8 opened = 0;
    UINT8 enable = 0;
    INT32 device = 0;
    INT32 device2 = 0;
    INT32 channels = 2;
    INT32 channel_nb = 0;
    INT32 sample_rate = 0;
    INT32 sample_rate_hz = 44100;
    INT32 sample_bits = 0;
    INT32 bits = 16;
    INT32 capture_size_pow2 = 0;
    FLOAT32 value_inactive = 0;
    UINT8 calibration[8] = {};
    UINT8 calibration_auto = 0;
    FLOAT32 calibration_auto_delay = 0;
    UINT8 amplitude_raw = 0;
    UINT8 amplitude_in_log = 0;
    FLOAT32 test_amplitude = 0;
    FLOAT32 test_freq = 0;
    UINT8 test_do = 0;
    UINT8* capture_buffer = nullptr;
    INT32 capture_bytes = 0;
    INT32 sample_bytes = 0;
    double* amplitude_work = nullptr;
    std::vector<c_buf_loop_real*> rings;
    std::vector<c_spectrum*> spectra;
    // Per channel: the onset detector on the blocks' energy.
    struct beat_follower {
        double mean = -1;      // recent mean energy (-1 before the first block)
        double previous = 0;   // the previous block's energy
        double since = 1e9;    // seconds since the last onset
        FLOAT32 level = 0;     // the beat level
        // One block of `n` samples lasting `seconds`.
        void feed(const double* samples, INT32 n, double seconds);
    };
    std::vector<beat_follower> beats;
    timer_stamp time_stamp = {3.4028234663852886e38, 0};
    double time_elapsed = 0;
    c_sound_input* input = nullptr;

private:
    bool input_valid() const;
    // After a failed opening, the driver, its activation and the device it
    // was tried with: it is tried again only when one of them changed.
    bool open_failed = false;
    c_sound* failed_driver = nullptr;
    INT32 failed_activation = 0;
    INT32 failed_device = 0;
    bool retry_due() const;
    INT32 local_channel(INT32 channel) const;
    // The spectrum of a channel (numbered as for get_samples), null when it
    // has none yet.
    const c_spectrum* first_spectrum() const;
    void feed_rings(INT32 bytes);
    INT32 load_calibration(C_PCHAR fname);
    // The parameter file whose calibration files wait for the opening.
    std::string calibration_pending;
    void test_tone(double* dst, INT32 n) const;
};
