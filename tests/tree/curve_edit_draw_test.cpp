// The curve editor's pictures that need the tree plugged as the program
// plugs it: its drawing through the layer's multiple node (which sets are
// drawn, with which instance numbers) and the 3D view, which reports what it
// lacks and leaves only the set's name and the crosshair. Read back in
// feedback mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_multiple.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "draw/feedback_capture.h"
#include "draw/font_stroke.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "render/node_model.h"
#include "tree/tree_fixture.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using namespace tree_test;

namespace {

// The instance numbers the editor gives the multiple node, recorded on the
// way to the node's own operation.
std::vector<INT32> instances;
void (*real_select)(void*, INT32) = nullptr;
void record_select(void* node, INT32 id)
{
    instances.push_back(id);
    real_select(node, id);
}

class CurveEditDraw : public tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        editor = c_obj_ui::obj_new<c_bdd_curve_edit>(nullptr);
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override
    {
        delete editor;
        if (real_select)
            bdd_multiple_service.select_instance = real_select;
        real_select = nullptr;
        tree_fixture::TearDown();
        GOL::state_cache = GOL::state_cache_rec();
    }
    c_bdd_curve_edit* editor = nullptr;
};

}  // namespace

TEST_F(CurveEditDraw, TheMultipleDrawsTheSetsWhoseLoopHoldsThePhase)
{
    gl_test_context ctx;
    while (editor->sets.size() < 6)
        ASSERT_NE(editor->add_set(), nullptr);
    editor->phase = 0.5f;
    for (auto& s : editor->sets)
        s->phase_start = 1, s->phase_stop = 0;  // either order
    c_multiple* multiple = c_obj_ui::obj_new<c_multiple>(nullptr);
    ASSERT_NE(multiple, nullptr);
    multiple->render = 1;  // Multiple: the copies only
    multiple->type = 1;    // FACE: one face a copy
    multiple->update();
    real_select = bdd_multiple_service.select_instance;
    ASSERT_NE(real_select, nullptr);
    bdd_multiple_service.select_instance = record_select;

    const struct {
        bool last, current_only, set4_active;
        INT32 control_id, last_nb;
        std::vector<INT32> drawn;  // instance numbers
    } cases[] = {
        {true, false, true, 5, 2, {2, 3, 4}},          // sets 3, 4, 5
        {true, false, false, 5, 2, {2, 3}},            // sets 3 and 5; 5 is the fourth active
        {false, false, true, 5, 2, {0, 1, 2, 3, 4, 5}},  // every set
        {false, true, true, 5, 2, {4}},                // set 5 alone
        {true, false, true, 2, 0, {1}},                // set 2 alone
    };
    INT32 per_set = 0;  // the polygons of one copy
    for (const auto& c : cases) {
        editor->ui_draw_last = c.last;
        editor->ui_draw_curve_current_only = c.current_only;
        editor->control_id = c.control_id;
        editor->draw_last_nb = c.last_nb;
        editor->sets[3]->phase_start = c.set4_active ? 0 : 2;
        editor->sets[3]->phase_stop = c.set4_active ? 1 : 3;
        instances.clear();
        INT32 faces = 0;
        for (const fb_prim& p : feedback_capture([&] { editor->draw(); }))
            faces += p.token == GL_POLYGON_TOKEN;
        EXPECT_EQ(instances, c.drawn) << "control_id " << c.control_id;
        if (per_set == 0 && !c.drawn.empty())
            per_set = faces / static_cast<INT32>(c.drawn.size());
        EXPECT_GT(per_set, 0);
        EXPECT_EQ(faces, per_set * static_cast<INT32>(c.drawn.size())) << "one copy a drawn set";
        EXPECT_EQ(multiple->nb_u, 6);
        EXPECT_EQ(multiple->nb, 5);
    }
    delete multiple;
}

