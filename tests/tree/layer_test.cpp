// Layers: the table and start values, the module class index, the bind
// resolution with the previous frame buffer's table, the render-state chain
// from one layer to the next with GL called only on a change, the module
// decisions of use_bdd, the attribute stack, the row lookup, the defaults'
// life, and a layer drawing a module's quad with its colour and fog, read
// back in pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/render_state_helpers.h"
#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/bdd_factory.h"
#include "bdd/deformer/def_node.h"
#include "bdd/hardware/bdd_layer_selector.h"
#include "gol/fbo.h"
#include "gol/gl_counting.h"
#include "gol/gol_settings.h"
#include "gol/gol_stack.h"
#include "gol/shading.h"
#include "gol/texturing.h"
#include "gol/gol_start.h"
#include "image/bank_settings.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include "tree/layers.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/gl_test_context.h"
#undef Bool
#undef None

using qgl::entry;

namespace {

// A module that counts its updates and draws and draws a quad over the
// whole view at eye depth 0.5.
class quad_module : public c_bdd {
public:
    quad_module() : c_bdd(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<quad_module> factory("test_quad", bdd_factory(), "Test Quad", "test_quad", nullptr);
        return &factory;
    }
    void update() override { updates++; }
    void draw() override
    {
        draws++;
        qgl::glBegin(GL_QUADS);
        qgl::glVertex3f(-1, -1, -0.5f);
        qgl::glVertex3f(1, -1, -0.5f);
        qgl::glVertex3f(1, 1, -0.5f);
        qgl::glVertex3f(-1, 1, -0.5f);
        qgl::glEnd();
    }
    INT32 updates = 0;
    INT32 draws = 0;
};

INT32 quad_index()
{
    quad_module::get_factory();
    for (INT32 i = 0; i < c_bdd::class_count(); i++)
        if (c_bdd::class_at(i) == quad_module::get_factory())
            return i;
    return -1;
}

class Layer : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        for (INT32 k = 0; k < static_cast<INT32>(render_node_kind::count); k++)
            render_node_ptrs(static_cast<render_node_kind>(k)) = {};
        c_bdd::cur = c_bdd::ui = c_bdd::multiple_src = nullptr;
        layer_current_set(nullptr, nullptr);
        c_layers::layer_ui = nullptr;
        GOL::fbo_outputs_reset();
        GOL::fog_allow = true;
        GOL::state_cache.fog_on = false;
    }
    void TearDown() override
    {
        while (layer_attrib_depth() > 0)
            layer_attrib_pop();
        layer_current_set(nullptr, nullptr);
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(Layer, TableRowsAndTheStartOfANewLayer)
{
    using namespace param_type;
    constexpr float IM = -2147483648.f, IX = 2147483520.f, U = 4294967296.f;
    const struct {
        const char* name;
        UINT32 type;
        float ina, def, min, max;
    } rows[] = {
        {"active", Bool, 0, 1, 0, 1}, {"use_bdd", Symbolic, 1, 0, 0, 4}, {"bdd", Class_branch, 8, 0, 0, -1},
        {"use_model", Bool, 0, 1, 0, 1}, {"use_deformer", Symbolic, 1, 0, 0, 2},
        {"use_multiple", Symbolic, 1, 0, 0, 2}, {"use_rendering", Bool, 0, 1, 0, 1},
        {"use_color", Bool, 0, 1, 0, 1}, {"use_shading", Symbolic, 1, 1, 0, 2}, {"Texture...", Group, 0, 10, 0, 0},
        {"use_mapping", Bool, 0, 1, 0, 1}, {"use_texturing", Symbolic, 1, 0, 0, 2},
        {"use_tex_anim", Symbolic, 1, 0, 0, 2}, {"bind_1d", Symbolic_negative, 0, 1, -1, 12},
        {"bank_2d", Symbolic_negative, 0, 1, -1, -1}, {"bind_2d", Symbolic_negative, 0, 1, -1, -1},
        {"bind_2d_offset", Int32, 0, 1, IM, IX}, {"bind_2d_out", Int32, 0, 0, IM, IX},
        {"bind_3d", Symbolic_negative, 0, 1, -1, IX}, {"use_tex_video", Bool, 0, 1, 0, 1},
        {"Lights...", Group_closed, 0, 6, 0, 0}, {"use_lights_switch", Bool, 0, 1, 0, 1},
        {"material_use_color", Bool, 0, 1, 0, 1}, {"material_use_color_face", Symbolic, 1, 0, 0, 2},
        {"material_use_color_dst", Symbolic, 2, 1, 0, 4}, {"material_front", Symbolic_negative, -1, 8, -1, 127},
        {"material_back", Symbolic_negative, -1, 8, -1, 127}, {"Transfo...", Group_closed, 0, 8, 0, 0},
        {"push", Bool, 1, 0, 0, 1}, {"camera_linked", Bool, 0, 1, 0, 1}, {"trs_1", Symbolic, 1, 0, 0, 2},
        {"transfo_three", Symbolic, 1, 0, 0, 2}, {"mocap_channel", Int32, 0, 1, 0, 128},
        {"mocap_node", Int32, 0, 1, 0, 128}, {"trs_2", Symbolic, 1, 0, 0, 2}, {"pop", Bool, 1, 0, 0, 1},
        {"Misc...", Group_closed, 0, 5, 0, 0}, {"use_fog", Symbolic, 1, 0, 0, 2},
        {"use_logic_op", Bool, 0, 1, 0, 1}, {"logic_op", Symbolic, 3, 0, 0, 15},
        {"clip_plane", Symbolic, 0, 1, 0, 2}, {"use_stencil", Symbolic, 1, 0, 0, 2},
        {"TEK...", Group_closed, 0, 13, 0, 0}, {"name_symbo", Reference, 0, 0, 0, 0},
        {"comment", String, 0, 0, 0, 0}, {"timing...", Group_closed, 0, 3, 0, 0},
        {"timing_layer->", None, 0, 0, 0, 0}, {"timing_update->", None, 0, 0, 0, 0},
        {"timing_draw->", None, 0, 0, 0, 0}, {"shader_uniform_update", Bool, 1, 0, 0, 1},
        {"shader_bdd_only", Bool, 0, 1, 0, 1}, {"origin_draw", Bool, 1, 0, 0, 1}, {"use_list", Bool, 0, 1, 0, 1},
        {"picking_ref", UInt32, 0, 1, 0, U}, {"debug_break", Bool, 0, 1, 0, 1},
        {"layer_id_local", Int32, 0, 0, IM, IX},
    };
    static_assert(std::size(rows) == 56);
    c_layer layer;
    ASSERT_EQ(layer._params.nb, 56);
    for (int i = 0; i < 56; i++) {
        const c_param* p = layer._params.get_param(i);
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(p->get_name(), rows[i].name);
        EXPECT_EQ(p->get_type(), rows[i].type);
        EXPECT_FLOAT_EQ(p->data->ina, rows[i].ina);
        EXPECT_FLOAT_EQ(p->data->def, rows[i].def);
        EXPECT_FLOAT_EQ(p->data->min, rows[i].min);
        if (rows[i].max >= 0) {
            EXPECT_FLOAT_EQ(p->data->max, rows[i].max);
        }
    }
    // The outputs are locked, the groups and links not saved.
    EXPECT_TRUE(layer._params.get_param(17)->get_type_word() & PARAM_TYPE_LOCKED);
    EXPECT_TRUE(layer._params.get_param(55)->get_type_word() & PARAM_TYPE_LOCKED);
    EXPECT_TRUE(layer._params.get_param(46)->get_type_word() & PARAM_TYPE_NOT_SAVED);
    // The maxima set by the first layer: class count - 1 and the bank sizes.
    EXPECT_FLOAT_EQ(layer._params.get_param(2)->data->max, static_cast<float>(c_bdd::class_count() - 1));
    EXPECT_FLOAT_EQ(layer._params.get_param(14)->data->max, static_cast<float>(bank_2d_nb - 1));
    EXPECT_FLOAT_EQ(layer._params.get_param(15)->data->max, static_cast<float>(bank_2d_size - 1));

    EXPECT_EQ(layer.use_bdd, 1);
    EXPECT_EQ(layer.bdd, 8);
    EXPECT_FALSE(layer._active);
    EXPECT_TRUE(layer.push);
    EXPECT_TRUE(layer.pop);
    EXPECT_EQ(layer.bdd_index_cur, -1);
    EXPECT_EQ(layer.bdd_sel, c_bdd::empty);
    EXPECT_EQ(layer.material_front, -1);
    EXPECT_STREQ(c_layer::get_factory()->class_name.c_str(), "layer");
    EXPECT_STREQ(c_layer::get_factory()->short_name.c_str(), "layer");
    layer.set_layer_id(26);
    EXPECT_STREQ(layer.get_label(), "Layer_Z");
    EXPECT_EQ(layer.layer_id_local, 26);
}

TEST_F(Layer, RowLookupFollowsTheNameRules)
{
    const struct {
        const char* key;
        const char* found;
    } cases[] = {
        {"Texture", "Texture..."}, {"timing", "timing..."},    {"bdd", "bdd"},
        {"Use_fog", "use_fog"},    {"timing_draw", "timing_draw->"}, {"missing", nullptr},
    };
    c_layer layer;
    for (const auto& k : cases) {
        const INT32 r = c_layer::find_row(k.key);
        if (k.found == nullptr) {
            EXPECT_EQ(r, -1) << k.key;
            continue;
        }
        ASSERT_GE(r, 0) << k.key;
        EXPECT_STREQ(layer._params.get_param(r)->get_name(), k.found);
    }
}

TEST_F(Layer, ModuleClassIndexWrapsOverTheClasses)
{
    c_layer layer;
    // Twelve module classes in all.
    static std::vector<std::unique_ptr<c_factory<c_bdd_empty>>> pads;
    while (c_bdd::class_count() < 12) {
        const std::string name = "test_pad_" + std::to_string(pads.size());
        pads.push_back(std::make_unique<c_factory<c_bdd_empty>>(name.c_str(), bdd_factory(), name.c_str(),
                                                                 name.c_str(), nullptr));
    }
    ASSERT_EQ(c_bdd::class_count(), 12);
    EXPECT_EQ(c_bdd::class_at(0), c_bdd_empty::get_factory());
    const struct {
        INT32 in, out;
    } cases[] = {{-1, 11}, {12, 0}, {25, 1}, {-13, 11}, {5, 5}};
    for (const auto& k : cases) {
        layer.set_bdd_index(k.in);
        EXPECT_EQ(layer.bdd, k.out) << k.in;
    }
    layer.bdd_index_cur = 0;
    layer.shift_bdd_index(-1);
    EXPECT_EQ(layer.bdd, 11);
}

TEST_F(Layer, BindResolutionWithThePreviousFrameBufferTable)
{
    c_layer layer;
    const INT32 slots = bank_2d_size;
    ASSERT_GT(slots, 12);
    const struct {
        INT32 bank, slot, offset, entry3;
        INT32 expected;
    } cases[] = {
        {6, 3, 0, GOL::FBO_OUTPUT_NONE, 3 + 6 * slots},  // unset entry: the plain index
        {6, 3, 0, 40, 40},                                // set entry 3
        {6, 3, 2, 40, 42},                                // plus the offset
        {6, 12, 0, 40, 12 + 6 * slots},                   // slot with no entry
        {2, 3, 0, 40, 3 + 2 * slots},                     // another bank
    };
    for (const auto& k : cases) {
        GOL::fbo_outputs_reset();
        if (k.entry3 >= 0)
            GOL::fbo_output_set_color(3, k.entry3);
        layer.bank_2d = k.bank;
        layer.bind_2d = k.slot;
        layer.bind_2d_offset = k.offset;
        layer.resolve_binds();
        EXPECT_EQ(layer.bind_2d_out, k.expected) << k.bank << "/" << k.slot;
    }
    // CURRENT (-1) takes the value the last explicit layer left.
    c_layer other;
    other.bank_2d = -1;
    other.bind_2d = -1;
    other.resolve_binds();
    EXPECT_EQ(other.bind_2d_out, 3 + 2 * slots);
}

TEST_F(Layer, RenderStateIsAChainAndGlHearsOnlyChanges)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer first, second;
    ASSERT_NE(c_color::def, nullptr);
    EXPECT_EQ(c_color::cur(), c_color::def);
    first.use_color = true;
    first.get_color()->red = 0.25f;
    second.use_color = false;  // CURRENT
    {
        gl_counting_scope count;
        first.update();
        first.draw();
        second.update();
        second.draw();
        EXPECT_EQ(count(entry::glColor4fv), 1u);
    }
    EXPECT_EQ(c_color::cur(), first.color);
    EXPECT_EQ(second.color_in_effect, first.color);
    EXPECT_EQ(second.color, nullptr);
    EXPECT_EQ(layer_current(), &second);

    // Fog: an own active fog switches GL fog on; two layers with none in a
    // row switch it off once.
    first.use_fog = 2;
    first.get_fog()->_active = 1;
    second.use_fog = 1;
    c_layer third;
    third.use_fog = 1;
    first.update();
    EXPECT_TRUE(GOL::state_cache.fog_on);
    EXPECT_TRUE(qgl::glIsEnabled(GL_FOG));
    {
        gl_counting_scope count;
        second.update();
        third.update();
        EXPECT_EQ(count(entry::glDisable), 1u);
    }
    EXPECT_FALSE(qgl::glIsEnabled(GL_FOG));
    // CURRENT turns it back on for the current fog.
    third.use_fog = 0;
    third.update();
    EXPECT_TRUE(qgl::glIsEnabled(GL_FOG));
}

