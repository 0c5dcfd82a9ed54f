#pragma once
// c_bdd_layer_selector: a module that runs the update-and-draw sequence of
// the layers it selects, through the hook the layers set. Its rows hold the
// choice; picking layers from them comes later: a selector without selection
// runs nothing. View thread only.
#include <vector>

#include "bdd/bdd.h"
#include "object/obj_link.h"

class c_bdd_layer_selector : public c_bdd {
public:
    explicit c_bdd_layer_selector(c_factory_base* factory = get_factory());
    // Registry name "bdd_layer_selector", label "Layer Selector", extension
    // "bdd_layer_selector", sub menu "To Sort".
    static c_factory_base* get_factory();
    // Runs each selected layer's update and draw (or its shader path).
    void draw() override;
    void param_bind() override;
    static constexpr INT32 ROW_NB = 40;
    static constexpr INT32 GROUP_NB = 5;  // high, 1, 2, 3, 4

    // One group: four layer choices (0 none, 1 to 26 layers A to Z) and the
    // selector range it covers.
    struct group {
        INT32 layers[4] = {};
        FLOAT32 min = 0, max = 0;
    };
    INT32 type = 0;
    FLOAT32 position[3] = {}, selector = 0, min = 0, max = 0, selector_out = 0;
    bool use_min = false;
    INT32 nb_selector = 0;
    group groups[GROUP_NB];

    // Links: a layer deleted since it was chosen reads null and is skipped.
    std::vector<c_obj_link<c_obj_ui>> selected;

    // A layer's update-and-draw sequence; set by the layers (null: nothing).
    static void (*run_layer)(c_obj_ui* layer);
};
