// Picking: the picked list from hand-written selection records, the choice
// of the picked id, and a real selection pass of GL around a position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "render/frame_pass.h"
#include "render/node_render.h"
#include "render/picking.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_state.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

class Picking : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        g_picked.reset();
    }
    void TearDown() override
    {
        g_picked.reset();
        picking_current = nullptr;
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Picking, RecordsBecomeEntries)
{
    const struct {
        std::vector<UINT32> record;  // n, zmin, zmax, names
        INT32 count;
        std::vector<UINT32> names;
        INT32 priority;
    } cases[] = {
        {{1, 0, 0x80000000u, 7}, 0, {}, 0},
        {{2, 0, 0, 7, 0xFFFFFFFFu}, 0, {}, 0},
        {{2, 0, 0, 7, 3}, 1, {3}, 0},
        {{4, 0, 0, 7, 3, 5, 2}, 2, {3, 5}, 2},
    };
    for (const auto& c : cases) {
        g_picked.fill_from_select_buffer(1, c.record.data(), static_cast<INT32>(c.record.size()));
        ASSERT_EQ(g_picked.entries.size(), 1u);
        const picked_entry& e = g_picked.entries[0];
        EXPECT_EQ(e.name, 7u);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(e.names, c.names);
        EXPECT_EQ(e.priority, c.priority);
    }

    // Two records of one name: the later of equal priorities wins; remove
    // keeps the others in order.
    const std::vector<UINT32> two = {4, 0, 0, 7, 1, 1, 2, 3, 0, 0, 9, 1, 1, 4, 0, 0, 7, 2, 2, 2};
    g_picked.fill_from_select_buffer(3, two.data(), static_cast<INT32>(two.size()));
    ASSERT_EQ(g_picked.entries.size(), 3u);
    EXPECT_EQ(g_picked.entries[1].name, 9u);
    EXPECT_EQ(g_picked.entries[1].names, (std::vector<UINT32>{1}));
    EXPECT_EQ(g_picked.entries[1].priority, 1);
    picked_entry best;
    g_picked.get_max_priority(best, 7);
    EXPECT_EQ(best.names, (std::vector<UINT32>{2, 2}));
    picked_entry none;
    none.priority = 55;
    g_picked.get_max_priority(none, 8);
    EXPECT_EQ(none.priority, 55);
    EXPECT_TRUE(g_picked.is_picked(9));
    g_picked.remove(7);
    ASSERT_EQ(g_picked.entries.size(), 1u);
    EXPECT_FALSE(g_picked.is_picked(7));

    // Overflow (negative hits): nothing built.
    g_picked.fill_from_select_buffer(-1, two.data(), static_cast<INT32>(two.size()));
    EXPECT_TRUE(g_picked.entries.empty());
}

