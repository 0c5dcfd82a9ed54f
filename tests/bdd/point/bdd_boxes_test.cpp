// The boxes module: its parameter table made of one group per box, the
// builds, the points and blobs of the boxes that are on, the hit test and
// the press, drag and release of each kind of box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bdd/point/bdd_blob.h"
#include "bdd/point/point_modules.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// The window, viewport and camera the edited module reads.
struct edit_scene {
    INT32 mouse[2] = {0, 0};
    INT32 height = 0;
    INT32 viewport[4] = {0, 0, 0, 0};
    bdd_ui_view view;
};
edit_scene scene;

class Boxes : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        scene = edit_scene();
        bdd_edit_service.mouse = [](INT32* x, INT32* y, INT32* height) {
            *x = scene.mouse[0];
            *y = scene.mouse[1];
            *height = scene.height;
            return true;
        };
        bdd_edit_service.viewport = [](INT32 rect[4]) {
            std::copy(scene.viewport, scene.viewport + 4, rect);
            return true;
        };
        bdd_edit_service.ui_view = [](bdd_ui_view* out) {
            *out = scene.view;
            return true;
        };
    }
    void TearDown() override
    {
        delete m;
        m = nullptr;
        bdd_edit_service = saved_edit;
        c_bdd::clear_ui_edit();
        object_model_test::TearDown();
    }
    bdd_edit_services saved_edit = bdd_edit_service;
    void make()
    {
        m = c_obj_ui::obj_new<c_bdd_boxes>(c_root::root);
        ASSERT_NE(m, nullptr);
    }
    // Box i (0-based) active and enabled, of a kind, centred at (x, y) with
    // a side of `side` layout units.
    void place(INT32 i, INT32 type, FLOAT32 x, FLOAT32 y, FLOAT32 side)
    {
        c_bdd_boxes::st_box& b = m->boxes[i];
        b.active = b.enabled = true;
        b.type = type;
        b.position[0] = x;
        b.position[1] = y;
        b.size[0] = b.size[1] = b.size[2] = side;
        m->stop = std::max(m->stop, i + 1);
    }
    c_bdd_boxes* m = nullptr;
};

TEST_F(Boxes, TableRows)
{
    make();
    EXPECT_EQ(m->_params.nb, c_bdd_boxes::PARAM_NB);
    struct row_case {
        INT32 row;
        const char* name;
        FLOAT32 def;
        UINT32 type;
        bool locked;
    };
    const row_case cases[] = {
        {39, "Box01...", 27, param_type::Group_closed, false},
        {67, "Box02...", 27, param_type::Group_closed, false},
        {68, "Box02_active", 1, param_type::Bool, false},
        {90, "Box02_inside", 1, param_type::Bool, true},  // the box number less one
        {459 + 23, "Box16_inside", 15, param_type::Bool, true},
        {486, "Box16_out_w", 0, param_type::Fp32, true},
        {6, "dimension", 3, param_type::Symbolic, false},
    };
    for (const row_case& c : cases) {
        c_param* p = m->_params.get_param(c.row);
        ASSERT_NE(p, nullptr) << c.row;
        EXPECT_STREQ(p->get_name(), c.name) << c.row;
        EXPECT_EQ(p->data->def, c.def) << c.name;
        EXPECT_EQ(p->get_type(), c.type) << c.name;
        EXPECT_EQ(p->is_locked(), c.locked) << c.name;
    }
    EXPECT_EQ(m->_params.get_param_by_name("Box07_size_x")->value, &m->boxes[6].size[0]);
    // "dimension" starts at 2 ("2D") and takes only 2 or 3.
    c_param* dim = m->_params.get_param_by_name("dimension");
    EXPECT_EQ(m->dimension, 2);
    const std::pair<double, INT32> asks[] = {{3, 3}, {7, 3}, {0, 2}, {2, 2}};
    for (const auto& [asked, kept] : asks) {
        dim->set_value_num_from_double(asked);
        EXPECT_EQ(m->dimension, kept) << asked;
    }
    EXPECT_EQ(m->get_point_nb(), 0);
    EXPECT_EQ(m->find_box_at(0, 0, 0), -1);
    EXPECT_EQ(m->get_control_id_from_xy(0, 0, 0), 0);
}

