// Layers: the table and start values, the module class index, the bind
// resolution with the previous frame buffer's table, the render-state chain
// from one layer to the next with GL called only on a change, the module
// decisions of use_bdd, the attribute stack, the row lookup, the defaults'
// life, a layer drawing a module's quad with its colour and fog, read back
// in pixels, and the video texture updated last.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "object/speed.h"
#include "render/render_state_helpers.h"
#include "base/clock.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "base/spy_fixture.h"
#include "bdd/bdd.h"
#include "bdd/bdd_factory.h"
#include "bdd/deformer/def_node.h"
#include "bdd/hardware/bdd_layer_selector.h"
#include "bdd/image/bdd_feedback.h"
#include "bdd/object/bdd_mocap.h"
#include "gol/core/fbo.h"
#include "gol/core/gl_counting.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"
#include "image/bank_settings.h"
#include "object/factory.h"
#include "object/class_registry_hold.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/root.h"
#include "render/color.h"
#include "render/fog.h"
#include "render/camera_nodes.h"
#include "gol/shader/uniforms.h"
#include "render/map.h"
#include "render/map_current.h"
#include "files/dir.h"
#include "files/env/app_helpers.h"
#include "files/pref/pref.h"
#include "tree/tree_settings.h"
#include "render/frame_pass.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "tree/app_object.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include "tree/layers.h"
#include "tree/tree_fixture.h"
#include "video/tex_video_master.h"
#include "video/texture/tex_video.h"
#include "video/texture_flux_master.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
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
        static c_factory<quad_module> factory("test_quad", c_bdd::get_factory(), "Test Quad", "test_quad", nullptr);
        return &factory;
    }
    void update() override { updates++; }
    void record_current() override { records++; }
    INT32 load_data(C_PCHAR fname) override
    {
        data_loads++;
        data_name = fname ? fname : "";
        return 0;
    }
    void draw() override
    {
        draws++;
        qgl::glBegin(GL_QUADS);
        qgl::glVertex3f(-1, -1, -0.5f);
        qgl::glVertex3f(1, -1, -0.5f);
        qgl::glVertex3f(1, 1, -0.5f);
        qgl::glVertex3f(-1, 1, -0.5f);
        qgl::glEnd();
        // A module that leaves a GL error behind it.
        if (gl_error)
            qgl::glEnable(0x1234);
    }
    bool gl_error = false;
    INT32 updates = 0;
    INT32 records = 0;
    INT32 draws = 0;
    INT32 data_loads = 0;
    std::string data_name;
};

// The test module classes, registered before the first module makes the
// class branch (the program registers its classes at start).
c_factory_base* pass_module_factory();

INT32 quad_index()
{
    quad_module::get_factory();
    c_bdd::ensure_base();  // the class branch comes with the first module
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
        saved_layer_service_ = layer_service;
        // The module classes the program registers at start (layer_plug),
        // so that class indices stay put when the first layer is built.
        c_bdd_mocap::get_factory();
        quad_module::get_factory();
        pass_module_factory();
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
        layer_service = saved_layer_service_;
        object_model_test::TearDown();
    }

private:
    layer_services saved_layer_service_;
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
    // The entries of the class branch: 0 names no class.
    const INT32 n = c_bdd::class_count();
    ASSERT_GT(n, 13);
    EXPECT_EQ(c_bdd::class_at(0), nullptr);
    const struct {
        INT32 in, out;
    } cases[] = {{-1, n - 1}, {n, 0}, {2 * n + 1, 1}, {-(n + 1), n - 1}, {5, 5}};
    for (const auto& k : cases) {
        layer.set_bdd_index(k.in);
        EXPECT_EQ(layer.bdd, k.out) << k.in;
    }
    layer.bdd_index_cur = 0;
    layer.shift_bdd_index(-1);
    EXPECT_EQ(layer.bdd, n - 1);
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
    // No colour recorded yet (a run before this one may have left the
    // same colour in the record).
    GOL::color_shadow[0] = -1;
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
        auto* m = dynamic_cast<quad_module*>(layer.bdd_sel.get());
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
    EXPECT_EQ(dynamic_cast<quad_module*>(owner.bdd_sel.get())->draws, 0);
    EXPECT_EQ(probe.count("CURRENT bdd is doing multiple with itself: skipping update in"), 1);
    EXPECT_EQ(probe.count("CURRENT bdd is doing multiple with itself : skipping draw in"), 1);
    c_bdd::multiple_src = nullptr;
}

