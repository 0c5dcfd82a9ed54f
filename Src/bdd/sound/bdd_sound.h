#pragma once
// The sound visualisation module ("sound visualization"): a table of rows x
// columns of values taken from a sound input (its spectrum, its spectrum
// bands or its newest samples), from MIDI (control values or note
// velocities) or from the first data grid. Each new capture block adds a
// row; the table is drawn as one segment per value, or as one copy of the
// layer's multiple node per value, sized by the value. The MIDI stores and
// the data grid live above this folder: they are reached through
// bdd_sound_source, set at start by the network and the module tree.
// View thread only.
#include "bdd/bdd_multiple.h"

class c_print_repeat;
class c_snd_input;

// What the module reads above its own layer. Null entries read 0.
struct bdd_sound_sources {
    // The MIDI control value of (channel 1 .. 16, control 1 .. 512).
    FLOAT32 (*midi_control)(INT32 channel, INT32 control) = nullptr;
    // The note velocity of (channel 1 .. 16, note 1 .. 512).
    FLOAT32 (*midi_velocity)(INT32 channel, INT32 note) = nullptr;
    // The first data grid's number at (row, column), 0-based; false when
    // there is no grid, no such cell or the cell holds no number.
    bool (*grid_number)(INT32 row, INT32 column, double* out) = nullptr;
};
extern bdd_sound_sources bdd_sound_source;

// The repeat rule of the module's lines ("Could not read data" while a
// read fails, "Not a number" while a value is not finite, both asked every
// frame): printed once a site, then counted.
c_print_repeat& bdd_sound_error_repeat();

class c_bdd_sound : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 24;
    // Data sources (`type`).
    enum : INT32 {
        SOUND_SPECTRUM_RAW = 0,
        SOUND_SPECTRUM_LINEAR = 1,
        SOUND_SPECTRUM = 2,
        SOUND_WAVE = 3,
        MIDI_CONTROL = 4,
        MIDI_VELOCITY = 5,
        TRAX_CSV_FILE = 6,
    };
    // Columns of the MIDI types at most.
    static constexpr INT32 MIDI_COL_MAX = 512;
    // A value that is not finite counts as this against its column's maximum.
    static constexpr FLOAT32 NOT_FINITE_VALUE = 1e7f;

    explicit c_bdd_sound(c_factory_base* factory = get_factory());
    // Frees the table and the column arrays.
    ~c_bdd_sound() override;
    static c_factory_base* get_factory();

    void update() override;
    void param_attach() override;
    void alloc() override {}
    void dealloc() override {}
    // One copy of the multiple node per value.
    void draw_multiple() override;
    // One glBegin of the render node's primitive per row, two vertices per
    // value (its base and its top).
    void draw_single() override;

    // The column count of the current type for the input (null for the
    // types without one): 0 for a type outside 0 .. 6.
    INT32 column_count(const c_snd_input* in) const;
    // The value of column k through its running maximum (use_max).
    FLOAT32 process_max(FLOAT32 v, INT32 k);
    // The table row that display row j shows.
    INT32 display_row(INT32 j) const;

    bool data_valid = false;
    INT32 type = 0;
    bool draw_loop = false;
    bool use_max = false;
    INT32 col_start = 0;
    INT32 col_nb = 0;
    INT32 cols = 0;
    INT32 row_nb = 0;
    INT32 rows = 0;
    INT64 table_capacity = 0;
    FLOAT32* table = nullptr;
    bool cylinder = false;
    FLOAT32 origin[3] = {};
    FLOAT32 size[3] = {};
    FLOAT32 offset[3] = {};
    FLOAT32 direction[3] = {};
    INT32 strobe = 0;
    INT32 strobe_count = 0;
    INT32 channel = 1;
    INT32 channel_in_use = 0;
    c_snd_input* input = nullptr;
    INT32 col_capacity = 0;
    INT32 col_count = 0;
    FLOAT32* col_max = nullptr;
    FLOAT32* col_inverse = nullptr;
    INT32 newest_row = 0;

private:
    // The axes of the drawing and the model's sizes: rows, columns, value.
    struct layout {
        INT32 row_axis = 0, col_axis = 1, value_axis = 2;
        FLOAT32 u = 1, v = 1, w = 1;
        FLOAT32 du = 0, dv = 0;
        FLOAT32 row_centre(const FLOAT32* o, INT32 j) const { return o[row_axis] - u / 2 + du / 2 + j * du; }
        FLOAT32 col_centre(const FLOAT32* o, INT32 k) const { return o[col_axis] - v / 2 + dv / 2 + k * dv; }
    };
    layout get_layout() const;
    // Points the channel row's link at the input's parameters (none: cleared).
    void attach_channel_link();
    // Fills the newest row (the whole table for the data grid); false when a
    // sound read failed.
    bool fill_row(FLOAT32* row);
    // The value at table row r, column k through use_max.
    FLOAT32 value_at(INT32 r, INT32 k);
};
