// The UI colour preferences: the 37 rows bound to the five entries, the GL
// colour and line width an entry sends (each only when it changes, counted
// through the GL dispatch), the integer colours, the default object in the
// preference node, the current object of a drawing pass and the modules' colour
// rows that show it.
#include <gtest/gtest.h>

#include <string>

#include "bdd/bdd_ui_pref_link.h"
#include "bdd/gl/gl_modules.h"
#include "bdd/point/bdd_blob.h"
#include "files/pref/pref.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

class UiPref : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override
    {
        delete c_bdd_ui_pref::global_pref;
        object_model_stop();
        GOL::state_cache = GOL::state_cache_rec();
    }
};

FLOAT32* row_value(c_obj_ui& obj, const std::string& name)
{
    for (INT32 i = 0; i < obj._params.nb; i++) {
        c_param* p = obj._params.get_param(i);
        if (p->data && name == p->data->name.c_str())
            return static_cast<FLOAT32*>(p->value);
    }
    return nullptr;
}

}  // namespace

TEST_F(UiPref, RowsAreBoundToTheEntriesByName)
{
    c_bdd_ui_pref m;
    ASSERT_EQ(m._params.nb, c_bdd_ui_pref::PARAM_NB);
    const char* const groups[] = {"background", "construction", "frame", "frame_sub", "output"};
    for (INT32 e = 0; e < c_bdd_ui_pref::UI_ENTRY_NB; e++) {
        const std::string g = groups[e];
        c_bdd_ui_pref::entry& c = m.entries[e];
        EXPECT_EQ(row_value(m, g + "_color_red"), &c.red) << g;
        EXPECT_EQ(row_value(m, g + "_color_green"), &c.green) << g;
        EXPECT_EQ(row_value(m, g + "_color_blue"), &c.blue) << g;
        EXPECT_EQ(row_value(m, g + "_color_grey"), &c.grey) << g;
        EXPECT_EQ(row_value(m, g + "_color_alpha"), &c.alpha) << g;
        EXPECT_EQ(row_value(m, g + "_line_size"), e == 0 ? nullptr : &m.line_sizes[e]) << g;
        EXPECT_EQ(c.red * c.green * c.blue * c.grey * c.alpha, 1.f) << "opaque white at full intensity";
    }
}

TEST_F(UiPref, DefaultObjectAndTheCurrentOne)
{
    c_bdd_ui_pref* global = c_bdd_ui_pref::get_global();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->_root, c_root::pref_node());
    EXPECT_EQ(c_bdd_ui_pref::cur, global);
    EXPECT_EQ(pref_links.bdd_ui_pref, global) << "saved with the preferences";
    EXPECT_EQ(c_bdd_ui_pref::get_global(), global) << "made once";
    // A module of the tree is current for what is drawn after its update;
    // the next pass starts from the default again.
    auto* module = new c_bdd_ui_pref();
    module->entries[c_bdd_ui_pref::UI_FRAME].red = 0.25f;
    INT32 c[4];
    c_bdd_ui_pref::get_color_256(c_bdd_ui_pref::UI_FRAME, c);
    EXPECT_EQ(c[0], 256) << "before the module's update: the default";
    module->update();
    c_bdd_ui_pref::get_color_256(c_bdd_ui_pref::UI_FRAME, c);
    EXPECT_EQ(c[0], 64);
    c_bdd_ui_pref::select_global();
    EXPECT_EQ(c_bdd_ui_pref::cur, global);
    module->update();
    delete module;
    EXPECT_EQ(c_bdd_ui_pref::cur, nullptr);
    // With no current object the default one is used.
    c_bdd_ui_pref::get_color_256(c_bdd_ui_pref::UI_FRAME, c);
    EXPECT_EQ(c[0], 256);
    delete global;
    EXPECT_EQ(c_bdd_ui_pref::global_pref, nullptr) << "never left dangling";
    EXPECT_EQ(pref_links.bdd_ui_pref, nullptr);
}