// Outside the frame's update pass a layer's module does not step: it only
// records itself as current, on the plain path and on the shader path, and
// it is drawn as in the update pass.
TEST_F(Layer, OnlyTheUpdatePassStepsTheModule)
{
    const INT32 q = quad_index();
    ASSERT_GT(q, 0);
    const struct {
        bool pass;
        bool shader_path;
        INT32 updates, records;
    } cases[] = {{true, false, 1, 0}, {false, false, 0, 1}, {true, true, 1, 0}, {false, true, 0, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "pass " << k.pass << " shader path " << k.shader_path);
        c_bdd::cur = nullptr;
        c_layer layer;
        layer.bdd = q;
        layer.use_bdd = 2;
        layer.shader_bdd_only = k.shader_path;
        update_pass = k.pass;
        layer.update_and_draw();
        update_pass = true;
        auto* m = dynamic_cast<quad_module*>(layer.bdd_sel.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(c_bdd::cur, m);
        EXPECT_EQ(m->updates, k.updates);
        EXPECT_EQ(m->records, k.records);
        EXPECT_EQ(m->draws, 1);
    }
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

// A pop gives back the stencil node, the video texture and the three
// transforms that were current at the push, whatever the nested drawing
// made current meanwhile.
TEST_F(Layer, AttributePopRestoresStencilVideoAndTransforms)
{
    c_stencil stencil_before, stencil_nested;
    c_layer before[4], nested[4];
    struct slot {
        C_PCHAR what;
        c_obj_ui* (*get)();
        void (*set)(c_obj_ui*);
    };
    const slot slots[] = {
        {"video texture", [] { return c_layer::tex_video_cur; }, [](c_obj_ui* o) { c_layer::tex_video_cur = o; }},
        {"first transform", [] { return layer_service.trs_cur_1.get(); },
         [](c_obj_ui* o) { layer_service.trs_cur_1 = o; }},
        {"second transform", [] { return layer_service.trs_cur_2.get(); },
         [](c_obj_ui* o) { layer_service.trs_cur_2 = o; }},
        {"motion-capture transform", [] { return layer_service.three_cur.get(); },
         [](c_obj_ui* o) { layer_service.three_cur = o; }},
    };
    c_obj_ui* saved[4];
    for (int i = 0; i < 4; i++) {
        saved[i] = slots[i].get();
        slots[i].set(&before[i]);
    }
    c_stencil* const saved_stencil = c_stencil::cur;
    c_stencil::cur = &stencil_before;
    ASSERT_TRUE(layer_attrib_push());
    for (int i = 0; i < 4; i++)
        slots[i].set(&nested[i]);
    c_stencil::cur = &stencil_nested;
    ASSERT_TRUE(layer_attrib_pop());
    EXPECT_EQ(c_stencil::cur, &stencil_before);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(slots[i].get(), &before[i]) << slots[i].what;
        slots[i].set(saved[i]);
    }
    c_stencil::cur = saved_stencil;
}

// A module the layer was given from outside (as a script's
// set_bdd_external does) and does not hold: once it is destroyed, the
// layer, the current module, the layer's previous module and the attribute
// stack read null, and the next update selects the layer's own module of
// its class again.
TEST_F(Layer, AModuleGivenFromOutsideIsForgottenWhenItGoes)
{
    const INT32 q = quad_index();
    auto* first = new c_layer();
    c_layer layer;
    first->bdd = q;
    first->use_bdd = 2;
    layer.bdd = q;
    layer.use_bdd = 2;
    layer.update();
    auto* own = dynamic_cast<quad_module*>(layer.bdd_sel.get());
    ASSERT_NE(own, nullptr);
    auto* given = new quad_module();
    layer.bdd_sel = given;
    first->update();
    layer.update();
    layer.draw();
    EXPECT_EQ(given->draws, 1);
    EXPECT_EQ(c_bdd::cur.get(), given);
    ASSERT_NE(first->bdd_sel.get(), nullptr);
    EXPECT_EQ(layer.bdd_prev.get(), first->bdd_sel.get());
    ASSERT_TRUE(layer_attrib_push());
    // The layer drawn before goes, and its module, the previous one, with it.
    delete first;
    EXPECT_EQ(layer.bdd_prev.get(), nullptr);
    delete given;
    EXPECT_EQ(layer.bdd_sel.get(), nullptr);
    EXPECT_EQ(c_bdd::cur.get(), nullptr);
    ASSERT_TRUE(layer_attrib_pop());
    EXPECT_EQ(c_bdd::cur.get(), nullptr);
    layer.update();
    layer.draw();
    EXPECT_EQ(layer.bdd_sel.get(), own);
    EXPECT_EQ(c_bdd::cur.get(), own);
    EXPECT_EQ(own->draws, 1);
}

TEST_F(Layer, DefaultsLiveFromTheFirstLayerToTheLastAndNoPointerOutlivesThem)
{
    {
        c_layer one;
        ASSERT_NE(c_color::def, nullptr);
        EXPECT_EQ(c_color::cur(), c_color::def);
        ASSERT_NE(c_texturing::global_default, nullptr);
        EXPECT_EQ(c_texturing::current, c_texturing::global_default);
        ASSERT_NE(c_tex_anim::global_default, nullptr);
        EXPECT_EQ(c_tex_anim::current, c_tex_anim::global_default);
        EXPECT_NE(c_bdd_mocap::cur, nullptr);
        EXPECT_EQ(c_color::ui(), c_color::def);
        // Destroying a layer that never made its own colour keeps the default.
        { c_layer two; }
        EXPECT_NE(c_color::def, nullptr);
    }
    EXPECT_EQ(c_color::def, nullptr);
    EXPECT_EQ(c_color::cur(), nullptr);
    EXPECT_EQ(c_color::ui(), nullptr);
    EXPECT_EQ(c_texturing::global_default, nullptr);
    EXPECT_EQ(c_texturing::current, nullptr);
    EXPECT_EQ(c_tex_anim::global_default, nullptr);
    EXPECT_EQ(c_bdd_mocap::cur, nullptr);
    c_layer again;
    EXPECT_NE(c_color::def, nullptr);
    EXPECT_EQ(c_color::cur(), c_color::def);
}

// The defaults, and the empty module a layer without module keeps, are held
// by a live layer: a caller that doesn't own them (a script) can neither
// delete nor move them. A layer that goes hands them to another live one;
// the last deletes the defaults and releases the empty module.
TEST_F(Layer, ALiveLayerHoldsTheDefaultsAndHandsThemOn)
{
    auto* one = new c_layer;
    c_obj_ui* const defaults[] = {c_render::def, c_color::def, c_stencil::def, c_texturing::global_default,
                                  c_tex_anim::global_default, c_bdd_mocap::cur};
    for (c_obj_ui* d : defaults) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->get_holder(), one) << d->get_class_name();
    }
    ASSERT_NE(c_bdd::empty, nullptr);
    EXPECT_EQ(c_bdd::empty->get_holder(), one);
    EXPECT_FALSE(c_obj_ui::delete_unless_held(c_color::def, "test"));
    EXPECT_EQ(c_color::def, defaults[1]);
    c_node_ui elsewhere;
    c_obj_ui* const parent = c_render::def->_root;
    EXPECT_FALSE(c_obj_ui::move_unless_held(c_render::def, &elsewhere, "test"));
    EXPECT_EQ(c_render::def->_root, parent);

    auto* two = new c_layer;
    for (c_obj_ui* d : defaults)
        EXPECT_EQ(d->get_holder(), one) << d->get_class_name();
    delete one;
    for (c_obj_ui* d : defaults)
        EXPECT_EQ(d->get_holder(), two) << d->get_class_name();
    EXPECT_EQ(c_bdd::empty->get_holder(), two);
    EXPECT_FALSE(c_obj_ui::delete_unless_held(c_color::def, "test"));

    c_bdd* const empty = c_bdd::empty;
    delete two;
    EXPECT_EQ(c_color::def, nullptr);
    EXPECT_EQ(c_render::def, nullptr);
    EXPECT_EQ(c_bdd::empty, empty);
    EXPECT_EQ(empty->get_holder(), nullptr);
}

// Said at every draw through the layer's own report: each line names its
// layer, and each layer's repeats are counted apart.
TEST_F(Layer, NoMaterialsIsSaidByEachLayerAndItsRepeatsCountedPerLayer)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer first;
    c_layer second;
    c_layer* const layers[] = {&first, &second};
    print_repeats_reset();
    print_repeats_hold(true);
    print_probe probe;
    for (int i = 0; i < 5; i++)
        for (c_layer* l : layers) {
            l->update();
            l->draw();
        }
    EXPECT_EQ(probe.count("c_layer::draw() No Materials"), 2);
    for (c_layer* l : layers) {
        const std::string info = std::string("in object ") + l->make_info_str();
        EXPECT_EQ(probe.count(info + ","), 1) << info;
    }
    print_repeats_flush();
    for (c_layer* l : layers) {
        const std::string counted =
            std::string("c_layer::draw() No Materials (repeated 4 times) in object ") + l->make_info_str();
        EXPECT_EQ(probe.count(counted), 1) << counted;
    }
    print_repeats_hold(false);
    print_repeats_reset();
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
    node.ready = true;
    c_layer layer;
    layer.use_deformer = 0;
    layer.update();
    EXPECT_EQ(layer.def_link, &node);
    EXPECT_FALSE(node.ready);
    layer.draw();
    EXPECT_TRUE(node.ready);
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
    auto* m = dynamic_cast<quad_module*>(layer.bdd_sel.get());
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
    auto* m = dynamic_cast<quad_module*>(shader.bdd_sel.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->updates, 1);
    EXPECT_EQ(m->draws, 1);
    EXPECT_EQ(layer_current(), &shader);
}