// The mouse anywhere in the 32-bit range (a script may put it there): the
// position is its place in the render area, with no overflow.
TEST_F(Picking, PositionOfAMouseAtTheEndsOfTheRange)
{
    static INT32 mouse[3];
    bool (*const saved_mouse)(INT32*, INT32*, INT32*) = picking_mouse;
    const render_area_geometry saved_geometry = render_geometry;
    picking_mouse = [](INT32* x, INT32* y, INT32* client_height) {
        *x = mouse[0];
        *y = mouse[1];
        *client_height = mouse[2];
        return true;
    };
    render_geometry.x = 10;
    render_geometry.y = 20;
    render_geometry.w = 1000;
    render_geometry.h = 1000;
    const struct {
        INT32 x, y;
        double position_x, position_y;
    } cases[] = {
        {510, 504, 0.5, 0.5},
        {1, INT32_MIN, -0.009, (1024.0 - 20 + 2147483648.0) / 1000},
        {INT32_MIN, 1, (-2147483648.0 - 10) / 1000, 1.003},
        {INT32_MAX, INT32_MAX, (2147483647.0 - 10) / 1000, (1024.0 - 20 - 2147483647.0) / 1000},
    };
    c_picking picking;
    for (const auto& c : cases) {
        mouse[0] = c.x;
        mouse[1] = c.y;
        mouse[2] = 1024;
        picking.update();
        EXPECT_NEAR(picking.position_x, c.position_x, 1e-3 * std::max(1.0, std::fabs(c.position_x))) << c.x;
        EXPECT_NEAR(picking.position_y, c.position_y, 1e-3 * std::max(1.0, std::fabs(c.position_y))) << c.y;
    }
    // In the four-view layout the origin is the main view's own.
    static INT32 view_type;
    view_type = 1;  // each run of the case starts in the four-view layout
    INT32* (*const saved_view_type)() = render_app_service.view_type;
    render_app_service.view_type = [] { return &view_type; };
    render_geometry.cx = 510;
    render_geometry.cy = 520;
    mouse[0] = 1010;
    mouse[1] = 4;
    picking.update();
    EXPECT_NEAR(picking.position_x, 0.5, 1e-6);
    EXPECT_NEAR(picking.position_y, 0.5, 1e-6);
    view_type = 0;
    picking.update();
    EXPECT_NEAR(picking.position_x, 1.0, 1e-6);
    EXPECT_NEAR(picking.position_y, 1.0, 1e-6);
    render_app_service.view_type = saved_view_type;
    picking_mouse = saved_mouse;
    render_geometry = saved_geometry;
    picking_current = nullptr;
}

TEST_F(Picking, RequestChoosesTheMinOrMaxIdAndSwitchesOff)
{
    c_picking picking;
    picking.allow = true;
    c_picking a, b;  // two live objects: their ids are pickable
    const UINT32 low = std::min(a._id, b._id) & 0xFFFFFu, high = std::max(a._id, b._id) & 0xFFFFFu;
    for (INT32 choose : {0, 1}) {
        picking.choose = choose;
        picking.request_pick();
        EXPECT_TRUE(picking._active);
        EXPECT_TRUE(picking.by_id);
        const std::vector<UINT32> records = {1, 9, 9, high, 1, 0, 0, low};
        g_picked.fill_from_select_buffer(2, records.data(), static_cast<INT32>(records.size()));
        picking.hits = 2;
        print_probe probe;
        picking.evaluate_hits();
        EXPECT_EQ(picking.hit_min, low);
        EXPECT_EQ(picking.hit_max, high);
        EXPECT_TRUE(probe.has(std::to_string(choose ? high : low) + " picked ")) << choose;
        EXPECT_FALSE(picking._active);
        EXPECT_FALSE(picking.pending);
    }
    // The switch line of a request: between frames only, naming the object.
    for (bool inside : {false, true}) {
        in_frame = inside;
        print_probe probe;
        picking.request_pick();
        EXPECT_EQ(probe.count(std::string("# Switch ") + picking.get_label() + " to On."), inside ? 0 : 1) << inside;
        picking._active = false;
        picking.pending = false;
    }
    in_frame = false;
    // A request that hits nothing switches off.
    picking.request_pick();
    picking.hits = 0;
    g_picked.reset();
    picking.evaluate_hits();
    EXPECT_FALSE(picking._active);
    EXPECT_EQ(picking.hit_min, 0u);
    // Not allowed: nothing.
    c_picking::allow = false;
    picking.request_pick();
    EXPECT_FALSE(picking._active);
    c_picking::allow = true;
}

