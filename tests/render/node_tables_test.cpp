// The render, picking, model and multiple nodes: each table row against the
// one expected, the names read and written (GL aliases, a value without a
// name), the clamps, the model's scaled sizes and the multiple node's copy
// range and kept values.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

#include "base/print_probe.h"

#include "render/render_state_helpers.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/frame_pass.h"
#include "render/node_model.h"
#include "render/node_render.h"

namespace {

// F is the largest finite float, so a row running from -F to F leaves its value unbounded.
constexpr float F = 3.4028235e38f;
// These are the 32-bit integer limits as floats hold them. IM is exactly -2^31. 2^31 - 1 has no
// float form and would round up to 2^31, so IX is the next float below, 2^31 - 128.
constexpr float IM = -2147483648.f, IX = 2147483520.f;

// One expected table row. `ina` is the value a newly built node holds, and `def` is the one
// set_to_def() gives. They often differ: the multiple node's "type" starts at 1 and defaults to 9.
// In a group row `def` instead counts the rows that belong to the group, so inserting a row inside
// a group also means raising that number.
struct row_case {
    const char* name;
    UINT32 type;
    float ina, def, min, max;
};

// Compares a node's whole parameter table with the expected rows by position, so a parameter that
// is moved, added or dropped fails as well as one with changed limits.
void expect_rows(c_obj_ui& obj, const row_case* rows, int n)
{
    // A count mismatch has to stop here, because the loop indexes both tables by the same i.
    // ASSERT leaves only this helper; the calling test carries on with its next statement.
    ASSERT_EQ(obj._params.nb, n);
    for (int i = 0; i < n; i++) {
        const c_param* p = obj._params.get_param(i);
        // Names the row in each failure message, since the checks below would otherwise all report
        // the same few source lines.
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(p->get_name(), rows[i].name);
        EXPECT_EQ(p->get_type(), rows[i].type);
        EXPECT_FLOAT_EQ(p->data->ina, rows[i].ina);
        EXPECT_FLOAT_EQ(p->data->def, rows[i].def);
        EXPECT_FLOAT_EQ(p->data->min, rows[i].min);
        EXPECT_FLOAT_EQ(p->data->max, rows[i].max);
    }
}

// Gives the text a parameter writes when its node is saved, so tests can check which of several
// accepted names ends up in a file.
std::string saved_line(const c_param* p)
{
    char buffer[512] = {};
    char* cursor = buffer;
    // save_fprint() moves the cursor past what it wrote, and the string is cut at that point. The
    // limit passed is the buffer's last byte, not one past the end.
    p->save_fprint(&cursor, buffer + sizeof buffer - 1);
    return std::string(buffer, cursor);
}

class NodeTables : public object_model_test {
protected:
    void TearDown() override
    {
        // The factor is a global that one of the tests sets to 0.5. Left in place, it would scale
        // the models of every test run after it.
        app_global_size_factor = nullptr;
        object_model_test::TearDown();
    }
};

}  // namespace