TEST_F(Layer, UseBddDecidesUpdateAndDraw)
{
    const INT32 q = quad_index();
    ASSERT_GT(q, 0);
    const struct {
        INT32 use_bdd;
        bool current, updated, drawn;
    } cases[] = {
        {1, false, false, false},  // none: selected only
        {2, true, true, true},     // update_and_draw
        {3, true, true, false},    // update
        {4, true, false, true},    // draw
    };
    for (const auto& k : cases) {
        c_bdd::cur = nullptr;
        c_layer layer;
        layer.bdd = q;
        layer.use_bdd = k.use_bdd;
        layer.update();
        layer.draw();
        auto* m = dynamic_cast<quad_module*>(layer.bdd_sel);
        ASSERT_NE(m, nullptr) << k.use_bdd;
        EXPECT_EQ(c_bdd::cur == m, k.current) << k.use_bdd;
        EXPECT_EQ(m->updates, k.updated ? 1 : 0) << k.use_bdd;
        EXPECT_EQ(m->draws, k.drawn ? 1 : 0) << k.use_bdd;
    }
    // CURRENT_draw of the module that is doing multiple: neither.
    c_layer owner, follower;
    owner.bdd = q;
    owner.use_bdd = 3;
    owner.update();
    c_bdd::multiple_src = c_bdd::cur;
    follower.use_bdd = 0;
    print_probe probe;
    follower.update();
    follower.draw();
    EXPECT_EQ(dynamic_cast<quad_module*>(owner.bdd_sel)->draws, 0);
    EXPECT_EQ(probe.count("CURRENT bdd is doing multiple with itself: skipping update in"), 1);
    EXPECT_EQ(probe.count("CURRENT bdd is doing multiple with itself : skipping draw in"), 1);
    c_bdd::multiple_src = nullptr;
}