TEST_F(Boxes, BuildFingers)
{
    make();
    m->start = 1;
    m->stop = 4;
    m->build_finger = true;
    m->update();
    EXPECT_FALSE(m->build_finger);
    const FLOAT32 xs[] = {-0.375f, -0.125f, 0.125f, 0.375f};
    for (INT32 i = 0; i < 4; i++) {
        const c_bdd_boxes::st_box& b = m->boxes[i];
        EXPECT_TRUE(b.active && b.enabled) << i;
        EXPECT_EQ(b.type, c_bdd_boxes::FINGER);
        EXPECT_FLOAT_EQ(b.position[0], xs[i]);
        EXPECT_FLOAT_EQ(b.position[1], -0.5f);
        EXPECT_FLOAT_EQ(b.size[0], 0.8f);
        EXPECT_FLOAT_EQ(b.size[1], 0.8f);
        EXPECT_FLOAT_EQ(b.size_factor, 0.25f);
        EXPECT_EQ(b.control_id, i + 1);
    }
    EXPECT_FALSE(m->boxes[4].active);
}

// start above stop builds nothing and keeps the triggers; a manual box is
// skipped by builds and not counted, yet framing converts it.
TEST_F(Boxes, BuildBoundsAndManualBoxes)
{
    make();
    m->start = 3;
    m->stop = 2;
    m->build_vertical = m->frame_trig = true;
    m->update();
    EXPECT_TRUE(m->build_vertical);
    EXPECT_TRUE(m->frame_trig);
    EXPECT_FALSE(m->boxes[1].active || m->boxes[2].active);

    m->start = 1;
    m->stop = 3;
    m->boxes[1].manual = true;
    m->boxes[1].type = c_bdd_boxes::HORIZONTAL;
    m->boxes[1].position[0] = 9;
    m->update();
    EXPECT_FALSE(m->build_vertical);
    EXPECT_FALSE(m->frame_trig);
    EXPECT_EQ(m->build_count, 2);
    EXPECT_EQ(m->boxes[0].type, c_bdd_boxes::VERTICAL_FRAMED);
    EXPECT_EQ(m->boxes[2].type, c_bdd_boxes::VERTICAL_FRAMED);
    EXPECT_EQ(m->boxes[2].control_id, 3);
    EXPECT_FLOAT_EQ(m->boxes[0].size_factor, 0.5f);
    EXPECT_EQ(m->boxes[1].type, c_bdd_boxes::HORIZONTAL_FRAMED);
    EXPECT_EQ(m->boxes[1].position[0], 9.f);
    EXPECT_FALSE(m->boxes[1].active);
}

// Press, drag and release per kind: what `selected` reads after each and
// where the box went.
TEST_F(Boxes, PressDragRelease)
{
    make();
    struct kind_case {
        INT32 type;
        FLOAT64 drag_x, drag_y;  // the drag and release point, from a press at (0, 0)
        bool after_press, after_release;
        FLOAT32 x, y;  // position after the drag
    };
    const kind_case cases[] = {
        {c_bdd_boxes::FIXE, 0.2, 0.2, true, true, 0, 0},
        {c_bdd_boxes::FREE, 0.2, 0.1, true, false, 0.2f, 0.1f},
        {c_bdd_boxes::VERTICAL, 0.2, 0.1, true, false, 0, 0.1f},
        {c_bdd_boxes::HORIZONTAL, 0.2, 0.1, true, false, 0.2f, 0},
        {c_bdd_boxes::FINGER, 0.001, 0.2, false, true, 0.001f, 0.2f},
        {c_bdd_boxes::FINGER, 0.2, 0.2, false, false, 0.2f, 0.2f},
        {c_bdd_boxes::POTENTIOMETER, 0.1, 0.1, true, true, 0.1f, 0.1f},
    };
    for (const kind_case& c : cases) {
        place(0, c.type, 0, 0, 1);
        m->boxes[0].selected = false;
        m->update();
        ASSERT_TRUE(m->press_at(0, 0)) << c.type;
        EXPECT_EQ(m->boxes[0].selected, c.after_press) << c.type;
        EXPECT_TRUE(m->boxes[0].inside);
        m->drag_to(c.drag_x, c.drag_y);
        m->release_at(c.drag_x, c.drag_y);
        EXPECT_EQ(m->boxes[0].selected, c.after_release) << c.type;
        EXPECT_FALSE(m->boxes[0].inside);
        EXPECT_FLOAT_EQ(m->boxes[0].position[0], c.x) << c.type;
        EXPECT_FLOAT_EQ(m->boxes[0].position[1], c.y) << c.type;
    }
    // A FIXE box toggles on each press.
    place(0, c_bdd_boxes::FIXE, 0, 0, 1);
    m->update();
    const bool before = m->boxes[0].selected;
    m->press_at(0, 0);
    m->release_at(0, 0);
    m->press_at(0, 0);
    m->release_at(0, 0);
    EXPECT_EQ(m->boxes[0].selected, before);
    // A press on nothing starts nothing.
    EXPECT_FALSE(m->press_at(5, 5));
    EXPECT_EQ(m->pressed_index, -1);
}

