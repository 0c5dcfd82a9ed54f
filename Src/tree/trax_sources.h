#pragma once
// The sources the traxs read in other subsystems, reached through services
// that those subsystems set at start. While an entry is null its source is
// absent and the trax gives 0 (or the empty text). View thread only.
#include "base/types.h"

class c_trax;

// The multiple render node being drawn.
struct trax_multiple_node {
    INT32 index = 0, count = 0;
    INT32 index_u = 0, index_v = 0, index_w = 0;
    INT32 nb_u = 0, nb_v = 0, nb_w = 0;
    FLOAT32 step_u = 0, step_v = 0, step_w = 0;
    FLOAT32 params[16] = {};
};

class c_img_2d;
class c_obj_ui;

struct trax_source_services {
    // The current multiple node, null when none.
    const trax_multiple_node* (*multiple_current)() = nullptr;
    // Data grid g (0 .. 7) cells by row and column: whether it holds a number,
    // its number, its text (null for a missing cell), writing a number
    // (creating the row), whether the grid changed.
    bool (*grid_is_number)(INT32 g, INT32 row, INT32 column) = nullptr;
    double (*grid_get_number)(INT32 g, INT32 row, INT32 column) = nullptr;
    C_PCHAR (*grid_get_text)(INT32 g, INT32 row, INT32 column) = nullptr;
    void (*grid_set_number)(INT32 g, INT32 row, INT32 column, double value) = nullptr;
    bool (*grid_is_changed)(INT32 g) = nullptr;
    // Curve editor n (1 .. 128), control key, column 0 .. 2 (-1: the first
    // column) at the editor's position, or at a phase when at_phase; by name.
    bool (*curve_key_value)(INT32 n, INT32 key, INT32 column, bool at_phase, double phase, FLOAT32& out) = nullptr;
    bool (*curve_key_value_by_name)(INT32 n, C_PCHAR name, FLOAT32& out) = nullptr;
    // Whether curve editor n exists; its key value at its position.
    bool (*curve_editor_exists)(INT32 n) = nullptr;
    FLOAT32 (*curve_key_cur_value)(INT32 n) = nullptr;
    // Whether motion-capture channel `channel` exists; its current point
    // `point` (false when not loaded or no such point).
    bool (*mocap_channel_exists)(INT32 channel) = nullptr;
    bool (*mocap_point)(INT32 channel, INT32 point, FLOAT32 xyz[3]) = nullptr;
    // MIDI velocity of (channel 1 .. 16, note 1 .. 512).
    FLOAT32 (*midi_velocity)(INT32 channel, INT32 note) = nullptr;
    // NEAT: with NEAT done through MIDI, the MIDI controller table's entry
    // (channel 1 .. 16, number 1 .. 512); otherwise value number (1-based)
    // of NEAT device channel (1 or 2, else 0).
    FLOAT32 (*neat_get_value)(INT32 channel, INT32 number) = nullptr;
    // TOASTER output n (1 .. 16); false without the device.
    bool (*toaster_value)(INT32 index, FLOAT32& out) = nullptr;
    // The network: running, a received trax value (channel and number 1 .. 128),
    // the host id, the machine and group names. False/null without a network.
    bool (*net_running)() = nullptr;
    FLOAT32 (*net_trax_value)(INT32 channel, INT32 number) = nullptr;
    bool (*net_host_id)(UINT32& out) = nullptr;
    C_PCHAR (*net_machine)() = nullptr;
    C_PCHAR (*net_group)() = nullptr;
    // The sound input holding a channel: the mean band level between lo and
    // hi (result <= 0 is an error code), its beat level; false without input.
    bool (*sound_band)(INT32 channel, FLOAT32 lo, FLOAT32 hi, FLOAT32& level, INT32& result) = nullptr;
    bool (*sound_beat)(INT32 channel, FLOAT32& out) = nullptr;
    // Image index of the 2D image bank (-1 current): what 7 is its width times
    // its stored ratio factor; false: no value (0).
    bool (*image_value)(INT32 index, INT32 what, FLOAT32 u, FLOAT32 v, double& out) = nullptr;
    // The current video texture: what 0 .. 4 channel of its image number at
    // (u, v), 5 image index, 6 new image; false without video texture.
    bool (*video_value)(INT32 image, INT32 what, FLOAT32 u, FLOAT32 v, double& out) = nullptr;
    // Member name of a 3D-object module (member 1-based); null when none.
    C_PCHAR (*object_member_name)(INT32 module, INT32 member) = nullptr;
    // The 2D bank's image at index (0-based) once read; null when none.
    c_img_2d* (*image_loaded)(INT32 index) = nullptr;
    // The script value of a Lua trax: the function `name` called for trax t.
    double (*lua_trax)(c_obj_ui* t, C_PCHAR name) = nullptr;
    // The current view camera's position; false when none.
    bool (*camera_position)(FLOAT32 xyz[3]) = nullptr;
};
extern trax_source_services trax_source_service;

// The raw value of a source type (29 to 41, 63 to 90, 95 to 112, 116 to 119,
// 129 to 158, 173 to 181, 183, 184) for a trax; phase is the trax's phase
// when the type uses one. May set the trax's text result. False for any
// other type.
bool trax_source_value(c_trax* trax, double phase, double& v);
// After the output stage: the storing types (63, 65, 79, 80, 81) keep the
// written value w.
void trax_source_store(c_trax* trax, FLOAT32 w);
// The real-name table (NAME_REAL_SET / NAME_REAL); false when missing.
bool trax_name_real_get(C_PCHAR name, double& out);
void trax_name_real_set(C_PCHAR name, double value);
