// What render_plug, the start's render step, plugs for the input handling,
// the frame pass and the traxs: the mapping drags move the focused layer's
// mapping node, the field's texturing clear, the multiple node's numbers,
// position and size, the double-click pick and the bottom panel that a
// clean render keeps free.
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "app/input/mouse.h"
#include "app/render_plug.h"
#include "bdd/point/point_modules.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/texturing.h"
#include "render/frame_pass.h"
#include "render/map.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/picking.h"
#include "render/render_area.h"
#include "render/render_state_helpers.h"
#include "tree/trax_compute3.h"
#include "tree/trax_sources.h"
#include "object/object_model_fixture.h"
#include "files/ui_settings.h"
#include "ui/overlay.h"

namespace {

// The hooks, the node records and the drag settings the cases change, put
// back at the end.
class RenderPlug : public ::testing::Test {
protected:
    void SetUp() override { render_plug(); }
    void TearDown() override
    {
        render_service = services_;
        render_app_service = app_services_;
        ui_input_service = input_;
        trax_source_service = sources_;
        g_trax_point_sources = points_;
        GOL::c_attrib_stack::clear_texturing = clear_texturing_;
        render_node_ptrs(render_node_kind::map) = map_;
        render_node_ptrs(render_node_kind::multiple) = multiple_;
        move_type = move_type_;
        ui_camera_inter = inter_;
        ui_value_x = value_x_;
        ui_value_y = value_y_;
        c_texturing::current = texturing_;
        c_picking::allow = allow_;
        ui_edit_modules().clear();
    }

private:
    render_services services_ = render_service;
    render_app_services app_services_ = render_app_service;
    ui_input_services input_ = ui_input_service;
    trax_source_services sources_ = trax_source_service;
    trax_point_sources points_ = g_trax_point_sources;
    void (*clear_texturing_)() = GOL::c_attrib_stack::clear_texturing;
    render_node_pointers map_ = render_node_ptrs(render_node_kind::map);
    render_node_pointers multiple_ = render_node_ptrs(render_node_kind::multiple);
    UINT32 move_type_ = move_type;
    FLOAT32 inter_ = ui_camera_inter;
    FLOAT32 value_x_ = ui_value_x;
    FLOAT32 value_y_ = ui_value_y;
    c_texturing* texturing_ = c_texturing::current;
    bool allow_ = c_picking::allow;
};

}  // namespace

// A map-scale drag starts from the focused mapping node's texture size and
// writes the dragged values into it; a map-origin drag does the same with
// its origin. The current (drawing) node is not the one moved.
TEST_F(RenderPlug, MappingDragsMoveTheFocusedLayersMappingNode)
{
    c_map focused, drawing;
    focused.tex_size[0] = 1.5f;
    focused.tex_size[1] = 0.5f;
    focused.tex_ori[0] = 0.25f;
    focused.tex_ori[1] = -0.75f;
    render_node_ptrs(render_node_kind::map).focused = &focused;
    render_node_ptrs(render_node_kind::map).current = &drawing;
    ui_camera_inter = 0;

    struct drag_case {
        UINT32 mode;
        FLOAT32* pair;
        FLOAT32 start_x, start_y;
    } const cases[] = {
        {MOVE_MAP_SCALE, focused.tex_size, 1.5f, 0.5f},
        {MOVE_MAP_ORIGIN, focused.tex_ori, 0.25f, -0.75f},
    };
    for (const drag_case& c : cases) {
        SCOPED_TRACE(c.mode);
        move_type = c.mode;
        mouse_drag_start();
        EXPECT_FLOAT_EQ(ui_value_x, c.start_x);
        EXPECT_FLOAT_EQ(ui_value_y, c.start_y);
        ui_value_x = 3.0f;
        ui_value_y = -2.0f;
        mouse_drag_apply();
        EXPECT_FLOAT_EQ(c.pair[0], 3.0f);
        EXPECT_FLOAT_EQ(c.pair[1], -2.0f);
        mouse_drag_end();
    }
    EXPECT_FLOAT_EQ(drawing.tex_size[0], 1.0f);
    EXPECT_FLOAT_EQ(drawing.tex_ori[0], 0.0f);

    // Without a focused mapping node the drag changes nothing.
    render_node_ptrs(render_node_kind::map).focused = nullptr;
    move_type = MOVE_MAP_SCALE;
    mouse_drag_start();
    ui_value_x = 9.0f;
    mouse_drag_apply();
    mouse_drag_end();
    EXPECT_FLOAT_EQ(focused.tex_size[0], 3.0f);
}

// The field's step after the modules and the plain state both clear the
// current texturing node.
TEST_F(RenderPlug, TheFieldClearsTheCurrentTexturingNode)
{
    ASSERT_NE(render_service.texturing_clear, nullptr);
    ASSERT_NE(GOL::c_attrib_stack::clear_texturing, nullptr);
    // A stand-in address: the clear only forgets the pointer (a real node
    // here would fix the texturing rows' bank maxima before other cases).
    alignas(c_texturing) static unsigned char stand_in[sizeof(c_texturing)];
    c_texturing* const node = reinterpret_cast<c_texturing*>(stand_in);
    c_texturing::current = node;
    render_service.texturing_clear();
    EXPECT_EQ(c_texturing::current, nullptr);
    c_texturing::current = node;
    GOL::c_attrib_stack::clear_texturing();
    EXPECT_EQ(c_texturing::current, nullptr);
}