// The hit test: a framed column is hit at any y, the lower index wins on
// overlap, and a disabled box is never hit.
TEST_F(Boxes, HitTest)
{
    make();
    place(0, c_bdd_boxes::VERTICAL_FRAMED, 2, 0, 0.5f);
    place(1, c_bdd_boxes::FREE, 0, 0, 1);
    place(2, c_bdd_boxes::FREE, 0.25f, 0, 1);
    place(3, c_bdd_boxes::FREE, 5, 5, 1);
    m->boxes[3].enabled = false;
    m->boxes[1].control_id = 12;
    m->update();
    struct hit_case {
        FLOAT32 x, y, z;
        INT32 index;
    };
    const hit_case cases[] = {{2, 100, 50, 0}, {2.25f, -40, 0, 0}, {0.1f, 0, 0, 1}, {0.7f, 0, 0, 2},
                              {0.5f, 0.5f, 0.5f, 1}, {0.1f, 0, 0.6f, -1}, {5, 5, 0, -1}, {-3, 0, 0, -1}};
    for (const hit_case& c : cases)
        EXPECT_EQ(m->find_box_at(c.x, c.y, c.z), c.index) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(m->get_control_id_from_xy(0.1f, 0, 0), 12);
    // The framed box's y jumps to the press.
    ASSERT_TRUE(m->press_at(2, 0.75));
    EXPECT_FLOAT_EQ(m->boxes[0].position[1], 0.75f);
}

// The boxes that are on: points when enabled, blobs handed to the named blob
// module in any case; the receiver is found by name and followed by id.
// The mouse in module space: the pixel from the viewport's lower left, over
// the viewport's width, through the camera's scale, axes and position, less
// the origin; cropped to the viewport when asked.
TEST_F(Boxes, MouseToModule)
{
    make();
    scene.height = 600;
    const INT32 viewport[4] = {100, 50, 400, 300};
    std::copy(viewport, viewport + 4, scene.viewport);
    scene.view.scale = 2;
    scene.view.position[0] = 0.5f;
    scene.view.position[1] = -1;
    m->origin[0] = 0.25f;
    struct mouse_case {
        INT32 x, y;
        bool crop;
        FLOAT64 mx, my;
    };
    const mouse_case cases[] = {
        // The viewport's centre: pixel (300, 600 - 200).
        {300, 400, false, 0.25, -1},
        // Its right edge, top edge: u 0.5, v (300 - 150) / 400.
        {500, 250, false, 1.25, -0.25},
        // Far outside: cropped to the lower left corner.
        {0, 600, true, -0.75, -1.75},
        {0, 600, false, -1.25, -2},
    };
    for (const mouse_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.crop);
        m->ui_crop_to_viewport = c.crop;
        m->update();
        scene.mouse[0] = c.x;
        scene.mouse[1] = c.y;
        FLOAT64 x = 9, y = 9;
        m->mouse_to_module(x, y);
        EXPECT_NEAR(x, c.mx, 1e-6);
        EXPECT_NEAR(y, c.my, 1e-6);
    }
    // A viewport without width maps to the camera's position less the origin.
    scene.viewport[2] = 0;
    m->update();
    FLOAT64 x = 9, y = 9;
    m->mouse_to_module(x, y);
    EXPECT_NEAR(x, 0.25, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
}

