#pragma once
// c_bdd_tube_path: the tube module ("bdd_tube_path", "Tube", sub menu
// "Geometry"): a row of rings (c_circle) swept along a curve of a curve
// module or the track of one node of a motion-capture module, shaped ring by
// ring from scripts; only a window of rings around a movable centre is kept
// up to date and drawn (as lines, polygons, fans or the tube's sections).
// Also its OBJ export and the point set shared by every Tube. View thread
// only; the factory and the table are built before main.
#include <cstdio>
#include <memory>
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/object/tube_strips.h"
#include "object/obj_link.h"
#include "draw/curve_flat.h"

class c_guf;
class c_curve_3d;
class c_bdd_mocap;

// What the tube's strip drawing asks of the textures, the texture animation
// and the scripts; the program plugs them at start. A null entry reads as
// "nothing bound", "no animation", "no script".
struct tube_draw_services {
    // The bank slot bound on the current texture unit; -1 for none.
    INT32 (*bound_texture)() = nullptr;
    // Makes the bank slot current (loaded and uploaded when needed) and
    // applies the current mapping node's texture settings.
    void (*bind_texture)(INT32 slot) = nullptr;
    // With an active texture animation: the slot of its frame for that ring
    // index; false when none is active.
    bool (*tex_anim_frame)(INT32 ring, INT32* slot) = nullptr;
    // Calls the function fn of the qvk table with (id, ring, centre x, y, z)
    // while the module is the current object; nothing when fn is no
    // function there.
    void (*call_marker)(c_obj_ui* module, C_PCHAR fn, INT32 id, INT32 ring, const FLOAT32* center) = nullptr;
    // The curve module of a channel (1 .. 128); null when the channel holds
    // none.
    c_obj_ui* (*curve_module)(INT32 channel) = nullptr;
    // The curve of that index in a curve module, as the module holds it now;
    // null when there is no such curve. The tube asks it at each use, never
    // keeping the curve past the step that asked.
    c_curve_3d* (*curve_of)(c_obj_ui* module, INT32 index) = nullptr;
    // rows x points (u, v) pairs from the current mapping node, the u and v
    // steps multiplied by the factors.
    void (*uv_from_map)(FLOAT32* out, INT32 rows, INT32 points, FLOAT32 factor_u, FLOAT32 factor_v) = nullptr;
    // The layer being updated or drawn sends texture coordinates.
    bool (*textured)() = nullptr;
};
extern tube_draw_services tube_draw_service;

