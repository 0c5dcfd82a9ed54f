#pragma once
// The small GL and scene module classes (instanced drawing, the test
// module, the cell drawing and the UI preference modules), and the list of every class
// of this folder, building it registers them; and the static FBX mesh
// module. View thread only.
#include <string>

#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"
#include "bdd/gl/bdd_gl_part.h"
#include "bdd/gl/fbx_module_rows.h"
#include "bdd/gl/fbx_scene.h"
#include "object/obj_link.h"

// "bdd_draw_instance" ("Draw instanced", sub menu "GOL"): no geometry of
// its own; its draw is one non-indexed call of vertex_nb vertices,
// instance_nb times, with the layer's primitive. The program in use makes
// the positions from the vertex and instance numbers.
class c_bdd_draw_instance : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 6;
    explicit c_bdd_draw_instance(c_factory_base* factory = get_factory());
    ~c_bdd_draw_instance() override;
    static c_factory_base* get_factory();
    void update() override {}
    // Nothing unless draw_mesh and both counts are above 0; one instance
    // draws with or without a program, more only with a program in use.
    void draw() override;
    void param_attach() override;

    bool draw_mesh = true;
    INT32 vertex_nb = 1;
    INT32 instance_nb = 1;
};

// "bdd_mesh_static" ("FBX file", sub menu "Test"): one mesh of an FBX file
// drawn placed and without animation; the file's meshes are its point
// datasets (positions and normals of each mesh).
class c_bdd_mesh_static : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 63;
    explicit c_bdd_mesh_static(c_factory_base* factory = get_factory());
    ~c_bdd_mesh_static() override;
    static c_factory_base* get_factory();

    void update() override;
    void draw() override;
    void param_attach() override;
    INT32 load_do_after(C_PCHAR fname) override;
    // Data type 102 only (else -10); the name relative to the current
    // folder, then what load_data gives.
    INT32 load_data_from_filename(C_PCHAR name) override;
    INT32 load_data_from_filename(C_PCHAR name, INT32 kind) override;
    // Releases the scene; fbx_loaded keeps its value.
    void dealloc() override;
    INT32 get_point_dataset_nb() override;
    // True and mesh_index = index for a mesh of the loaded file; an index
    // too large prints "Requested dataset ID is out of bounds, dataset
    // number is %i.".
    bool set_point_dataset(INT32 index) override;
    // -1 without a loaded file or a valid mesh.
    INT32 get_point_nb() override;
    FLOAT32* get_points() override;
    FLOAT32* get_normals() override;
    // 0, or -1 on any failure (the previous scene is released first).
    INT32 load_data(C_PCHAR fname) override;

    qvk::c_fbx_scene scene;
    bool use_geometric_transform = true;
    bool validate_at_load = false;
    bool verbose = false;
    bool fbx_loaded = false;
    bool reload_trig = false;
    o_str filename;
    bool use_absolute_path = false;
    FLOAT32 translate[3] = {0, 0, 0};
    FLOAT32 rotate[3] = {0, 0, 0};  // turns
    FLOAT32 scale_xyz[3] = {1, 1, 1};
    FLOAT32 scale_factor = 1;
    bool draw_mesh = true;
    fbx_module_report report;
    INT32 last_mesh = -1;
    INT32 last_texture = -1;

private:
    qvk::c_fbx_mesh* selected() const;
};