// Checks two full tables, then two rules the rows don't show: a new model counts its sizes as
// inactive, and the multiple node's outputs can't be set through their parameters.
TEST_F(NodeTables, ModelAndMultipleRows)
{
    using namespace param_type;
    const row_case model_rows[] = {
        {"name_symbo", Reference, 0, 0, 0, 0}, {"axe_object", Symbolic, 2, 0, 0, 2},
        {"resolution", Fp32, 1, 0.8f, 0.000001f, 100}, {"size_u", Fp32, 1, 0, -F, F},
        {"size_v", Fp32, 1, 0, -F, F}, {"size_axe", Fp32, 1, 0, -F, F}, {"size_factor", Fp32, 1, 0, -F, F},
    };
    // 44 rows are written out here, indices 0 to 43, ending with the "parameter..." group. The
    // remaining 16 are filled in by the loop below.
    row_case multiple_rows[60] = {
        {"render", Symbolic, 0, 1, 0, 2}, {"type", Symbolic, 1, 9, 0, 14}, {"alignment", Symbolic, 0, 1, 0, 9},
        {"axe", Symbolic, 1, 0, 0, 2}, {"resolution", Fp32, 1, 0, 0, F}, {"Translation", Symbolic, 0, 1, 0, 1},
        {"size_u", Fp32, 1, 0, -F, F}, {"size_v", Fp32, 1, 0, -F, F}, {"size_axe", Fp32, 1, 0, -F, F},
        {"size_factor", Fp32, 1, 0, -F, F}, {"size_jitter", Fp32, 0, 1, 0, F},
        {"size_jitter_exponent", Fp32, 1, 0, 0, F}, {"offset_u", Fp32, 0, 1, -F, F},
        {"offset_v", Fp32, 0, 1, -F, F}, {"offset_axe", Fp32, 0, 1, -F, F}, {"target_name", Reference, 0, 0, 0, 0},
        {"start", Int32, 1, 2, 0, 95}, {"stop", Int32, 1, 2, 0, 95},
        {"Drawing by Number...", Group_closed, 0, 15, 0, 0}, {"color_from_xy", Bool, 0, 1, 0, 1},
        {"image_color_bind", Int32, 0, 1, 0, IX}, {"image_linear", Bool, 0, 1, 0, 1},
        {"image_scale_u", Fp32, 0, 1, -F, F}, {"image_scale_v", Fp32, 0, 1, -F, F},
        {"image_offset_u", Fp32, 0, 1, -F, F}, {"image_offset_v", Fp32, 0, 1, -F, F},
        {"image_clamped", Bool, 0, 1, 0, 1}, {"image_gradient_bind", Int32, 0, 1, 0, IX},
        {"image_gradient_min", Fp32, 0, 1, 0, F}, {"image_gradient_max", Fp32, 1, 0, 0, F},
        {"image_gradient_normalize", Bool, 0, 1, 0, 1}, {"image_gradient_size_min", Fp32, 0, 1, -F, F},
        {"image_gradient_size_max", Fp32, 1, 0, -F, F}, {"image_gradient_size_inverse", Bool, 0, 1, 0, 1},
        {"Out...", Group_closed, 0, 8, 0, 0}, {"index", Int32, 0, 0, IM, IX}, {"index_u", Int32, 0, 0, IM, IX},
        {"index_v", Int32, 0, 0, IM, IX}, {"index_w", Int32, 0, 0, IM, IX}, {"nb", Int32, 0, 0, IM, IX},
        {"nb_u", Int32, 0, 0, IM, IX}, {"nb_v", Int32, 0, 0, IM, IX}, {"nb_w", Int32, 0, 0, IM, IX},
        {"parameter...", Group_closed, 0, 16, 0, 0},
    };
    // The rows keep only the c_str() pointers, so the strings must outlive them and stay where
    // they are. A fixed array gives that; a growing vector could move short strings and leave the
    // pointers dangling.
    static std::string parameter_names[16];
    for (int i = 0; i < 16; i++) {
        parameter_names[i] = "parameter_" + std::to_string(i + 1);
        // Row numbers start at 44 and names at 1: i = 0 puts "parameter_1" in row 44, i = 15 puts
        // "parameter_16" in row 59, the last one.
        multiple_rows[44 + i] = {parameter_names[i].c_str(), Fp32, 0, 1, -F, F};
    }
    c_model model;
    c_multiple multiple;
    expect_rows(model, model_rows, 7);
    expect_rows(multiple, multiple_rows, 60);
    EXPECT_STREQ(c_model::get_factory()->short_name.c_str(), "model");
    EXPECT_STREQ(c_multiple::get_factory()->label.c_str(), "Multiple");
    // A new model writes none of its sizes: they hold their Inactive values.
    for (const char* name : {"size_u", "size_v", "size_axe", "size_factor", "resolution"})
        EXPECT_TRUE(model._params.get_param_by_name(name)->is_ina()) << name;
    // The outputs refuse setters.
    c_param* nb = multiple._params.get_param_by_name("nb");
    // Writing the field directly is how the output gets its value here. The 9 sent through the
    // parameter lies well inside the row's range, so the 4 that remains shows a refusal and not a
    // clamp.
    multiple.nb = 4;
    nb->set_value_num_from_double(9);
    EXPECT_EQ(multiple.nb, 4);
}

