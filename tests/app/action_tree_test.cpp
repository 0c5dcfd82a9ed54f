// The numbered actions on a show with one module, one layers group and one
// layer in focus, the nodes in effect for that layer, the interface camera
// and the program's other objects: every action, 1 to 183, changes what it
// names on the objects (a choice, a switch, an index, the focus), or, where
// what it acts on is absent from a test process (window, console,
// monitors), says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "app/pref_plug.h"
#include "app/action_state.h"
#include "app/action.h"
#include "app/menu/menu_main.h"
#include "base/box.h"
#include "base/print_probe.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/object/bdd_mocap.h"
#include "files/pref/pref_start.h"
#include "files/env/quit.h"
#include "lua/lua_master.h"
#include "net/midi.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "object/connex.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_list.h"
#include "platform/monitors.h"
#include "render/camera.h"
#include "ui/snap.h"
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

// A module with an editor of its own: the user-interface editing switch.
class editing_module : public c_bdd {
public:
    using c_bdd::c_bdd;
    bool can_ui_intercept() override { return true; }
    bool set_ui_intercept(bool on) override
    {
        editing = on;
        if (on)
            register_ui_edit(this);
        return true;
    }
    bool is_ui_intercept(INT32, INT32, INT32) override { return editing; }
    bool editing = false;
};

// The objects in focus, and the program's objects the actions reach.
struct show {
    c_app* app = nullptr;
    c_modules* list = nullptr;
    c_module* module = nullptr;
    c_layers* group = nullptr;
    c_layer* layer = nullptr;
    UINT32 layer_id = 0;  // to see in the object table that the layer still lives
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
    c_obj_ui* tex_video = nullptr;
    c_bdd_mocap* mocap = nullptr;
    c_quorvelcam* camera = nullptr;
    c_obj_ui* stereo = nullptr;
    c_snap* snap = nullptr;
    c_bdd_clear_screen* clear = nullptr;
    c_net* net = nullptr;
    c_obj_ui* dmx = nullptr;
    c_obj_ui* magellan = nullptr;
    c_obj_ui* polhemus = nullptr;
    c_obj_ui* joy = nullptr;
    editing_module* editor = nullptr;
    editing_module* other_editor = nullptr;
    std::string user;  // the user folder
};

INT32 wrapped(INT32 i, INT32 n)
{
    return n <= 0 ? 0 : ((i % n) + n) % n;
}

c_obj_ui* focused()
{
    return param_focus_get_list_obj();
}

INT32 menu_replays = 0;
void menu_probe(int)
{
    menu_replays++;
}

std::vector<int>& ends()
{
    static std::vector<int> codes;
    return codes;
}
void record_end(int code)
{
    ends().push_back(code);
}