// The shader path takes what its module reads of the layer as the plain
// path does: the normal flags of the render state in force and the
// multi-texture-coordinate selection; and with error checking on it reports
// a GL error its module left.
TEST_F(Layer, ShaderPathGivesItsModuleNormalsCoordinatesAndChecks)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer shader;
    c_render* const render_before = c_render::cur;
    c_render lit;
    c_render::cur = &lit;
    shader.shader_bdd_only = true;
    shader.bdd = quad_index();
    shader.use_bdd = 2;
    const struct {
        bool light, normals;
    } cases[] = {{true, true}, {false, false}, {true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "light " << k.light);
        lit.light = k.light;
        shader.multitexcoord = 7;
        shader.update_and_draw();
        EXPECT_EQ(shader.need_normal_light, k.normals);
        EXPECT_EQ(shader.need_normal, k.normals);
        EXPECT_EQ(shader.multitexcoord, GOL::multitexcoord_select() ? 1 : 0);
    }
    auto* m = dynamic_cast<quad_module*>(shader.bdd_sel.get());
    ASSERT_NE(m, nullptr);
    m->gl_error = true;
    GOL::error_flood_reset();
    const bool check_before = GOL::error_check;
    GOL::error_check = true;
    {
        print_probe probe;
        shader.update_and_draw();
        EXPECT_EQ(probe.count("check after c_layer::update_draw_shader_bdd()"), 1);
    }
    GOL::error_check = check_before;
    m->gl_error = false;
    while (qgl::glGetError() != GL_NO_ERROR) {
    }
    GOL::error_flood_reset();
    c_render::cur = render_before;
}

// Before a shading's render uniforms go up, both paths set the texture
// inputs of unit 0 from the current mapping node: its generation mode (0
// with implicit coordinates) and its environment mode.
TEST_F(Layer, ShadingUniformsTakeTheMappingsTextureModes)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_map::get_factory();
    c_shading shading;
    const struct {
        bool shader_path, implicit;
        INT32 gen_want;
    } cases[] = {{false, false, 3}, {false, true, 0}, {true, false, 3}, {true, true, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.shader_path ? "shader path" : "plain draw")
                                        << (k.implicit ? ", implicit" : ""));
        tex_gen_modes[0] = tex_env_modes[0] = -1;
        c_layer layer;
        layer.use_mapping = true;
        layer.update();
        auto* map = dynamic_cast<c_map*>(layer.map);
        ASSERT_NE(map, nullptr);
        map->tex_implicit = k.implicit;
        map->tex_mode = 3;
        map->tex_env_mode = 2;
        shading_current = &shading;
        if (k.shader_path) {
            layer.shader_bdd_only = true;
            layer.use_shading = 0;  // CURRENT: the shading in effect is refreshed
            layer.update_draw_shader_bdd();
        } else {
            layer.draw();
        }
        EXPECT_EQ(tex_gen_modes[0], k.gen_want);
        EXPECT_EQ(tex_env_modes[0], 2);
        shading_current = nullptr;
    }
    tex_gen_modes[0] = tex_env_modes[0] = 0;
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
    // The name is the test class's for the case, whichever ran before.
    class_registry_hold names;
    names.give_way("lights_switch");
    c_layer layer;
    layer.use_lights_switch = true;
    layer.update();
    EXPECT_EQ(layer.lights_switch, nullptr);  // no such class yet
    names.put(named_node::get_factory());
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

// ---------------------------------------------------------------- draw steps

namespace {

// A module that counts what the layer asks of it besides update and draw,
// and keeps the colour in force when its bounding box is drawn.
class pass_module : public c_bdd {
public:
    pass_module() : c_bdd(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<pass_module> factory("test_passes", c_bdd::get_factory(), "Test Passes", "test_passes", nullptr);
        return &factory;
    }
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
    void draw_before() override { befores++; }
    void draw_bounding_box() override
    {
        bboxes++;
        for (int i = 0; i < 4; i++)
            bbox_color[i] = GOL::color_shadow[i];
        bbox_front_mode = GOL::state_cache.polygon_mode_front;
    }
    void draw_normal_point(FLOAT32 length) override { point_length = length; }
    void draw_normal_face(FLOAT32 length) override { face_length = length; }
    INT32 draws = 0, befores = 0, bboxes = 0;
    FLOAT32 point_length = 0, face_length = 0;
    FLOAT32 bbox_color[4] = {};
    GLenum bbox_front_mode = 0;
};

INT32 class_index(c_factory_base* factory)
{
    for (INT32 i = 0; i < c_bdd::class_count(); i++)
        if (c_bdd::class_at(i) == factory)
            return i;
    return -1;
}

c_factory_base* pass_module_factory()
{
    return pass_module::get_factory();
}

// A layer drawing a pass_module.
void pass_layer(c_layer& layer)
{
    pass_module::get_factory();
    layer.bdd = class_index(pass_module::get_factory());
    layer.use_bdd = 2;
}

}  // namespace

TEST_F(Layer, UseTexturingNoneClearsTheUnitsAboveUnitZero)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const INT32 saved_max = GOL::texture_sampler_nb_max;
    GOL::texture_sampler_nb_max = 4;
    GOL::texture_units_number();
    for (INT32 u = 0; u < 4; u++)
        GOL::texture_unit_states[u].enabled = GOL::TEXTURE_TARGET_2D;
    GOL::texture_unit_cur = &GOL::texture_unit_states[2];
    c_texturing stand_in;
    c_texturing::current = &stand_in;
    c_layer layer;
    layer.use_texturing = 1;  // none
    {
        gl_counting_scope count;
        layer.update();
        // Units 3, 2 and 1 made active and switched off, then unit 0.
        EXPECT_EQ(count(entry::glDisable), 3u);
        EXPECT_EQ(count(entry::glActiveTexture), 4u);
    }
    for (INT32 u = 1; u < 4; u++)
        EXPECT_EQ(GOL::texture_unit_states[u].enabled, GOL::TEXTURE_TARGET_NONE) << u;
    // Unit 0's texture is left to the mapping step of the draw.
    EXPECT_EQ(GOL::texture_unit_states[0].enabled, GOL::TEXTURE_TARGET_2D);
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    EXPECT_EQ(c_texturing::current, nullptr);

    // With fewer than two units no unit is made active: the message instead.
    GOL::texture_sampler_nb_max = 1;
    GOL::texture_unit_cur = &GOL::texture_unit_states[1];
    print_probe probe;
    layer.update();
    EXPECT_EQ(probe.count("texture unit 0 don't exist only 1 texture units"), 1);
    GOL::texture_sampler_nb_max = saved_max;
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    for (INT32 u = 0; u < 4; u++)
        GOL::texture_unit_states[u].enabled = GOL::TEXTURE_TARGET_NONE;
}