// Covers what update() derives from the fields: the model's scaled sizes, and the multiple node's
// ordered copy range and inverse image scale. Both nodes also become current by it.
TEST_F(NodeTables, ModelScalesByTheGlobalFactorAndMultipleKeepsItsRange)
{
    app_global_size_factor = [] { return 0.5f; };
    c_model model;
    model.size_factor = 2;
    model.size_u = 3;
    model.update();
    // size_u times size_factor times the global factor: 3 * 2 * 0.5 = 3.
    EXPECT_FLOAT_EQ(model.scaled[0], 3);
    EXPECT_EQ(c_model::cur(), &model);

    c_multiple multiple;
    EXPECT_EQ(multiple.type, 1);  // FACE
    // The range is given backwards on purpose. update() orders it into first = 3 and last = 7, and
    // counts both ends: 7 - 3 + 1 = 5 copies.
    multiple.start = 7;
    multiple.stop = 3;
    multiple.update();
    EXPECT_EQ(multiple.count, 5);
    EXPECT_EQ(multiple.first, 3);
    EXPECT_EQ(multiple.last, 7);
    // A new node has image_scale_u = 0, whose inverse would be a division by zero. FLT_MAX stands
    // in for it, so the result stays finite.
    EXPECT_EQ(multiple.image_scale_u_inv, FLT_MAX);
    EXPECT_EQ(c_multiple::cur(), &multiple);
    c_param* type = multiple._params.get_param_by_name("type");
    // One above the row's maximum of 14, so the setter clamps it.
    type->set_value_num_from_double(15);
    EXPECT_EQ(multiple.type, 14);
    type->set_to_def();
    EXPECT_EQ(multiple.type, 9);  // AXE
    // With the argument true the node reports the Lua mode although its type is still 9; with
    // false it reports the type itself.
    EXPECT_EQ(multiple.mode(true), c_multiple::MODE_LUA);
    EXPECT_EQ(multiple.mode(false), 9);
}

