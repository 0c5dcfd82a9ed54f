// The numbered actions on a show with one module, one layers group and one
// layer in focus: every action that works on the selection changes what it
// names on the objects of the tree (a choice, a switch, an index, the focus).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/action.h"
#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/deformer/def_node.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
#include "object/param_focus.h"
#include "render/color.h"
#include "render/lights.h"
#include "render/map.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"
#include "tree/layer.h"
#include "tree/traxs.h"
#include "tree/tree_fixture.h"

using namespace tree_test;

namespace {

// A module instance that counts the restart requests it gets.
class restartable : public env_test::stand_in {
public:
    using stand_in::stand_in;
    void reset() override { restarts++; }
    INT32 restarts = 0;
};

// The objects in focus.
struct show {
    c_modules* list = nullptr;
    c_module* module = nullptr;
    c_layers* group = nullptr;
    c_layer* layer = nullptr;
    c_render* render = nullptr;
    c_map* map = nullptr;
    c_color* color = nullptr;
    c_obj_ui* model = nullptr;
    restartable* bdd = nullptr;
    c_lights* lights = nullptr;
    c_lights_switch* lights_switch = nullptr;
    c_def_node* deformer = nullptr;
    c_shading* shading = nullptr;
    c_tex_anim* tex_anim = nullptr;
};

INT32 wrapped(INT32 i, INT32 n)
{
    return n <= 0 ? 0 : ((i % n) + n) % n;
}

c_obj_ui* focused()
{
    return param_focus_get_list_obj();
}

class ActionTree : public tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        saved_class_ = layer_class_used;
        layer_class_used = c_layer::get_factory();
        s_.list = list_;
        s_.group = active_group(0, 0);
        s_.module = list_->module_get_from_index(0);
        s_.layer = static_cast<c_layer*>(s_.group->layer_get_always_from_index(0));
        ASSERT_NE(s_.layer, nullptr);
        select();
        ASSERT_EQ(c_layers::ui, s_.group);
        ASSERT_EQ(c_layer::ui(), s_.layer);
        // The layer's own nodes in effect for it, as its draw leaves them.
        s_.render = s_.layer->get_render();
        s_.color = s_.layer->get_color();
        s_.model = s_.layer->get_model();
        s_.map = dynamic_cast<c_map*>(c_obj_ui::obj_new<c_map>(s_.layer));
        ASSERT_NE(s_.render, nullptr);
        ASSERT_NE(s_.color, nullptr);
        ASSERT_NE(s_.model, nullptr);
        ASSERT_NE(s_.map, nullptr);
        c_render::ui = s_.render;
        c_color::set_ui(s_.color);
        render_node_ptrs(render_node_kind::model).focused = s_.model;
        render_node_ptrs(render_node_kind::map).focused = s_.map;
        // Nodes the layer takes from elsewhere (the module's lights) or
        // made by later steps; kept at the root, the layer only points to them.
        s_.lights = made<c_lights>();
        s_.lights_switch = made<c_lights_switch>();
        s_.deformer = made<c_def_node>();
        s_.shading = made<c_shading>();
        s_.tex_anim = made<c_tex_anim>();
        ASSERT_TRUE(s_.lights && s_.lights_switch && s_.deformer && s_.shading && s_.tex_anim);
        render_node_ptrs(render_node_kind::lights).focused = s_.lights;
        render_node_ptrs(render_node_kind::lights_switch).focused = s_.lights_switch;
        s_.layer->def_node = s_.deformer;
        add_class<restartable>("restartable_module", "rst");
        s_.bdd = dynamic_cast<restartable*>(c_factory_base::get_factory_by_name("restartable_module")->create_obj());
        ASSERT_NE(s_.bdd, nullptr);
        s_.bdd->place_under(c_root::root);
        c_bdd::ui = s_.bdd;
        s_.layer->shading = s_.shading;
        s_.layer->tex_anim = s_.tex_anim;
    }
    void TearDown() override
    {
        if (s_.layer) {
            s_.layer->def_node = nullptr;
            s_.layer->shading = nullptr;
            s_.layer->tex_anim = nullptr;
        }
        c_render::ui = nullptr;
        c_bdd::ui = nullptr;
        for (render_node_kind k : {render_node_kind::color, render_node_kind::model, render_node_kind::map,
                                   render_node_kind::lights, render_node_kind::lights_switch})
            render_node_ptrs(k).focused = nullptr;
        c_module::ui = nullptr;
        c_layers::ui = nullptr;
        c_layers::layer_ui = nullptr;
        c_modules::ui = nullptr;
        tree_fixture::TearDown();
        layer_class_used = saved_class_;
    }

    // An object of a class made by its factory, as the program makes it.
    template <class T>
    static T* made()
    {
        c_obj_ui* obj = T::get_factory()->create_obj();
        if (obj)
            obj->place_under(c_root::root);
        return dynamic_cast<T*>(obj);
    }

    // Module 0, its group 0 and the group's layer A in focus.
    void select()
    {
        c_modules::ui = list_;
        list_->module_index_cur = 0;
        c_module::layers_ui_set(s_.module, 0);
        c_layers::layer_ui_set(s_.group, 0);
        c_module::ui = s_.module;
    }

    c_factory_base* saved_class_ = nullptr;
    show s_;
};