TEST_F(Layer, AttributeStackHoldsSevenLevelsAndRestores)
{
    c_layer a, b;
    a.use_color = true;
    a.update();
    c_color* before = c_color::cur();
    ASSERT_EQ(before, a.color);
    EXPECT_EQ(layer_current(), &a);

    print_probe probe;
    for (int i = 0; i < 7; i++)
        EXPECT_TRUE(layer_attrib_push()) << i;
    EXPECT_EQ(probe.count("Layer attribute stack full, too much multiple with layer"), 0);
    EXPECT_FALSE(layer_attrib_push());
    EXPECT_EQ(probe.count("Layer attribute stack full, too much multiple with layer"), 1);

    // Nested drawing changes the chain.
    b.use_color = true;
    b.update();
    EXPECT_EQ(c_color::cur(), b.color);
    EXPECT_EQ(layer_current(), &b);

    // The pop of the refused level restores nothing; the next one restores.
    EXPECT_FALSE(layer_attrib_pop());
    EXPECT_EQ(c_color::cur(), b.color);
    EXPECT_TRUE(layer_attrib_pop());
    EXPECT_EQ(c_color::cur(), before);
    EXPECT_EQ(layer_current(), &a);
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(layer_attrib_pop());
    EXPECT_EQ(layer_attrib_depth(), 0);
    // A push, a layer with its own render node, a pop: the render node
    // current before the push is current again.
    c_render* render_before = c_render::cur;
    ASSERT_NE(render_before, nullptr);
    ASSERT_TRUE(layer_attrib_push());
    c_layer owner;
    owner.use_rendering = true;
    owner.update();
    EXPECT_EQ(c_render::cur, owner.render);
    ASSERT_TRUE(layer_attrib_pop());
    EXPECT_EQ(c_render::cur, render_before);
    // A pop with no push restores nothing.
    b.update();
    EXPECT_FALSE(layer_attrib_pop());
    EXPECT_EQ(c_color::cur(), b.color);
}