TEST_F(Picking, SelectionPassHitsTheQuadUnderThePosition)
{
    gl_test_context ctx(64, 64);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_picking picking;
    picking._active = true;
    picking.update();
    EXPECT_EQ(picking_current, &picking);
    ASSERT_NE(picking.buffer, nullptr);
    EXPECT_EQ(picking.buffer_len, 16);
    qgl::glViewport(0, 0, 64, 64);
    // Two quads: name 3 on the left half, name 5 on the right half.
    for (FLOAT32 x : {0.25f, 0.75f}) {
        picking.position_x = x;
        picking.position_y = 0.5f;
        picking.begin_pass();
        qgl::glMatrixMode(GL_PROJECTION);
        qgl::glLoadIdentity();
        picking.apply_pick_matrix();
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        const struct {
            UINT32 name;
            FLOAT32 x0, x1;
        } quads[] = {{3, -1, -0.05f}, {5, 0.05f, 1}};
        for (const auto& q : quads) {
            picking.set_pick_ref(q.name);
            qgl::glBegin(GL_QUADS);
            qgl::glVertex2f(q.x0, -1);
            qgl::glVertex2f(q.x1, -1);
            qgl::glVertex2f(q.x1, 1);
            qgl::glVertex2f(q.x0, 1);
            qgl::glEnd();
        }
        picking.end_pass();
        ASSERT_EQ(picking.hits, 1) << x;
        ASSERT_EQ(g_picked.entries.size(), 1u);
        EXPECT_EQ(g_picked.entries[0].name, x < 0.5f ? 3u : 5u);
    }
    // Between the quads: no hit.
    picking.position_x = 0.5f;
    picking.begin_pass();
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    picking.apply_pick_matrix();
    qgl::glMatrixMode(GL_MODELVIEW);
    picking.set_pick_ref(3);
    qgl::glBegin(GL_QUADS);
    qgl::glVertex2f(-1, -1);
    qgl::glVertex2f(-0.2f, -1);
    qgl::glVertex2f(-0.2f, 1);
    qgl::glVertex2f(-1, 1);
    qgl::glEnd();
    picking.end_pass();
    EXPECT_EQ(picking.hits, 0);
}

