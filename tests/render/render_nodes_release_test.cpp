// The release of the global render nodes: the text bank, the colour
// modifier, the meters, the snapshot object and the cached fonts go first,
// then the lights group, the materials table, the ship and the picking
// object.
#include <gtest/gtest.h>

#include "files/env/app_helpers.h"
#include "object/object_model_fixture.h"
#include "object/speed.h"
#include "render/color.h"
#include "render/frame_pass.h"
#include "render/lights.h"
#include "render/materials.h"
#include "render/render_nodes.h"
#include "render/render_state_helpers.h"

namespace {

// What the snapshot object's release saw.
struct seen_at_snap {
    bool called = false;
    bool text_bank = true;
    bool colour_modifier = true;
    bool lights = false;
    bool materials = false;
};
seen_at_snap seen;

class RenderNodesRelease : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        seen = seen_at_snap();
        saved_release = render_service.snap_release;
        render_service.snap_release = [] {
            seen.called = true;
            seen.text_bank = text_bank_live() != nullptr;
            seen.colour_modifier = c_color_mod::instance != nullptr;
            seen.lights = render_node_ptrs(render_node_kind::lights).fallback != nullptr;
            seen.materials = c_materials::global != nullptr;
        };
    }
    void TearDown() override
    {
        render_service.snap_release = saved_release;
        render_node_ptrs(render_node_kind::lights) = {};
        object_model_test::TearDown();
    }
    void (*saved_release)() = nullptr;
};

}  // namespace

TEST_F(RenderNodesRelease, TextBankModifierAndMetersGoBeforeTheSnapshotObjectAndTheGlobalNodesAfter)
{
    ASSERT_NE(text_bank_create(), nullptr);
    c_color_mod::create_instance();
    ASSERT_NE(c_color_mod::instance, nullptr);
    c_lights* group = new c_lights();
    render_node_ptrs(render_node_kind::lights).fallback = group;
    ASSERT_EQ(c_materials::global, nullptr);
    c_materials::global = new c_materials();
    c_speed* meter = render_meter();
    ASSERT_NE(meter, nullptr);
    meter->total = 5;
    meter->count = 2;

    render_nodes_release();

    EXPECT_TRUE(seen.called);
    EXPECT_FALSE(seen.text_bank);
    EXPECT_FALSE(seen.colour_modifier);
    EXPECT_TRUE(seen.lights);
    EXPECT_TRUE(seen.materials);
    EXPECT_EQ(text_bank_live(), nullptr);
    EXPECT_EQ(c_color_mod::instance, nullptr);
    EXPECT_EQ(render_node_ptrs(render_node_kind::lights).fallback, nullptr);
    EXPECT_EQ(c_materials::global, nullptr);
    // The render meter was freed: a new one is made on the next use.
    c_speed* again = render_meter();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->total, 0u);
    EXPECT_EQ(again->count, 0u);
}