TEST_F(Layer, DefaultsLiveFromTheFirstLayerToTheLastAndNoPointerOutlivesThem)
{
    {
        c_layer one;
        ASSERT_NE(c_color::def, nullptr);
        EXPECT_EQ(c_color::cur(), c_color::def);
        EXPECT_EQ(c_color::ui(), c_color::def);
        // Destroying a layer that never made its own colour keeps the default.
        { c_layer two; }
        EXPECT_NE(c_color::def, nullptr);
    }
    EXPECT_EQ(c_color::def, nullptr);
    EXPECT_EQ(c_color::cur(), nullptr);
    EXPECT_EQ(c_color::ui(), nullptr);
    c_layer again;
    EXPECT_NE(c_color::def, nullptr);
    EXPECT_EQ(c_color::cur(), c_color::def);
}

TEST_F(Layer, NoMaterialsIsToldOnce)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer layer;
    print_probe probe;
    for (int i = 0; i < 5; i++) {
        layer.update();
        layer.draw();
    }
    EXPECT_EQ(probe.count("c_layer::draw() No Materials"), 1);
}

TEST_F(Layer, DrawsItsModuleWithItsColourAndFogInPixels)
{
    gl_test_context ctx(64, 64);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glViewport(0, 0, 64, 64);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    qgl::glDisable(GL_DEPTH_TEST);
    qgl::glClearColor(0, 0, 0, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT);

    c_layer layer;
    layer._active = 1;
    layer.bdd = quad_index();
    layer.use_bdd = 2;
    layer.use_color = true;
    c_color* color = layer.get_color();
    color->red = 1;
    color->green = 0;
    color->blue = 0;
    layer.use_fog = 2;
    c_fog* fog = layer.get_fog();
    fog->_active = 1;
    fog->mode = 0;  // linear
    fog->start = 0;
    fog->end = 1;
    fog->red = 0;
    fog->green = 0;
    fog->blue = 1;
    layer.update_and_draw();
    qgl::glFinish();

    unsigned char pixel[4] = {};
    qgl::glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Half way into the fog: half the layer's red, half the fog's blue.
    EXPECT_NEAR(pixel[0], 128, 8);
    EXPECT_NEAR(pixel[1], 0, 8);
    EXPECT_NEAR(pixel[2], 128, 8);

    // The next layer switches fog off: its CURRENT colour is pure red.
    c_layer next;
    next.bdd = quad_index();
    next.use_bdd = 2;
    next.use_fog = 1;
    next.update_and_draw();
    qgl::glFinish();
    qgl::glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 255, 2);
    EXPECT_NEAR(pixel[2], 0, 2);
}

