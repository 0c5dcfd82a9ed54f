#pragma once
// c_snd_input: the object of the tree that stands for one analysed sound
// input. The current driver keeps one and updates it once a frame; it opens
// a capture input of the driver with its channel count, rate and sample
// size and takes the blocks the input queued, keeping the newest one.
// View thread only.
#include "object/obj_ui.h"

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

    // The master's shared input, enabled with this object's format; false
    // when there is no driver or the input does not start.
    bool open();
    // Stops, unlists and deletes the input, and clears the master's.
    void close();

    c_sound* driver = nullptr;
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
};
