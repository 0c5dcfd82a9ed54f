// The layer in the user interface: status codes and summaries of switch
// settings, the list label, the comments of the summary rows, the shown
// colour-material rows, the selection by the layer itself, the new-layer
// action without a group and the bounding-box switch.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "files/env/data_dialogs.h"
#include "gol/core/gol_settings.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "bdd/deformer/def_node.h"
#include "bdd/object/bdd_mocap.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
#include "object/factory.h"
#include "object/speed.h"
#include "render/lights.h"
#include "render/materials.h"
#include "render/node_render.h"
#include "render/node_model.h"
#include "tree/layer.h"
#include "tree/tree_fixture.h"

using namespace tree_test;

namespace {

class LayerUi : public tree_fixture {
protected:
    void SetUp() override
    {
        // The layer class as the case found it: the tree's fixture sets its
        // own and clears it at the end.
        saved_ = layer_class_used;
        tree_fixture::SetUp();
        layer_class_used = c_layer::get_factory();
        group_ = active_group(0, 0);
        layer_ = static_cast<c_layer*>(group_->layer_get_always_from_index(2));
        ASSERT_NE(layer_, nullptr);
    }
    void TearDown() override
    {
        tree_fixture::TearDown();
        layer_class_used = saved_;
    }
    std::string comment_of(C_PCHAR row)
    {
        const INT32 r = c_layer::find_row(row);
        if (r < 0)
            return "<no row>";
        const c_param* p = layer_->_params.get_param(r);
        return p->get_comment() ? p->get_comment() : "";
    }
    c_factory_base* saved_ = nullptr;
    c_layers* group_ = nullptr;
    c_layer* layer_ = nullptr;
};

}  // namespace

TEST_F(LayerUi, StatusCodeOfSwitches)
{
    struct status_case {
        const char* label;
        void (*set)(c_layer*);
        const char* want;
    };
    const status_case cases[] = {
        {"start values", [](c_layer*) {}, "    -           "},
        {"update and draw, model, own deformer", [](c_layer* l) { l->use_bdd = 2; l->use_model = true; l->use_deformer = 2; },
         "DMD -           "},
        {"shading CURRENT", [](c_layer* l) { l->use_shading = 0; }, "    -   s       "},
        {"texture side",
         [](c_layer* l) {
             l->use_rendering = true;
             l->use_mapping = true;
             l->use_texturing = 2;
             l->use_color = true;
             l->use_tex_anim = 0;
         },
         "    -RMT Ca     "},
        {"transforms, fog and list",
         [](c_layer* l) {
             l->trs_1 = 0;
             l->transfo_three = 2;
             l->trs_2 = 0;
             l->use_fog = 2;
             l->list_in_use = true;
             l->use_multiple = 0;
             l->use_bdd = 0;
         },
         "c  m-      tTtFO"},
    };
    for (const status_case& c : cases) {
        c_layer* l = static_cast<c_layer*>(group_->layer_get_always_from_index(5));
        c.set(l);
        char code[17] = {};
        l->get_status_code(code);
        EXPECT_EQ(std::string(code, 16), c.want) << c.label;
        group_->delete_layer(5);
    }
}

TEST_F(LayerUi, SummaryAndListLabel)
{
    o_str text;
    layer_->set_active(false);
    layer_->get_summary_text(text);
    EXPECT_STREQ(text.c_str(), "OFF ");
    layer_->set_active(true);
    layer_->use_bdd = 0;
    layer_->use_model = true;
    layer_->use_deformer = 2;
    layer_->use_multiple = 0;
    layer_->use_rendering = true;
    layer_->use_shading = 2;
    layer_->use_mapping = true;
    layer_->use_texturing = 0;
    layer_->use_color = true;
    layer_->use_lights_switch = true;
    layer_->use_tex_video = true;
    layer_->get_summary_text(text);
    EXPECT_STREQ(text.c_str(), "cur VIDEO MOD DEF mul REN SHA MAP tex COL LIGHT ");

    layer_->bdd_index_cur = -1;
    layer_->get_list_label(text);
    EXPECT_STREQ(text.c_str(), "Layer_C none");
}

