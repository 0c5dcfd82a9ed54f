#pragma once
// The GL and scene module classes that have no code of their own yet
// (instanced drawing, GL particles, the test module, the
// cell drawing and the UI preference modules), and the list of every class
// of this folder, building it registers them; and the static FBX mesh
// module. View thread only.
#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"
#include "bdd/gl/fbx_module_rows.h"
#include "bdd/gl/fbx_scene.h"

// "bdd_draw_instance" ("Draw instanced", sub menu "GOL").
class c_bdd_draw_instance : public c_bdd {
public:
    explicit c_bdd_draw_instance(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void param_bind() override;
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
    INT32 load_data_from_filename(C_PCHAR name, INT32 kind);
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

// "bdd_gl_part" ("GL Part", sub menu "Point").
class c_bdd_gl_part : public c_bdd {
public:
    explicit c_bdd_gl_part(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void param_bind() override;
};

// "bdd_tobrin" ("bdd de test pour tobrin", sub menu "Test").
class c_bdd_tobrin : public c_bdd_multiple {
public:
    explicit c_bdd_tobrin(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void param_bind() override;
};

// "bdd_cell_draw" ("Cell Draw", sub menu "UI"): its update makes it the
// process-wide cell-drawing object (the preferences' "Cell_draw->" link).
class c_bdd_cell_draw : public c_bdd {
public:
    explicit c_bdd_cell_draw(c_factory_base* factory = get_factory());
    // Clears the process-wide pointer when it names this module.
    ~c_bdd_cell_draw() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    void update() override;

    void* cell_data = nullptr;  // the module's cell buffer; none until its own code builds one
};

// "bdd_ui_pref" ("UI Preference for bdd", sub menu "UI"): the first one
// alive becomes the process-wide UI-preference module (the preferences'
// "bdd_ui_pref->" link).
class c_bdd_ui_pref : public c_bdd {
public:
    explicit c_bdd_ui_pref(c_factory_base* factory = get_factory());
    // Clears the process-wide pointer when it names this module.
    ~c_bdd_ui_pref() override;
    static c_factory_base* get_factory();
    void param_bind() override;
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* gl_module_factories(INT32* count);