class c_bdd_tube_path : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 29;
    static constexpr INT32 RING_NB_MAX = 262144;

    explicit c_bdd_tube_path(c_factory_base* factory = get_factory());
    ~c_bdd_tube_path() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Once a frame: the source, the ring count and spacing, the allocation,
    // the build when something changed, then the window's rings
    // regenerated, deformed and given normals.
    void update() override;
    // Rings and settings for ring_nb rings, texture coordinates for the
    // effective segments; "can't allocate uvs for bdd_tube_path" when the
    // rings can't be had (nothing kept then).
    void alloc() override;
    void dealloc() override;
    // Every ring placed along the path at its s, its shape from the module's
    // and its own settings; the rebuild flag stays set without a source.
    void build();

    // The drawing (nothing while the rebuild flag is set).
    void draw_single() override;
    void draw_multiple() override;
    void draw_normal_point(FLOAT32 length) override;
    void save_obj_file(FILE* file) override;
    using c_bdd::save_obj_file;
    // The normals of the window's rings whose normals are stale.
    void compute_normals();

    // The drawing code's shared scratch arrays (guf_scratch), which the
    // strips go through (view thread).
    static c_guf& scratch();
    // Grows the shared set to at least n points, keeping its contents; it
    // never shrinks. False (set freed, capacity 0) when the arrays can't be
    // had.
    static bool scratch_reserve(INT32 n);

    // Values of the rows, in table order.
    bool b_curve = false;
    INT32 channel = 0;
    INT32 node = 0;
    FLOAT32 len_total = 0;
    FLOAT32 s_begin = 0;
    FLOAT32 len_before = 0;
    FLOAT32 center = 0;
    FLOAT32 len_after = 0;
    FLOAT32 s_end = 0;
    INT32 draw_kind = 0;
    bool loop = false;
    bool ring_open = false;
    FLOAT32 angle_offset = 0;
    FLOAT32 angle_range = 0;
    bool ring_nb_fix = false;
    INT32 ring_nb = 0;
    INT32 ring_nb_drawn = 0;
    FLOAT32 ring_len = 0;
    INT32 ring_segment_nb = 0;
    bool marker_fn_allow = false;
    bool map_compute = false;
    FLOAT32 map_factor_u = 0;
    FLOAT32 map_factor_v = 0;
    bool force_rebuild = false;

    // --- the rings
    std::unique_ptr<c_circle[]> circles;    // one per ring, in order
    std::vector<st_tube_ring> rings;        // their settings
    std::vector<FLOAT32> uv_table;          // (segments + 1) x (R + 1) (u, v) pairs
    INT32 ring_count = 0;                   // R, the rings allocated
    INT32 section_point_nb = 0;             // points per ring as the strips read them
    INT32 segment_nb_alloc = 0;             // segments the texture coordinates were made for
    // The points of a ring's section for `segments` (at least 3); the uv
    // table holds one row more, the closing one.
    static INT32 section_points_for(INT32 segments) { return segments > 3 ? segments : 3; }
    INT32 segment_nb_eff = 0;               // ring_segment_nb, + 1 for open or partial rings
    FLOAT32 angle_range_eff = 0;            // see angle_range_effective
    // Applied source and ring shape.
    bool b_curve_applied = false;
    INT32 channel_applied = -1, node_applied = -1;
    bool ring_open_built = true;            // clear: strips are closed
    FLOAT32 angle_offset_applied = 0, angle_range_applied = 0;
    INT32 module_texture = -1;              // slot bound when the drawing began
    FLOAT32 model_size_u = 1, model_size_v = 1;  // the model node's u and v sizes last used
    FLOAT32 ring_spacing = 0;                    // s between consecutive rings
    FLOAT32 length = 0;                          // length of the path the tube follows
    INT32 ring_first = 0, ring_center = 0, ring_last = 0;  // the window
    // The source found at the last update: the curve module and the curve's
    // index in it (the curve is taken through the module at each use), or
    // the motion-capture module. Each reads null once its module is gone.
    c_obj_link<c_obj_ui> curve_module;
    INT32 curve_index = 0;
    c_obj_link<c_bdd_mocap> mocap;
    // The curve of the source as its module holds it now; null when the
    // module or the curve is gone.
    c_curve_3d* source_curve() const;
    bool rebuild = true;
    bool rings_changed = true;
    bool deformer_was_active = false;

    // The ring count and ring_len for a path of length L when ring_nb_fix
    // is off (written back into ring_nb and ring_len), and the spacing in s.
    FLOAT32 ring_count_from_length(FLOAT32 L);
    // The window in s turned into ring indices (first, centre, last) and
    // ring_nb_drawn.
    void window_compute();

    // Ring records for n rings (settings and circles), every ring at its
    // reset values; n <= 0 frees them.
    void ring_records_alloc(INT32 n);
    // Ring index rule over the allocated ring count (rings_view().ring_index).
    INT32 ring_index(INT32 i) const;
    // The tube's effective angle range: angle_range, but a full closed ring
    // leaves out its last segment ((k - 1) / k of it, k = ring_segment_nb).
    FLOAT32 angle_range_effective() const;
    // Settings back to their reset values for ring i (index rule) or for
    // every ring, the ring's angles and radii recomputed from them.
    void reset_ring(INT32 i);
    void reset_rings();
    // The ring settings setters: each writes the settings of ring i (index
    // rule) and gives the ring its new value, marked for regeneration only
    // when it changed. Nothing without ring records.
    void set_ring_center_offset(INT32 i, FLOAT32 a, FLOAT32 b);
    void set_ring_radius(INT32 i, FLOAT32 a, FLOAT32 b);
    void set_ring_angle_offset(INT32 i, FLOAT32 a);
    void set_ring_angle_range(INT32 i, FLOAT32 a);
    // The ring at s, the next one and the fraction between them.
    void ring_from_s(FLOAT32 s, INT32* ring, INT32* next, FLOAT32* fraction) const;
    // The ring's settings record and its circle (index rule), null without
    // ring records.
    st_tube_ring* ring_settings(INT32 i);
    const c_circle* ring_circle(INT32 i) const;

    // The rings as the drawing reads them.
    tube_rings rings_view() const;
    // The strips from ring `from` towards ring `to` (see tube_rings::steps):
    // for each enabled ring its texture, then its strip; then, enabled or
    // not, its marker function when marker functions are allowed. The
    // rings must be built (R at least 1).
    void draw_sections_textured(INT32 from, INT32 to);
    void draw_sections(INT32 from, INT32 to);
    // Frees the rings, the settings and the uv table.
    void release_rings();

private:
    void draw_range(INT32 from, INT32 to, bool textured);
    void bind_ring_texture(INT32 a);
    void draw_strip(const tube_rings& t, INT32 a, INT32 b, bool textured);
    void ring_apply_settings(INT32 k);
};