TEST_F(LayerUi, CommentsOfTheSummaryRows)
{
    layer_->push = true;
    layer_->pop = true;
    layer_->mocap_node = 4;
    layer_->mocap_channel = 2;
    layer_->trs_1 = 2;
    layer_->param_update_ui();
    // push and pop both on: neither shows.
    EXPECT_EQ(comment_of("Transfo..."), "Tr1 Mocap(4,2) ");
    layer_->pop = false;
    layer_->camera_linked = true;
    layer_->param_update_ui();
    EXPECT_EQ(comment_of("Transfo..."), "Push Cam Tr1 Mocap(4,2) ");

    layer_->shader_bdd_only = true;
    layer_->use_fog = 2;
    layer_->clip_plane = 2;
    layer_->param_update_ui();
    EXPECT_EQ(comment_of("Misc..."), "Shader_bdd_only FOG Clip ");
    // The logic operation in use shows by its name.
    struct logic_case {
        INT32 op;
        const char* want;
    };
    const logic_case logic_ops[] = {{0, "Shader_bdd_only FOG CLEAR Clip "},
                                    {6, "Shader_bdd_only FOG XOR Clip "},
                                    {15, "Shader_bdd_only FOG SET Clip "}};
    layer_->use_logic_op = true;
    for (const logic_case& l : logic_ops) {
        layer_->logic_op = l.op;
        layer_->param_update_ui();
        EXPECT_EQ(comment_of("Misc..."), l.want) << "logic_op " << l.op;
    }
    layer_->use_logic_op = false;

    struct bind_case {
        INT32 bank, slot;
        const char* want;
    };
    const bind_case binds[] = {{6, 3, "Fbo Prev Color 3"}, {6, 16, "Fbo Prev Depth"}, {6, 17, "Fbo Prev Stencil"},
                               {6, 9, ""},                 {2, 3, ""}};
    for (const bind_case& b : binds) {
        layer_->bank_2d = b.bank;
        layer_->bind_2d = b.slot;
        layer_->param_update_ui();
        EXPECT_EQ(comment_of("bind_2d"), b.want) << b.bank << " " << b.slot;
    }

    // The model's axis beside use_model while it is on; use_shading CURRENT
    // has no comment.
    layer_->use_model = true;
    ASSERT_NE(layer_->get_model(), nullptr);
    layer_->use_shading = 0;
    layer_->param_update_ui();
    EXPECT_EQ(comment_of("use_model"), layer_->model->get_axe_name());
    EXPECT_EQ(comment_of("use_shading"), "");
    layer_->use_model = false;
    layer_->param_update_ui();
    EXPECT_EQ(comment_of("use_model"), "");

    // The colour-material rows show while material_use_color is on.
    const INT32 face = c_layer::find_row("material_use_color_face");
    ASSERT_GE(face, 0);
    layer_->material_use_color = false;
    layer_->param_update_ui();
    EXPECT_TRUE(layer_->_params.get_param(face)->flags & PARAM_UNAVAILABLE);
    layer_->material_use_color = true;
    layer_->param_update_ui();
    EXPECT_FALSE(layer_->_params.get_param(face)->flags & PARAM_UNAVAILABLE);
}

