#pragma once
// c_bdd_gene: the generic primitive module ("bdd_gene", "Primitive
// Generic", sub menu "Primitive Base"): one module class whose shape is the
// layer's class index minus 1, entries 1 to 12 of the module class branch
// naming its shapes. Here: its class, table of shape names and 6-row
// parameter table, the shape and size it takes from its layer, and the box
// shapes. View thread only.
#include "bdd/bdd.h"

class c_bdd_gene : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 6;
    static constexpr INT32 SHAPE_NB = 12;
    enum shape : INT32 {
        DUST = 0, FACES, FRACTAL, QUAKE, TEAPOT, LIGHT_BOX, BOX, CUBE,
        TETRAHEDRON, OCTAHEDRON, ICOSAHEDRON, DODECAHEDRON
    };

    explicit c_bdd_gene(c_factory_base* factory = get_factory());
    ~c_bdd_gene() override;
    static c_factory_base* get_factory();
    // Shape name i ("Dust" .. "Dodecahedron"); null outside 0 .. 11.
    static C_PCHAR shape_name(INT32 i);

    void param_attach() override;
    void param_bind() override;
    // The shape from the layer's class index, the size from the model node.
    void update() override;
    // The box shapes ("Box", "Cube").
    void draw() override;
    bool get_class_flag() override;

    FLOAT32 center[3] = {0, 0, 0};
    INT32 kind = CUBE;
    FLOAT32 size[3] = {1, 1, 1};
    INT32 model_axis = 2;
};