// One action: what to set before it, and what it must have changed.
struct tree_case {
    INT32 n;
    std::function<void(show&)> prepare;
    std::function<bool(show&)> check;
};

std::vector<tree_case> tree_cases()
{
    auto nothing = [](show&) {};
    return {
        // Module-class choice of the layer from its current class.
        {7, [](show& s) { s.layer->bdd_index_cur = 3; },
         [](show& s) { return s.layer->bdd == wrapped(2, c_bdd::class_count()); }},
        {8, [](show& s) { s.layer->bdd_index_cur = 3; },
         [](show& s) { return s.layer->bdd == wrapped(4, c_bdd::class_count()); }},
        // The layer's module instance takes the focus (then the sync keeps it).
        {9, [](show& s) { s.layer->bdd_sel = s.render; }, [](show& s) { return focused() == s.render; }},
        {10, [](show& s) { s.bdd->restarts = 0; }, [](show& s) { return s.bdd->restarts == 1; }},
        // Cameras of the group: index -1 / +1 modulo 16.
        {25, [](show& s) { s.group->camera_index_ui = 0; }, [](show& s) { return s.group->camera_index_ui == 15; }},
        {26, [](show& s) { s.group->camera_index_ui = 15; }, [](show& s) { return s.group->camera_index_ui == 0; }},
        // The render node's switches and choices.
        {43, [](show& s) { s.render->depth = false; }, [](show& s) { return s.render->depth; }},
        {51, [](show& s) { s.render->cull = 1; }, [](show& s) { return s.render->cull == 2; }},
        {52, [](show& s) { s.render->cull = 2; }, [](show& s) { return s.render->cull == 0; }},
        {53, [](show& s) { s.render->cull = 0; }, [](show& s) { return s.render->cull == 2; }},
        {54, [](show& s) { s.render->back_mode = 2; }, [](show& s) { return s.render->back_mode == 0; }},
        {55, [](show& s) { s.render->back_mode = 0; }, [](show& s) { return s.render->back_mode == 2; }},
        {56, [](show& s) { s.render->front_mode = 1; }, [](show& s) { return s.render->front_mode == 2; }},
        {57, [](show& s) { s.render->front_mode = 0; }, [](show& s) { return s.render->front_mode == 2; }},
        {58, [](show& s) { s.render->gouraud = true; }, [](show& s) { return !s.render->gouraud; }},
        {77, [](show& s) { s.render->light = false; }, [](show& s) { return s.render->light; }},
        // Lighting not applied: 78 goes to the colour node.
        {78, [](show& s) { s.render->lighting_on = false; }, [](show& s) { return focused() == s.color; }},
        {79, [](show& s) { s.render->lighting_on = true; }, [](show& s) { return focused() == s.color; }},
        {79, [](show& s) { s.render->lighting_on = false; }, [](show& s) { return focused() == s.lights; }},
        // The lights node: focus, and its intensity factor x 1.05 / x 0.95.
        {80, [](show& s) { s.lights->set_intensity_factor(2); },
         [](show& s) { return focused() == s.lights && s.lights->intensity_factor == 2 * 1.05f; }},
        {81, [](show& s) { s.lights->set_intensity_factor(2); },
         [](show& s) { return focused() == s.lights && s.lights->intensity_factor == 2 * 0.95f; }},
        // Switch i of the light switch, and only that one.
        {82, [](show& s) { s.lights_switch->light_switch[0] = false; s.lights_switch->light_switch[1] = false; },
         [](show& s) { return s.lights_switch->light_switch[0] && !s.lights_switch->light_switch[1]; }},
        {89, [](show& s) { s.lights_switch->light_switch[7] = true; },
         [](show& s) { return !s.lights_switch->light_switch[7]; }},
        // Deformer node, shading node, texture animation.
        {40, [](show& s) { s.deformer->_active = 1; }, [](show& s) { return s.deformer->_active == 0; }},
        {134, nothing, [](show& s) { return focused() == s.shading; }},
        {148, nothing, [](show& s) { return focused() == s.tex_anim; }},
        {149, [](show& s) { s.tex_anim->_active = 0; }, [](show& s) { return s.tex_anim->_active == 1; }},
        {132, nothing, [](show& s) { return focused() == s.render; }},
        {152, [](show& s) { s.render->top_line = false; }, [](show& s) { return s.render->top_line; }},
        {153, [](show& s) { s.render->top_point = true; }, [](show& s) { return !s.render->top_point; }},
        {154, [](show& s) { s.render->random_on_color = 2; }, [](show& s) { return s.render->random_on_color == 0; }},
        // The mapping node.
        {49, [](show& s) { s.map->texture_feedback = false; }, [](show& s) { return s.map->texture_feedback; }},
        {59, [](show& s) { s.map->tex_implicit = true; }, [](show& s) { return !s.map->tex_implicit; }},
        {91, [](show& s) { s.map->tex_size[0] = s.map->tex_size[1] = s.map->tex_size[2] = 3; },
         [](show& s) { return s.map->tex_size[0] == 1 && s.map->tex_size[1] == 1 && s.map->tex_size[2] == 1; }},
        {92, [](show& s) { s.map->tex_ori[0] = s.map->tex_ori[1] = s.map->tex_ori[2] = 0.5f; },
         [](show& s) { return s.map->tex_ori[0] == 0 && s.map->tex_ori[1] == 0 && s.map->tex_ori[2] == 0; }},
        {93, nothing, [](show& s) { return focused() == s.map; }},
        {146, [](show& s) { s.map->tex_use = 0; }, [](show& s) { return s.map->tex_use == 3; }},
        {147, [](show& s) { s.map->tex_use = 3; }, [](show& s) { return s.map->tex_use == 0; }},
        {151, [](show& s) { s.map->blend = true; }, [](show& s) { return !s.map->blend; }},
        {97, nothing, [](show& s) { return focused() == s.model; }},
        // Layer, group, module, module list.
        {66, nothing, [](show& s) { return focused() == s.layer; }},
        {67, [](show& s) { s.group->index_cur = 1; },
         [](show& s) { return s.group->index_cur == 0 && c_layers::layer_ui == s.layer; }},
        {68, [](show& s) { s.group->index_cur = 0; },
         [](show& s) { return s.group->index_cur == 1 && c_layers::layer_ui == nullptr; }},
        {69, nothing, [](show& s) { return focused() == s.group; }},
        {70, [](show& s) { s.module->layers_index_cur = 0; },
         [](show& s) { return s.module->layers_index_cur == c_module::LAYERS_NB - 1; }},
        {71, [](show& s) { s.module->layers_index_cur = 0; }, [](show& s) { return s.module->layers_index_cur == 1; }},
        {72, nothing, [](show& s) { return focused() == s.module; }},
        {73, [](show& s) { s.list->module_index_cur = 1; }, [](show& s) { return s.list->module_index_cur == 0; }},
        {74, [](show& s) { s.list->module_index_cur = 0; }, [](show& s) { return s.list->module_index_cur == 1; }},
        {75, nothing, [](show& s) { return focused() == s.list; }},
        // The traxs of the module list, the module and the group.
        {159, [](show& s) { ASSERT_NE(s.list->traxs, nullptr); }, [](show& s) { return focused() == s.list->traxs; }},
        {160, [](show& s) { s.module->get_traxs(); },
         [](show& s) { return s.module->traxs && focused() == s.module->traxs; }},
        {161, [](show& s) { s.group->get_traxs(); },
         [](show& s) { return s.group->traxs && focused() == s.group->traxs; }},
    };
}

}  // namespace