TEST_F(Picking, ModuleItemsAreNamedAndTakenBack)
{
    gl_test_context ctx(64, 64);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_picking picking;
    picking._active = true;
    picking.max = 64;
    picking.update();
    ASSERT_EQ(picking_current, &picking);
    qgl::glViewport(0, 0, 64, 64);
    picking.position_x = 0.75f;
    picking.position_y = 0.5f;
    picking.begin_pass();
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    picking.apply_pick_matrix();
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    // The layer's name, then the module's item 4 with sub-items 1 (left
    // half) and 2 (right half), priority 2.
    picking.set_pick_ref(12);
    picking_items_begin();
    picking_item_set(4);
    for (INT32 sub = 1; sub <= 2; sub++) {
        picking_sub_item_begin(sub, 2);
        const FLOAT32 x0 = sub == 1 ? -1.0f : 0.05f;
        const FLOAT32 x1 = sub == 1 ? -0.05f : 1.0f;
        qgl::glBegin(GL_QUADS);
        qgl::glVertex2f(x0, -1);
        qgl::glVertex2f(x1, -1);
        qgl::glVertex2f(x1, 1);
        qgl::glVertex2f(x0, 1);
        qgl::glEnd();
        picking_sub_item_end();
    }
    picking_items_end();
    picking.verbose = true;
    print_probe probe;
    picking.end_pass();
    ASSERT_EQ(picking.hits, 1);
    // The verbose print shows the record's names as GL gave them: the
    // layer's first, then the item, the sub-item and its priority.
    const std::vector<std::string> lines = probe.lines();
    std::vector<std::string> names;
    for (const std::string& l : lines)
        if (l.find(" selected") != std::string::npos)
            names.push_back(l.substr(l.find(": ", l.find("PICKING")) + 2));
    ASSERT_EQ(names.size(), 5u) << testing::PrintToString(lines);
    EXPECT_NE(names[0].find("1 objects selected"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("12 selected with z1"), std::string::npos) << names[1];
    const char* const further[] = {"\t4 selected", "\t2 selected", "\t2 selected"};
    for (size_t k = 0; k < 3; k++)
        EXPECT_NE(names[k + 2].find(further[k]), std::string::npos) << names[k + 2];
    ASSERT_EQ(g_picked.entries.size(), 1u);
    EXPECT_EQ(g_picked.entries[0].names, (std::vector<UINT32>{4, 2}));
    EXPECT_EQ(g_picked.entries[0].priority, 2);

    // Another layer gets nothing; the picked layer gets item 3, sub-item 1
    // (0-based) and its entries go.
    INT32 item = -1, sub_item = -1;
    EXPECT_FALSE(picked_item_take(13, true, &item, &sub_item));
    EXPECT_TRUE(picked_item_take(12, true, &item, &sub_item));
    EXPECT_EQ(item, 3);
    EXPECT_EQ(sub_item, 1);
    EXPECT_FALSE(g_picked.is_picked(12));
    EXPECT_FALSE(picked_item_take(12, true, &item, &sub_item));

    // A plain item (one inner name) is no sub-item; the grid also asks for
    // priority 2.
    const std::vector<UINT32> records = {2, 0, 0, 20, 5, 4, 0, 0, 21, 6, 1, 1};
    g_picked.fill_from_select_buffer(2, records.data(), static_cast<INT32>(records.size()));
    EXPECT_FALSE(picked_item_take(20, false, &item, &sub_item));
    EXPECT_FALSE(g_picked.is_picked(20));
    EXPECT_FALSE(picked_item_take(21, true, &item, &sub_item));  // priority 1
    g_picked.fill_from_select_buffer(2, records.data(), static_cast<INT32>(records.size()));
    EXPECT_TRUE(picked_item_take(21, false, &item, &sub_item));
    EXPECT_EQ(item, 5);
    EXPECT_EQ(sub_item, 0);

    // Outside a pass the naming calls do nothing.
    picking_current = nullptr;
    picking_items_begin();
    picking_items_end();
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The process-wide picking node deleted (a script may delete it under the
// preferences): the next request makes a new one instead of handing out the
// deleted one, and the release deletes only the live one.
TEST_F(Picking, TheGlobalNodeDeletedIsMadeAgain)
{
    const c_factory_base* factory = c_picking::get_factory();
    const INT32 live_before = factory->nb_obj;
    c_picking* first = picking_get_or_create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(factory->nb_obj, live_before + 1);
    delete first;
    EXPECT_EQ(picking_current, nullptr);
    c_picking* second = picking_get_or_create();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(factory->nb_obj, live_before + 1) << "a new node is made";
    EXPECT_EQ(picking_current, second);
    picking_release();
    EXPECT_EQ(factory->nb_obj, live_before);
    EXPECT_EQ(picking_current, nullptr);
}

TEST_F(Picking, ShownZonesLeaveTheLayersShadowsTrue)
{
    gl_test_context ctx(64, 64);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool alpha_allow = GOL::alpha_test_allow;
    const bool depth_allow = GOL::depth_allow;
    GOL::alpha_test_allow = true;
    GOL::depth_allow = true;
    GOL::set_switch(GOL::SWITCH_BLEND, false);
    GOL::set_switch(GOL::SWITCH_ALPHA_TEST, false);
    GOL::set_depth_func(GL_LESS);
    for (const INT32 show : {1, 2}) {
        c_picking picking;
        picking.show = show;
        picking.begin_pass();
        picking.end_pass();
        // The drawing that follows switches back through the shadows: GL
        // must follow.
        GOL::set_switch(GOL::SWITCH_BLEND, false);
        GOL::set_switch(GOL::SWITCH_ALPHA_TEST, false);
        GOL::set_depth_func(GL_LESS);
        EXPECT_FALSE(qgl::glIsEnabled(GL_BLEND)) << show;
        EXPECT_FALSE(qgl::glIsEnabled(GL_ALPHA_TEST)) << show;
        GLint func = 0;
        qgl::glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(func, static_cast<GLint>(GL_LESS)) << show;
    }
    GOL::alpha_test_allow = alpha_allow;
    GOL::depth_allow = depth_allow;
}
