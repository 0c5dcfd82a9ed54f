#pragma once
// The spot pattern simulation: reaction-diffusion on a grid of at most
// 512 x 512 cells (rows 512 floats apart) in two models sharing the fields
// and the parameters: model 1, five fields of two cross-coupled activators;
// model 2, the two-field spot model with a per-cell beta held in field C.
// Both start at their equilibrium disturbed by the C generator. The fields
// are shown as, and loaded from, RGBA 8-bit pixels. One process-wide
// simulation; view thread only.
#include "base/types.h"

constexpr INT32 SPOT_GRID = 512;

enum spot_field : INT32 {
    SPOT_A = 0, SPOT_B, SPOT_C, SPOT_D, SPOT_E, SPOT_R,
    SPOT_DA, SPOT_DB, SPOT_DC, SPOT_DD, SPOT_DE,
    SPOT_FIELD_NB
};

struct spot_params {
    FLOAT32 rate = 0;             // model 1: decay of A, B; model 2: reaction speed (x 1/16)
    FLOAT32 diffusion = 0;        // model 1: of A, B; model 2: of A (halved)
    FLOAT32 inhibitor_decay = 0;  // model 1: decay of C, start values
    FLOAT32 coupling = 0;         // model 1: decay of D, E and their production
    FLOAT32 diffusion2 = 0;       // model 1: of D, E; model 2: of B (halved)
    FLOAT32 noise = 0;            // model 1: amplitude of R
    FLOAT32 beta = 0;             // model 2: base value of beta (field C)
    FLOAT32 beta_range = 0;       // model 2: half-width of beta's spread
    FLOAT32 a_start = 0;          // model 2: start value of A
    FLOAT32 b_start = 0;          // model 2: start value of B
};

struct spot_state {
    INT32 width = 0;    // W, from the simulation image at start (<= 512)
    INT32 height = 0;   // H
    FLOAT32* fields[SPOT_FIELD_NB] = {};  // 512 x 512 floats each, made on first use
    INT32 model = 0;    // 1 or 2; 0 before the first start
    INT32 display = 0;  // the field shown: 1 A .. 5 E
    UINT32 iteration = 0;
    spot_params p;
};
extern spot_state g_spots;

// Cell (x, y) of a field.
inline FLOAT32& spot_at(INT32 field, INT32 x, INT32 y)
{
    return g_spots.fields[field][y * SPOT_GRID + x];
}

// The eleven arrays (tag "MALLOC"); false when they can't be had.
bool spot_alloc();
// Frees them (tag "n_spots::deinit").
void spot_deinit();
// W x H, the model (1 when five_field, else 2) with its parameters, the
// display (1 or 2), counter 0, then the start values. False, with nothing
// changed, for a size outside 1 .. 512 or when the arrays can't be had.
bool spot_start(INT32 width, INT32 height, bool five_field);
// The start values of the current model (semi_equilibria); "bad case in
// semi_equilibria" for another model.
void semi_equilibria();
// One step of model 1 / model 2.
void semi_equilibria_step_fields();
void semi_equilibria_step_spots();
// 20 steps of the current model (none for another model), counter += 20,
// then the debug line "iteration %d".
void semi_equilibria_iterate();
// The displayed field as grey pixels (g, g, g, 255) into an RGBA 8-bit
// buffer of W x H pixels at the given row stride, stretched from its minimum
// to its maximum ("min max diff: %f %f %f"): true when written; false with
// "bad switch in compute: %d" for a display selector outside 1 .. 5.
bool semi_equilibria_show_rgba(UINT8* pixels, INT32 stride);
// Field C from the brightness of W x H RGBA 8-bit pixels: ((r + g + b) x
// 0.0013020834 - 0.5) x beta_range x 2 + beta.
void spot_load_rgba(const UINT8* pixels, INT32 stride);
