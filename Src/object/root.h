#pragma once
// c_root: the single root of the object tree, and c_node_ui: the grouping
// objects that act as folders under it. Every new object attaches itself
// under the root's current node (the global node once the root is built).
#include "object/obj_ui.h"

class c_node_ui;

class c_root : public c_obj_ui {
public:
    explicit c_root(c_factory_base* factory = get_factory());
    ~c_root() override;
    static c_factory_base* get_factory();

    c_obj_ui* _current = nullptr;       // where new objects attach
    c_node_ui* _node_global = nullptr;  // "node_global"

    // Gives the global node its file location: folder "pref", base name
    // "default", at the top of the folder chain; it becomes the current node.
    void set_node_global_pref();

    // The process-wide root (null outside c_init .. class_dealloc).
    static c_root* root;
    // A root was constructed since the model started.
    static bool constructed;

    // The preferences node: the root's child named "NODE_PREF", else the
    // root's current node; null without a root.
    static c_obj_ui* pref_node();
};

class c_node_ui : public c_obj_ui {
public:
    explicit c_node_ui(c_factory_base* factory = get_factory());
    ~c_node_ui() override;
    static c_factory_base* get_factory();
    // The grouping glyph at half the size, whatever the cell module's shape.
    void draw_cell(FLOAT32 size) override;
};
