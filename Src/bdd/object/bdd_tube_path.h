#pragma once
// c_bdd_tube_path: the tube module ("bdd_tube_path", "Tube", sub menu
// "Geometry"): its factory, its 29-row parameter table, the members its rows
// bind and the point set shared by every Tube. Its update and draw come with
// the module's own code. View thread only; the factory and the table are
// built before main.
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/object/tube_strips.h"

class c_guf;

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
};
extern tube_draw_services tube_draw_service;

class c_bdd_tube_path : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 29;

    explicit c_bdd_tube_path(c_factory_base* factory = get_factory());
    ~c_bdd_tube_path() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

    // The point set shared by every Tube for its rings (view thread).
    static c_guf& scratch();
    // Grows the shared set to at least n points, keeping its contents; it
    // never shrinks. False (set unchanged) when the arrays can't be had.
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

    // --- the built rings (the module's build fills them)
    std::vector<st_tube_ring> rings;        // one per ring, in order
    std::vector<st_tube_section> sections;  // one per ring
    std::vector<FLOAT32> uv_table;          // (n + 1) x (R + 1) (u, v) pairs
    INT32 ring_count = 0;                   // R
    INT32 section_point_nb = 0;             // n
    bool ring_open_built = true;            // clear: strips are closed
    INT32 module_texture = -1;              // slot bound when the drawing began

    // Per ring, the frame the tube computed and the effective values of the
    // ring's settings (rings and frames have the same count once built).
    std::vector<st_tube_frame> frames;
    FLOAT32 model_size_u = 1, model_size_v = 1;  // the model node's u and v sizes, copied by the update
    INT32 segment_nb_alloc = 0;                  // segments allocated per ring
    FLOAT32 ring_spacing = 0;                    // path length per ring, in units of s
    FLOAT32 length = 0;                          // length of the path the tube follows

    // Ring records for n rings (settings, frames and sections), every ring
    // at its reset values; n <= 0 frees them.
    void ring_records_alloc(INT32 n);
    // Ring index rule over the built ring count (rings_view().ring_index).
    INT32 ring_index(INT32 i) const;
    // The tube's effective angle range: angle_range, but a full closed ring
    // leaves out its last segment ((k - 1) / k of it, k = ring_segment_nb).
    FLOAT32 angle_range_effective() const;
    // Settings back to their reset values for ring i (index rule) or for
    // every ring, flagged for a full rebuild; nothing without ring records.
    void reset_ring(INT32 i);
    void reset_rings();
    // The ring settings setters: each writes the settings of ring i (index
    // rule), recomputes the effective value and flags a rebuild only when
    // it changed. Nothing without ring records.
    void set_ring_center_offset(INT32 i, FLOAT32 a, FLOAT32 b);
    void set_ring_radius(INT32 i, FLOAT32 a, FLOAT32 b);
    void set_ring_angle_offset(INT32 i, FLOAT32 a);
    void set_ring_angle_range(INT32 i, FLOAT32 a);
    // The ring at s, the next one and the fraction between them.
    void ring_from_s(FLOAT32 s, INT32* ring, INT32* next, FLOAT32* fraction) const;
    // The ring's settings record (index rule), null without ring records.
    st_tube_ring* ring_settings(INT32 i);
    const st_tube_frame* ring_frame(INT32 i) const;

    // The rings as the drawing reads them.
    tube_rings rings_view() const;
    // The strips from ring `from` towards ring `to` (see tube_rings::steps):
    // for each enabled ring its texture, then its strip; then, enabled or
    // not, its marker function when marker functions are allowed. The
    // rings must be built (R at least 1).
    void draw_sections_textured(INT32 from, INT32 to);
    void draw_sections(INT32 from, INT32 to);
    // Frees the rings, the sections and the uv table.
    void release_rings();

private:
    void draw_range(INT32 from, INT32 to, bool textured);
    void bind_ring_texture(INT32 a);
    void draw_strip(const tube_rings& t, INT32 a, INT32 b, bool textured);
};