TEST_F(Layer, DeformerMotionCaptureAndMatrixDecisions)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // A CURRENT layer claims an in-effect deformer node for its draw.
    c_def_node node;
    node.update();
    node.in_effect = true;
    c_layer layer;
    layer.use_deformer = 0;
    layer.update();
    EXPECT_EQ(layer.def_link, &node);
    EXPECT_FALSE(node.in_effect);
    layer.draw();
    EXPECT_TRUE(node.in_effect);
    // Owner: its own node becomes current.
    layer.use_deformer = 2;
    layer.update();
    ASSERT_NE(layer.get_def_node(), nullptr);
    EXPECT_EQ(c_def_node::cur, layer.get_def_node());
    EXPECT_EQ(c_def_node::prev, &node);

    const struct {
        bool push, pop;
        INT32 channel, node;
        bool do_push, do_pop;
    } cases[] = {
        {true, true, 0, 0, false, false},  // no transform: neither
        {true, false, 0, 0, true, false},  // a push left for a later layer
        {false, true, 0, 0, false, true},
        {true, true, 5, 3, true, true},    // a motion-capture element asked: moved
    };
    for (const auto& k : cases) {
        layer.push = k.push;
        layer.pop = k.pop;
        layer.mocap_channel = k.channel;
        layer.mocap_node = k.node;
        layer.update();
        EXPECT_EQ(layer.do_push, k.do_push);
        EXPECT_EQ(layer.do_pop, k.do_pop);
        EXPECT_EQ(layer.mocap, nullptr);
    }
}

