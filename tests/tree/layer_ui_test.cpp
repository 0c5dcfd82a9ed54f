// The layer in the user interface: status codes and summaries of switch
// settings, the list label, the comments of the summary rows, the shown
// colour-material rows, the selection by the layer itself, the new-layer
// action without a group and the bounding-box switch.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "files/data_dialogs.h"
#include "gol/core/gol_settings.h"
#include "object/param.h"
#include "render/node_model.h"
#include "tree/layer.h"
#include "tree/tree_fixture.h"

using namespace tree_test;

namespace {

class LayerUi : public tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        saved_ = layer_class_used;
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