TEST_F(NodeTables, RenderAndPickingRows)
{
    using namespace param_type;
    // The group counts add up with the rows that follow them: 20 after "Main...", 11 after
    // "Top...", 9 after "Normal..." and 1 after "Misc...". "Multiple->" stands after the last
    // group and belongs to none.
    const row_case render_rows[] = {
        {"name_symbo", Reference, 0, 0, 0, 0}, {"Main...", Group, 0, 20, 0, 0}, {"clockwise", Bool, 0, 1, 0, 1},
        {"cull", Symbolic, 1, 0, 0, 2}, {"front_mode", Symbolic, 0, 1, 0, 2}, {"back_mode", Symbolic, 0, 1, 0, 2},
        {"line_smooth", Bool, 0, 1, 0, 1}, {"line_size", Fp32, 1, 0.1f, 0.001f, F},
        {"point_smooth", Bool, 0, 1, 0, 1}, {"point_size", Fp32, 1, 0.1f, 0.001f, F},
        {"point_mode", Symbolic, 0, 1, 0, 1}, {"point_sprite_tex", Bool, 0, 1, 0, 1},
        {"point_sprite_origin", Symbolic, 0, 1, 0, 1}, {"light", Bool, 0, 1, 0, 1}, {"gouraud", Bool, 1, 0, 0, 1},
        {"draw_using_normal", Bool, 0, 1, 0, 1}, {"primitive", Symbolic, 5, 8, 0, 9}, {"depth", Bool, 0, 1, 0, 1},
        {"depth_test", Symbolic, 6, 2, 0, 7}, {"depth_write", Bool, 1, 0, 0, 1},
        {"random_on_color", Symbolic, 0, 1, 0, 7}, {"multisample", Bool, 0, 1, 0, 1},
        {"Top...", Group_closed, 0, 11, 0, 0}, {"top_line", Bool, 0, 1, 0, 1}, {"top_line_cull", Symbolic, 0, 1, 0, 2},
        {"top_point", Bool, 0, 1, 0, 1}, {"top_point_cull", Symbolic, 0, 1, 0, 2},
        {"top_offset_factor", Fp32, -1, 0, -F, F}, {"top_offset_units", Fp32, 0, 1, -F, F},
        {"top_red", Fp32, 1, 0, -F, F}, {"top_green", Fp32, 1, 0, -F, F}, {"top_blue", Fp32, 1, 0, -F, F},
        {"top_grey", Fp32, 1, 0, -F, F}, {"top_alpha", Fp32, 1, 0, -F, F}, {"Normal...", Group_closed, 0, 9, 0, 0},
        {"normal", Bool, 0, 1, 0, 1}, {"normal_point", Fp32, 0, 1, -F, F}, {"normal_face", Fp32, 0, 1, -F, F},
        {"normal_textured", Bool, 0, 1, 0, 1}, {"normal_red", Fp32, 1, 0, -F, F},
        {"normal_green", Fp32, 1, 0, -F, F}, {"normal_blue", Fp32, 1, 0, -F, F},
        {"normal_grey", Fp32, 1, 0, -F, F}, {"normal_alpha", Fp32, 1, 0, -F, F}, {"Misc...", Group_closed, 0, 1, 0, 0},
        {"perspective_correction_hint", Symbolic, 0, 1, 0, 2}, {"Multiple->", None, 0, 0, 0, 0},
    };
    // hit_min and hit_max are unsigned, and their upper limit reads 2^32 because a float can't
    // hold 2^32 - 1.
    const row_case picking_rows[] = {
        {"allow", Bool, 1, 0, 0, 1}, {"active", Bool, 0, 1, 0, 1}, {"by_id", Bool, 0, 1, 0, 1},
        {"stop_when_no_hit", Bool, 1, 0, 0, 1}, {"position_x", Fp32, 0, 0, -F, F},
        {"position_y", Fp32, 0, 0, -F, F}, {"size_x_pixel", Fp32, 1, 0, 0, F}, {"size_y_pixel", Fp32, 1, 0, 0, F},
        {"verbose", Bool, 0, 1, 0, 1}, {"verbose_name_set", Bool, 0, 1, 0, 1}, {"show", Symbolic, 0, 1, 0, 2},
        {"show_red", Fp32, 1, 0, -F, F}, {"show_green", Fp32, 1, 0, -F, F}, {"show_blue", Fp32, 1, 0, -F, F},
        {"show_grey", Fp32, 1, 0, -F, F}, {"show_alpha", Fp32, 1, 0, -F, F}, {"max", Int32, 16, 0, 0, IX},
        {"choose", Symbolic, 0, 1, 0, 1}, {"hits", Int32, 0, 0, IM, IX}, {"hit_min", UInt32, 0, 0, 0, 4294967296.f},
        {"hit_max", UInt32, 0, 0, 0, 4294967296.f},
    };
    c_render render;
    c_picking picking;
    expect_rows(render, render_rows, 47);
    expect_rows(picking, picking_rows, 21);
    EXPECT_STREQ(c_render::get_factory()->class_name.c_str(), "rendering");
    EXPECT_STREQ(c_render::get_factory()->short_name.c_str(), "ren");
    // A new render node: culls nothing, fills, sizes 1, smooth shading,
    // TRIANGLE_STRIP.
    EXPECT_EQ(render.cull, 1);
    EXPECT_EQ(render.front_mode, 0);
    EXPECT_EQ(render.line_size, 1.f);
    EXPECT_TRUE(render.gouraud);
    EXPECT_TRUE(render.depth_write);
    // The stored number equals GL's own value for GL_TRIANGLE_STRIP, just as the 7 read from
    // "GL_QUADS" in the next test equals GL_QUADS.
    EXPECT_EQ(render.primitive, 5);
}

