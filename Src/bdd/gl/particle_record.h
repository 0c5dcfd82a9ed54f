#pragma once
// The particle record that the GL compute and the OpenCL particle modules
// keep in one CPU array and hand to the user's shaders and kernels, and its
// fill when the set (re)starts: the grid or the placers for the float4
// columns, then the per-record random values. The layout is an interface
// with user code and is fixed. View thread only.
#include "base/types.h"
#include "math/rand.h"

class c_obj_ui;
class c_placer;
class c_param_def;

// The two record sizes (bytes): short and full version.
constexpr UINT32 PARTICLE_SIZE_SHORT = 64;
constexpr UINT32 PARTICLE_SIZE_FULL = 112;

struct particle_short {
    FLOAT32 pos[4];
    FLOAT32 vel[4];
    FLOAT32 pos_b[4];
    FLOAT32 dum[4];
};
struct particle_full {
    FLOAT32 pos[4];
    FLOAT32 vel[4];
    FLOAT32 pos_b[4];
    FLOAT32 dum1, dum2, dum3, dum4;
    FLOAT32 accel[4];
    FLOAT32 pos_c[4];
    FLOAT32 mass, radius, life, life_over_one;
};
static_assert(sizeof(particle_short) == PARTICLE_SIZE_SHORT, "64-byte records");
static_assert(sizeof(particle_full) == PARTICLE_SIZE_FULL, "112-byte records");

// Float offsets of the columns inside a record.
enum particle_column : INT32 { COL_POS = 0, COL_VEL = 4, COL_POS_B = 8, COL_DUM = 12, COL_ACCEL = 16, COL_POS_C = 20 };

// The five placers of a module, by the column each fills.
enum particle_placer : INT32 { PLACER_POS, PLACER_POS_B, PLACER_VEL, PLACER_POS_C, PLACER_ACCEL, PARTICLE_PLACER_NB };

// The initial-value rows shared by both modules.
struct particle_init_values {
    bool grid_2d = false;
    INT32 nb_u = 256;
    bool mass_forced = false;
    FLOAT32 mass_value = 1;
    bool radius_forced = false;
    FLOAT32 radius_value = 1;
    bool dum_circle_centered = false;
    bool dum_forced[4] = {false, false, false, false};
    FLOAT32 dum_value[4] = {0, 0, 0, 0};
    FLOAT32 life_span = 1;
    FLOAT32 life_span_offset = 0;
};

// Where the two modules' fills differ.
struct particle_fill_order {
    // Placers after pos: pos_b then vel (OpenCL), else vel then pos_b (GL).
    bool pos_b_before_vel = false;
    // Draws per record: mass, radius, dum, life (OpenCL), else mass,
    // radius, life, dum (GL).
    bool life_last = false;
};

// A random value 0 .. 1 inclusive: a draw x 1/4294967295 in double, as float.
FLOAT32 particle_rand_unit(c_rand_lin& rand);

// Fills count records of stride bytes (64 or 112) at records. used_for_grid
// bounds the grid rows; size is the current model node's effective u, v and
// axis sizes. The records are not cleared first: what the array held stays
// where no step writes (a field placer reads pos_b as it is). Returns the
// grid width of this fill (nb_u).
INT32 particle_fill(void* records, UINT32 count, UINT32 stride, UINT32 used_for_grid,
                    const particle_init_values& values, c_placer* const placers[PARTICLE_PLACER_NB],
                    c_rand_lin& rand, const particle_fill_order& order, const FLOAT32 size[3]);

// Binds each placer to its group of the owner's table: rows gives, in placer
// order, the row of the group's title (-1: the table has no such group).
void particle_placers_attach(c_obj_ui* owner, c_placer* placers, const INT32 rows[PARTICLE_PLACER_NB]);

// The current model node's effective sizes (1, 1, 1 without one).
void particle_model_sizes(FLOAT32 size[3]);

// The table row whose name matches: letter by letter, a lower-case letter
// of name also matching its upper-case form, an underscore matching a
// blank, and the row may end in "..." or "->" after the name ("init_full"
// finds "Init Full..."). -1 when no row matches.
INT32 particle_row_by_name(const c_param_def* rows, INT32 row_nb, C_PCHAR name);