class ActionTree : public tree_fixture {
protected:
    void SetUp() override
    {
        // The layer class as the case found it: the tree's fixture sets its
        // own and clears it at the end.
        saved_class_ = layer_class_used;
        tree_fixture::SetUp();
        pref_plug();  // as the program's start does
        // No monitor known (every frame an earlier case ran fills the list).
        monitors_current().clear();
        layer_class_used = c_layer::get_factory();
        saved_end_ = stop::process_end;
        stop::process_end = record_end;
        ends().clear();
        s_.app = app_;
        s_.user = user_;
        s_.list = list_;
        s_.group = active_group(0, 0);
        s_.module = list_->module_get_from_index(0);
        s_.layer = static_cast<c_layer*>(s_.group->layer_get_always_from_index(0));
        s_.layer_id = s_.layer ? s_.layer->_id : 0;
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
        s_.shading = made<c_shading>();
        s_.tex_anim = made<c_tex_anim>();
        s_.tex_video = made<c_obj_value>();
        s_.mocap = made<c_bdd_mocap>();
        ASSERT_TRUE(s_.lights && s_.lights_switch && s_.shading && s_.tex_anim && s_.tex_video && s_.mocap);
        render_node_ptrs(render_node_kind::lights).focused = s_.lights;
        render_node_ptrs(render_node_kind::lights_switch).focused = s_.lights_switch;
        render_node_ptrs(render_node_kind::lights).current = s_.lights;
        // The layer's own deformer node, made as its update makes it; the
        // node the interface layer left in effect.
        s_.deformer = c_obj_ui::obj_new<c_def_node>(s_.layer);
        ASSERT_NE(s_.deformer, nullptr);
        s_.layer->def_node = s_.deformer;
        c_def_node::ui = s_.deformer;
        add_class<restartable>("restartable_module", "rst");
        s_.bdd = dynamic_cast<restartable*>(c_factory_base::get_factory_by_name("restartable_module")->create_obj());
        ASSERT_NE(s_.bdd, nullptr);
        s_.bdd->place_under(c_root::root);
        c_bdd::ui = s_.bdd;
        s_.layer->shading = s_.shading;
        // The shading the interface layer's update left in effect (the
        // first layer's default one until then).
        shading_ui = s_.shading;
        s_.layer->tex_anim = s_.tex_anim;
        s_.layer->tex_video = s_.tex_video;
        s_.layer->mocap = s_.mocap;
        // The interface camera, the stereo view, the film object, the
        // clear-screen module, the network object and the devices found by
        // class.
        s_.camera = c_obj_ui::obj_new<c_quorvelcam>(c_root::root);
        ASSERT_NE(s_.camera, nullptr);
        s_.camera->become_ui();
        s_.stereo = c_factory_base::get_factory_by_name("stereo")->objs.front();
        s_.snap = c_snap::instance ? c_snap::instance : c_obj_ui::obj_new<c_snap>(c_root::root);
        s_.clear = c_bdd_clear_screen::create_global();
        s_.net = c_net::instance ? c_net::instance : c_obj_ui::obj_new<c_net>(c_root::root);
        ASSERT_TRUE(s_.stereo && s_.snap && s_.clear && s_.net);
        s_.dmx = present("dmx");
        s_.magellan = present("magellan");
        s_.polhemus = present("polhemus");
        s_.joy = present("joy");
        c_factory_base* editors = add_class<editing_module>("editing_module", "edm");
        s_.editor = dynamic_cast<editing_module*>(editors->create_obj());
        s_.other_editor = dynamic_cast<editing_module*>(editors->create_obj());
        ASSERT_TRUE(s_.editor && s_.other_editor);
        s_.editor->place_under(c_root::root);
        s_.other_editor->place_under(c_root::root);
    }
    void TearDown() override
    {
        // The last rows end the run, which deletes the show.
        if (s_.layer && obj_table_get(s_.layer_id & OBJ_INDEX_MASK) != s_.layer)
            s_.layer = nullptr;
        if (s_.layer) {
            s_.layer->def_node = nullptr;
            s_.layer->shading = nullptr;
            s_.layer->tex_anim = nullptr;
            s_.layer->tex_video = nullptr;
            s_.layer->mocap = nullptr;
        }
        c_def_node::ui = nullptr;
        if (shading_ui == s_.shading || shading_ui == nullptr)
            shading_ui = shading_default;
        c_bdd::clear_ui_edit();
        c_render::ui = nullptr;
        c_bdd::ui = nullptr;
        c_quorvelcam::ui = nullptr;
        for (render_node_kind k : {render_node_kind::color, render_node_kind::model, render_node_kind::map,
                                   render_node_kind::lights, render_node_kind::lights_switch})
            render_node_ptrs(k).focused = nullptr;
        render_node_ptrs(render_node_kind::lights).current = nullptr;
        c_module::ui = nullptr;
        c_layers::ui = nullptr;
        c_layers::layer_ui = nullptr;
        c_modules::ui = nullptr;
        menu_last_callback = nullptr;
        stop::process_end = saved_end_;
        delete c_net::instance;
        tree_fixture::TearDown();
        layer_class_used = saved_class_;
        monitors_current().clear();
        saved_.restore();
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
    // An object of a class of a later part of the program (a device).
    c_obj_ui* present(C_PCHAR name)
    {
        c_factory_base* factory = c_factory_base::get_factory_by_name(name);
        if (factory == nullptr)
            factory = add_class(name, name);
        c_obj_ui* obj = factory->create_obj();
        if (obj)
            obj->place_under(c_root::root);
        return obj;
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
    stop::process_end_fn saved_end_ = nullptr;
    saved_state saved_;
    show s_;
};

// One action: what to set before it, what it must have changed and a text
// that a printed line holds (null: any output). quits: the action ends the
// program; its row runs last, on the show as the others left it.
struct tree_case {
    INT32 n;
    std::function<void(show&)> prepare;
    std::function<bool(show&)> check;
    const char* line = nullptr;
    bool result = true;
};

bool rot_is(const c_quorvelcam* c, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    return c->rot[0] == x && c->rot[1] == y && c->rot[2] == z;
}

void turned(show& s)
{
    s.camera->rot[0] = 0.1f, s.camera->rot[1] = 0.2f, s.camera->rot[2] = 0.3f;
}

c_param* app_param(show& s, C_PCHAR name)
{
    return s.app->_params.get_param_by_name(name);
}

// The camera's tra_x in focus at 2.5; each parameter code then gives what
// the row's description and value say.
void camera_row(show& s)
{
    c_param* p = s.camera->_params.get_param_by_name("tra_x");
    ASSERT_NE(p, nullptr);
    p->set_value_num_from_double(2.5);
    param_focus_set(s.camera, p);
}
double camera_row_value(show& s)
{
    return s.camera->_params.get_param_by_name("tra_x")->get_value_as_double();
}
const c_param_data& camera_row_data(show& s)
{
    return *s.camera->_params.get_param_by_name("tra_x")->data;
}

std::vector<tree_case> tree_cases()
{
    auto nothing = [](show&) {};
    auto same = [](show&) { return true; };
    std::vector<tree_case> cases = {
        // Quitting: asked, cancelled, nothing ends (1 and 2 end the run).
        {3, [](show&) { env_test::box_answer() = BOX_RESULT_CANCEL; },
         [](show&) {
             return env_test::box_texts() == std::vector<std::string>{"Confirmation|Really exit without save ?"} &&
                    qvk_env::alive() && ends().empty();
         }},
        // The application: focus, axe.
        {4, nothing, [](show& s) { return focused() == s.app; }},
        {5, [](show& s) { app_param(s, "axe")->set_value_num_from_double(2); },
         [](show& s) { return app_param(s, "axe")->get_value_as_int32() == 0; }, "# Switch Axe to Invisible"},
        {6, [](show& s) { app_param(s, "axe")->set_value_num_from_double(0); },
         [](show& s) { return app_param(s, "axe")->get_value_as_int32() == 2; }, "# Switch Axe to Visible All"},
        // Module-class choice of the layer from its current class.
        {7, [](show& s) { s.layer->bdd_index_cur = 3; },
         [](show& s) { return s.layer->bdd == wrapped(2, c_bdd::class_count()); }},
        {8, [](show& s) { s.layer->bdd_index_cur = 3; },
         [](show& s) { return s.layer->bdd == wrapped(4, c_bdd::class_count()); }},
        // The layer's module instance takes the focus (then the sync keeps it).
        {9, [](show& s) { s.layer->bdd_sel = s.render; }, [](show& s) { return focused() == s.render; }},
        {10, [](show& s) { s.bdd->restarts = 0; }, [](show& s) { return s.bdd->restarts == 1; }},
        // A layer playing its own motion-capture module: the module takes
        // the focus.
        {11, [](show& s) { c_bdd::ui = s.mocap, param_focus_set(s.layer, nullptr); },
         [](show& s) { return focused() == s.mocap; }},
        // No image in the bank's slot: the bank's line; the module becomes
        // current with its group.
        {12, [](show&) { c_layers::ui = nullptr; }, [](show& s) { return c_layers::ui == s.group; }},
        // Full screen, without monitors or window: mode 24 all the same.
        {13, [](show&) { camera_format = 3; }, [](show&) { return camera_format == WINDOW_MODE_FULLSCREEN; }},
        {14, [](show&) { camera_format = 3; },
         [](show&) { return camera_format == WINDOW_MODE_FULLSCREEN && camera_format_last == 3; }},
        {15, [](show&) { fullscreen_mode = 1; }, [](show&) { return fullscreen_mode == 0; },
         "s_fullscreen_mode used is 0"},
        {16, [](show&) { fullscreen_mode = 1; }, [](show&) { return fullscreen_mode == 0; },
         "s_fullscreen_mode used is 0"},
        // The interface camera.
        {17, turned, [](show& s) { return rot_is(s.camera, 0, 0.75f, 0); }},
        {18, turned, [](show& s) { return rot_is(s.camera, 0, 0.25f, 0); }},
        {19, turned, [](show& s) { return rot_is(s.camera, 0.25f, 0, 0); }},
        {20, turned, [](show& s) { return rot_is(s.camera, 0.75f, 0, 0); }},
        {21, turned, [](show& s) { return rot_is(s.camera, 0, 0, 0); }},
        {22, turned, [](show& s) { return rot_is(s.camera, 0, 0.5f, 0); }},
        {23, [](show& s) { s.camera->perspective = true; }, [](show& s) { return !s.camera->perspective; }},
        {24, [](show& s) { s.camera->flying = false; }, [](show& s) { return s.camera->flying; }},
        // Cameras of the group: index -1 / +1 modulo 16.
        {25, [](show& s) { s.group->camera_index_ui = 0; }, [](show& s) { return s.group->camera_index_ui == 15; }},
        {26, [](show& s) { s.group->camera_index_ui = 15; }, [](show& s) { return s.group->camera_index_ui == 0; }},
        {27, nothing, [](show& s) { return focused() == s.camera; }},
        {28, [](show& s) { s.camera->flying = false, s.camera->tra[2] = 5, turned(s); },
         [](show& s) { return rot_is(s.camera, 0, 0, 0) && s.camera->tra[2] == -3.33f; }},
        {29, [](show& s) { s.camera->tra[0] = s.camera->tra[1] = s.camera->tra[2] = 2; },
         [](show& s) { return s.camera->tra[0] == 0 && s.camera->tra[1] == 0 && s.camera->tra[2] == -3.33f; }},
        {30, turned, [](show& s) { return rot_is(s.camera, 0, 0, 0); }},
        {31, [](show& s) { s.camera->sca[0] = s.camera->sca[1] = s.camera->sca[2] = 4; },
         [](show& s) { return s.camera->sca[0] == 1 && s.camera->sca[1] == 1 && s.camera->sca[2] == 1; }},
        {32, [](show& s) { s.camera->orbiting = false; }, [](show& s) { return s.camera->orbiting; },
         "# Switch Camera Orbiting to On."},
        {33, [](show& s) { s.camera->orbiting_play = true; }, [](show& s) { return !s.camera->orbiting_play; }},
        // Camera edit.
        {34, [](show&) { camera_edit = false, move_left_type = 0; },
         [](show&) { return camera_edit && move_left_type == 1; }, "# Switch Camera Edit to On."},
        {35, [](show&) { camera_edit = true; }, [](show&) { return !camera_edit; }, "# Switch Camera Edit to Off."},
        {36, [](show&) { camera_edit = false, move_left_type = 0; },
         [](show&) { return camera_edit && move_left_type == 1; }},
        // Render switches.
        {37, [](show& s) { s.stereo->_active = 0; }, [](show& s) { return s.stereo->_active == 1; }},
        {38, [](show&) { cursor_hide_in_render = false; }, [](show&) { return cursor_hide_in_render; },
         "# Switch cursor hide in render to On."},
        {39, [](show&) { cursor_hide_when_static = false; }, [](show&) { return cursor_hide_when_static; },
         "# Switch Cursor hide when static to On."},
        {40, [](show& s) { s.deformer->_active = 1; }, [](show& s) { return s.deformer->_active == 0; }},
        {41, nothing, [](show& s) { return focused() == s.deformer; }},
        {42, [](show&) { GOL::depth_allow = true; }, [](show&) { return !GOL::depth_allow; },
         "# Switch Depth Allow to Off."},
        {43, [](show& s) { s.render->depth = false; }, [](show& s) { return s.render->depth; }, "# Switch Depth to On."},
        {44, nothing, [](show& s) { return focused() == s.dmx; }},
        {45, [](show&) { clean_render = false; }, [](show&) { return clean_render; }, "# Switch Clean Video to On."},
        {46, nothing, [](show& s) { return std::filesystem::exists(s.user + "/default.pref"); }},
        {47, [](show& s) { s.clear->color = true; }, [](show& s) { return !s.clear->color; }, "# Switch Erase to Off."},
        {48, [](show& s) { s.clear->depth = false; }, [](show& s) { return s.clear->depth; },
         "# Switch Erase Depth to On."},
        // The mapping node.
        {49, [](show& s) { s.map->texture_feedback = false; }, [](show& s) { return s.map->texture_feedback; }},
        {50, [](show&) { GOL::bounding_box_on_current = false; }, [](show&) { return GOL::bounding_box_on_current; },
         "# Switch See Bounding Box on cur to On."},
        // The render node's switches and choices.
        // 51: flip_culling with GL_BACK, whose remainder modulo 3 is "BACK".
        {51, [](show& s) { s.render->cull = 1; }, [](show& s) { return s.render->cull == 0; },
         "# Switch Culling to BACK"},
        {52, [](show& s) { s.render->cull = 2; }, [](show& s) { return s.render->cull == 0; }, "# Switch Culling to BACK"},
        {53, [](show& s) { s.render->cull = 0; }, [](show& s) { return s.render->cull == 2; }},
        {54, [](show& s) { s.render->back_mode = 2; }, [](show& s) { return s.render->back_mode == 0; }},
        {55, [](show& s) { s.render->back_mode = 0; }, [](show& s) { return s.render->back_mode == 2; },
         "# Switch Back_mode to POINT"},
        {56, [](show& s) { s.render->front_mode = 1; }, [](show& s) { return s.render->front_mode == 2; }},
        {57, [](show& s) { s.render->front_mode = 0; }, [](show& s) { return s.render->front_mode == 2; }},
        {58, [](show& s) { s.render->gouraud = true; }, [](show& s) { return !s.render->gouraud; }},
        {59, [](show& s) { s.map->tex_implicit = true; }, [](show& s) { return !s.map->tex_implicit; }},
        // The module instance's editing: on; when it was on, every module
        // of the edit list stops editing.
        {60, [](show& s) { c_bdd::clear_ui_edit(), s.editor->editing = false, c_bdd::ui = s.editor; },
         [](show& s) { return s.editor->editing; }},
        {60, [](show& s) {
             c_bdd::clear_ui_edit(), s.other_editor->set_ui_intercept(true), s.editor->set_ui_intercept(true);
             c_bdd::ui = s.editor;
         },
         [](show& s) { return !s.editor->editing && !s.other_editor->editing; }},
        // Keyboard country.
        {61, nothing, [](show&) { return keyboard_country == 4; }, "Switch c_keyboard to "},
        {62, nothing, [](show&) { return keyboard_country == 0; }, "Switch c_keyboard to France"},
        {63, nothing, [](show&) { return keyboard_country == 2; }, "Switch c_keyboard to Mac/France"},
        {64, nothing, [](show&) { return keyboard_country == 3; }, "Switch c_keyboard to Mac/US"},
        {65, nothing, [](show&) { return keyboard_country == 1; }, "Switch c_keyboard to UK"},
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
        // Lights.
        {76, [](show&) { GOL::light_allow = true; }, [](show&) { return !GOL::light_allow; },
         "# Switch Light_Allow to Off."},
        {77, [](show& s) { s.render->light = false; }, [](show& s) { return s.render->light; }, "# Switch Lights to On."},
        // Lighting not applied: 78 goes to the colour node.
        {78, [](show& s) { s.render->lighting_on = false; }, [](show& s) { return focused() == s.color; }},
        {79, [](show& s) { s.render->lighting_on = true; }, [](show& s) { return focused() == s.color; }},
        {79, [](show& s) { s.render->lighting_on = false; }, [](show& s) { return focused() == s.lights; }},
        // The lights node: focus, and its intensity factor x 1.05 / x 0.95.
        {80, [](show& s) { s.lights->set_intensity_factor(2); },
         [](show& s) { return focused() == s.lights && s.lights->intensity_factor == 2 * 1.05f; }},
        {81, [](show& s) { s.lights->set_intensity_factor(2); },
         [](show& s) { return focused() == s.lights && s.lights->intensity_factor == 2 * 0.95f; }},
        {90, nothing, [](show& s) { return focused() == s.magellan; }},
        {91, [](show& s) { s.map->tex_size[0] = s.map->tex_size[1] = s.map->tex_size[2] = 3; },
         [](show& s) { return s.map->tex_size[0] == 1 && s.map->tex_size[1] == 1 && s.map->tex_size[2] == 1; }},
        {92, [](show& s) { s.map->tex_ori[0] = s.map->tex_ori[1] = s.map->tex_ori[2] = 0.5f; },
         [](show& s) { return s.map->tex_ori[0] == 0 && s.map->tex_ori[1] == 0 && s.map->tex_ori[2] == 0; }},
        {93, nothing, [](show& s) { return focused() == s.map; }},
        // The last menu command again.
        {94, [](show&) { menu_last_callback = menu_probe, menu_replays = 0; },
         [](show&) { return menu_replays == 1; }},
        // No MIDI port in a test process: the table is empty, the focus stays.
        {95, [](show& s) { param_focus_set(s.layer, nullptr); }, [](show& s) { return focused() == s.layer; }},
        {96, [](show&) { g_midi.auto_connect_armed = false; }, [](show&) { return g_midi.auto_connect_armed; },
         "AutoConnect -> Waiting for midi input"},
        {97, nothing, [](show& s) { return focused() == s.model; }},
        // The network object.
        {98, nothing, [](show& s) { return focused() == s.net; }},
        {99, [](show& s) { s.net->verbose_in = false; }, [](show& s) { return s.net->verbose_in; },
         "# Switch Net In Verbose to On."},
        {100, [](show& s) { s.net->verbose_out = true; }, [](show& s) { return !s.net->verbose_out; },
         "# Switch Net Out Verbose to Off."},
        {101, [](show& s) { s.net->remote = true; }, [](show& s) { return !s.net->remote; },
         "# Switch Net remote Send to Off."},
        {102, [](show& s) { s.net->remote = false; }, [](show& s) { return s.net->remote; },
         "# Switch Net remote Send to On."},
        {103, [](show& s) { s.net->remote = false; }, [](show& s) { return s.net->remote; }},
        {104, [](show& s) { app_param(s, "origin")->set_value_num_from_double(0); },
         [](show& s) { return app_param(s, "origin")->get_value_as_int32() == 2; }, "# Switch Origin to Visible All"},
        {105, [](show& s) { app_param(s, "origin")->set_value_num_from_double(2); },
         [](show& s) { return app_param(s, "origin")->get_value_as_int32() == 0; }, "# Switch Origin to Invisible"},
        // The parameter list: the cursor one line up / down over the camera.
        {106, [](show& s) { param_focus_set(s.camera, nullptr), param_list_draw(s.camera), param_list_set_line(3); },
         [](show&) { return param_focus_get_line() == 2; }},
        {107, [](show& s) { param_focus_set(s.camera, nullptr), param_list_draw(s.camera), param_list_set_line(3); },
         [](show&) { return param_focus_get_line() == 4; }},
        // The group's layer row moved down, then up: the layer goes with it.
        {109, [](show& s) { param_focus_set(s.group, s.group->_params.get_param(c_layers::row().layer_a)); },
         [](show& s) { return s.group->layers[1] == s.layer && s.group->layers[0] == nullptr; }},
        {108, [](show& s) { param_focus_set(s.group, s.group->_params.get_param(c_layers::row().layer_a + 1)); },
         [](show& s) { return s.group->layers[0] == s.layer && s.group->layers[1] == nullptr; }},
        // The parameter in focus: the camera's tra_x from 2.5.
        {110, camera_row, [](show& s) { return camera_row_value(s) == camera_row_data(s).def; }},
        {111, camera_row, [](show& s) { return camera_row_value(s) == camera_row_data(s).ina; }},
        {112, camera_row, [](show& s) { return camera_row_value(s) == camera_row_data(s).min; }},
        {113, camera_row, [](show& s) { return camera_row_value(s) == camera_row_data(s).max; }},
        {114, camera_row, [](show& s) { return camera_row_value(s) == 2; }},
        {115, camera_row, [](show& s) { return camera_row_value(s) == -2.5; }},
        {116, camera_row, [](show& s) { return camera_row_value(s) > 2.5; }},
        {117, camera_row, [](show& s) { return camera_row_value(s) < 2.5; }},
        {118, camera_row, [](show& s) { return camera_row_value(s) == 5; }},
        {119, camera_row, [](show& s) { return camera_row_value(s) == 1.25; }},
        // The focus history: the group, then the layer; back, then forward.
        {121, [](show& s) { param_focus_set(s.group, nullptr), param_focus_set(s.layer, nullptr); },
         [](show& s) { return focused() != nullptr && focused() != s.layer; }},
        {120, [](show& s) { param_focus_set(s.group, nullptr), param_focus_set(s.layer, nullptr), c_fifo::prev(); },
         [](show& s) { return focused() == s.layer; }},
        {122, [](show& s) { camera_row(s); },
         [](show& s) { return (s.camera->_params.get_param_by_name("tra_x")->flags & PARAM_MARKED) != 0; }},
        // Moves in the tree from the module: its first group, back up, and
        // along the module list's children.
        {123, [](show& s) { param_focus_set(s.module, nullptr); },
         [](show& s) { return focused() != s.module && focused()->_root == s.module; }},
        {124, [](show& s) { param_focus_set(s.group, nullptr); }, [](show& s) { return focused() == s.group->_root; }},
        {125, [](show& s) { param_focus_set(s.module, nullptr); },
         [](show& s) { return focused() != s.module && focused()->_root == s.module->_root; }},
        {126, [](show& s) { param_focus_set(s.module, nullptr); },
         [](show& s) { return focused() != s.module && focused()->_root == s.module->_root; }},
        // The parameter driven by a trax of the group: the connection goes.
        {127,
         [](show& s) {
             camera_row(s);
             ASSERT_EQ(c_connex::connect(s.camera, s.camera->_params.get_param_by_name("tra_x"),
                                         s.group->get_traxs()->get(0), nullptr),
                       0);
             ASSERT_FALSE(c_connex::get_all().empty());
         },
         [](show&) { return c_connex::get_all().empty(); }},
        // An edit after the parameter got the focus, undone.
        {128, [](show& s) { camera_row(s), s.camera->_params.get_param_by_name("tra_x")->set_value_num_from_double(7); },
         [](show& s) { return camera_row_value(s) == 2.5; }},
        {129, nothing, [](show& s) { return focused() == s.polhemus; }},
        {130, nothing, [](show&) { return c_pref::instance && focused() == c_pref::instance; }},
        {131, nothing, [](show&) { return focused() && focused()->_factory == c_pref_start::get_factory(); }},
        {132, nothing, [](show& s) { return focused() == s.render; }},
        // The snapshot is taken at the end of the next drawn frame.
        {133, [](show&) { render_geometry.w = 64, render_geometry.h = 48; }, same},
        {134, nothing, [](show& s) { return focused() == s.shading; }},
        {135, [](show&) { slide_index = 7; }, [](show&) { return slide_index == 0; }},
        {136, [](show&) { slide_index = 7; }, [](show&) { return slide_index == 6; }},
        {137, [](show&) { slide_index = 7; }, [](show&) { return slide_index == 8; }},
        {138, [](show& s) { s.snap->sound_stop_armed = false; }, [](show& s) { return s.snap->sound_stop_armed; }},
        {139, [](show& s) { s.snap->shooting = true; }, [](show& s) { return !s.snap->is_shooting(); }},
        {140, nothing, [](show&) { return focused() && std::string(focused()->get_class_name()) == "snap"; }},
        {141, nothing, same, "Print Stat on frame rate"},
        {142, [](show&) { tbuf_active = false; }, [](show&) { return !g_tbuf_master || !g_tbuf_master->_active; }},
        {143, [](show&) { GOL::texture_allow = true; }, [](show&) { return !GOL::texture_allow; },
         "# Switch Texture_Allow to Off."},
        // The texture banks are made at start with the window; here they say
        // what they miss.
        {144, nothing, same},
        {145, nothing, same},
        {146, [](show& s) { s.map->tex_use = 0; }, [](show& s) { return s.map->tex_use == 3; }},
        {147, [](show& s) { s.map->tex_use = 3; }, [](show& s) { return s.map->tex_use == 0; }},
        {148, nothing, [](show& s) { return focused() == s.tex_anim; }},
        {149, [](show& s) { s.tex_anim->_active = 0; }, [](show& s) { return s.tex_anim->_active == 1; }},
        {150, nothing, [](show& s) { return focused() == s.tex_video; }},
        {151, [](show& s) { s.map->blend = true; }, [](show& s) { return !s.map->blend; }},
        {152, [](show& s) { s.render->top_line = false; }, [](show& s) { return s.render->top_line; },
         "# Switch line_on_top to On."},
        {153, [](show& s) { s.render->top_point = true; }, [](show& s) { return !s.render->top_point; }},
        {154, [](show& s) { s.render->random_on_color = 2; }, [](show& s) { return s.render->random_on_color == 0; },
         "# Switch random_on_color to 0"},
        {155, nothing, same, "Time Reset"},
        {156, [](show&) { time_real_time = true; }, [](show&) { return !time_real_time; }},
        {157, [](show&) { time_real_time = false; }, same},
        {158, [](show&) { time_real_time = true; }, [](show&) { return !time_real_time; }},
        // The traxs of the module list, the module and the group.
        {159, [](show& s) { ASSERT_NE(s.list->traxs, nullptr); }, [](show& s) { return focused() == s.list->traxs; }},
        {160, [](show& s) { s.module->get_traxs(); },
         [](show& s) { return s.module->traxs && focused() == s.module->traxs; }},
        {161, [](show& s) { s.group->get_traxs(); },
         [](show& s) { return s.group->traxs && focused() == s.group->traxs; }},
        {162, nothing, [](show&) { return g_lua_master && focused() == g_lua_master; }},
        {163, nothing, [](show& s) { return focused() == s.stereo; }},
        {164, nothing, [](show& s) { return focused() == s.joy; }},
        // The overlay and edit mode.
        {165, [](show&) { Draw_Focus = false; }, [](show&) { return Draw_Focus; }},
        {166, [](show&) { overlay_pref.Draw_Info = false; }, [](show&) { return overlay_pref.Draw_Info; }},
        {167, [](show&) { overlay_pref.Draw_Curve = false; }, [](show&) { return overlay_pref.Draw_Curve; },
         "# Switch Viewport curve to On."},
        {168, [](show&) { overlay_pref.draw_focus_lua = true; }, [](show&) { return !overlay_pref.draw_focus_lua; }},
        {169, [](show&) { overlay_pref.draw_info_lua = true; }, [](show&) { return !overlay_pref.draw_info_lua; }},
        {170, [](show&) { edit = true; }, [](show&) { return !edit; }, "# Switch Edit mode to Off."},
        // The clear-screen module's colour choice, forward and back.
        {171, [](show& s) { s.clear->color_index = 3; }, [](show& s) { return s.clear->color_index == 4; }},
        {172, [](show& s) { s.clear->color_index = 3; }, [](show& s) { return s.clear->color_index == 2; }},
        // Window and console: a test process has neither.
        {173, nothing, same, "core::app::get_instance() no instance"},
        {174, nothing, same, "core::app::get_instance() no instance"},
        {175, nothing, same, "core::app::get_instance() no instance"},
        {176, nothing, same, "core::app::get_instance() no instance"},
        {177, nothing, same, "console_to_bottom()"},
        {178, nothing, same, "console_to_front()"},
        {179, nothing, same, "console_minimize()"},
        {180, nothing, same, "console_restore()"},
        // Monitor power: the display does it when it offers the control.
        {181, nothing, same},
        {182, nothing, same},
        {183, nothing, same},
    };
    // Switch i of the light switch, and only that one; the layer's
    // module-class choice stays.
    for (INT32 i = 0; i < 8; i++)
        cases.push_back({82 + i,
                         [](show& s) {
                             for (bool& on : s.lights_switch->light_switch)
                                 on = false;
                             s.layer->bdd = 4;
                         },
                         [i](show& s) {
                             for (INT32 k = 0; k < 8; k++)
                                 if (s.lights_switch->light_switch[k] != (k == i))
                                     return false;
                             return s.layer->bdd == 4;
                         },
                         "# Switch Switch\t"});
    // Quit without saving, then (on a new show) with saving.
    const std::vector<tree_case> quits = {
        {2, [](show& s) { std::filesystem::remove(s.user + "/default.pref"); }, [](show& s) {
             return ends() == std::vector<int>{0} && !qvk_env::alive() &&
                    !std::filesystem::exists(s.user + "/default.pref");
         }},
        {1, [](show& s) { s.net->master = true; }, [](show& s) {
             return ends() == std::vector<int>{0} && !qvk_env::alive() &&
                    std::filesystem::exists(s.user + "/default.pref");
         }, "in stop::quit() env_quit() is Done now calling exit."},
    };
    cases.insert(cases.end(), quits.begin(), quits.end());
    return cases;
}

}  // namespace

// Every action, 1 to 183, on the show: each row sets what it acts on, runs
// the action once and checks the objects. The quitting actions run last,
// each on a show of its own.
TEST_F(ActionTree, EachActionChangesWhatItNames)
{
    std::vector<tree_case> cases = tree_cases();
    std::set<INT32> seen;
    for (const tree_case& c : cases)
        seen.insert(c.n);
    for (INT32 n = ACTION_FIRST; n <= ACTION_LAST; n++)
        EXPECT_EQ(seen.count(n), 1u) << "no row for action " << n;
    for (const tree_case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.n));
        if (c.n <= 2 && qvk_env::alive() == false) {
            // The previous row ended the run: a new show.
            s_.layer = nullptr;
            TearDown();
            SetUp();
        }
        const saved_state before;
        select();
        c_bdd::ui = s_.bdd;
        param_focus_set(nullptr, nullptr);
        c.prepare(s_);
        print_probe probe;
        EXPECT_EQ(do_action(c.n), c.result);
        EXPECT_TRUE(c.check(s_));
        if (c.line) {
            EXPECT_TRUE(probe.has(c.line)) << (probe.quiet() ? std::string("nothing printed") : probe.lines().front());
        }
        if (c.n > 2)
            before.restore();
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

// Moving a trax group's row in focus down (109) exchanges its trax with the
// next slot's, saying nothing.
TEST_F(ActionTree, MovingATraxRowMovesTheTrax)
{
    c_traxs* group = new c_traxs("Local Traxs", 4);
    c_trax* first = group->get(0);
    c_trax* second = group->get(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    group->param_update_flags();
    param_focus_set(group, group->_params.get_param(0));
    print_probe probe;
    EXPECT_TRUE(do_action(109));
    EXPECT_EQ(group->find(0), second);
    EXPECT_EQ(group->find(1), first);
    EXPECT_EQ(probe.count("swap_param"), 0) << "the rows were swapped where they are";
    param_focus_set(nullptr, nullptr);
    delete group;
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
