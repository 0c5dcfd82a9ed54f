#pragma once
// Transformations: small objects of the tree that change the GL model-view
// matrix before a layer draws its module. c_transfo is the base (compute
// sets to_apply, apply issues the GL calls); c_transfo_trs translates,
// rotates (angles in turns, in a chosen order, or facing the camera) and
// scales. View thread only.
#include "object/obj_ui.h"

class c_transfo : public c_obj_ui {
public:
    explicit c_transfo(c_factory_base* factory);
    ~c_transfo() override;
    // The abstract category factory "transfo" ("Transformation", under
    // "obj_ui").
    static c_factory_base* get_factory();

    // compute when active, else to_apply cleared.
    void update() override;
    // apply when to_apply.
    void draw() override;
    virtual void apply() = 0;
    virtual void compute() = 0;

    bool to_apply = false;
};

// The view camera's position and whether the layer being updated is drawn
// relative to the camera; set at start by the rendering side. While null the
// camera is at the origin and no layer is camera-linked.
struct transfo_services {
    bool (*camera_position)(FLOAT32* xyz) = nullptr;
    bool (*layer_camera_linked)() = nullptr;
    // Told when a transformation goes, so that no current pointer names it.
    void (*forget)(c_obj_ui* transfo) = nullptr;
};
extern transfo_services transfo_service;

class c_transfo_trs : public c_transfo {
public:
    static constexpr INT32 PARAM_NB = 18;

    explicit c_transfo_trs(c_factory_base* factory = get_factory());
    ~c_transfo_trs() override;
    // Registry name "transfo_trs", label "Transfo TRS", extension
    // "transfo_trs", under "transfo".
    static c_factory_base* get_factory();

    void param_bind() override;
    // Disables the rows that have no effect (switch off, object inactive).
    void param_update_flags() override;
    void compute() override;
    void apply() override;
    virtual void spare() {}

    bool translate = false, rotate = false, scale = false;
    FLOAT32 translate_x = 0, translate_y = 0, translate_z = 0;
    bool rotate_first = false, rotate_billboard = false;
    INT32 rotate_order = 5;
    FLOAT32 rotate_x = 0, rotate_y = 0, rotate_z = 0;
    FLOAT32 scale_x = 1, scale_y = 1, scale_z = 1, scale_factor = 1;
    bool translate_on = false, rotate_on = false, scale_on = false;

    // Rows of the table found by name (-1 when absent).
    static INT32 translate_row, rotate_row, scale_row;
    // The row whose name matches: letters without case, "_" of the wanted
    // name matching a space, the row name may go on with "..." or "->".
    static INT32 find_row(const class c_param_def* rows, INT32 count, C_PCHAR wanted);

private:
    void rotation_block();
};
