// The mapping node's window, which the modules' coordinate generators read
// (spheres, tubes, curves, fans): the same coordinate range as its corner
// tables, and the node that became current last with texture unit 0.
#include <gtest/gtest.h>

#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "base/print_probe.h"
#include "object/object_model_fixture.h"
#include "render/map.h"
#include "render/map_current.h"
#include "render/map_uv.h"
#include "render/render_state_helpers.h"

namespace {

class MapWindow : public object_model_test {
protected:
    void TearDown() override
    {
        render_node_ptrs(render_node_kind::map).current = nullptr;
        GOL::texture_unit_cur = saved_unit;
        object_model_test::TearDown();
    }
    GOL::texture_unit_state* saved_unit = GOL::texture_unit_cur;
    // Records of units 0 and n (their numbers set by the case).
    GOL::texture_unit_state unit_0 = GOL::texture_unit_states[0];
    GOL::texture_unit_state record = GOL::texture_unit_states[0];
};

struct window_case {
    const char* name;
    FLOAT32 ori_u, ori_v, size_u, size_v, factor;
    bool centred;
    FLOAT32 u0, u1, v0, v1;
};

const window_case window_cases[] = {
    {"plain", 0, 0, 1, 1, 1, false, 0, 1, 0, 1},
    {"origin", 0.25f, -0.5f, 1, 1, 1, false, -0.25f, 0.75f, 0.5f, 1.5f},
    {"factor", 0.25f, 0, 1, 2, 2, false, -0.25f, 1.75f, 0, 4},
    {"centred", 0.25f, 0.5f, 1, 1, 1, true, -0.75f, 0.25f, -1, 0},
};

// The window and the quad corner table come from one range: with a u origin
// of 0.25 both run -0.25 .. 0.75.
TEST_F(MapWindow, WindowIsTheCornerTablesRange)
{
    unit_0.unit = 0;
    GOL::texture_unit_cur = &unit_0;
    for (const window_case& c : window_cases) {
        c_map map;
        map.tex_ori[0] = c.ori_u;
        map.tex_ori[1] = c.ori_v;
        map.tex_size[0] = c.size_u;
        map.tex_size[1] = c.size_v;
        map.tex_factor = c.factor;
        map.tex_coor_centered = c.centred;
        map.update();
        ASSERT_EQ(map_current(), &map.settings) << c.name;
        EXPECT_FLOAT_EQ(map.settings.u_start, c.u0) << c.name;
        EXPECT_FLOAT_EQ(map.settings.u_end, c.u1) << c.name;
        EXPECT_FLOAT_EQ(map.settings.v_start, c.v0) << c.name;
        EXPECT_FLOAT_EQ(map.settings.v_end, c.v1) << c.name;
        // The corner table without flip: (u0, v1), (u0, v0), (u1, v1), (u1, v0).
        const FLOAT32* k = map.quad_corners_cur();
        const FLOAT32 want[8] = {c.u0, c.v1, c.u0, c.v0, c.u1, c.v1, c.u1, c.v0};
        for (int i = 0; i < 8; i++)
            EXPECT_FLOAT_EQ(k[i], want[i]) << c.name << " corner value " << i;
        EXPECT_FLOAT_EQ(map.settings.poly_s, (c.u0 + c.u1) * 0.5f) << c.name;
        EXPECT_FLOAT_EQ(map.settings.poly_c0, c.v0) << c.name;
        EXPECT_FLOAT_EQ(map.settings.poly_c1, c.v1) << c.name;
        render_node_ptrs(render_node_kind::map).current = nullptr;
    }
}

// A texture unit updates its own mapping node with its GL unit active, after
// the layer's node: that node gets its dimension, and the layer's node stays
// the current one (its window, its texture use).
TEST_F(MapWindow, UnitNodeLeavesTheCurrentNode)
{
    c_map layer_map;
    layer_map.tex_use = 2;
    layer_map.tex_ori[0] = 0.25f;
    c_map unit_map;
    unit_map.tex_use = 0;
    unit_map.tex_ori[0] = -3;
    unit_0.unit = 0;
    GOL::texture_unit_cur = &unit_0;
    layer_map.update();
    for (INT32 unit = 1; unit < 4; unit++) {
        record.unit = unit;
        GOL::texture_unit_cur = &record;
        unit_map.tex_use = unit;
        unit_map.update();
        EXPECT_EQ(unit_map.effective_dimension(), GOL::texture_allow ? unit : 0) << unit;
        EXPECT_EQ(c_map::cur(), &layer_map) << unit;
        EXPECT_EQ(map_current(), &layer_map.settings) << unit;
        EXPECT_FLOAT_EQ(map_current()->u_start, -0.25f) << unit;
    }
    // Back on unit 0 the node becomes current.
    record.unit = 0;
    GOL::texture_unit_cur = &record;
    unit_map.update();
    EXPECT_EQ(c_map::cur(), &unit_map);
    EXPECT_EQ(map_current(), &unit_map.settings);
}

// The record the coordinate generators read is that of the current node,
// whichever way the node became current: by its update, by a step giving a
// saved current back, or by the removal of the current node (the default
// node then takes its place).
TEST_F(MapWindow, RecordFollowsTheCurrentNode)
{
    unit_0.unit = 0;
    GOL::texture_unit_cur = &unit_0;
    c_map layer_map;
    layer_map.tex_ori[0] = 0.25f;
    layer_map.update();
    {
        c_map nested;
        nested.tex_ori[0] = -3;
        nested.update();
        ASSERT_EQ(map_current(), &nested.settings);
        // The step gives the layer's node back.
        render_node_ptrs(render_node_kind::map).current = &layer_map;
        EXPECT_EQ(map_current(), &layer_map.settings);
        EXPECT_FLOAT_EQ(map_current()->u_start, -0.25f);
    }
    EXPECT_EQ(map_current(), &layer_map.settings);
}

TEST_F(MapWindow, RemovedNodeLeavesTheDefaultsRecord)
{
    unit_0.unit = 0;
    GOL::texture_unit_cur = &unit_0;
    render_node_pointers& maps = render_node_ptrs(render_node_kind::map);
    const render_node_pointers saved = maps;
    c_map fallback;
    fallback.tex_ori[0] = 0.5f;
    fallback.update();
    maps.fallback = &fallback;
    {
        c_map node;
        node.update();
        ASSERT_EQ(map_current(), &node.settings);
    }
    ASSERT_EQ(c_map::cur(), &fallback);
    EXPECT_EQ(map_current(), &fallback.settings);
    print_probe probe;
    FLOAT32 uv[12] = {};
    tube_uv_from_map(uv, 3, 2, false, true, 1, 1);
    EXPECT_FALSE(probe.has("tube_uv_from_map() no current mapping node"));
    maps = saved;
}

}  // namespace
