#pragma once
// The GL and scene module classes that have no code of their own yet
// (instanced drawing, the static FBX mesh, GL particles, the test module, the
// cell drawing and the UI preference modules), and the list of every class
// of this folder, building it registers them. View thread only.
#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"

// "bdd_draw_instance" ("Draw instanced", sub menu "GOL").
class c_bdd_draw_instance : public c_bdd {
public:
    explicit c_bdd_draw_instance(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void param_bind() override;
};

// "bdd_mesh_static" ("FBX file", sub menu "Test").
class c_bdd_mesh_static : public c_bdd {
public:
    explicit c_bdd_mesh_static(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void param_bind() override;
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
