#pragma once
// The sound players: one sound file played on a driver's output. The base
// opens nothing and reports the error state; the DirectSound player plays a
// PCM WAV file from a buffer of its output device, the BASS player a file
// stream of the BASS library. A player is owned by the driver that made it
// (its players list). View thread only.
#include "base/o_str.h"
#include "base/obj_base.h"
#include "base/types.h"

class c_sound;
class c_sound_directsound;
class audio_output;
class audio_output_buffer;

// The option index of a sample rate (11025 .. 192000 Hz; 6 for any other)
// and of a sample size (8, 16, 24, 32 bits; 5 for any other).
INT32 sound_rate_index(INT32 rate);
INT32 sound_bits_index(INT32 bits);

class c_sound_player : public c_obj {
public:
    c_sound_player() = default;
    // Clears the holder's slot (see holder).
    ~c_sound_player() override;
    virtual void init() {}
    virtual void reserved_a() {}
    virtual void reserved_b() {}
    // 0 or 1 when the file opened; the base opens nothing (-1).
    virtual INT32 open(const o_str& file_name) { (void)file_name; return -1; }
    virtual void set_device(INT32 index) = 0;
    virtual void set_loop(bool on) { loop = on; }
    virtual void set_volume(FLOAT32 v) = 0;
    virtual void set_pan(FLOAT32 p) = 0;
    virtual void set_position(FLOAT32 seconds) { (void)seconds; }
    virtual FLOAT32 get_position() { return 0; }
    virtual void set_speed(FLOAT32 factor) { (void)factor; }
    virtual void play() {}
    virtual void pause() {}
    virtual void stop() {}
    virtual bool get_flag() { return flag; }
    // 0 stopped, 1 playing, 2 paused, 3 playing and looping, 4 error, 5 unknown.
    virtual INT32 get_state() { return 4; }

    bool opened = false;
    bool flag = false;
    bool loop = false;
    INT32 rate_index = 0;
    INT32 bits_index = 0;
    FLOAT32 length = 0;
    FLOAT32 volume = 0;
    FLOAT32 pan = 0;
    FLOAT32 speed = 0;
    // False until a set_speed applied: the first one always applies.
    bool speed_set = false;
    INT32 channels = 0;
    // The slot of whoever keeps this player (a module): set to null when the
    // player is deleted (a driver release deletes its players), so the
    // keeper never uses a deleted player. Null when none.
    c_sound_player** holder = nullptr;
};

// A BASS file stream; every call goes through the BASS binder, and does
// nothing while no file is open.
class c_sound_player_bass : public c_sound_player {
public:
    explicit c_sound_player_bass(c_sound* driver = nullptr) : driver(driver) { init(); }
    ~c_sound_player_bass() override;
    void init() override;
    // 1 when open; -1 (and the error line) when BASS refuses the file.
    INT32 open(const o_str& file_name) override;
    // Prepares the driver's BASS output (streams play on it).
    void set_device(INT32 index) override;
    void set_loop(bool on) override;
    void set_volume(FLOAT32 v) override;
    void set_pan(FLOAT32 p) override;
    void set_position(FLOAT32 seconds) override;
    FLOAT32 get_position() override;
    void play() override;
    void pause() override;
    void stop() override;
    INT32 get_state() override;

    c_sound* driver = nullptr;  // the driver that made it (not owned)
    UINT32 stream = 0;          // the BASS stream, 0 when none
};

// A PCM WAV file in a sound buffer of the DirectSound driver's output.
class c_sound_player_ds : public c_sound_player {
public:
    explicit c_sound_player_ds(c_sound_directsound* driver = nullptr) : driver(driver) { init(); }
    ~c_sound_player_ds() override;
    void init() override;
    // 0 when open; -1 without an output device, for a file that can't be
    // read, that is no PCM WAV, whose decoder helper ended on it (or ended
    // on it before and the file has not changed), or whose buffer can't be
    // made; each said in one line naming the file.
    INT32 open(const o_str& file_name) override;
    // Prepares the driver's output `index` and plays through it.
    void set_device(INT32 index) override;
    void set_loop(bool on) override;
    void set_volume(FLOAT32 v) override;
    void set_pan(FLOAT32 p) override;
    void set_position(FLOAT32 seconds) override;
    FLOAT32 get_position() override;
    void set_speed(FLOAT32 factor) override;
    void play() override;
    void pause() override;
    void stop() override;
    INT32 get_state() override;

    c_sound_directsound* driver = nullptr;  // the driver that made it (not owned)
    audio_output* device = nullptr;         // the output device it plays through (not owned)
    audio_output_buffer* buffer = nullptr;  // owned
    INT32 bytes_per_second = 0;
    INT32 file_rate = 0;  // the open file's own sample rate (Hz); speed factors scale it
};