TEST_F(CurveEditDraw, TheThreeDimensionViewLeavesTheNameAndTheCrosshair)
{
    gl_test_context ctx;
    // As the program's GL start: the stroke fonts and the vertex array.
    text_fonts_build();
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    c_control_key* set = editor->current_set;
    ASSERT_NE(set, nullptr);
    set->insert_key(0);
    set->insert_key(1);
    editor->ui_draw = true;
    editor->crosshair_draw = true;
    editor->crosshair_u = 0.5f;
    editor->crosshair_v = 0.25f;
    editor->ui_draw_axe = true;
    editor->text_offset_u = -3.5f;
    editor->text_offset_v = -3.5f;
    editor->text_scale_u = editor->text_scale_v = 0.5f;
    set->name.set("abc");

    auto draw = [&] { return feedback_capture([&] { editor->draw_single(); }); };
    // The 1D view draws the axes, the curve and the markers beside them.
    editor->visu_type = 0;
    INT32 view_lines = 0;
    for (const fb_prim& p : draw())
        view_lines += p.v.size() == 2 && p.v[0].x > -2 && p.v[1].x > -2;
    EXPECT_GT(view_lines, 2);

    editor->visu_type = 2;
    print_probe probe;
    INT32 label = 0, crosshair = 0, other = 0;
    for (int frame = 0; frame < 3; frame++) {
        label = crosshair = other = 0;
        for (const fb_prim& p : draw()) {
            bool in_label = !p.v.empty();
            for (const fb_vertex& v : p.v)
                in_label = in_label && v.x < -2 && v.y < -2;
            const bool across = p.v.size() == 2 && std::abs(p.v[0].y - 0.25f) < 0.01f &&
                                std::abs(p.v[1].y - 0.25f) < 0.01f && std::abs(p.v[0].x - p.v[1].x) > 0.9f;
            const bool up = p.v.size() == 2 && std::abs(p.v[0].x - 0.5f) < 0.01f &&
                            std::abs(p.v[1].x - 0.5f) < 0.01f && std::abs(p.v[0].y - p.v[1].y) > 0.9f;
            if (in_label)
                label++;
            else if (across || up)
                crosshair++;
            else
                other++;
        }
    }
    EXPECT_EQ(probe.count("c_bdd_curve_edit::draw_3d{} not implemented yet"), 1) << "once, then counted";
    EXPECT_GT(label, 0) << "the set's name";
    EXPECT_EQ(crosshair, 2);
    EXPECT_EQ(other, 0) << "no axes, curve or marker";

    // Without a name and a crosshair nothing is left.
    set->name.set("");
    editor->crosshair_draw = false;
    EXPECT_TRUE(draw().empty());
    text_fonts_forget();
}

namespace {

// The line widths and point sizes sent to GL, on their way to GL.
std::vector<FLOAT32> widths_sent, sizes_sent;
void(APIENTRY* real_line_width)(GLfloat) = nullptr;
void(APIENTRY* real_point_size)(GLfloat) = nullptr;
void APIENTRY record_line_width(GLfloat w)
{
    widths_sent.push_back(w);
    real_line_width(w);
}
void APIENTRY record_point_size(GLfloat s)
{
    sizes_sent.push_back(s);
    real_point_size(s);
}

}  // namespace

// The 2D view's phase strip draws at its own widths and sizes inside a level
// of the attribute stack: once it is drawn the view's point size (the phase
// points') and line width (the layer's) are back, and the view's own level
// brings back the layer's point size at the end.
TEST_F(CurveEditDraw, ThePhaseStripKeepsItsWidthsAndSizesToItself)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_control_key* set = editor->current_set;
    ASSERT_NE(set, nullptr);
    set->insert_key(0);
    set->insert_key(1);
    editor->ui_draw = true;
    editor->visu_type = 1;
    editor->phase_control = true;
    editor->ui_draw_phase = true;
    GOL::state_cache = GOL::state_cache_rec();
    GOL::set_line_width(3);
    GOL::set_point_size(2);
    widths_sent.clear();
    sizes_sent.clear();
    real_line_width = qgl::table.glLineWidth;
    real_point_size = qgl::table.glPointSize;
    qgl::table.glLineWidth = &record_line_width;
    qgl::table.glPointSize = &record_point_size;
    {
        print_probe probe;
        editor->draw_single();
        EXPECT_TRUE(probe.has("c_bdd_curve_edit::draw_2d() crashing for now"));
    }
    qgl::table.glLineWidth = real_line_width;
    qgl::table.glPointSize = real_point_size;
    EXPECT_EQ(widths_sent, (std::vector<FLOAT32>{5, 3}));
    EXPECT_EQ(sizes_sent, (std::vector<FLOAT32>{10, 8, 5, 10, 2}));
    EXPECT_EQ(GOL::state_cache.line_width, 3);
    EXPECT_EQ(GOL::state_cache.point_size, 2);
}
