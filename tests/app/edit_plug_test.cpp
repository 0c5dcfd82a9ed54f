// The route of the mouse and the keys to the modules: a module registered for
// editing is offered to the input handling, keys and the mouse reach its own
// operations, the field's clear empties both lists, the module in focus takes
// keys, and a destroyed module leaves the list and the drag at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/edit_plug.h"
#include "app/input/mouse.h"
#include "bdd/bdd.h"
#include "object/object_model_fixture.h"
#include "render/frame_pass.h"
#include "render/render_area.h"

namespace {

// A module that records what reaches it.
class probe_module : public c_bdd_empty {
public:
    bool do_key(INT32 key, UINT8 special, INT32 modifiers, INT32 x, INT32 y) override
    {
        keys.push_back({key, special, modifiers, x, y});
        return key == 'c';
    }
    bool ui_is_over() override { return over; }
    bool ui_mouse_down(FLOAT64& x, FLOAT64& y) override
    {
        x = 0.5;
        y = 0.25;
        downs++;
        return true;
    }
    void ui_mouse_move() override { moves++; }
    void ui_mouse_up(FLOAT64 x, FLOAT64 y) override
    {
        up[0] = x;
        up[1] = y;
        ups++;
    }
    bool ui_mouse_wheel(FLOAT64 amount) override
    {
        wheel = amount;
        return true;
    }
    struct key_rec {
        INT32 key, special, modifiers, x, y;
    };
    std::vector<key_rec> keys;
    bool over = true;
    INT32 downs = 0, moves = 0, ups = 0;
    FLOAT64 up[2] = {0, 0};
    FLOAT64 wheel = 0;
};

class EditPlug : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        edit_route_plug();
    }
    void TearDown() override
    {
        delete module;
        ui_edit_modules().clear();
        c_bdd::clear_ui_edit();
        c_bdd::ui = nullptr;
        mouse_drag.module = nullptr;
        bdd_edit_service = saved_edit;
        render_service = saved_render;
        ui_input_service = saved_input;
        object_model_test::TearDown();
    }
    void make()
    {
        module = new probe_module();
        module->place_under(c_root::root);
    }
    probe_module* module = nullptr;
    bdd_edit_services saved_edit = bdd_edit_service;
    render_services saved_render = render_service;
    ui_input_services saved_input = ui_input_service;
};

}  // namespace

TEST_F(EditPlug, RegisteredModuleTakesKeysAndMouse)
{
    make();
    c_bdd::register_ui_edit(module);
    c_bdd::register_ui_edit(module);  // once a frame only
    ASSERT_EQ(ui_edit_modules().size(), 1u);
    ui_edit_module* edit = ui_edit_modules()[0];
    ASSERT_EQ(edit, edit_route_module(module));

    EXPECT_TRUE(edit->do_key('c', false, 1, 10, 20));
    EXPECT_FALSE(edit->do_key(272, true, 0, 3, 4));
    ASSERT_EQ(module->keys.size(), 2u);
    EXPECT_EQ(module->keys[0].key, 'c');
    EXPECT_EQ(module->keys[0].special, 0);
    EXPECT_EQ(module->keys[0].modifiers, 1);
    EXPECT_EQ(module->keys[0].y, 20);
    EXPECT_EQ(module->keys[1].special, 1);

    EXPECT_TRUE(edit->is_mouse_over(0, 0));
    module->over = false;
    EXPECT_FALSE(edit->is_mouse_over(0, 0));
    double x0 = 0, y0 = 0;
    ASSERT_TRUE(edit->drag_start(&x0, &y0));
    EXPECT_EQ(x0, 0.5);
    EXPECT_EQ(y0, 0.25);
    edit->drag_move(1, 2);
    edit->drag_end(0.5, -0.25);
    EXPECT_EQ(module->moves, 1);
    EXPECT_EQ(module->up[1], -0.25);
    EXPECT_TRUE(edit->wheel(2));
    EXPECT_EQ(module->wheel, 2);
}

// From a window's resize until the frame drawn at its new size, the GL
// viewport is the old one: a press there finds no module to grab (it would
// map the mouse through the old view and throw the grabbed point far off).
TEST_F(EditPlug, NoModuleIsUnderTheMouseUntilAFrameIsDrawnAtTheWindowsSize)
{
    make();
    c_bdd::register_ui_edit(module);
    ui_edit_module* edit = ui_edit_modules()[0];
    render_area_rec* const saved_area = render_area;
    const render_area_geometry saved_geometry = render_geometry;
    render_area_rec area;
    render_area = &area;
    struct size_case {
        INT32 window_w, window_h;  // the window now
        FLOAT32 drawn_w, drawn_h;  // the last frame
        bool over;
    };
    const size_case cases[] = {
        {1280, 1024, 1, 1, false},        // the first frame was drawn before the window had its size
        {1280, 1024, 1280, 1024, true},   // drawn at its size
        {1280, 1024, 1280, 512, false},   // one side changed
        {640, 480, 1280, 1024, false},    // made smaller
    };
    for (const size_case& c : cases) {
        area.width = c.window_w;
        area.height = c.window_h;
        render_geometry.window_w = c.drawn_w;
        render_geometry.window_h = c.drawn_h;
        EXPECT_EQ(edit->is_mouse_over(507, 512), c.over) << c.window_w << "x" << c.window_h << " drawn at "
                                                         << c.drawn_w << "x" << c.drawn_h;
    }
    render_area = saved_area;
    render_geometry = saved_geometry;
}

// Each field starts empty: the registry and the list the input reads.
TEST_F(EditPlug, TheFieldEmptiesBothLists)
{
    make();
    c_bdd::register_ui_edit(module);
    ASSERT_NE(render_service.edit_modules_clear, nullptr);
    render_service.edit_modules_clear();
    EXPECT_TRUE(ui_edit_modules().empty());
    EXPECT_TRUE(c_bdd::g.edited_list.empty());
    // The next frame's registration offers it again.
    c_bdd::register_ui_edit(module);
    EXPECT_EQ(ui_edit_modules().size(), 1u);
}

TEST_F(EditPlug, FocusModuleTakesKeys)
{
    ASSERT_NE(ui_input_service.focus_module, nullptr);
    EXPECT_EQ(ui_input_service.focus_module(), nullptr);
    make();
    c_bdd::ui = module;
    ui_edit_module* edit = ui_input_service.focus_module();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->do_key('c', false, 0, 0, 0));
    EXPECT_EQ(module->keys.size(), 1u);
}

// A module destroyed during a drag leaves the list and the drag; nothing
// calls it afterwards.
TEST_F(EditPlug, DestroyedModuleLeavesListAndDrag)
{
    make();
    c_bdd::register_ui_edit(module);
    mouse_drag.module = ui_edit_modules()[0];
    delete module;
    module = nullptr;
    EXPECT_TRUE(ui_edit_modules().empty());
    EXPECT_EQ(mouse_drag.module, nullptr);
    EXPECT_TRUE(c_bdd::g.edited_list.empty());
}
