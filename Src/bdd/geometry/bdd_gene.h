#pragma once
// c_bdd_gene: the generic primitive module ("bdd_gene", "Primitive
// Generic", sub menu "Primitive Base"): one module class whose kind is the
// layer's class index minus 1, entries 1 to 12 of the module class branch
// naming its kinds: dust, a grid of faces, the fractal scenes
// (bdd_gene_fractal.h), the level (bdd_gene_level.h), the teapot, a light
// box, a box, a cube and four Platonic solids. The display lists, fractal
// tables and level are process-wide. View thread only.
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
    // The kind from the layer's class index, the size from the model node;
    // the level kind reads its level file once per instance.
    void update() override;
    void draw() override;
    // True for the kinds that can send texture coordinates; both queries
    // give the same answer.
    bool get_class_flag() override;
    bool has_tex_coor() override { return get_class_flag(); }
    // Box kind only: where the ray from origin towards second leaves the
    // box (the nearest exit when a direction component is 0); false for the
    // other kinds, or with no direction.
    bool intersect_ray(const FLOAT32* origin, const FLOAT32* second, FLOAT32* hit) override;

    // The half extents of the box kind for the model axis (absolute values).
    void box_half_extents(FLOAT32 out[3]) const;
    // The count of dust points and grid cells a side: 10 x the resolution
    // product, truncated.
    static INT32 count_of(FLOAT32 resolution);

    // The level file the level kind reads, relative to the default folder.
    static constexpr C_PCHAR LEVEL_FILE = "../../Quake/e1m1.BSP";

    FLOAT32 center[3] = {0, 0, 0};
    INT32 kind = CUBE;
    FLOAT32 size[3] = {1, 1, 1};
    INT32 model_axis = 2;
    bool level_loaded = false;  // the level kind has tried its file
};