TEST_F(Layer, LayerSelectorRunsTheLayersItSelects)
{
    layer_plug();
    c_bdd_layer_selector selector;
    c_layer layer;
    layer.bdd = quad_index();
    layer.use_bdd = 3;  // update only: no GL needed
    selector.draw();
    EXPECT_EQ(layer_current(), nullptr);
    selector.selected.push_back(&layer);
    selector.draw();
    EXPECT_EQ(layer_current(), &layer);
    auto* m = dynamic_cast<quad_module*>(layer.bdd_sel);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->updates, 1);
}

TEST_F(Layer, ShaderPathTouchesOnlyShadingAndModule)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // A previous layer leaves fog on and its colour current.
    c_layer before;
    before.use_fog = 2;
    before.get_fog()->_active = 1;
    before.use_color = true;
    before.update();
    ASSERT_TRUE(qgl::glIsEnabled(GL_FOG));

    c_layer shader;
    shader.shader_bdd_only = true;
    shader.use_fog = 1;
    shader.use_color = true;
    shader.use_shading = 2;  // its own shading, with no shader to build
    shader.bdd = quad_index();
    shader.use_bdd = 2;
    {
        gl_counting_scope count;
        shader.update_and_draw();
        EXPECT_EQ(count(entry::glDisable), 0u);
        EXPECT_EQ(count(entry::glPushMatrix), 0u);
        EXPECT_EQ(count(entry::glColor4fv), 0u);
    }
    EXPECT_TRUE(qgl::glIsEnabled(GL_FOG));
    EXPECT_EQ(shader.color, nullptr);
    EXPECT_EQ(c_color::cur(), before.color);
    EXPECT_NE(shader.shading, nullptr);
    EXPECT_EQ(shading_current, nullptr);
    auto* m = dynamic_cast<quad_module*>(shader.bdd_sel);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->updates, 1);
    EXPECT_EQ(m->draws, 1);
    EXPECT_EQ(layer_current(), &shader);
}

TEST_F(Layer, SuspendedNodesComeBackAfterTheDraw)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer owner;
    owner.use_tex_anim = 2;
    owner.use_multiple = 2;
    owner.update();
    ASSERT_NE(owner.tex_anim, nullptr);
    EXPECT_EQ(c_tex_anim::current, owner.tex_anim);
    ASSERT_NE(owner.multiple, nullptr);
    EXPECT_EQ(c_multiple::cur(), owner.multiple);
    owner.draw();

    // none: suspended from the update to the end of the draw.
    c_layer none;
    none.use_tex_anim = 1;
    none.use_multiple = 1;
    none.update();
    EXPECT_EQ(c_tex_anim::current, c_tex_anim::global_default);
    EXPECT_EQ(c_multiple::cur(), nullptr);
    EXPECT_EQ(none.multiple_in_effect, nullptr);
    none.draw();
    EXPECT_EQ(c_tex_anim::current, owner.tex_anim);
    EXPECT_EQ(c_multiple::cur(), owner.multiple);
}

namespace {

// A node of a class the layer knows only by name.
class named_node : public c_obj_ui {
public:
    named_node() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<named_node> factory("lights_switch", c_obj_ui::get_factory(), "Lights Switch",
                                             "lights_switch", nullptr);
        return &factory;
    }
    void update() override { updates++; }
    INT32 updates = 0;
};

}  // namespace

TEST_F(Layer, NodesOfClassesKnownByNameAreMadeOnceRegistered)
{
    c_layer layer;
    layer.use_lights_switch = true;
    layer.update();
    EXPECT_EQ(layer.lights_switch, nullptr);  // no such class yet
    named_node::get_factory();
    layer.update();
    layer.update();
    auto* node = dynamic_cast<named_node*>(layer.lights_switch);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(node->_root, &layer);
}

TEST_F(Layer, UserInterfaceLayerTakesTheSnapshot)
{
    c_layer ui_layer, other;
    ui_layer.use_color = true;
    c_layers::layer_ui = &ui_layer;
    EXPECT_EQ(c_layer::ui(), &ui_layer);
    ui_layer.update();
    EXPECT_EQ(c_color::ui(), ui_layer.color);
    // Another layer's own colour does not reach the user-interface pointer.
    other.use_color = true;
    other.update();
    EXPECT_EQ(c_color::cur(), other.color);
    EXPECT_EQ(c_color::ui(), ui_layer.color);
    c_layers::layer_ui = nullptr;
}