TEST_F(Layer, ModuleDrawFollowsTheBoundingBoxAndRenderPasses)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const UINT32 saved_force = GOL::bounding_box_force;
    const bool saved_current = GOL::bounding_box_on_current;
    const struct {
        const char* what;
        UINT32 force;
        bool top_line, top_point, normal;
        FLOAT32 normal_point, normal_face;
        bool before;
        INT32 draws, bboxes, befores;
        FLOAT32 point_length, face_length;
    } cases[] = {
        {"plain", 0, false, false, false, 0, 0, false, 1, 0, 0, 0, 0},
        {"radius by layer: the box only", 1, true, false, false, 0, 0, true, 0, 1, 0, 0, 0},
        {"draw_before asked", 0, false, false, false, 0, 0, true, 1, 0, 1, 0, 0},
        {"Top lines", 0, true, false, false, 0, 0, false, 2, 0, 0, 0, 0},
        {"Top lines and points", 0, true, true, false, 0, 0, false, 3, 0, 0, 0, 0},
        {"point normals only", 0, false, false, true, 0.1f, 0, false, 1, 0, 0, 0.1f, 0},
        {"both normals", 0, false, false, true, 0.2f, 0.3f, false, 1, 0, 0, 0.2f, 0.3f},
        {"normals off", 0, false, false, false, 0.2f, 0.3f, false, 1, 0, 0, 0, 0},
    };
    GOL::bounding_box_on_current = false;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        GOL::bounding_box_force = k.force;
        c_layer layer;
        pass_layer(layer);
        layer.use_rendering = true;
        c_render* r = layer.get_render();
        r->top_line = k.top_line;
        r->top_point = k.top_point;
        r->normal = k.normal;
        r->normal_point = k.normal_point;
        r->normal_face = k.normal_face;
        r->random_on_color = 5;
        layer.update();
        auto* m = dynamic_cast<pass_module*>(layer.bdd_sel.get());
        ASSERT_NE(m, nullptr);
        m->draw_before_on = k.before;
        // The plain draw, then the shader path with the same render node
        // current: both draw the module the same way.
        for (bool shader_path : {false, true}) {
            SCOPED_TRACE(shader_path ? "shader path" : "plain draw");
            m->draws = m->bboxes = m->befores = 0;
            m->point_length = m->face_length = 0;
            const INT32 level = GOL::c_attrib_stack::get_level_index();
            if (shader_path) {
                layer.shader_bdd_only = true;
                layer.update_draw_shader_bdd();
            } else {
                layer.draw();
            }
            EXPECT_EQ(m->draws, k.draws);
            EXPECT_EQ(m->bboxes, k.bboxes);
            EXPECT_EQ(m->befores, k.befores);
            EXPECT_FLOAT_EQ(m->point_length, k.point_length);
            EXPECT_FLOAT_EQ(m->face_length, k.face_length);
            // Every level the passes opened is closed, the Top pass's random
            // colour mode and polygon modes come back.
            EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level);
            EXPECT_EQ(r->random_on_color, 5);
            EXPECT_EQ(GOL::state_cache.polygon_mode_front, static_cast<GLenum>(GL_FILL));
        }
    }
    GOL::bounding_box_force = saved_force;

    // The user-interface layer's outline: lines, then the module; the
    // colour cycles (0,1,0,1) at even seconds and (1,0,1,1) at odd ones and
    // is given back afterwards.
    GOL::bounding_box_on_current = true;
    const FLOAT64 saved_time = clock_time;
    const struct {
        FLOAT64 time;
        FLOAT32 red, green;
    } times[] = {{4.0, 0, 1}, {7.0, 1, 0}, {0.5, 0.5f, 0.5f}};
    for (const auto& k : times) {
        c_layer ui_layer;
        pass_layer(ui_layer);
        c_layers::layer_ui = &ui_layer;
        GOL::set_color(0.25f, 0.25f, 0.25f, 1);
        clock_time = k.time;
        ui_layer.update();
        ui_layer.draw();
        auto* m = dynamic_cast<pass_module*>(ui_layer.bdd_sel.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->bboxes, 1);
        EXPECT_EQ(m->draws, 1);
        EXPECT_FLOAT_EQ(m->bbox_color[0], k.red) << k.time;
        EXPECT_FLOAT_EQ(m->bbox_color[1], k.green) << k.time;
        EXPECT_FLOAT_EQ(m->bbox_color[2], k.red) << k.time;
        EXPECT_EQ(m->bbox_front_mode, static_cast<GLenum>(GL_LINE));
        EXPECT_EQ(GOL::state_cache.polygon_mode_front, static_cast<GLenum>(GL_FILL));
        EXPECT_FLOAT_EQ(GOL::color_shadow[0], 0.25f);
        c_layers::layer_ui = nullptr;
    }
    clock_time = saved_time;
    GOL::bounding_box_on_current = saved_current;
}

TEST_F(Layer, PickingPassLoadsTheLayersName)
{
    gl_test_context ctx(32, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glViewport(0, 0, 32, 32);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadIdentity();
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    c_picking picking;
    const struct {
        bool by_id;
        UINT32 ref;
        bool id_expected;
        UINT32 expected;  // the name of the hit (0: the pass's own)
    } cases[] = {{true, 9, true, 0}, {false, 9, false, 9}, {false, 0, false, 0}};
    for (const auto& k : cases) {
        c_layer layer;
        pass_layer(layer);
        layer.picking_ref = k.ref;
        picking.by_id = k.by_id;
        picking_current = &picking;
        GLuint hits[64] = {};
        qgl::glSelectBuffer(64, hits);
        qgl::glRenderMode(GL_SELECT);
        qgl::glInitNames();
        qgl::glPushName(0);
        layer.update();
        layer.draw();
        const GLint n = qgl::glRenderMode(GL_RENDER);
        picking_current = nullptr;
        ASSERT_EQ(n, 1);
        // Record: name count, depth min, depth max, names.
        ASSERT_EQ(hits[0], 1u);
        const UINT32 expected = k.id_expected ? (layer._id & 0xFFFFFu) : k.expected;
        EXPECT_EQ(hits[3], expected) << k.by_id << "/" << k.ref;
    }
}

TEST_F(Layer, DisplayListPathCompilesOnceAndIsDroppedWithTheModule)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer layer;
    pass_layer(layer);
    layer.list_in_use = true;
    layer.update();
    auto* m = dynamic_cast<pass_module*>(layer.bdd_sel.get());
    ASSERT_NE(m, nullptr);
    {
        gl_counting_scope count;
        layer.draw();
        EXPECT_EQ(count(entry::glGenLists), 1u);
        EXPECT_EQ(count(entry::glNewList), 1u);
    }
    EXPECT_NE(layer.list_id, 0u);
    EXPECT_EQ(m->draws, 1);
    {
        gl_counting_scope count;
        layer.update();
        layer.draw();
        EXPECT_EQ(count(entry::glCallList), 1u);
        EXPECT_EQ(count(entry::glNewList), 0u);
    }
    EXPECT_EQ(m->draws, 1);
    // Another module class: the list goes.
    layer.bdd = quad_index();
    layer.update();
    EXPECT_EQ(layer.list_id, 0u);
    layer.reset_bdd();
    EXPECT_FALSE(layer.list_in_use);
}

TEST_F(Layer, MetersTimeUpdateDrawAndTheWhole)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layer layer;
    pass_layer(layer);
    layer.meter_layer = new c_speed();
    layer.meter_update = new c_speed();
    layer.meter_draw = new c_speed();
    layer.update_and_draw();
    layer.update_and_draw();
    EXPECT_EQ(layer.meter_layer->count, 2u);
    EXPECT_EQ(layer.meter_update->count, 2u);
    EXPECT_EQ(layer.meter_draw->count, 2u);
    // The layer deletes its meters.
}

namespace {

// A materials node and a transform as their later classes would plug them.
struct fake_materials : c_obj_ui {
    fake_materials() : c_obj_ui(c_obj_ui::get_factory()) {}
    INT32 applied_front = 4, applied_back = 5;
    INT32 applies = 0;
    INT32 count = 10;
    c_obj_ui* entries[10] = {};
};
fake_materials* materials_now = nullptr;

class fake_transfo : public c_obj_ui {
public:
    fake_transfo() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<fake_transfo> factory("transfo_trs", c_obj_ui::get_factory(), "Transfo TRS", "transfo_trs",
                                               nullptr);
        return &factory;
    }
    bool in_effect = false;
    INT32 updates = 0, applies = 0;
};

