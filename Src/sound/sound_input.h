#pragma once
// Sound inputs: one capture source on a device of the current driver, which
// turns what the device delivers into a stream of fixed-size blocks of
// interleaved PCM bytes for the sound-analysis object. One subclass per
// driver starts and stops the capture: BASS recording (pulled once a frame),
// BASS ASIO (pushed by the ASIO thread) and DirectSound (a looping capture
// buffer of four blocks, copied by a notification thread). The stream keeps
// at most two seconds of blocks: older ones are dropped and counted.
#include <atomic>

#include "base/buffer_stream.h"
#include "base/obj_base.h"
#include "base/o_str.h"
#include "base/types.h"

class c_sound_bass_asio;
class audio_capture;
class audio_capture_buffer;
class audio_event;
class c_thread;

class c_sound_input : public c_obj {
public:
    static constexpr INT32 VALID = 42;

    c_sound_input();
    // Stops the capture first when it runs.
    ~c_sound_input() override;

    virtual bool enable_low() = 0;
    virtual bool disable_low() = 0;
    // bytes_per_sample, bytes_per_second, block_bytes from bits, rate and
    // samples_per_block.
    virtual void update_sizes();
    // Back to the defaults: disabled, 16 bits, 44100 Hz, 2048 samples; valid.
    virtual void init();
    // Stops a running capture; the base then marks the input not valid.
    virtual void release();
    // The once-a-frame step (the BASS pull).
    virtual void update() = 0;
    // Stores the capture format, sizes the stream's blocks (a new size drops
    // what is queued) and starts the capture when it is not running; x and
    // y are not used. True when capturing.
    virtual bool enable(INT32 x, INT32 device, INT32 y, INT32 channels, INT32 rate, INT32 bits,
                        INT32 samples_per_block);
    // Stops the capture: false for an input that is not valid, else true.
    virtual bool disable();

    void set_block_size(INT32 size);
    bool is_valid() const { return state == VALID; }

    bool enabled = false;
    INT32 state = 0;
    INT32 bits = 16;
    INT32 bytes_per_sample = 2;
    INT32 rate = 44100;
    INT32 bytes_per_second = 88200;
    INT32 samples_per_block = 2048;
    INT32 block_bytes = 4096;
    INT32 device = -1;
    c_buffer_stream stream;
    INT32 enabled_block_bytes = 0;
    o_str name;
    INT32 channels = 0;
    INT32 out_channels = 0;
    o_str type_name;

protected:
    // The base part of destruction, run by each subclass's destructor while
    // its own stop still works.
    void stop_for_destruction();
};

// BASS recording without a callback: the recorded bytes are pulled once a
// frame, at most 196,608 of them (older ones are dropped).
class c_sound_input_bass : public c_sound_input {
public:
    c_sound_input_bass();
    ~c_sound_input_bass() override;
    bool enable_low() override;
    bool disable_low() override;
    void update() override;

    UINT32 record = 0;
};

// The name of a recording input's type from its flags (top byte).
C_PCHAR bass_input_type_name(UINT32 flags);

// BASS ASIO: channel 0 with every other input joined to it, 16-bit samples
// at 44100 Hz pushed through bass_asio_record_proc.
class c_sound_input_bass_asio : public c_sound_input {
public:
    explicit c_sound_input_bass_asio(c_sound_bass_asio* driver);
    ~c_sound_input_bass_asio() override;
    bool enable_low() override;
    bool disable_low() override;
    void release() override;
    void update() override;

    c_sound_bass_asio* driver = nullptr;
};

// The ASIO channel callback: appends an input buffer to the user input's
// stream; 0.
UINT32 bass_asio_record_proc(INT32 is_input, UINT32 channel, void* buffer, UINT32 length, void* user);
// The per-callback trace line switch.
extern bool sound_trace;

// DirectSound capture: a looping buffer of four blocks, five notifications
// (the end of each block and the stop) and the thread HandleNotifications
// that copies each completed block into the stream.
class c_sound_input_ds : public c_sound_input {
public:
    static constexpr INT32 BLOCK_NB = 4;
    static constexpr INT32 EVENT_NB = 5;

    c_sound_input_ds();
    ~c_sound_input_ds() override;
    bool enable_low() override;
    bool disable_low() override;
    void init() override;
    void update() override;

    UINT32 notify_offsets[EVENT_NB] = {};
    audio_capture_buffer* capture_buffer = nullptr;
    audio_event* events[EVENT_NB] = {};
    c_thread* thread = nullptr;  // HandleNotifications, while capturing
    audio_capture* capture = nullptr;
    bool notify = false;  // the notifications are set on the buffer
    INT32 format_channels = 0;
    INT32 format_rate = 0;
    INT32 format_bits = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> stop_request{false};
};

// The notification thread's body; 1 (0 for a null input).
UINT32 HandleNotifications(c_sound_input_ds* input);
// One line per capture-format flag set.
void print_capture_formats(UINT32 formats);