TEST_F(LayerUi, SelectionAndActions)
{
    layer_->become_ui();
    EXPECT_EQ(c_layers::layer_ui, layer_);
    EXPECT_EQ(group_->index_cur, 2);

    {
        print_probe probe;
        c_layer::bdd_set_focus(nullptr);
        EXPECT_TRUE(probe.has("c_layer::bdd_set_focus() called with a null pointer, returning"));
    }

    c_layers* saved = c_layers::ui;
    c_layers::ui = nullptr;
    {
        print_probe probe;
        layer_new_ui();
        EXPECT_TRUE(probe.has("Can't create a layer outside an existing Layers"));
    }
    c_layers::ui = group_;
    group_->index_cur = 7;
    layer_new_ui();
    EXPECT_NE(group_->layers[7], nullptr);
    EXPECT_EQ(c_layers::layer_ui, group_->layers[7]);
    c_layers::ui = saved;

    // Activating bind_2d_out while a load dialog runs: the warning, nothing
    // started; another row or code is not handled here.
    const INT32 out_row = c_layer::find_row("bind_2d_out");
    ASSERT_GE(out_row, 0);
    c_param* out = layer_->_params.get_param(out_row);
    data_request_load.dialog_running = true;
    {
        print_probe probe;
        EXPECT_TRUE(layer_->param_action(out, 16));
        EXPECT_TRUE(probe.has("There is still a load going on !"));
        EXPECT_EQ(data_request_load.thread, nullptr);
    }
    data_request_load.dialog_running = false;
    EXPECT_FALSE(layer_->param_action(layer_->_params.get_param(c_layer::find_row("bind_2d")), 16));
    EXPECT_FALSE(layer_->param_action(out, 3));

    const bool before = GOL::bounding_box_on_current;
    print_probe probe;
    see_bbox_on_cur_toggle();
    EXPECT_NE(GOL::bounding_box_on_current, before);
    EXPECT_TRUE(probe.has(std::string("See Bounding Box on cur to ") + (before ? "Off." : "On.")));
    see_bbox_on_cur_toggle();
    EXPECT_EQ(GOL::bounding_box_on_current, before);
}

namespace {

// A video texture: the layer knows its class by name only (the rows of a
// meter view, for something to show).
class video_node : public c_speed_ui {
public:
    video_node() : c_speed_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<video_node> factory("tex_video", c_obj_ui::get_factory(), "Texture Video", "tex_video",
                                             nullptr);
        return &factory;
    }
};

// Something of a module class, with rows to focus.
class module_view : public c_speed_ui {
public:
    module_view() : c_speed_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<module_view> factory("bdd_focus_test", c_obj_ui::get_factory(), "Bdd focus test",
                                              "bdd_focus_test", nullptr);
        return &factory;
    }
};

}  // namespace

// After the interface layer changed, the focus on a node goes to the node of
// the same kind that was current at the new interface layer.
TEST_F(LayerUi, FocusSyncFindsTheNodeOfTheSameKind)
{
    struct focus_case {
        const char* label;
        c_obj_ui* (*make)();
        void (*set_ui)(c_obj_ui*);
    };
    const focus_case cases[] = {
        {"shading", [] { return static_cast<c_obj_ui*>(new c_shading); },
         [](c_obj_ui* o) { shading_ui = static_cast<c_shading*>(o); }},
        {"texturing", [] { return static_cast<c_obj_ui*>(new c_texturing); },
         [](c_obj_ui* o) { c_texturing::ui = static_cast<c_texturing*>(o); }},
        {"texture animation", [] { return static_cast<c_obj_ui*>(new c_tex_anim); },
         [](c_obj_ui* o) { c_tex_anim::ui = static_cast<c_tex_anim*>(o); }},
        {"video texture", [] { return static_cast<c_obj_ui*>(new video_node); },
         [](c_obj_ui* o) { c_layer::tex_video_ui = o; }},
        {"render node", [] { return static_cast<c_obj_ui*>(new c_render); },
         [](c_obj_ui* o) { c_render::ui = static_cast<c_render*>(o); }},
    };
    for (const focus_case& c : cases) {
        SCOPED_TRACE(c.label);
        c_obj_ui* shown = c.make();
        c_obj_ui* wanted = c.make();
        param_focus_set(shown, nullptr);
        ASSERT_EQ(param_focus_get_list_obj(), shown);
        c.set_ui(wanted);
        layer_bdd_focus_sync();
        EXPECT_EQ(param_focus_get_list_obj(), wanted);
        delete shown;
        delete wanted;
    }
    // The pointers do not outlive their nodes.
    EXPECT_EQ(shading_ui, nullptr);
    EXPECT_EQ(c_texturing::ui, nullptr);
    EXPECT_EQ(c_tex_anim::ui, nullptr);
    EXPECT_EQ(c_render::ui, nullptr);

    // The interface pointers are taken from the current ones when the
    // interface layer is updated.
    c_def_node deformers;
    c_texturing texturing;
    // So are the materials: a module's own materials, current when the
    // interface layer draws, are those its material rows show.
    c_materials module_materials;
    c_materials* const materials_cur = c_materials::cur;
    c_materials* const materials_ui = c_materials::ui;
    c_layer::tex_video_cur = &texturing;
    c_def_node::cur = &deformers;
    c_texturing::current = &texturing;
    c_materials::cur = &module_materials;
    c_materials::ui = nullptr;
    layer_ui_snapshot_run();
    EXPECT_EQ(c_def_node::ui, &deformers);
    EXPECT_EQ(c_texturing::ui, &texturing);
    EXPECT_EQ(c_layer::tex_video_ui, &texturing);
    EXPECT_EQ(c_materials::ui, &module_materials);
    layer_->material_front_res = 3;
    const c_obj_ui* front = layer_->get_material_front();
    EXPECT_NE(front, nullptr);
    EXPECT_EQ(front, module_materials.find_material(3));
    c_layer::tex_video_cur = c_layer::tex_video_ui = nullptr;
    c_def_node::cur = nullptr;
    c_texturing::current = nullptr;
    c_materials::cur = materials_cur;
    c_materials::ui = materials_ui;

    // A module's focus goes to the interface layer's module.
    auto* shown = new module_view;
    auto* other = new module_view;
    c_obj_ui* saved = c_bdd::ui;
    c_bdd::ui = other;
    param_focus_set(shown, nullptr);
    layer_bdd_focus_sync();
    EXPECT_EQ(param_focus_get_list_obj(), other);
    c_bdd::ui = saved;
    delete shown;
    delete other;
    param_focus_set(nullptr, nullptr);
}