void plug_fakes()
{
    layer_service.materials_cur = [] { return static_cast<c_obj_ui*>(materials_now); };
    layer_service.materials_ui = layer_service.materials_cur;
    layer_service.materials_applied = [](c_obj_ui* m, bool back) {
        auto* f = static_cast<fake_materials*>(m);
        return back ? f->applied_back : f->applied_front;
    };
    layer_service.materials_apply = [](c_obj_ui* m, INT32 front, INT32 back) {
        auto* f = static_cast<fake_materials*>(m);
        f->applies++;
        f->applied_front = front;
        f->applied_back = back;
    };
    layer_service.materials_count = [](c_obj_ui* m) { return static_cast<fake_materials*>(m)->count; };
    layer_service.material_at = [](c_obj_ui* m, INT32 i) { return static_cast<fake_materials*>(m)->entries[i]; };
    layer_service.transfo_update = [](c_obj_ui* t) {
        auto* f = static_cast<fake_transfo*>(t);
        f->updates++;
        f->in_effect = f->_active != 0;
    };
    layer_service.transfo_in_effect = [](c_obj_ui* t) { return static_cast<fake_transfo*>(t)->in_effect; };
    layer_service.transfo_apply = [](c_obj_ui* t) { static_cast<fake_transfo*>(t)->applies++; };
}

}  // namespace

TEST_F(Layer, MaterialsAreAppliedThroughTheMaterialsNode)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    plug_fakes();
    fake_materials materials;
    materials_now = &materials;
    const struct {
        INT32 front, back;
        INT32 applies, front_res, back_res;
    } cases[] = {
        {3, -1, 1, 3, 5},   // front 3, the node's own back
        {-1, -1, 0, 4, 5},  // both CURRENT: nothing applied, the indices copied
        {-1, 7, 1, 4, 7},
    };
    for (const auto& k : cases) {
        materials.applied_front = 4;
        materials.applied_back = 5;
        materials.applies = 0;
        c_layer layer;
        layer.material_front = k.front;
        layer.material_back = k.back;
        layer.material_use_color = true;
        layer.update();
        layer.draw();
        EXPECT_EQ(materials.applies, k.applies) << k.front << "/" << k.back;
        EXPECT_EQ(layer.material_front_res, k.front_res);
        EXPECT_EQ(layer.material_back_res, k.back_res);
        // FRONT_AND_BACK, ambient and diffuse: the Inactive choices.
        EXPECT_TRUE(GOL::state_cache.color_material_on);
        EXPECT_EQ(GOL::state_cache.color_material_face, GL_FRONT_AND_BACK);
        EXPECT_EQ(GOL::state_cache.color_material_mode, GL_AMBIENT_AND_DIFFUSE);
    }
    // The user-interface materials' entries.
    c_layer layer;
    c_obj_ui* entry3 = &materials;
    materials.entries[3] = entry3;
    layer.material_front_res = 3;
    layer.material_back_res = 12;
    EXPECT_EQ(layer.get_material_front(), entry3);
    print_probe probe;
    EXPECT_EQ(layer.get_material_back(), nullptr);
    EXPECT_EQ(probe.count("Index out of range, can't get material 12"), 1);
    // Without materials: colour material off.
    materials_now = nullptr;
    layer.update();
    layer.draw();
    EXPECT_FALSE(GOL::state_cache.color_material_on);
    EXPECT_EQ(layer.get_material_front(), nullptr);
    layer_service = {};
}

TEST_F(Layer, OwnTransformsMoveTheMatrixOnceTheirClassExists)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    plug_fakes();
    // The name is the test class's for the case, whichever ran before.
    class_registry_hold names;
    names.give_way("transfo_trs");
    auto owner = std::make_unique<c_layer>();
    c_layer& layer = *owner;
    layer.trs_1 = 2;  // Owner
    layer.update();
    // No class yet: nothing to move, no push.
    EXPECT_EQ(layer.transfo_trs_1, nullptr);
    EXPECT_FALSE(layer.do_push);
    names.put(fake_transfo::get_factory());
    layer.update();
    auto* t = dynamic_cast<fake_transfo*>(layer.transfo_trs_1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(layer_service.trs_cur_1, t);
    t->_active = 0;
    layer.update();
    EXPECT_FALSE(layer.transfo_active);  // inactive: no effect
    EXPECT_FALSE(layer.do_push);
    t->_active = 1;
    layer.update();
    EXPECT_TRUE(layer.transfo_active);
    EXPECT_TRUE(layer.do_push);
    EXPECT_TRUE(layer.do_pop);
    {
        gl_counting_scope count;
        layer.draw();
        EXPECT_EQ(count(entry::glPushMatrix), 1u);
        EXPECT_EQ(count(entry::glPopMatrix), 1u);
    }
    EXPECT_EQ(t->applies, 1);
    // A CURRENT layer that follows takes the current transform's effect; a
    // none layer does not apply it.
    c_layer follower;
    follower.trs_1 = 0;
    follower.update();
    EXPECT_TRUE(follower.transfo_active);
    follower.draw();
    EXPECT_EQ(t->applies, 2);
    c_layer none;
    none.trs_1 = 1;
    none.update();
    EXPECT_FALSE(none.transfo_active);
    none.draw();
    EXPECT_EQ(t->applies, 2);
    // Deleting the owner clears the current pointer.
    owner.reset();
    EXPECT_EQ(layer_service.trs_cur_1, nullptr);
    layer_service = {};
}

