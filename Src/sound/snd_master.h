#pragma once
// snd::c_snd_master: the one object that chooses the sound driver. The
// device start-up makes it under the trackers node; its update, while
// active, applies a change of driver, enumerates the devices again when
// asked and steps the driver. It keeps every driver it made (switching back
// reactivates one), the input that all analysis objects share, and the
// master volume and pan. View thread only.
#include "object/obj_ui.h"

class c_sound;
class c_sound_directsound;
class c_sound_bass;
class c_sound_bass_asio;
class c_sound_input;
class c_sound_player;
class c_snd_input;

namespace snd {

// Driver codes: the options of lib_asked and lib_used.
enum lib_code : INT32 { lib_none = 0, lib_directsound = 1, lib_bass = 2, lib_bass_asio = 3 };

class c_snd_master : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 11;

    c_snd_master();
    // Closes the analysis objects, deletes the shared input and the drivers,
    // drops the master's use of the BASS library.
    ~c_snd_master() override;
    // Registry name "snd_master", label "Sound Master", extension
    // "snd_master".
    static c_factory_base* get_factory();
    // The master the sound layer serves (the first one made; null when none).
    static c_snd_master* instance;

    void param_bind() override;
    void param_attach() override;
    void update() override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;

    // The driver in use, after applying a change of lib_asked; null before
    // any choice and once "No" released the one in use.
    c_sound* get_sound();
    // The shared input, made through the current driver when there is none.
    c_sound_input* get_input();
    c_sound_player* create_player(INT32 device_index);
    bool release_player(c_sound_player* player);
    // The kept drivers that still exist (the environment's teardown may
    // have destroyed them before the master): DirectSound, BASS, BASS ASIO.
    c_sound* kept_driver(INT32 k) const;
    // Removes an analysis object that goes from every kept driver's list.
    void forget_snd_input(const c_snd_input* s);

    c_sound* sound = nullptr;
    c_sound_directsound* sound_ds = nullptr;
    c_sound_bass* sound_bass = nullptr;
    c_sound_bass_asio* sound_bass_asio = nullptr;
    INT32 lib_asked = 0;
    INT32 lib_used = 0;
    FLOAT32 volume = 0;
    FLOAT32 pan = 0;
    UINT8 enum_trig = 0;
    c_sound_input* input = nullptr;

private:
    INT32 sub_files(C_PCHAR fname, bool load);
    INT32 bass_loads = 0;     // loads of the library by this master
    UINT32 driver_ids[3] = {0, 0, 0};  // object ids of the kept drivers
    // A choice whose driver could not be taken (its library missing): not
    // tried again every frame, only when chosen anew or when the devices
    // are to be listed again; -1 when none.
    INT32 failed_choice = -1;
};

}  // namespace snd