// "bdd_tobrin" ("bdd de test pour tobrin", sub menu "Test"): the test
// module. One point, its origin, where it draws a 3D cross sized by the
// current model node; drawn once per instance through a multiple node.
class c_bdd_tobrin : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 6;
    explicit c_bdd_tobrin(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The 6 rows made from the table (the constructor's last step); once
    // made, "_params should not exist yet." and they stay.
    void param_init();
    void param_attach() override;
    // scale = the current model node's sizes (1 without one).
    void update() override;
    INT32 get_point_nb() override { return 1; }
    FLOAT32* get_point_pt(INT32) override { return origin; }
    FLOAT32* get_points() override { return origin; }
    bool get_point(FLOAT32* xyz, INT32) override;
    // The cross at origin, scaled, half a unit each way.
    void draw_single() override;

    FLOAT32 origin[3] = {0, 0, 0};
    FLOAT32 scale[3] = {1, 1, 1};
};

// "bdd_cell_draw" ("Cell Draw", sub menu "UI"): draws a branch of the
// object tree as cells (a shape and a label each), the children of each
// cell laid out on a circle or a plane one level further along -z, down
// `level_nb` levels, with branch, root and connection lines. Every placed
// object is stamped with its cell's place, size and frame. Its update makes
// it the current cell-drawing module (the preferences' "Cell_draw->" link)
// and gives the objects' default cell its shape. View thread only.
class c_bdd_cell_draw : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 55;
    static constexpr INT32 DIST_CIRCLE = 0, DIST_PLANE = 1;

    explicit c_bdd_cell_draw(c_factory_base* factory = get_factory());
    // Clears the process-wide pointers when they name this module.
    ~c_bdd_cell_draw() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    void update() override;
    void record_current() override;
    void draw() override;

    // The module updated last; null when none.
    static c_bdd_cell_draw* cur;

    // Draws the cell of o and, while depth allows, its children's.
    void draw_cell_branch(c_obj_ui* o, INT32 depth);
    // The default cell of the current module's shape (hexagon, circle, disk
    // or sphere) at that size, as a plain object draws it; nothing while no
    // cell-drawing module is current.
    static void draw_default_cell(FLOAT32 size);
    // Stamps the children of o (cell at its own place and size) one level
    // down, in branch order; their count.
    INT32 place_children(c_obj_ui* o, INT32 frame);
    // The fade fraction of a cell at depth d.
    FLOAT32 fade(INT32 depth) const;
    // A cell's label: "(index) " and the object's symbolic name when not
    // empty, else its name when it has one (even an empty one), else its
    // class label.
    static std::string cell_label(const c_obj_ui* o);

    // The branch drawn, found at the update; a link: it reads null when the
    // object is deleted before the draw.
    c_obj_link<c_obj_ui> root;
    struct colour {
        FLOAT32 red = 1, green = 1, blue = 1, grey = 1, alpha = 1;
    };
    UINT32 obj_begin_id = 1, obj_level_up = 0;
    bool active_branch_only = false;
    FLOAT32 position[3] = {0, 0, 0};
    FLOAT32 size = 0.5f, level_translate = 1, level_radius = 1, level_tra_factopr = 1, level_rot_factor = 0;
    INT32 distribution = DIST_CIRCLE;
    INT32 level_nb = 5;
    FLOAT32 alpha_begin = 1, alpha_end = 1;
    bool obj_draw = true;
    FLOAT32 obj_size = 1;
    INT32 obj_shape_default = 0, obj_nb_u = 16, obj_nb_v = 16;
    colour obj_colour;
    bool text_draw = true;
    INT32 font = 1;
    bool font_outline = true;
    FLOAT32 text_offset[3] = {0, 0, 0};
    FLOAT32 text_size = 1, text_scale = 1;
    colour text_colour;
    FLOAT32 angle_begin = 0, angle_end = 1;
    bool branch_draw = true;
    colour branch_colour;
    bool root_draw = false;
    colour root_colour;
    bool connexion_draw = true;

private:
    cell_draw_shape shape{};
    INT32 frame_now = 0;
};

// "bdd_ui_pref" ("UI Preference for bdd", sub menu "UI"): the colours and
// line widths of the modules' on-screen auxiliary drawing, five entries.
// The default object (global_pref) is made at start in the preference
// node and saved with the preferences ("bdd_ui_pref->"); the current one
// (cur) goes back to it at the start of each drawing pass of the module
// list, and a module of the tree makes itself current in its update for
// the modules drawn after it.
class c_bdd_ui_pref : public c_bdd {
public:
    enum ui_color_entry : INT32 { UI_BACKGROUND, UI_CONSTRUCTION, UI_FRAME, UI_FRAME_SUB, UI_OUTPUT, UI_ENTRY_NB };
    static constexpr INT32 PARAM_NB = 37;
    // Red, green, blue, alpha, grey (an intensity on red, green and blue).
    struct entry {
        FLOAT32 red = 1, green = 1, blue = 1, alpha = 1, grey = 1;
    };

    explicit c_bdd_ui_pref(c_factory_base* factory = get_factory());
    // Clears cur, global_pref and the preferences' link when they name
    // this object.
    ~c_bdd_ui_pref() override;
    static c_factory_base* get_factory();
    void param_attach() override;
    // Makes this object the current one.
    void update() override { cur = this; }
    void record_current() override { cur = this; }

    // The GL colour (grey x red, grey x green, grey x blue, alpha) and line
    // width (the entry's size x the render node's line size, 0.0001 for a
    // product <= 0) of an entry of the current object, each sent only when
    // it differs from the GL shadows. Without a current object the default
    // one is used; an entry outside 0 .. 4 does nothing.
    static void set_gl_color(INT32 entry);
    // The same for UI_OUTPUT with its alpha times the factor.
    static void set_gl_output_color(FLOAT32 alpha_factor);
    // The entry's colour of the current object as integers x 256 (truncated).
    static void get_color_256(INT32 entry, INT32 out[4]);
    // The default object, made in the preference node when missing (a
    // failure prints the allocation error); made current.
    static c_bdd_ui_pref* get_global();
    // cur = global_pref; gives it.
    static c_bdd_ui_pref* select_global();

    entry entries[UI_ENTRY_NB];
    FLOAT32 line_sizes[UI_ENTRY_NB] = {1, 1, 1, 1, 1};  // slot 0 has no row

    static c_bdd_ui_pref* global_pref;
    static c_bdd_ui_pref* cur;

private:
    static void send(const c_bdd_ui_pref* pref, INT32 entry, FLOAT32 alpha_factor);
};

// Sets the UI preference services of the lower folders' modules
// (bdd/bdd_ui_pref_link.h) to the current preference object.
void ui_pref_plug();

// Sets the object model's default cell drawing (cell_glyph_draw).
void cell_draw_plug();

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* gl_module_factories(INT32* count);
