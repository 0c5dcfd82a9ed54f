#pragma once
// c_bdd: the base of the modules (the drawable objects a layer selects by
// class): the process-wide current, empty and multiple-source modules, and
// the module class branch that a layer's "bdd" row indexes (index 0 is the
// empty module "bdd_empty", then the other module classes by name). View
// thread only.
#include "object/obj_ui.h"

class c_bdd : public c_obj_ui {
public:
    explicit c_bdd(c_factory_base* factory);
    ~c_bdd() override;
    // The abstract factory "bdd" (bdd_factory.h).
    static c_factory_base* get_factory();

    // The module whose update or draw is in effect for the layer being
    // processed; null before the first layer.
    // (Any object of a class under "bdd".)
    static c_obj_ui* cur;
    // The module of the user-interface layer at its last snapshot.
    static c_obj_ui* ui;
    // The module that made the last layer attribute push.
    static c_obj_ui* multiple_src;
    // The module that stands for no module; made with the class branch by
    // ensure_base (null when it can't be made).
    static c_bdd* empty;

    // Makes the empty module and the class branch when missing, and points
    // param_class_branch_modules at the branch. Run when the first module
    // or layer is built.
    static void ensure_base();
    // Deletes the empty module (teardown).
    static void release_base();
    // The number of module classes and the factory of class index i (null
    // outside 0 .. count - 1).
    static INT32 class_count();
    static c_factory_base* class_at(INT32 i);

    // What a layer draws of its module besides update and draw: draw_before
    // first when draw_before_on is set, the bounding box alone or as the
    // outline of the user-interface layer, and the point and face normals
    // at a length. The base has no geometry, so it draws none of them.
    bool draw_before_on = false;
    virtual void draw_before() {}
    virtual void draw_bbox() {}
    virtual void draw_normals_point(FLOAT32 length) { (void)length; }
    virtual void draw_normals_face(FLOAT32 length) { (void)length; }
};

// "bdd_empty" ("Bdd empty", sub menu "Internal"): a module that draws nothing.
class c_bdd_empty : public c_bdd {
public:
    explicit c_bdd_empty(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
};
