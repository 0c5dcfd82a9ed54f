#pragma once
// The sound drivers: c_sound is the abstract driver (device lists, the sound
// inputs and players it made and owns, and the one sound-analysis object it
// keeps and updates); DirectSound, BASS and BASS ASIO derive from it. The
// sound master chooses the one in use. View thread only.
#include <list>
#include <vector>

#include "object/obj_link.h"
#include "object/obj_ui.h"
#include "platform/audio_device.h"

class c_sound_input;
class c_sound_player;
class c_snd_input;

// The sample-rate and sample-size options of every sound table.
extern const char* const sound_rate_names[7];
extern const char* const sound_bits_names[6];
// The largest float below 2^31: no upper bound on an Int32 row.
constexpr FLOAT32 SOUND_INT_MAX = 2147483520.0f;

class c_sound : public c_obj_ui {
public:
    static constexpr INT32 OUTPUT_NB = 32;

    explicit c_sound(c_factory_base* factory);
    // Releases the inputs and the players; the analysis objects stay.
    ~c_sound() override;
    // Abstract factory "sound", label "Sound Settings".
    static c_factory_base* get_factory();

    void update() override;

    virtual c_sound_input* create_input_new() = 0;
    // "%s() unimplemented for class %s" and null in the base.
    virtual c_sound_player* create_player_new();
    virtual void refresh();
    // The inputs, then the players.
    virtual void release();
    virtual INT32 enumerate_device_out();
    virtual INT32 enumerate_device_in();
    // out_device_nb and in_device_nb from the two enumerations.
    virtual void activate();
    virtual bool open_control_panel();
    // Prepares output device `index` (0 the default one) once.
    virtual void init_output(INT32 index);

    // With exactly one analysis object nothing; otherwise every one is
    // closed and deleted and a new one made, under the master's parent.
    void update_snd_inputs();
    // The analysis object that serves channel (1-based) over all of them.
    c_snd_input* get_by_channel(INT32 channel);
    // Stops, unlists and deletes the player; true (also for null).
    bool release_player(c_sound_player* player);
    void release_inputs();
    void release_players();
    // Closes and deletes every analysis object.
    void delete_snd_inputs();

    INT32 out_device_nb = 0;
    INT32 in_device_nb = 0;
    INT32 channel_nb_asked = 0;
    bool output_ready[OUTPUT_NB] = {};
    INT32 in_device = 0;
    INT32 out_device = 0;
    INT32 in_channel_nb = 0;
    INT32 out_channel_nb = 0;
    INT32 in_sample_rate = 0;
    INT32 in_bits = 0;
    INT32 out_sample_rate = 0;
    INT32 out_bits = 0;
    std::list<c_sound_input*> inputs;
    // The analysis objects it keeps; one deleted elsewhere reads null.
    std::vector<c_obj_link<c_snd_input>> snd_inputs;
    std::list<c_sound_player*> players;
    // Counts the activations (device enumerations): an analysis object whose
    // input did not start tries again once the devices were listed anew.
    INT32 activation_count = 0;

protected:
    // Points the 14 rows of the BASS and DirectSound table at the fields.
    void bind_common_rows();
};

// BASS: recording inputs, devices listed through the BASS binder.
class c_sound_bass : public c_sound {
public:
    static constexpr INT32 PARAM_NB = 14;
    c_sound_bass();
    ~c_sound_bass() override;
    static c_factory_base* get_factory();
    void param_bind() override;

    c_sound_input* create_input_new() override;
    // A BASS file-stream player.
    c_sound_player* create_player_new() override;
    INT32 enumerate_device_out() override;
    INT32 enumerate_device_in() override;
    void init_output(INT32 index) override;
};

// DirectSound, over the platform's sound devices: a device id stands for a
// GUID.
class c_sound_directsound : public c_sound {
public:
    static constexpr INT32 PARAM_NB = 14;
    c_sound_directsound();
    ~c_sound_directsound() override;
    static c_factory_base* get_factory();
    void param_bind() override;

    c_sound_input* create_input_new() override;
    // A player of a WAV file on one of this driver's outputs.
    c_sound_player* create_player_new() override;
    void release() override;
    INT32 enumerate_device_out() override;
    INT32 enumerate_device_in() override;
    void init_output(INT32 index) override;
    // The k-th (1-based) device of the last enumeration; null for 0 or
    // beyond the list.
    const audio_device_id* get_output_guid(INT32 k) const;
    const audio_device_id* get_input_guid(INT32 k) const;

    audio_output* outputs[OUTPUT_NB] = {};
    bool enumerating_input = false;
    std::vector<audio_device_id> capture_guids;
    std::vector<audio_device_id> output_guids;

private:
    void release_outputs();
};

// BASS ASIO: capture only; shows the rate and input latency measured by the
// input's start.
class c_sound_bass_asio : public c_sound {
public:
    static constexpr INT32 PARAM_NB = 17;
    c_sound_bass_asio();
    ~c_sound_bass_asio() override;
    static c_factory_base* get_factory();
    void param_bind() override;

    c_sound_input* create_input_new() override;
    INT32 enumerate_device_out() override;
    bool open_control_panel() override;
    void release() override;

    INT32 latency_in = 0;
    INT32 latency_out = 0;
    FLOAT32 rate = 0;
};

// The line of a DirectSound-style result ("Direct Sound error unknown by
// Quorvel" for any other), and the caller's text then that line as errors.
C_PCHAR ds_error_text(INT32 result);
void ds_print_error(INT32 result, C_PCHAR text);