namespace {

std::string read_file(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

bool file_exists(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

}  // namespace

TEST_F(Layer, SavesItsSetOfFilesAndLoadsThemBack)
{
    char pattern[] = "/tmp/qvk_layer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string base = std::string(pattern) + "/fx_a";
    {
        c_layer layer;
        layer.bdd = quad_index();
        layer.use_bdd = 3;
        layer.use_color = true;
        layer.get_color()->red = 0.25f;
        layer.use_fog = 2;
        layer.get_fog()->end = 7;
        layer.comment.set("kept");
        layer.update();
        ASSERT_NE(dynamic_cast<quad_module*>(layer.bdd_sel.get()), nullptr);
        EXPECT_EQ(c_obj_ui::save_to_file(&layer, base.c_str(), "layer"), 0);
    }
    // One file per object that exists, named by its class extension; a
    // module without parameters has nothing to write.
    for (const char* ext : {".layer", ".colt", ".fog"})
        EXPECT_TRUE(file_exists(base + ext)) << ext;
    for (const char* ext : {".ren", ".model", ".multiple", ".clip", ".bdd_empty", ".test_quad"})
        EXPECT_FALSE(file_exists(base + ext)) << ext;
    const std::string text = read_file(base + ".layer");
    EXPECT_NE(text.find("use_color"), std::string::npos) << text;
    EXPECT_NE(text.find("kept"), std::string::npos) << text;

    c_layer again;
    again.load((base + ".layer").c_str());
    EXPECT_TRUE(again.use_color);
    EXPECT_EQ(again.use_fog, 2);
    EXPECT_EQ(again.bdd, quad_index());
    EXPECT_STREQ(again.get_comment().c_str(), "kept");
    ASSERT_NE(again.color, nullptr);
    EXPECT_FLOAT_EQ(again.color->red, 0.25f);
    ASSERT_NE(again.fog, nullptr);
    EXPECT_FLOAT_EQ(again.fog->end, 7);
    EXPECT_EQ(again.bdd_by_class.count("test_quad"), 1u);
    for (const char* ext : {".layer", ".colt", ".fog"})
        std::remove((base + ext).c_str());
    rmdir(pattern);
}

TEST_F(Layer, OriginMarkFollowsTheApplicationsOriginRow)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_app app;
    ASSERT_EQ(c_app::cur, &app);
    const struct {
        INT32 origin;  // 0 Invisible, 1 Visible Current, 2 Visible All
        bool ui, origin_draw, drawn;
    } cases[] = {
        {0, true, true, false},   {1, true, false, true},  {1, false, true, false},
        {2, false, true, true},   {2, false, false, false}, {2, true, false, true},
    };
    for (const auto& k : cases) {
        c_layer layer;  // no module: the origin's lines are the only figure
        layer.origin_draw = k.origin_draw;
        app.origin = k.origin;
        c_layers::layer_ui = k.ui ? &layer : nullptr;
        layer.update();
        gl_counting_scope count;
        layer.draw();
        // The axes go through vertex arrays or glBegin/glEnd, as the switch says.
        EXPECT_EQ(count(entry::glBegin) + count(entry::glDrawArrays) > 0, k.drawn) << k.origin << k.ui << k.origin_draw;
        c_layers::layer_ui = nullptr;
    }
}

namespace {

struct fake_camera : c_obj_ui {
    fake_camera() : c_obj_ui(c_obj_ui::get_factory()) {}
    bool matrix_changed = false;
    INT32 takes = 0;
};
fake_camera* camera_now = nullptr;

}  // namespace

TEST_F(Layer, CameraTakesTheMatrixWhenALayerMovedIt)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const camera_services saved = camera_service;
    fake_camera camera;
    camera_service.current = [] { return static_cast<c_obj_ui*>(camera_now); };
    layer_service.camera_matrix_changed = [](c_obj_ui* c) { return &static_cast<fake_camera*>(c)->matrix_changed; };
    layer_service.camera_after_transfo = [](c_obj_ui* c) {
        auto* f = static_cast<fake_camera*>(c);
        f->takes++;
        f->matrix_changed = false;
    };
    // No camera: the debug line, nothing else.
    camera_now = &camera;
    c_layer still;
    still.update();
    still.draw();
    camera_now = nullptr;
    {
        // Said at every draw, the print layer counting the repeats.
        print_repeats_reset();
        print_repeats_hold(true);
        print_probe probe;
        for (int i = 0; i < 3; i++)
            still.draw();
        EXPECT_EQ(probe.count("c_quorvelcam::after_transfo() called with a null pointer, returning"), 1);
        print_repeats_flush();
        EXPECT_EQ(probe.count("c_quorvelcam::after_transfo() called with a null pointer, returning (repeated 2 times)"), 1);
        print_repeats_hold(false);
        print_repeats_reset();
    }
    camera_now = &camera;
    // A layer that does not move the matrix: the camera keeps it.
    still.update();
    still.draw();
    EXPECT_EQ(camera.takes, 0);
    // camera_linked moves it: taken, and after the pop marked changed for
    // the next layer.
    c_layer linked;
    linked.camera_linked = true;
    linked.update();
    linked.draw();
    EXPECT_EQ(camera.takes, 1);
    EXPECT_TRUE(camera.matrix_changed);
    still.update();
    still.draw();
    EXPECT_EQ(camera.takes, 2);
    EXPECT_FALSE(camera.matrix_changed);
    camera_now = nullptr;
    camera_service = saved;
    layer_service = {};
}

TEST_F(Layer, UseStencilNoneSwitchesTheTestOffOnce)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool saved_allow = GOL::stencil_allow;
    GOL::stencil_allow = true;
    qgl::glEnable(GL_STENCIL_TEST);
    GOL::state_cache.stencil_test = true;
    c_layer first, second;
    first.use_stencil = 1;
    second.use_stencil = 1;
    {
        gl_counting_scope count;
        first.update();
        second.update();
        EXPECT_EQ(count(entry::glDisable), 1u);
    }
    EXPECT_FALSE(qgl::glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(GOL::state_cache.stencil_test);
    GOL::stencil_allow = saved_allow;
}

