#pragma once
// c_def_cartogram ("def_cartogram"): turns the mesh of a 3D object module
// found by name into a cartogram. Each sub-object is a region with a target
// area; one step per apply moves the x and y of the vertices of a working
// copy so that every region grows or shrinks towards its target while its
// neighbours are pushed or pulled radially around it, until every region is
// within 10 % of its target or `iter_max` steps are done. The working copy
// is handed out at every apply, so the shape holds between frames. Applied
// to the module's own points (another point count passes through); its
// state changes in apply, so the node never splits it. View thread.
#include <vector>

#include "base/o_str.h"
#include "bdd/deformer/deformer.h"

class c_bdd_tri;

// One region: a sub-object of the mesh.
struct st_region {
    FLOAT32 centre_x = 0, centre_y = 0;  // of the bounding box in the working copy; (0, 0) not computed
    UINT8 enabled = 1;                   // 0: not grown
    FLOAT32 weight = 50;                 // in weight_lo .. weight_hi
    FLOAT32 area_orig = 0;               // over the module's vertices; 0 not computed
    FLOAT32 area_cur = 0;                // over the working copy; 0 not computed
    FLOAT32 target = 0;
    INT32 name_value = 0;  // the number read from the sub-object's name
    INT32 first_vertex = 0, vertex_nb = 0, triangle_nb = 0;
    const FLOAT32* src_vertices = nullptr;  // the module's, 3 floats a vertex
    FLOAT32* vertices = nullptr;            // the working copy, same layout
    const INT32* triangles = nullptr;       // from the sub-object's first triangle, 3 vertex indices each
    INT32 first_triangle = 0;
    INT32 vertex_count = 0;  // of both vertex arrays: an index at or past it is skipped

    // The cached area over the working copy (or the module's vertices).
    FLOAT32 area(bool working);
    // The cached centre.
    void centre(FLOAT32& x, FLOAT32& y);
};

class c_def_cartogram : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 8;
    explicit c_def_cartogram(c_factory_base* factory = get_factory());
    ~c_def_cartogram() override;
    static c_factory_base* get_factory();
    // Binds the module, builds the regions when needed, handles the restart.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src_points, FLOAT32* dst, INT32 count) override;
    bool splittable() const override { return false; }
    // Builds the regions of used_src and a fresh working copy.
    void init();
    // One step.
    void iterate();

    o_str src_name;
    def_followed src;
    def_followed used_src;
    FLOAT32* vertices = nullptr;
    INT32 vertex_capacity = 0;  // vertices the working copy holds
    std::vector<st_region> regions;
    bool start_trig = false;
    FLOAT32 weight_power = 2, weight_max = 5, weight_min = 0.1f;
    FLOAT32 weight_lo = 0, weight_hi = 100;
    INT32 iter_max = 0;
    INT32 iter = 0;

private:
    // Points the regions at the module's arrays as they are now, clipped to
    // them.
    void refresh_regions(c_bdd_tri* module);
};