// A module's colour row shows the preference object current when the
// module attaches its rows: a preference module updated before it, or the
// default object once a pass starts from it again.
TEST_F(UiPref, ColourRowsShowTheObjectCurrentAtTheirAttachment)
{
    const bdd_ui_pref_services saved = bdd_ui_pref_service;
    ui_pref_plug();
    c_bdd_ui_pref* global = c_bdd_ui_pref::get_global();
    ASSERT_NE(global, nullptr);
    auto* layer_pref = c_obj_ui::obj_new<c_bdd_ui_pref>(c_root::root);
    ASSERT_NE(layer_pref, nullptr);
    layer_pref->update();
    auto shown = [](c_obj_ui* module) {
        const c_param* p = module->_params.get_param_by_name("Bdd_ui_pref->");
        return p && p->more ? p->more->get_attached_obj() : nullptr;
    };
    c_obj_ui* drawn_after = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    EXPECT_EQ(shown(drawn_after), layer_pref);
    c_bdd_ui_pref::select_global();
    c_obj_ui* next_pass = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    EXPECT_EQ(shown(next_pass), global);
    layer_pref->update();
    delete layer_pref;
    EXPECT_EQ(shown(drawn_after), nullptr) << "the preference module is gone";
    next_pass->param_attach();
    EXPECT_EQ(shown(next_pass), nullptr) << "none current until the next pass";
    delete drawn_after;
    delete next_pass;
    bdd_ui_pref_service = saved;
}

TEST_F(UiPref, ColoursAndWidthsSentOnlyWhenTheyChange)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::state_cache = GOL::state_cache_rec();
    for (FLOAT32& v : GOL::color_shadow)
        v = -1;
    c_bdd_ui_pref* pref = c_bdd_ui_pref::get_global();
    c_bdd_ui_pref::entry& e = pref->entries[c_bdd_ui_pref::UI_CONSTRUCTION];
    e.grey = 0.5f, e.red = 1, e.green = 0.5f, e.blue = 0, e.alpha = 0.8f;
    INT32 c[4];
    c_bdd_ui_pref::get_color_256(c_bdd_ui_pref::UI_CONSTRUCTION, c);
    EXPECT_EQ(c[0], 128);
    EXPECT_EQ(c[1], 64);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 204);

    qgl::reset_counts();
    qgl::set_counting(true);
    c_bdd_ui_pref::set_gl_color(c_bdd_ui_pref::UI_CONSTRUCTION);
    const auto colors = qgl::call_count(qgl::entry::glColor4fv);
    c_bdd_ui_pref::set_gl_color(c_bdd_ui_pref::UI_CONSTRUCTION);
    const auto again = qgl::call_count(qgl::entry::glColor4fv) - colors;
    qgl::set_counting(false);
    EXPECT_EQ(colors, 1u);
    EXPECT_EQ(again, 0u) << "the same colour twice: one GL call";
    GLfloat gl_color[4] = {0, 0, 0, 0};
    qgl::glGetFloatv(GL_CURRENT_COLOR, gl_color);
    EXPECT_FLOAT_EQ(gl_color[0], 0.5f);
    EXPECT_FLOAT_EQ(gl_color[1], 0.25f);
    EXPECT_FLOAT_EQ(gl_color[2], 0);
    EXPECT_FLOAT_EQ(gl_color[3], 0.8f);
    EXPECT_FLOAT_EQ(GOL::state_cache.line_width, 1);

    // A line-size product of 0 sends 0.0001.
    pref->line_sizes[c_bdd_ui_pref::UI_CONSTRUCTION] = 0;
    c_bdd_ui_pref::set_gl_color(c_bdd_ui_pref::UI_CONSTRUCTION);
    EXPECT_FLOAT_EQ(GOL::state_cache.line_width, 0.0001f);
    // The output colour with its alpha factor.
    c_bdd_ui_pref::set_gl_output_color(0.5f);
    qgl::glGetFloatv(GL_CURRENT_COLOR, gl_color);
    EXPECT_FLOAT_EQ(gl_color[3], 0.5f);
}