namespace {

void write_file(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// A folder of its own, removed with what it holds.
struct scratch_folder {
    scratch_folder()
    {
        char pattern[] = "/tmp/qvk_layer_files_XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~scratch_folder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

}  // namespace

// The mapping rows: in the mapping file, unless the render file is of the
// older layout that kept them (version 0 with rows the render node does not
// have); then they come from the render file and use_mapping takes
// use_rendering's value. Render files written by hand with render rows only
// keep reading as they always did.
TEST_F(Layer, MappingComesFromTheRenderFileOnlyInTheOlderLayout)
{
    c_map::get_factory();
    scratch_folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string base = folder.path + "/fx_a";
    const std::string map_file = "mapping ( Version 0 )\n\t{\n\ttex_implicit = OFF ;\n\t}\n";
    const struct {
        const char* label;
        const char* ren;
        bool older;
    } cases[] = {
        {"render rows only, version 0", "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\t}\n", false},
        {"version 1", "rendering ( Version 1 )\n\t{\n\tdepth = ON ;\n\t}\n", false},
        {"mapping rows in a version 0 file",
         "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\ttex_axe = \"Z\" ;\n\t}\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(base + ".layer", "layer ( Version 0 )\n\t{\n\tuse_rendering = ON ;\n\t}\n");
        write_file(base + ".ren", c.ren);
        write_file(base + ".map", map_file);
        print_probe probe;
        c_layer layer;
        layer.load((base + ".layer").c_str());
        ASSERT_NE(layer.render, nullptr);
        EXPECT_TRUE(layer.render->depth);
        auto* map = dynamic_cast<c_map*>(layer.map);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(probe.count("render version shopuld be >=1"), c.older ? 1 : 0);
        if (c.older) {
            EXPECT_TRUE(layer.use_mapping);  // use_rendering's value
            EXPECT_EQ(map->tex_axe, 2);      // "Z", from the render file
            EXPECT_TRUE(map->tex_implicit);  // the mapping file is not read
        } else {
            EXPECT_FALSE(layer.use_mapping);
            EXPECT_FALSE(map->tex_implicit);
        }
    }
    // What the program writes from now on is read as the newer layout.
    c_layer layer;
    layer.use_rendering = true;
    layer.get_render()->depth = true;
    ASSERT_EQ(c_obj_ui::save_to_file(&layer, base.c_str(), "layer"), 0);
    EXPECT_EQ(read_file(base + ".ren"), "rendering ( Version 1 )\n\t{\n\tdepth = ON ;\n\t}\n");
}

// The shader path and the reading of a layer's module files are profiling
// ranges, each named with the layer's file, and so is a group's first set-up
// (named with the group's key); each is closed as it is opened.
TEST_F(Layer, ShaderPathAndModuleLoadingAreProfilingRanges)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    scratch_folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string file = folder.path + "/fx_d.layer";
    write_file(file, "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    c_layer shader;
    shader.shader_bdd_only = true;
    shader.bdd = quad_index();
    shader.use_bdd = 2;
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    spy::update_switches();
    const struct {
        C_PCHAR range;
        std::function<void()> work;
    } rows[] = {
        {"layer::update_draw_shader_bdd", [&shader] { shader.update_and_draw(); }},
        {"load bdd", [&shader, &file] { shader.load(file.c_str()); }},
        {"layers::init()", [] {
             c_layers group;
             fake_calls.clear();
             group.init();
         }},
        // A group made is set up by the same init.
        {"layers::init()", [] { c_layers group; }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.range);
        fake_calls.clear();
        r.work();
        const auto at = std::find_if(fake_calls.begin(), fake_calls.end(),
                                     [&](const fake_call& c) { return c.kind == 'P' && c.message == r.range; });
        ASSERT_NE(at, fake_calls.end());
        // The layer's file name names the second range.
        ASSERT_NE(at + 1, fake_calls.end());
        EXPECT_EQ((at + 1)->kind, 'P');
        const auto pushes = std::count_if(fake_calls.begin(), fake_calls.end(), [](const fake_call& c) { return c.kind == 'P'; });
        const auto pops = std::count_if(fake_calls.begin(), fake_calls.end(), [](const fake_call& c) { return c.kind == 'p'; });
        EXPECT_EQ(pushes, pops);
    }
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
}

// A load that selects another module class drops the display list of the
// module drawn before, as a selection at update does.
TEST_F(Layer, LoadSelectingAnotherModuleDropsTheDisplayList)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    scratch_folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string base = folder.path + "/fx_b";
    c_layer layer;
    pass_layer(layer);
    layer.list_in_use = true;
    layer.update();
    layer.draw();
    ASSERT_NE(layer.list_id, 0u);
    const INT32 drawn_class = layer.bdd_index_cur;
    struct load_case {
        const char* use_bdd;
        bool dropped;
    };
    // "none" selects nothing at load; update_and_draw selects the file's
    // class, the quad module.
    const load_case cases[] = {{"none", false}, {"update_and_draw", true}};
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.use_bdd);
        write_file(base + ".layer", std::string("layer ( Version 0 )\n\t{\n\tuse_bdd = ") + c.use_bdd +
                                        " ;\n\tbdd = \"Test Quad\" ;\n\t}\n");
        layer.load((base + ".layer").c_str());
        ASSERT_EQ(layer.bdd, quad_index());
        ASSERT_NE(layer.bdd, drawn_class);
        EXPECT_EQ(layer.list_id == 0, c.dropped);
    }
    layer.reset_bdd();
}

// The transforms keep the name of their file in the layer's set.
TEST_F(Layer, TransformsAreNamedAfterTheirFiles)
{
    class_registry_hold names;
    names.put(fake_transfo::get_factory());
    scratch_folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string base = folder.path + "/fx_c";
    write_file(base + ".layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_file(base + ".transfo_trs2", "transfo_trs ( Version 0 )\n\t{\n\t}\n");
    c_layer layer;
    layer.load((base + ".layer").c_str());
    EXPECT_EQ(layer.transfo_trs_1, nullptr);
    ASSERT_NE(layer.transfo_trs_2, nullptr);
    const c_file_location* where = c_obj_ui::get_file_location(layer.transfo_trs_2);
    ASSERT_NE(where, nullptr);
    EXPECT_STREQ(where->name.c_str(), "fx_c.transfo_trs2");
    EXPECT_EQ(where->dir.len, 0);
}

// With preload_data on, the load has the selected module read its data and
// resolves the binds with the CURRENT rules (the process-wide values move).
TEST_F(Layer, PreloadDataLoadsTheModuleDataAndResolvesTheBinds)
{
    scratch_folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string base = folder.path + "/fx_b";
    const INT32 quad = quad_index();
    ASSERT_GE(quad, 0);
    char text[256];
    std::snprintf(text, sizeof text,
                  "layer ( Version 0 )\n\t{\n\tuse_bdd = \"update_and_draw\" ;\n\tbdd = %d ;\n\tbank_2d = -1 ;\n"
                  "\tbind_2d = 3 ;\n\t}\n",
                  quad);
    write_file(base + ".layer", text);
    for (bool preload : {false, true}) {
        SCOPED_TRACE(preload ? "preload on" : "preload off");
        preload_data = preload;
        c_layer::bank_2d_cur = 2;
        c_layer::bind_2d_cur = 0;
        c_layer layer;
        layer.load((base + ".layer").c_str());
        auto* module = dynamic_cast<quad_module*>(layer.bdd_sel.get());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->data_loads, preload ? 1 : 0);
        EXPECT_EQ(c_layer::bind_2d_cur, preload ? 3 : 0);
        if (preload) {
            EXPECT_EQ(layer.bind_2d_out, c_layer::flat_2d_index(2, 3));
        }
    }
    preload_data = false;
}

// The first layer also makes the default mapping, shading, stencil and video
// texture nodes, each the default, current and user-interface node of its
// kind; the last layer deletes them and leaves no pointer naming them.
TEST_F(Layer, DefaultMappingShadingStencilAndVideoTextureComeWithTheFirstLayer)
{
    c_tex_video::get_factory();  // registered at start by the video folder
    {
        c_layer one;
        render_node_pointers& map = render_node_ptrs(render_node_kind::map);
        ASSERT_NE(map.fallback, nullptr);
        EXPECT_NE(dynamic_cast<c_map*>(map.fallback), nullptr);
        EXPECT_EQ(map.current, map.fallback);
        EXPECT_EQ(map.focused, map.fallback);
        EXPECT_EQ(map_current(), &static_cast<c_map*>(map.fallback)->settings);
        ASSERT_NE(shading_default, nullptr);
        EXPECT_EQ(shading_current, shading_default);
        EXPECT_EQ(shading_ui, shading_default);
        ASSERT_NE(c_stencil::def, nullptr);
        EXPECT_EQ(c_stencil::cur, c_stencil::def);
        EXPECT_EQ(c_stencil::ui, c_stencil::def);
        ASSERT_NE(dynamic_cast<c_tex_video*>(c_layer::tex_video_cur), nullptr);
        EXPECT_EQ(c_layer::tex_video_ui, c_layer::tex_video_cur);
        const c_obj_ui* video = c_layer::tex_video_cur;
        const c_stencil* stencil = c_stencil::def;
        // A second layer shares them.
        { c_layer two; }
        EXPECT_EQ(c_stencil::def, stencil);
        EXPECT_EQ(c_layer::tex_video_cur, video);
        EXPECT_NE(render_node_ptrs(render_node_kind::map).fallback, nullptr);
        EXPECT_NE(shading_default, nullptr);
    }
    const render_node_pointers& map = render_node_ptrs(render_node_kind::map);
    EXPECT_EQ(map.fallback, nullptr);
    EXPECT_EQ(map.current, nullptr);
    EXPECT_EQ(map.focused, nullptr);
    EXPECT_EQ(map_current(), nullptr);
    EXPECT_EQ(shading_default, nullptr);
    EXPECT_EQ(shading_current, nullptr);
    EXPECT_EQ(shading_ui, nullptr);
    EXPECT_EQ(c_stencil::def, nullptr);
    EXPECT_EQ(c_stencil::cur, nullptr);
    EXPECT_EQ(c_stencil::ui, nullptr);
    EXPECT_EQ(c_layer::tex_video_cur, nullptr);
    EXPECT_EQ(c_layer::tex_video_ui, nullptr);
    // A new first layer makes new ones.
    c_layer again;
    EXPECT_NE(c_stencil::def, nullptr);
    EXPECT_EQ(c_stencil::cur, c_stencil::def);
    EXPECT_NE(render_node_ptrs(render_node_kind::map).current, nullptr);
}

// Normals are needed for lighting when the current mapping generates its
// coordinates from them (SPHERE, REFLECTION, NORMAL), with the lights off.
TEST_F(Layer, MappingThatGeneratesFromNormalsNeedsNormals)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_map::get_factory();
    const bool from_normals[7] = {false, false, true, true, true, false, false};
    for (INT32 mode = 0; mode < 7; mode++) {
        SCOPED_TRACE(mode);
        // The layer's own mapping, and a following layer on the current one.
        c_layer own, follower;
        own.use_mapping = true;
        own.update();
        auto* map = dynamic_cast<c_map*>(own.map);
        ASSERT_NE(map, nullptr);
        ASSERT_NE(c_render::cur, nullptr);
        EXPECT_FALSE(c_render::cur->light);
        EXPECT_FALSE(c_render::cur->draw_using_normal);
        map->tex_mode = mode;
        own.update();
        EXPECT_EQ(own.need_normal_light, from_normals[mode]);
        EXPECT_EQ(own.need_normal, from_normals[mode]);
        follower.update();
        EXPECT_EQ(follower.need_normal_light, from_normals[mode]);
    }
    // The default mapping counts as well.
    c_layer plain;
    auto* def = dynamic_cast<c_map*>(render_node_ptrs(render_node_kind::map).current);
    ASSERT_NE(def, nullptr);
    def->tex_mode = 4;
    plain.update();
    EXPECT_TRUE(plain.need_normal_light);
    def->tex_mode = 0;
    plain.update();
    EXPECT_FALSE(plain.need_normal_light);
}

