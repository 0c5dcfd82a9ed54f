#pragma once
// The sound wave module ("Sound Wave"): plays one sound file through a
// player of the sound master's current driver, with play, stop, restart,
// loop, jump, volume, pan and speed as parameters and the playing time,
// the state and the file's information as read-outs. It draws nothing.
// View thread only.
#include "base/o_str.h"
#include "bdd/bdd.h"

class c_print_repeat;
class c_sound;
class c_sound_player;

// The repeat rule of the module's errors: "could not get sound player",
// asked every frame while there is no driver, is printed once, then counted.
c_print_repeat& snd_wave_error_repeat();

class c_bdd_snd_wave : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 19;

    explicit c_bdd_snd_wave(c_factory_base* factory = get_factory());
    ~c_bdd_snd_wave() override;
    static c_factory_base* get_factory();

    void update() override;
    void draw() override {}
    // Unknown state, no file information, no player.
    void param_init_done() override;
    void param_attach() override;
    // After the module's file was read: drops the player and names the file
    // relative to the default folder; 0.
    INT32 load_do_after(C_PCHAR fname) override;
    void alloc() override {}
    // Stops and deletes the player through the current driver; none after.
    void dealloc() override;
    // A wave file loaded into the layer: set_wave_file; 0.
    INT32 load_data(C_PCHAR fname) override;
    // Drops the player and takes the file (relative to the default folder).
    void set_wave_file(C_PCHAR name);

    INT32 device_index = 0;
    INT32 status = 0;  // 0 Stopped, 1 Playing, 2 Paused, 3 Playing and looping, 4 Error, 5 Unknown
    bool play = false;
    bool started = false;  // this module started playback and waits for its end
    bool trig_start = false;
    bool trig_restart = false;
    bool trig_stop = false;
    bool loop = false;
    FLOAT32 freq = 0;
    INT32 position = 0;  // kept with its row; selects nothing
    FLOAT32 time = 0;
    FLOAT32 jump_to = 0;
    FLOAT32 volume = 0;
    FLOAT32 pan = 0;
    o_str loaded_name;    // the file the player has open
    o_str wave_filename;  // the file to play
    FLOAT32 duration = 0;
    INT32 sample_rate = 0;
    INT32 sample_bits = 0;
    INT32 channel_nb = 0;
    // Null until made; cleared by the player's own deletion when a driver
    // release deletes it, so a new one is made at the next update.
    c_sound_player* player = nullptr;
    c_sound* player_driver = nullptr;  // the driver that made the player
    bool info_valid = false;

private:
    // Makes the player on the master's current driver; false (and the
    // error line, under the repeat rule) when there is no driver or it
    // makes none.
    bool make_player();
};