// Registered only while "ui_intercept" is on; the press, move and release
// of the editing route read the mouse: a toggle flips on each press, a free
// box follows the drag.
TEST_F(Boxes, EditingWithTheMouse)
{
    make();
    scene.height = 100;
    const INT32 viewport[4] = {0, 0, 100, 100};
    std::copy(viewport, viewport + 4, scene.viewport);
    place(0, c_bdd_boxes::FIXE, -0.25f, 0, 0.2f);
    place(1, c_bdd_boxes::FREE, 0.25f, 0, 0.2f);
    m->update();
    EXPECT_TRUE(c_bdd::g.edited_list.empty());
    m->ui_intercept = true;
    m->update();
    ASSERT_EQ(c_bdd::g.edited_list.size(), 1u);
    EXPECT_EQ(c_bdd::g.edited_list[0], m);

    // Pixel (25, 50) is (-0.25, 0): the toggle.
    scene.mouse[0] = 25;
    scene.mouse[1] = 50;
    EXPECT_TRUE(m->ui_is_over());
    for (bool after : {true, false}) {
        FLOAT64 x = 0, y = 9;
        ASSERT_TRUE(m->ui_mouse_down(x, y));
        EXPECT_NEAR(x, -0.25, 1e-6);
        EXPECT_NEAR(y, 0, 1e-6);
        EXPECT_TRUE(m->boxes[0].inside);
        m->ui_mouse_up(x, -y);
        EXPECT_EQ(m->boxes[0].selected, after);
        EXPECT_FALSE(m->boxes[0].inside);
    }
    // Nothing under pixel (50, 10).
    scene.mouse[0] = 50;
    scene.mouse[1] = 10;
    EXPECT_FALSE(m->ui_is_over());
    FLOAT64 x = 0, y = 0;
    EXPECT_FALSE(m->ui_mouse_down(x, y));
    // The free box, pressed at its centre and dragged 10 pixels right and up.
    scene.mouse[0] = 75;
    scene.mouse[1] = 50;
    ASSERT_TRUE(m->ui_mouse_down(x, y));
    EXPECT_TRUE(m->boxes[1].selected);
    scene.mouse[0] = 85;
    scene.mouse[1] = 40;
    m->ui_mouse_move();
    EXPECT_NEAR(m->boxes[1].position[0], 0.35f, 1e-6);
    EXPECT_NEAR(m->boxes[1].position[1], 0.1f, 1e-6);
    m->ui_mouse_up(x, -y);
    EXPECT_FALSE(m->boxes[1].selected);
}

TEST_F(Boxes, PointsAndBlobs)
{
    make();
    c_bdd_blob* receiver = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(receiver, nullptr);
    receiver->_name_symbo = "blobs_here";
    m->transfer_bdd_target = "blobs_here";
    place(0, c_bdd_boxes::FIXE, 0.5f, 0.25f, 0.2f);
    place(1, c_bdd_boxes::FIXE, -0.5f, 0, 0.2f);
    m->boxes[0].selected = m->boxes[1].selected = true;
    m->boxes[1].enabled = false;
    m->update();
    EXPECT_EQ(m->get_blob_target(), receiver);
    EXPECT_EQ(m->get_point_nb(), 1);
    ASSERT_NE(m->get_point_pt(0), nullptr);
    EXPECT_FLOAT_EQ(m->get_point_pt(0)[0], 0.5f);
    EXPECT_EQ(m->get_point_pt(1), nullptr);
    EXPECT_EQ(m->get_point_pt(-1), nullptr);
    receiver->update();
    ASSERT_EQ(receiver->blob_nb, 2);
    EXPECT_EQ(receiver->get_blob(0)->id, 0);
    EXPECT_FLOAT_EQ(receiver->get_blob(0)->x, 0.5f);
    EXPECT_FLOAT_EQ(receiver->get_blob(0)->width(), 0.2f);
    EXPECT_EQ(receiver->get_blob(1)->id, 1);
    // The target row, bound again, opens the receiver's parameters.
    c_param* target_row = m->_params.get_param_by_name("transfer_bdd_target");
    ASSERT_NE(target_row, nullptr);
    EXPECT_EQ(target_row->more, nullptr);
    m->param_bind();
    ASSERT_NE(target_row->more, nullptr);
    EXPECT_EQ(target_row->more->get_attached_obj(), receiver);
    // Gone, the receiver is no longer reached (nor linked); the module is
    // dropped from a receiver's sources when it goes.
    delete receiver;
    m->update();
    EXPECT_EQ(m->get_blob_target(), nullptr);
    EXPECT_EQ(target_row->more->get_link_count(), 0u);
    receiver = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    receiver->_name_symbo = "blobs_here";
    m->update();
    EXPECT_EQ(receiver->get_sources().size(), 1u);
    delete m;
    m = nullptr;
    EXPECT_TRUE(receiver->get_sources().empty());
    receiver->update();
    EXPECT_EQ(receiver->blob_nb, 0);
    delete receiver;
}

}  // namespace