TEST_F(ActionTree, EachActionChangesWhatItNames)
{
    const std::vector<tree_case> cases = tree_cases();
    for (const tree_case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.n));
        select();
        param_focus_set(nullptr, nullptr);
        c.prepare(s_);
        EXPECT_TRUE(do_action(c.n));
        EXPECT_TRUE(c.check(s_));
    }
}

// With the selection gone, the same actions leave the objects as they were
// and say only the lines of the operations they call.
TEST_F(ActionTree, NothingInFocusChangesNothing)
{
    c_render::ui = nullptr;
    render_node_ptrs(render_node_kind::map).focused = nullptr;
    c_layers::ui = nullptr;
    c_layers::layer_ui = nullptr;
    c_module::ui = nullptr;
    s_.render->cull = 1;
    s_.render->depth = false;
    s_.map->tex_use = 1;
    s_.layer->bdd = 4;
    s_.group->index_cur = 0;
    s_.group->camera_index_ui = 3;
    const struct {
        INT32 n;
        const char* line;
    } cases[] = {
        {7, ""},
        {43, ""},
        {51, ""},
        {146, ""},
        {9, "c_layer::bdd_set_focus() called with a null pointer, returning"},
        {25, "c_layers::camera_ui_prev() called with a null pointer, returning"},
        {67, "c_layers::layer_ui_set() called with a null pointer, returning"},
        {70, "c_module::layers_ui_prev() called with a null pointer, returning"},
        {160, "c_module::traxs_set_focus() called with a null pointer, returning"},
        {161, "c_layers::traxs_set_focus() called with a null pointer, returning"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        print_probe probe;
        EXPECT_TRUE(do_action(c.n));
        if (c.line[0] == 0)
            EXPECT_TRUE(probe.quiet()) << probe.lines().front();
        else
            EXPECT_TRUE(probe.has(c.line));
    }
    EXPECT_EQ(s_.render->cull, 1);
    EXPECT_FALSE(s_.render->depth);
    EXPECT_EQ(s_.map->tex_use, 1);
    EXPECT_EQ(s_.layer->bdd, 4);
    EXPECT_EQ(s_.group->index_cur, 0);
    EXPECT_EQ(s_.group->camera_index_ui, 3);
}

// Moving the parameter in focus down (109) on a group's layer row moves the
// layer one slot down with its switch; up (108) brings it back.
TEST_F(ActionTree, MovingALayerRowMovesTheLayer)
{
    c_param* row = s_.group->_params.get_param(c_layers::row().layer_a);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(s_.group->layer_index_of_param(row), 0);
    s_.group->layer_on[0] = true;
    param_focus_set(s_.group, row);
    ASSERT_EQ(param_focus_get(), row);
    EXPECT_TRUE(do_action(109));
    EXPECT_EQ(s_.group->layers[1], s_.layer);
    EXPECT_EQ(s_.group->layers[0], nullptr);
    EXPECT_TRUE(s_.group->layer_on[1]);
    c_param* moved = s_.group->_params.get_param(c_layers::row().layer_a + 1);
    param_focus_set(s_.group, moved);
    EXPECT_TRUE(do_action(108));
    EXPECT_EQ(s_.group->layers[0], s_.layer);
    EXPECT_EQ(s_.group->layers[1], nullptr);
}