// Follows symbolic values through reading, saving and display, then checks which extra drawing
// passes apply() decides on.
TEST_F(NodeTables, RenderNamesReadAndWrittenAndPassesDecided)
{
    c_render render;
    c_param* primitive = render._params.get_param_by_name("primitive");
    primitive->set_value_from_str("GL_QUADS");
    EXPECT_EQ(render.primitive, 7);
    std::string line = saved_line(primitive);
    EXPECT_NE(line.find("QUADS"), std::string::npos) << line;
    // The search for "QUADS" would also succeed inside "GL_QUADS", so this second one is what
    // proves that the prefix is dropped on writing.
    EXPECT_EQ(line.find("GL_QUADS"), std::string::npos) << line;
    c_param* random = render._params.get_param_by_name("random_on_color");
    // 7 is within the row's range of 0 to 7 but has no name, so it is saved as a bare number and
    // isn't lost.
    random->set_value_num_from_double(7);
    EXPECT_EQ(render.random_on_color, 7);
    line = saved_line(random);
    EXPECT_NE(line.find("= 7"), std::string::npos) << line;
    // The fifth colour is read under both its names and written under one.
    for (C_PCHAR name : {"RANDOM_TREVANE", "RANDOM_OSTREL", "random_trevane"}) {
        // Back to 0 first, so that each spelling has to set the 5 by itself. The lower-case one
        // shows that reading ignores case.
        render.random_on_color = 0;
        random->set_value_from_str(name);
        EXPECT_EQ(render.random_on_color, 5) << name;
        line = saved_line(random);
        EXPECT_NE(line.find("RANDOM_OSTREL"), std::string::npos) << line;
        o_str shown;
        random->get_value_as_str(shown);
        EXPECT_STREQ(shown.c_str(), "RANDOM_OSTREL");
    }
    c_param* line_size = render._params.get_param_by_name("line_size");
    // A line size of 0 is raised to the row's minimum of 0.001.
    line_size->set_value_num_from_double(0);
    EXPECT_FLOAT_EQ(render.line_size, 0.001f);

    const struct {
        bool top_line, top_point, normal;
        float point, face;
        // What apply() should decide. A normal pass needs `normal` on and a length to draw: the
        // third case has it on with both lengths 0 and gets none. The extra pass is wanted for a
        // normal pass or for a line or point on top, so the last case has it through top_point
        // alone.
        bool normal_pass, extra;
    } cases[] = {
        {false, false, false, 0.1f, 0, false, false}, {false, false, true, 0.1f, 0, true, true},
        {false, false, true, 0, 0, false, false},     {true, false, false, 0, 0, false, true},
        {false, true, true, 0, 0, false, true},
    };
    for (const auto& k : cases) {
        render.top_line = k.top_line;
        render.top_point = k.top_point;
        render.normal = k.normal;
        render.normal_point = k.point;
        render.normal_face = k.face;
        // One node serves all the cases, so apply() must work out both flags afresh: the third
        // case has to clear what the second one set.
        render.apply();
        EXPECT_EQ(render.normal_pass, k.normal_pass);
        EXPECT_EQ(render.extra_pass, k.extra);
        EXPECT_EQ(c_render::cur, &render);
    }
}

