#pragma once
// Three render-state nodes of a layer that put textures on the GL texture
// units:
// - c_texturing ("texturing"): owns three texture units that texture GL
//   units 1, 2 and 3 next to the layer's main texture on unit 0;
// - c_texture_unit ("texture_unit"): one unit: a 1D colour table, a 2D bank
//   slot (bank 6: an output of the frame-buffer objects) or a 3D bank slot,
//   and a mapping child that says how it is mapped;
// - c_tex_anim ("tex_anim"): steps the layer's 2D texture through a range of
//   bank slots over time and publishes the image index and phase that
//   modules read to texture several elements differently.
// Each class has a process-wide current node (the one in force for the layer
// being drawn) and a global default. The mapping node and the image uploads
// belong to the rendering and image layers: they are reached through
// texturing_service (an upload asked while its entry is empty is skipped,
// said at verbose level). The animation runs on the program clock
// (base/clock.h). View thread only, with the GL context current.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"

// What these nodes use of the mapping node (c_map) and of the image layer,
// filled by their owners. A missing entry does nothing (a missing mapping
// has no texture mode).
struct texturing_services {
    // The mapping child of a texture unit, made under the unit; null: none.
    c_obj_ui* (*map_create)(c_obj_ui* parent) = nullptr;
    // The mapping's texture mode: 0 none, 1 1D, 2 2D, 3 3D.
    INT32 (*map_mode)(c_obj_ui* map) = nullptr;
    // The mapping's exclusion flag (read by the "several" rule).
    bool (*map_excluded)(c_obj_ui* map) = nullptr;
    // The mapping's feedback texture is in use (its last update found it
    // asked for, allowed and in the frame's first drawing pass).
    bool (*map_feedback_active)(c_obj_ui* map) = nullptr;
    // The mapping's texture parameters on the bound texture of a dimension
    // (c_map::apply_tex_params_1d / _2d / _3d).
    void (*map_apply_tex_params)(c_obj_ui* map, INT32 dimension) = nullptr;
    // The mapping's short description.
    void (*map_caption)(c_obj_ui* map, o_str& out) = nullptr;
    // The mapping node in force; null when none.
    c_obj_ui* (*map_current)() = nullptr;
    // The bank slot that the current mapping uses for its mode; -1 none.
    INT32 (*tex_index_for_map)() = nullptr;
    // One of the built-in 1D colour tables as the bound 1D texture.
    void (*bind_colortable_1d)(INT32 index) = nullptr;
    // A 2D bank slot loaded if needed and uploaded to its texture (bound).
    void (*load_and_upload_2d)(INT32 slot) = nullptr;
    // A 3D bank slot's texture bound (uploaded when needed).
    void (*bind_tex_3d)(INT32 slot) = nullptr;
};
extern texturing_services texturing_service;

class c_texture_unit : public c_obj_ui {
public:
    explicit c_texture_unit(c_factory_base* factory = get_factory());
    ~c_texture_unit() override;
    // Registry name "texture_unit", label "Texture Unit", extension "tex_unit".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 8;
    static constexpr INT32 BANK_FBO = 6;

    // Nothing when inactive; the effective slot; with "mapping" the GL unit
    // made current and the mapping child updated.
    void update() override;
    void param_bind() override;
    void param_attach() override;
    void param_update_flags() override;
    INT32 save_do_after(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    // The file is written even with every row at its default: the files
    // saved with it are read back only beside it.
    bool save_when_empty() override { return true; }

    // The effective 2D slot into bind_2d_out: bank 6 takes the frame-buffer
    // output of bind_2d when one was written, otherwise (and for any other
    // bank) bind_2d + bank_2d x the 2D bank's sub-bank size.
    INT32 compute_slot();
    // The comments of bind_2d_out, bank_2d and mapping.
    void refresh_comments();
    // The mapping's texture mode (0 without mapping child).
    INT32 map_mode() const;

    // "Fbo Prev Color 0" .. "Fbo Prev Color 7", "Fbo Prev Depth",
    // "Fbo Prev Stencil"; null for 8 .. 15 and outside 0 .. 17.
    static C_PCHAR fbo_output_name(INT32 output);

    // Parameters.
    INT32 bind_1d = 0;
    INT32 bank_2d = 0;
    INT32 bind_2d = 0;
    INT32 bind_2d_out = 0;
    INT32 bind_3d = 0;
    bool mapping = true;
    // The GL unit (1 .. 3 when made by c_texturing, 0 alone).
    INT32 unit = 0;
    // The mapping child it made; null once it is gone (the object model's
    // teardown may take it first).
    c_obj_link<c_obj_ui> map;
};

class c_texturing : public c_obj_ui {
public:
    explicit c_texturing(c_factory_base* factory = get_factory());
    ~c_texturing() override;
    // Registry name "texturing", label "Texturing", extension "texturing".
    static c_factory_base* get_factory();
    static constexpr INT32 UNIT_NB = 3;