// The traxs read the current multiple node's numbers, the instance's
// position and size; without a node they get nothing.
TEST_F(RenderPlug, TraxsReadTheCurrentMultipleNode)
{
    ASSERT_NE(trax_source_service.multiple_current, nullptr);
    ASSERT_NE(g_trax_point_sources.multiple_point, nullptr);
    render_node_ptrs(render_node_kind::multiple).current = nullptr;
    EXPECT_EQ(trax_source_service.multiple_current(), nullptr);
    FLOAT32 out[3] = {7, 7, 7};
    EXPECT_FALSE(g_trax_point_sources.multiple_point(0, out));

    c_multiple m;
    m.index = 3;
    m.count = 12;
    m.index_u = 2;
    m.nb_u = 4;
    m.nb_v = 3;
    m.step_u = 0.25f;
    m.parameter[5] = 42;
    m.position[0] = 1;
    m.position[1] = 2;
    m.position[2] = 3;
    m.current_size[0] = 0.5f;
    m.current_size[1] = 0.25f;
    m.current_size[2] = 0.125f;
    render_node_ptrs(render_node_kind::multiple).current = &m;
    const trax_multiple_node* node = trax_source_service.multiple_current();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->index, 3);
    EXPECT_EQ(node->count, 12);
    EXPECT_EQ(node->index_u, 2);
    EXPECT_EQ(node->nb_u, 4);
    EXPECT_EQ(node->nb_v, 3);
    EXPECT_FLOAT_EQ(node->step_u, 0.25f);
    EXPECT_FLOAT_EQ(node->params[5], 42);
    ASSERT_TRUE(g_trax_point_sources.multiple_point(0, out));
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[2], 3);
    ASSERT_TRUE(g_trax_point_sources.multiple_point(1, out));
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 0.125f);
}

// The traxs of dots read trax slot (element - 1) of the current points
// module: the raw or the filtered position, the default place of an empty
// slot, and (FLT_MAX x 3) without a points module.
TEST_F(RenderPlug, TraxsReadTheDotsOfTheCurrentPointsModule)
{
    ASSERT_NE(g_trax_point_sources.dot_pos, nullptr);
    object_model_start();
    FLOAT32 out[3];
    ASSERT_TRUE(g_trax_point_sources.dot_pos(0, true, out));
    EXPECT_EQ(out[0], 3.4028234663852886e+38f);
    c_bdd_point* m = c_obj_ui::obj_new<c_bdd_point>(c_root::root);
    m->update();
    const FLOAT32 p[3] = {0.5f, 0.25f, 0};
    m->set_dot(4, p, 0);
    ASSERT_TRUE(g_trax_point_sources.dot_pos(0, false, out));
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 0.25f);
    ASSERT_TRUE(g_trax_point_sources.dot_pos(2, true, out));
    EXPECT_EQ(out[0], -3.f);
    delete m;
    object_model_stop();
}

// The double click of the edit mode picks while picking is allowed: the
// picking node is switched on and a pick by object id is asked for.
TEST_F(RenderPlug, DoubleClickPickingArmsThePickingNode)
{
    const bool allow_ = c_picking::allow;
    ASSERT_NE(ui_input_service.picking, nullptr);
    c_picking::allow = false;
    EXPECT_FALSE(ui_input_service.picking()->double_click_picking);
    c_picking::allow = true;
    ui_picking* picking = ui_input_service.picking();
    ASSERT_TRUE(picking->double_click_picking);
    c_picking* node = picking_get_or_create();
    ASSERT_NE(node, nullptr);
    node->pending = false;
    node->by_id = false;
    picking->set_active(true);
    picking->pick(10, 20);
    EXPECT_TRUE(node->_active);
    EXPECT_TRUE(node->pending);
    EXPECT_TRUE(node->by_id);
    node->pending = false;
    // The process-wide node goes with the case: later cases count live objects.
    picking_release();
    c_picking::allow = allow_;
}


// With clean_render the render area keeps the overlay's information panel,
// along the bottom edge, free: its top is taken off the height left for the
// render; a hidden panel, or a render that is not clean, keeps nothing.
TEST_F(RenderPlug, CleanRenderKeepsTheInformationPanelFree)
{
    ASSERT_NE(render_service.bottom_panel_extent, nullptr);
    const overlay_rect info = overlay_state.info;
    const bool clean = clean_render;
    render_area_rec* const area_before = render_area;
    const render_area_geometry geometry = render_geometry;
    render_area_rec area{0, 0, 800, 600, 1};
    render_area = &area;

    struct panel_case {
        bool clean_render;
        bool shown;
        FLOAT32 avail_h;
    };
    const panel_case cases[] = {{true, true, 600.0f - 45.0f}, {true, false, 600.0f}, {false, true, 600.0f}};
    for (const panel_case& c : cases) {
        clean_render = c.clean_render;
        overlay_state.info = overlay_rect{100, 5, 600, 40, c.shown};
        draw::compute_render_area();
        EXPECT_FLOAT_EQ(render_geometry.avail_h, c.avail_h)
            << "clean_render " << c.clean_render << ", panel shown " << c.shown;
    }

    overlay_state.info = info;
    clean_render = clean;
    render_area = area_before;
    render_geometry = geometry;
}
