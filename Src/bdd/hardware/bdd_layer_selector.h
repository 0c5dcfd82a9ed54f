#pragma once
// c_bdd_layer_selector: a module that runs the update-and-draw sequence of
// the layers it selects, through the hook the layers set. The selection rows
// come later: a selector without selection runs nothing. View thread only.
#include <vector>

#include "bdd/bdd.h"

class c_bdd_layer_selector : public c_bdd {
public:
    explicit c_bdd_layer_selector(c_factory_base* factory = get_factory());
    // Registry name "bdd_layer_selector", label "Layer Selector", extension
    // "bdd_layer_selector", sub menu "To Sort".
    static c_factory_base* get_factory();
    // Runs each selected layer's update and draw (or its shader path).
    void draw() override;

    std::vector<c_obj_ui*> selected;

    // A layer's update-and-draw sequence; set by the layers (null: nothing).
    static void (*run_layer)(c_obj_ui* layer);
};