TEST_F(NodeTables, RenderStateTextSaysLightAndDepth)
{
    struct state_case {
        bool light, depth, depth_write;
        const char* text;
    };
    // The light word comes first, then one depth word: "Depth " when testing and writing are both
    // on, "Depth_Test " or "Depth_Write " when only one is. Each word ends with a space, and with
    // everything off the text is empty.
    const state_case cases[] = {
        {false, false, false, ""},          {true, false, false, "Light "},
        {false, true, true, "Depth "},      {true, true, true, "Light Depth "},
        {false, true, false, "Depth_Test "}, {true, true, false, "Light Depth_Test "},
        {false, false, true, "Depth_Write "}, {true, false, true, "Light Depth_Write "},
    };
    c_render render;
    c_render other;
    for (const state_case& c : cases) {
        render.light = c.light;
        render.depth = c.depth;
        render.depth_write = c.depth_write;
        // Only the fields were written, with no update() or apply() between, so the text reflects
        // the fields as they stand at the call.
        EXPECT_STREQ(render.state_text(), c.text)
            << "light " << c.light << ", depth " << c.depth << ", depth_write " << c.depth_write;
    }
    // One shared text: another node's summary takes its place.
    other.light = true;
    other.depth = false;
    other.depth_write = false;
    // At this point the text is "Light Depth_Write ", from the last case. After the other node's
    // call the same pointer reads "Light ", so a caller who needs the text for longer must copy
    // it.
    C_PCHAR shared = render.state_text();
    EXPECT_STREQ(other.state_text(), "Light ");
    EXPECT_STREQ(shared, "Light ");
}

TEST_F(NodeTables, PickingBecomesCurrentOnlyWhenAllowedAndActive)
{
    c_picking picking;
    const struct {
        bool allow, active, current;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& k : cases) {
        // Cleared for each case, or the pointer left by the first one could be taken for the
        // result of the next two.
        picking_current = nullptr;
        // `allow` is static and switches picking for all nodes at once, while _active belongs to
        // this node. Either one being off keeps update() from making the node current.
        c_picking::allow = k.allow;
        picking._active = k.active;
        picking.update();
        EXPECT_EQ(picking_current == &picking, k.current);
    }
    c_picking::allow = true;
    picking_current = &picking;
}

// A destroyed rendering node that is current hands the place to the default
// node; the default node destroyed leaves none.
TEST_F(NodeTables, DestroyedRenderNodeFallsBackToTheDefault)
{
    // Both pointers are static and outlive the test, so they are kept here and put back at the
    // end.
    c_render* saved_cur = c_render::cur;
    c_render* saved_def = c_render::def;
    c_render def;
    c_render::def = &def;
    {
        c_render other;
        c_render::cur = &other;
    }
    EXPECT_EQ(c_render::cur, &def);
    EXPECT_EQ(c_render::def, &def);
    {
        c_render last;
        c_render::cur = &last;
        // Here the dying node is both current and default. It must not hand the current place to
        // itself, so both pointers end up null.
        c_render::def = &last;
    }
    EXPECT_EQ(c_render::cur, nullptr);
    EXPECT_EQ(c_render::def, nullptr);
    c_render::cur = saved_cur;
    // Restored while the local `def` still exists, so its destructor, which runs on return, no
    // longer finds it registered as the default.
    c_render::def = saved_def;
}