// The render node's light and depth summary beside use_rendering; the meters' views
// under the timing links while the layer's meter exists.
TEST_F(LayerUi, RenderDescriptionAndMeterViews)
{
    layer_->use_rendering = true;
    c_render* render = layer_->get_render();
    ASSERT_NE(render, nullptr);
    render->light = true;
    render->depth = true;
    layer_->param_update_ui();
    EXPECT_EQ(comment_of("use_rendering"), "Light Depth ");
    render->depth_write = false;
    layer_->param_update_ui();
    EXPECT_EQ(comment_of("use_rendering"), "Light Depth_Test ");
    layer_->use_rendering = false;
    layer_->param_update_ui();
    EXPECT_EQ(comment_of("use_rendering"), "");

    auto link_of = [&](C_PCHAR row) {
        const c_param* p = layer_->_params.get_param(c_layer::find_row(row));
        return p->more ? p->more->get_attached_obj() : nullptr;
    };
    layer_->param_attach();
    EXPECT_EQ(link_of("timing_layer->"), nullptr);
    layer_->meter_layer = new c_speed(false, 0, nullptr, "layer");
    layer_->meter_draw = new c_speed(false, 0, nullptr, "draw");
    layer_->param_attach();
    ASSERT_NE(layer_->meter_layer_view, nullptr);
    EXPECT_EQ(layer_->meter_layer_view->speed, layer_->meter_layer);
    EXPECT_EQ(link_of("timing_layer->"), layer_->meter_layer_view);
    EXPECT_EQ(link_of("timing_update->"), nullptr);  // no meter there
    ASSERT_NE(layer_->meter_draw_view, nullptr);
    EXPECT_EQ(link_of("timing_draw->"), layer_->meter_draw_view);
    c_speed_ui* view = layer_->meter_layer_view;
    layer_->param_attach();
    EXPECT_EQ(layer_->meter_layer_view, view);  // made once
}

