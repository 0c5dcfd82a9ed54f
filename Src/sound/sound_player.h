#pragma once
// The base of the sound players: one sound file played on the driver's
// output. The players of each driver derive from it; the base opens
// nothing and reports the error state.
#include "base/o_str.h"
#include "base/obj_base.h"
#include "base/types.h"

class c_sound_player : public c_obj {
public:
    c_sound_player() = default;
    ~c_sound_player() override = default;
    virtual void init() {}
    virtual void reserved_a() {}
    virtual void reserved_b() {}
    // 0 when the file opened; the base opens nothing (-1).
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
    INT32 channels = 0;
};