// The user-interface layer's update records the current stencil node as the
// user-interface one; a CURRENT layer switches the test as the current
// stencil node says.
TEST_F(Layer, StencilOfTheUserInterfaceLayerAndTheCurrentRule)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_stencil::get_factory();
    const bool saved_allow = GOL::stencil_allow;
    GOL::stencil_allow = true;
    c_layer ui_layer, other, follower;
    c_layers::layer_ui = &ui_layer;
    ui_layer.use_stencil = 2;
    other.use_stencil = 2;
    follower.use_stencil = 0;
    ui_layer.update();
    ASSERT_NE(ui_layer.stencil, nullptr);
    EXPECT_EQ(static_cast<c_obj_ui*>(c_stencil::ui), ui_layer.stencil);
    other.update();
    EXPECT_EQ(static_cast<c_obj_ui*>(c_stencil::cur), other.stencil);
    EXPECT_EQ(static_cast<c_obj_ui*>(c_stencil::ui), ui_layer.stencil);

    auto* own = dynamic_cast<c_stencil*>(other.stencil);
    ASSERT_NE(own, nullptr);
    const struct {
        bool node_on, gl_before, gl_after;
    } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}, {false, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.node_on) + std::to_string(k.gl_before));
        own->stencil = k.node_on;
        other.update();
        if (k.gl_before)
            qgl::glEnable(GL_STENCIL_TEST);
        else
            qgl::glDisable(GL_STENCIL_TEST);
        GOL::state_cache.stencil_test = k.gl_before;
        follower.update();
        EXPECT_EQ(GOL::state_cache.stencil_test, k.gl_after);
        EXPECT_EQ(qgl::glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, k.gl_after);
    }
    qgl::glDisable(GL_STENCIL_TEST);
    GOL::state_cache.stencil_test = false;
    c_layers::layer_ui = nullptr;
    GOL::stencil_allow = saved_allow;
}

// The layer's 2D texture: while its mapping's feedback texture is in use
// the 2D bank's current slot (-1), else the layer's own slot.
TEST_F(Layer, FeedbackTextureBindsTheBanksCurrentSlot)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_map::get_factory();
    const texturing_services saved = texturing_service;
    map_plug();  // the mapping's services, as the program plugs them
    static std::vector<INT32> slots;
    texturing_service.load_and_upload_2d = [](INT32 slot) { slots.push_back(slot); };
    const bool saved_allow = GOL::texture_allow, saved_feedback = GOL::feedback_allow;
    const INT32 saved_passes = feedback_pass_count;
    GOL::texture_allow = true;
    GOL::feedback_allow = true;
    for (const bool feedback : {false, true}) {
        SCOPED_TRACE(feedback ? "feedback" : "plain");
        slots.clear();
        feedback_pass_count = 0;  // grabbed in this pass
        c_layer layer;
        layer.use_mapping = true;
        layer.bind_2d = 4;
        layer.update();
        auto* map = dynamic_cast<c_map*>(layer.map);
        ASSERT_NE(map, nullptr);
        map->tex_use = 2;
        map->texture_feedback = feedback;
        // The second update finds the feedback the first one decided.
        layer.update();
        layer.update();
        slots.clear();
        layer.draw();
        ASSERT_EQ(slots.size(), 1u);
        ASSERT_GE(layer.bind_2d_out, 0);
        EXPECT_EQ(slots[0], feedback ? -1 : layer.bind_2d_out);
    }
    texturing_service = saved;
    GOL::texture_allow = saved_allow;
    GOL::feedback_allow = saved_feedback;
    feedback_pass_count = saved_passes;
    feedback_used = false;
}

TEST_F(Layer, SaveWritesIntoTheDefaultFolderWhateverTheWorkingFolder)
{
    char pattern[] = "/tmp/qvk_layer_def_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string def = pattern;
    const std::string other = def + "/elsewhere";
    ASSERT_EQ(c_dir::make(o_str(other.c_str())), 0);
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(c_dir::push_def(def.c_str()), 0);
    // Something moved the working folder away from the default one.
    ASSERT_EQ(c_dir::change(other.c_str(), false), 0);
    {
        c_layer layer;
        layer.use_color = true;
        layer.get_color()->red = 0.5f;
        EXPECT_EQ(c_obj_ui::save_to_file(&layer, "fx_a", "layer"), 0);
    }
    for (const char* ext : {".layer", ".colt"}) {
        EXPECT_TRUE(file_exists(def + "/fx_a" + ext)) << ext;
        EXPECT_FALSE(file_exists(other + "/fx_a" + ext)) << ext;
        std::remove((def + "/fx_a" + ext).c_str());
        std::remove((other + "/fx_a" + ext).c_str());
    }
    c_dir::pop_def();
    ASSERT_EQ(c_dir::change(before, false), 0);
    rmdir(other.c_str());
    rmdir(pattern);
}

namespace {

// Layers in the program's environment, the tree plugged as at start and the
// video masters made, so that a video texture runs its update.
class LayerVideo : public tree_test::tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        ASSERT_NE(c_tex_video_master::instance, nullptr);
        c_tex_video_master::instance->_active = true;
        saved_texture_ = c_layer::tex_video_cur;
    }
    void TearDown() override
    {
        c_layer::tex_video_cur = saved_texture_;
        tree_fixture::TearDown();
    }

private:
    c_obj_ui* saved_texture_ = nullptr;
};

}  // namespace

// The texture updated last, which the video list's choice goes to, is the
// last one that ran: a later layer's inactive texture, or any texture while
// the video master is off, does not take its place.
TEST_F(LayerVideo, TheTextureUpdatedLastIsTheLastThatRan)
{
    c_layer first, later;
    first.use_tex_video = later.use_tex_video = true;
    // Each layer makes its texture at its first update; a new texture is off.
    first.update();
    later.update();
    ASSERT_NE(first.tex_video, nullptr);
    ASSERT_NE(later.tex_video, nullptr);
    first.tex_video->set_active(true);
    struct run_case {
        const char* name;
        bool later_active, master_active;
        const c_layer* want;  // the layer whose texture ran last; null: none ran
    } const cases[] = {
        {"the later texture off", false, true, &first},
        {"both on", true, true, &later},
        {"the master off", true, false, nullptr},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        later.tex_video->set_active(c.later_active);
        c_tex_video_master::instance->_active = c.master_active;
        c_layer::tex_video_cur = nullptr;
        frame_render_index++;
        first.update();
        later.update();
        EXPECT_EQ(c_layer::tex_video_cur, c.want != nullptr ? c.want->tex_video : nullptr);
    }
    c_tex_video_master::instance->_active = true;
}