// In its group, a layer is numbered and labelled by the slot it holds (also
// after a move), and the group's Layer row of a slot shows that layer's
// summary while an empty slot's row shows nothing.
TEST_F(LayerUi, GroupRowsShowTheSummariesAndMovesRenumber)
{
    const INT32 a = c_layers::row().layer_a;
    auto comment_of_slot = [&](INT32 slot) {
        const c_param* p = group_->_params.get_param(a + slot);
        return std::string(p->get_comment() ? p->get_comment() : "");
    };
    layer_->set_active(false);
    group_->index_end = 25;
    group_->param_update_ui();
    EXPECT_EQ(comment_of_slot(2), "OFF ");
    EXPECT_EQ(comment_of_slot(3), "");

    ASSERT_TRUE(group_->layer_move(group_->_params.get_param(a + 2), 1));
    EXPECT_EQ(group_->layers[3], layer_);
    EXPECT_EQ(layer_->layer_id_local, 4);
    EXPECT_STREQ(layer_->get_label(), "Layer_D");
    layer_->set_active(true);
    layer_->use_model = true;
    group_->param_update_ui();
    EXPECT_EQ(comment_of_slot(2), "") << "the slot left empty";
    o_str want;
    layer_->get_summary_text(want);
    EXPECT_EQ(comment_of_slot(3), want.c_str());
    EXPECT_NE(comment_of_slot(3).find("MOD "), std::string::npos) << comment_of_slot(3);

    ASSERT_TRUE(group_->layer_move(group_->_params.get_param(a + 3), -3));
    EXPECT_EQ(group_->layers[0], layer_);
    EXPECT_STREQ(layer_->get_label(), "Layer_A");
    EXPECT_EQ(layer_->layer_id_local, 1);
}

// The material rows show the material in effect: the current materials'
// one at the resolved index (CURRENT's too), none while that index is
// below 0.
TEST_F(LayerUi, MaterialRowsShowTheMaterialInEffect)
{
    c_materials materials;
    c_materials shown;  // the interface table, not the one the rows show
    c_materials* const saved = c_materials::ui;
    c_materials* const saved_cur = c_materials::cur;
    c_materials::ui = &shown;
    c_materials::cur = &materials;
    const auto attached = [this](C_PCHAR row) -> c_obj_ui* {
        const c_param* p = layer_->_params.get_param(c_layer::find_row(row));
        return p->more ? p->more->get_attached_obj() : nullptr;
    };
    layer_->material_front = -1;
    layer_->material_back = -1;
    layer_->material_front_res = 3;
    layer_->material_back_res = -1;
    layer_->param_attach();
    EXPECT_NE(attached("material_front"), nullptr) << "CURRENT shows the material in effect";
    EXPECT_EQ(attached("material_front"), materials.find_material(3));
    EXPECT_EQ(attached("material_back"), nullptr);
    // A chosen index shows the material it resolves to.
    layer_->material_back = 5;
    layer_->material_back_res = 5;
    layer_->param_attach();
    EXPECT_EQ(attached("material_back"), materials.find_material(5));
    // Without a current materials node the rows show none, and say so.
    c_materials::cur = nullptr;
    {
        print_probe probe;
        layer_->param_attach();
        EXPECT_EQ(attached("material_front"), nullptr);
        EXPECT_EQ(attached("material_back"), nullptr);
        EXPECT_TRUE(probe.has("c_materials::get_from_index() trying to use a null c_materials"));
    }
    c_materials::ui = saved;
    c_materials::cur = saved_cur;
}

// The lights node's material rows show the interface layer's material in
// effect, taken from the interface materials node (not the current one).
TEST_F(LayerUi, LightsMaterialSlotShowsTheInterfaceMaterials)
{
    ASSERT_NE(c_lights::material_slot, nullptr);
    c_materials shown;
    c_materials other;
    c_materials* const saved = c_materials::ui;
    c_materials* const saved_cur = c_materials::cur;
    c_materials::ui = &shown;
    c_materials::cur = &other;
    c_layers::layer_ui = layer_;
    layer_->material_front_res = 3;
    layer_->material_back_res = 5;
    c_obj_ui* holder = nullptr;
    c_obj_ui* material = nullptr;
    EXPECT_EQ(c_lights::material_slot(0, &holder, &material), &layer_->material_front);
    EXPECT_EQ(holder, layer_);
    EXPECT_NE(material, nullptr);
    EXPECT_EQ(material, shown.find_material(3));
    EXPECT_EQ(c_lights::material_slot(1, &holder, &material), &layer_->material_back);
    EXPECT_EQ(material, shown.find_material(5));
    c_layers::layer_ui = nullptr;
    c_materials::ui = saved;
    c_materials::cur = saved_cur;
}