    void update() override;
    void draw() override;
    void param_bind() override;
    void param_attach() override;
    INT32 save_do_after(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    // The file is written even with every row at its default: the files
    // saved with it are read back only beside it.
    bool save_when_empty() override { return true; }

    // The digits of the active units in order ("13").
    void caption(o_str& out) const;
    // The file of unit k (1 .. 3): the path, ".", the unit extension, "_k".
    static void unit_file_name(o_str& out, C_PCHAR fname, INT32 k);

    c_texture_unit* units[UNIT_NB] = {nullptr, nullptr, nullptr};

    static c_texturing* current;
    static c_texturing* global_default;
    // The node that was current when the user-interface layer was updated.
    static c_texturing* ui;
    // The attribute stack's clearing of the current node.
    static void clear_current();

private:
    UINT32 unit_ids_[UNIT_NB] = {0, 0, 0};
    bool unit_active_dummy_[UNIT_NB] = {false, false, false};
};

class c_tex_anim : public c_obj_ui {
public:
    explicit c_tex_anim(c_factory_base* factory = get_factory());
    ~c_tex_anim() override;
    // Registry name "tex_anim", label "Texture Animation", extension "anim".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 14;

    // compute when "time_active" or "several_active" is on, else the
    // "several" flag cleared; the node becomes the current one.
    void update() override;
    void param_bind() override;

    // The frame range, the clock step, the phase outputs.
    void compute();
    // The frame range from start and stop alone.
    void compute_range();
    // The bank slot of a phase (its fractional part, +1 when negative),
    // kept inside the range between start and stop.
    INT32 frame_at(FLOAT32 phase) const;

    // Parameters.
    bool pingpong = false;
    INT32 start = 0;
    INT32 stop = 0;
    FLOAT32 frequency = 25;
    FLOAT32 phase_offset = 0;
    bool restart_trig = false;
    bool several_active = false;
    FLOAT32 several_step = 1;
    FLOAT32 phase = 0;
    INT32 image_index = 0;

    // State.
    INT32 first = 0;
    INT32 last = 0;
    INT32 count = 1;
    INT32 span = 0;
    double time_stored;  // the largest float at start
    double elapsed = 0;
    FLOAT32 accumulator = 0;
    FLOAT32 step_per_element = 0;
    FLOAT32 phase_copy = 0;
    bool several = false;

    static c_tex_anim* current;
    static c_tex_anim* global_default;
    // The node that was current when the user-interface layer was updated.
    static c_tex_anim* ui;
};

// The texture-coordinate settings of a mapping node that primitives compare
// between frames.
struct map_tex_coord_values {
    const void* generator = nullptr;
    bool modes[3] = {false, false, false};
    FLOAT32 values[4] = {0, 0, 0, 0};
    bool matrix = false;
    // With the matrix flag: three values times a common factor, two plain.
    FLOAT32 matrix_values[3] = {0, 0, 0};
    FLOAT32 matrix_factor = 1;
    FLOAT32 plain_values[2] = {0, 0};
};

class c_map_change_cache {
public:
    // True when the mapping's settings differ from those held; a mapping or
    // a cache with a generator object always counts as changed. The
    // generator is stored in every case.
    bool changed(const map_tex_coord_values& map);
    // Takes every setting of the mapping (the owner's refresh).
    void refresh(const map_tex_coord_values& map);

    const void* generator = nullptr;
    bool modes[3] = {false, false, false};
    FLOAT32 values[4] = {0, 0, 0, 0};
    bool matrix = false;
    FLOAT32 derived[5] = {0, 0, 0, 0, 0};

private:
    static void derive(const map_tex_coord_values& map, FLOAT32 out[5]);
};
