#pragma once
// c_placer: the point placer embedded by value in the modules that make
// points (particles, boids, GPU particles). It writes points in its own unit
// cube (each coordinate -0.5 .. 0.5) plus a fourth value w, by one of sixteen
// kinds: the origin, random in a cube or ball, random kept by an image
// channel or a noise mask, a script function, or a noise field at given
// positions. Its 22 parameters live in the owner's table under the owner's
// prefix (PLACER_ROWS). View thread only.
#include "base/o_str.h"
#include "base/types.h"
#include "image/img_hold.h"
#include "math/rand.h"
#include "object/obj.h"

class c_obj_ui;
class c_img_2d;

// The generator every placer and the particle modules draw from (state 8 at
// start, never reset). View thread.
extern c_rand_lin placer_rand;
// A draw of placer_rand in 0 .. 1 (the value / 4294967295).
FLOAT32 placer_rand_unit();

// The script side of the kind "LUA": calls the global function `name` with
// one integer and writes its four results to out; zeros when the name is no
// function or the call fails. Set by the script folder at start; while null
// the kind writes zeros.
extern bool (*placer_lua_fn_call)(C_PCHAR name, INT32 index, FLOAT32* out);

// The placement kinds ("type").
enum placer_kind : INT32 {
    PLACER_ORIGIN = 0,
    PLACER_RANDOM = 1,
    PLACER_RED = 2,
    PLACER_GREY = 6,
    PLACER_TURBULENCE = 7,
    PLACER_FRACTALSUM_IMPROVED = 10,
    PLACER_LUA = 11,
    PLACER_FIELD_TURBULENCE = 12,
    PLACER_FIELD_FRACTALSUM_IMPROVED = 15,
    PLACER_KIND_NB = 16,
};
// The kind names, in value order, ending with null.
extern const char* const placer_kind_names[];

class c_placer : public c_obj {
public:
    static constexpr INT32 PARAM_NB = 22;

    c_placer() = default;
    ~c_placer() override;
    c_placer(const c_placer&) = delete;
    c_placer& operator=(const c_placer&) = delete;

    // Points the owner's parameters index + 1 .. index + 22 at the fields
    // (the two group titles stay unbound) and adds 22 to index. Rows the
    // owner lacks are skipped.
    void attach_params(c_obj_ui* owner, INT32& index);
    // The derived values, and for the image kinds the image and the
    // rectangle of its pixels that pass the window. Before every placement.
    void update();
    // count points, point i to out + i x out_stride (x, y, z, w); the field
    // kinds read point i's position at in + i x in_stride. False for an
    // unknown kind, for the image kinds without a usable image, and
    // try_always when a point ran out of tries.
    bool place_points(INT32 count, FLOAT32* out, INT32 out_stride, const FLOAT32* in, INT32 in_stride);
    // One point into out[0..3]; the field kinds read the position from out
    // itself. index goes to the script function of "LUA".
    bool place_one(INT32 index, FLOAT32* out);
    // The noise-masked placement of the kinds 7 to 10.
    bool place_noise(INT32 count, FLOAT32* out, INT32 out_stride);
    // Empty for "Origin"; else the kind's name, " Sphere" when sphere is
    // set, and for the image kinds a blank and bind.
    void get_name(o_str& text) const;

    // --- parameters (the owner's rows bind to them)
    INT32 type = PLACER_RANDOM;
    o_str lua_fn;
    bool use_min_max = false;
    bool outside = false;
    INT32 try_max = 100;
    bool try_always = false;
    FLOAT32 min = 0, max = 1;
    FLOAT32 offset_u = 0, offset_v = 0, offset_axe = 0;
    FLOAT32 scale_u = 1, scale_v = 1, scale_axe = 1;
    FLOAT32 scale_factor = 1;
    INT32 harmonique_nb = 1;
    FLOAT32 phase_speed = 0;
    bool sphere = false;
    INT32 bind = 0;
    bool uv_clamped = false;

    // --- derived by update
    FLOAT32 value_low = 0, value_high = 1;
    FLOAT32 value_inv_span = 1;
    FLOAT32 cube_offset[3] = {-0.5f, -0.5f, -0.5f};
    FLOAT32 cube_scale[3] = {1, 1, 1};
    c_img_hold<c_img_2d> img;  // the bank's, held from the update
    bool img_ready = false;
    FLOAT32 img_rect[4] = {0, 0, 1, 1};  // u min, v min, u max, v max

private:
    bool passes(FLOAT32 v) const;
    void draw_random(FLOAT32* out) const;
    bool place_image(INT32 count, FLOAT32* out, INT32 out_stride);
    void place_field(const FLOAT32* position, FLOAT32* out) const;
};

// The 22 rows of a placer in an owner's table (see bdd/bdd_rows.h), names
// made of the owner's prefix P (a string literal) and the field's name. The
// storage is null: attach_params binds them.
#define PLACER_ROWS(ROW, P) \
    ROW(nullptr, Symbolic, P "type", 0, 1, 0, 15, placer_kind_names, 0) \
    ROW(nullptr, Bool, P "sphere", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, P "Emission_Mask...", 15, 0, 0, 0, nullptr, 0) \
    ROW(nullptr, Int32, P "bind", 1, 0, 0, bdd_rows::I_MAX, nullptr, 0) \
    ROW(nullptr, Fp32, P "min", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Fp32, P "max", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Bool, P "use_min_max", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Bool, P "outside", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Int32, P "try_max", 1000, 100, 1, 65536, nullptr, 0) \
    ROW(nullptr, Bool, P "try_always", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Fp32, P "offset_u", 1, 0, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Fp32, P "offset_v", 1, 0, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Fp32, P "offset_axe", 1, 0, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Fp32, P "scale_u", 0, 1, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Fp32, P "scale_v", 0, 1, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Fp32, P "scale_axe", 0, 1, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Fp32, P "scale_factor", 0, 1, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Bool, P "uv_clamped", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, P "Turbulence...", 3, 0, 0, 0, nullptr, 0) \
    ROW(nullptr, Int32, P "harmonique_nb", 2, 1, 1, 32, nullptr, 0) \
    ROW(nullptr, Fp32, P "phase_speed", 1, 0, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(nullptr, Reference, P "lua_fn", 0, 0, 0, 0, nullptr, 0)