// The switches the keyboard gives a node, each with its switch line.
TEST_F(NodeTables, RenderSwitchesSetShowFlipAndCycle)
{
    struct switch_case {
        const char* what;
        // Runs one switch on a new node. The flips also check their return value, which is the
        // state after the change.
        std::function<void(c_render&)> run;
        std::function<bool(const c_render&)> holds;
        const char* line;  // null: no line
    };
    // The expected values follow from a new node: depth and light off, gouraud on, cull 1, both
    // modes 0. The show calls print the state and change nothing. Stepping wraps round three
    // values: cull_prev() goes from 0 to 2, front_mode_prev() from 0 to 2, and the random colour
    // cycle from 2 to 0. For culling, 0 prints as BACK, 1 as FRONT_AND_BACK and 2 as FRONT; for
    // the modes, 0 is FILL, 1 LINE and 2 POINT.
    const switch_case cases[] = {
        {"set depth", [](c_render& r) { r.set_depth(true); }, [](const c_render& r) { return r.depth; },
         "# Switch Depth to On."},
        {"show depth", [](c_render& r) { r.show_depth(); }, [](const c_render& r) { return !r.depth; },
         "# Switch Depth to Off."},
        {"flip lights", [](c_render& r) { EXPECT_TRUE(r.flip_lights()); }, [](const c_render& r) { return r.light; },
         "# Switch Lights to On."},
        {"set gouraud", [](c_render& r) { r.set_gouraud(false); }, [](const c_render& r) { return !r.gouraud; },
         "# Switch gouraud to Off."},
        {"show gouraud", [](c_render& r) { r.show_gouraud(); }, [](const c_render& r) { return r.gouraud; },
         "# Switch gouraud to On."},
        {"set point on top", [](c_render& r) { r.set_point_on_top(true); },
         [](const c_render& r) { return r.top_point; }, "# Switch point_on_top to On."},
        {"flip line on top", [](c_render& r) { EXPECT_TRUE(r.flip_line_on_top()); },
         [](const c_render& r) { return r.top_line; }, "# Switch line_on_top to On."},
        {"show line on top", [](c_render& r) { r.show_line_on_top(); },
         [](const c_render& r) { return !r.top_line; }, "# Switch line_on_top to Off."},
        {"set random colour 5", [](c_render& r) { r.set_random_color(5); },
         [](const c_render& r) { return r.random_on_color == 2; }, "# Switch random_on_color to 2"},
        {"cycle random colour", [](c_render& r) { r.random_on_color = 2, r.cycle_random_color(); },
         [](const c_render& r) { return r.random_on_color == 0; }, "# Switch random_on_color to 0"},
        {"flip culling 1029", [](c_render& r) { r.flip_culling(1029); }, [](const c_render& r) { return r.cull == 0; },
         "# Switch Culling to BACK"},
        {"flip culling -1", [](c_render& r) { r.flip_culling(-1); }, [](const c_render& r) { return r.cull == 2; },
         "# Switch Culling to FRONT"},
        {"cull previous", [](c_render& r) { r.cull = 0, r.cull_prev(); }, [](const c_render& r) { return r.cull == 2; },
         "# Switch Culling to FRONT"},
        {"show cull", [](c_render& r) { r.show_cull(); }, [](const c_render& r) { return r.cull == 1; },
         "# Switch Culling to FRONT_AND_BACK"},
        {"back mode next", [](c_render& r) { r.back_mode_next(); }, [](const c_render& r) { return r.back_mode == 1; },
         "# Switch Back_mode to LINE"},
        {"back mode set unchanged", [](c_render& r) { r.set_back_mode(3); },
         [](const c_render& r) { return r.back_mode == 0; }, nullptr},
        {"front mode previous", [](c_render& r) { r.front_mode_prev(); },
         [](const c_render& r) { return r.front_mode == 2; }, "# Switch Front_mode to POINT"},
        {"show front mode", [](c_render& r) { r.show_front_mode(); },
         [](const c_render& r) { return r.front_mode == 0; }, "# Switch Front_mode to FILL"},
    };
    for (const switch_case& c : cases) {
        c_render r;
        // Neighbouring cases expect the same line, such as "# Switch Culling to FRONT" twice
        // running, so the memory of repeated prints is cleared before each.
        print_repeats_reset();
        // Created after the node, so that only what the switch itself prints counts towards
        // quiet().
        print_probe probe;
        c.run(r);
        EXPECT_TRUE(c.holds(r)) << c.what;
        // A case without a line asserts silence: setting a mode that leaves the value as it was
        // must print nothing.
        if (c.line)
            EXPECT_TRUE(probe.has(c.line)) << c.what;
        else
            EXPECT_TRUE(probe.quiet()) << c.what;
    }
    print_repeats_reset();
}
