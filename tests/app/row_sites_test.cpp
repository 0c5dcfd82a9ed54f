// Every row bound to storage that another object holds, as the rows
// themselves list it (param_sites_list): one case per kind of site, each
// building the objects of its kind, moving the storage or changing the
// holder the way the program does, and checking that each row of that kind
// reaches the storage where the holder has it now, for a read and for a
// set. A kind met in the list without a case fails: a new place that binds
// rows to foreign storage comes with its case here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/curve/control_key.h"
#include "bdd/curve/curve_modules.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_wrap.h"
#include "bdd/object/bdd_tri.h"
#include "common/case_folder.h"
#include "gol/tex/texturing.h"
#include "net/midi.h"
#include "net/midi_store.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "render/lights.h"
#include "render/render_state_helpers.h"
#include "tree/traxs.h"

namespace {

// The objects of one case; `rows` are the rows of the case's kind found in
// the list after `make`.
struct site_world {
    std::string folder;
    std::vector<c_obj_ui*> made;  // deleted at the end, last first
    c_bdd_tri* tri = nullptr;
    c_def_node* node = nullptr;
    std::vector<c_obj_ui*> deformers;
    c_lights* lights = nullptr;
    c_lights_switch* switches[2] = {};
    c_midi* midi = nullptr;
    c_texturing* texturing = nullptr;
    c_traxs* traxs = nullptr;
    c_bdd_curve_3d* curve = nullptr;
    c_control_key* keys = nullptr;
    c_bdd_grid_adjustable* grid = nullptr;
    // The interface layer's material slots as the hook gives them.
    INT32 layer_slots[2][2] = {{1, 2}, {3, 4}};
    INT32 layer_ui = 0;
};

site_world* hook_world = nullptr;

std::string obj_file(int objects)
{
    std::string text;
    for (int i = 0; i < objects; i++) {
        const std::string x = std::to_string(i), a = std::to_string(3 * i + 1), b = std::to_string(3 * i + 2),
                          c = std::to_string(3 * i + 3);
        text += "o part" + x + "\nv " + x + " 0 0\nv " + x + ".5 0 0\nv " + x + " 1 0\nf " + a + " " + b + " " + c + "\n";
    }
    return text;
}

INT32 load_mesh(c_bdd_tri* tri, const std::string& folder, int objects)
{
    const std::string path = folder + "/m" + std::to_string(objects) + ".obj";
    std::ofstream(path) << obj_file(objects);
    print_probe quiet;
    return tri->load_data_from_file(path.c_str());
}

// The legend field a legend row names, in the record its key selects.
void* legend_field(c_bdd_tri* tri, intptr_t key)
{
    tri_object& r = tri->_objects[static_cast<size_t>(key / 4)];
    return key % 4 < 3 ? static_cast<void*>(&r.legend_offset[key % 4]) : static_cast<void*>(&r.legend_scale);
}

// The enable entry of a deformer in its node, by its place now.
void* enable_of(c_def_node* node, const c_obj_ui* deformer)
{
    for (INT32 i = 0; i < node->deformer_count(); i++)
        if (node->get_deformer(i) == deformer)
            return node->enable_entry(i);
    return nullptr;
}

struct site_case {
    const char* kind;
    std::function<void(site_world&)> make;
    std::function<void(site_world&)> move;
    // Where the row's storage is now, found through the holder's own
    // fields (null: nowhere).
    std::function<void*(site_world&, c_param*)> where;
};

const site_case site_cases[] = {
    {"bdd_tri legend",
     [](site_world& w) {
         w.tri = c_obj_ui::obj_new<c_bdd_tri>(nullptr);
         w.made.push_back(w.tri);
         ASSERT_EQ(load_mesh(w.tri, w.folder, 2), 0);
         w.tri->_params.get_param_by_name("object_legend")->set_value_num_from_double(2);
         w.tri->param_attach();
     },
     // The next load makes the records anew, of another count.
     [](site_world& w) { ASSERT_EQ(load_mesh(w.tri, w.folder, 6), 0); },
     [](site_world& w, c_param* p) { return legend_field(w.tri, p->get_site_key()); }},
    {"def_node enable",
     [](site_world& w) {
         w.node = c_obj_ui::obj_new<c_def_node>(nullptr);
         w.made.push_back(w.node);
         for (INT32 i = 0; i < 3; i++) {
             c_obj_ui* d = c_obj_ui::obj_new<c_def_wrap>(nullptr);
             w.node->insert_deformer(i, d);
             w.deformers.push_back(d);
         }
     },
     // The first deformer deleted: its place closes, the others move up.
     [](site_world& w) {
         delete w.deformers[0];
         w.deformers[0] = nullptr;
     },
     [](site_world& w, c_param* p) -> void* {
         const c_obj_ui* d = obj_table_get_id(static_cast<UINT32>(p->get_site_key()));
         return d ? enable_of(w.node, d) : nullptr;
     }},
    {"lights switch",
     [](site_world& w) {
         for (c_lights_switch*& sw : w.switches) {
             sw = c_obj_ui::obj_new<c_lights_switch>(nullptr);
             w.made.push_back(sw);
         }
         render_node_ptrs(render_node_kind::lights_switch).focused = w.switches[0];
         w.lights = c_obj_ui::obj_new<c_lights>(nullptr);
         w.made.push_back(w.lights);
         w.lights->param_attach();
     },
     [](site_world& w) { render_node_ptrs(render_node_kind::lights_switch).focused = w.switches[1]; },
     [](site_world& w, c_param* p) -> void* { return &w.switches[1]->light_switch[p->get_site_key()]; }},
    {"lights material",
     [](site_world& w) {
         w.lights = c_obj_ui::obj_new<c_lights>(nullptr);
         w.made.push_back(w.lights);
         w.lights->param_attach();
     },
     // Another layer becomes the interface layer.
     [](site_world& w) { w.layer_ui = 1; },
     [](site_world& w, c_param* p) -> void* { return &w.layer_slots[1][p->get_site_key()]; }},
    {"midi bank name",
     [](site_world& w) {
         g_midi.bank_cur = 2;
         w.midi = c_obj_ui::obj_new<c_midi>(nullptr);
         w.made.push_back(w.midi);
     },
     // The bank asked changes by the control surface, without a rebinding.
     [](site_world&) { g_midi.bank_cur = 7; },
     [](site_world&, c_param*) -> void* { return &midi_banks[7].name; }},
    {"midi out value",
     [](site_world& w) {
         w.midi = c_obj_ui::obj_new<c_midi>(nullptr);
         w.made.push_back(w.midi);
     },
     [](site_world& w) {
         for (INT32 g = 0; g < 8; g++) {
             w.midi->out_channel_ui[g] = 9 - g;
             w.midi->out_control_ui[g] = 20 + g;
         }
     },
     [](site_world& w, c_param* p) -> void* {
         const INT32 g = static_cast<INT32>(p->get_site_key() / 16), k = static_cast<INT32>(p->get_site_key() % 16);
         return midi_value_address(&midi_store_live, 9 - g, 20 + g + k);
     }},
    {"field",
     [](site_world& w) {
         w.texturing = c_obj_ui::obj_new<c_texturing>(nullptr);
         w.made.push_back(w.texturing);
     },
     // A field does not move while its object lives.
     [](site_world&) {},
     [](site_world& w, c_param* p) -> void* { return &w.texturing->units[p->get_id() - 1]->_active; }},
    {"curve current",
     [](site_world& w) {
         w.curve = c_obj_ui::obj_new<c_bdd_curve_3d>(nullptr);
         w.made.push_back(w.curve);
         w.curve->set_cur_curve(0);
         ASSERT_NE(w.curve->cur_curve, nullptr);
         const FLOAT32 point[3] = {1, 2, 3};
         for (INT32 i = 0; i < 3; i++)
             w.curve->cur_curve->push_control_point_back(point);
         w.curve->ui_u = 1;
         w.curve->param_attach();
     },
     // Points pushed onto the current curve: its point block moves.
     [](site_world& w) {
         const FLOAT32 point[3] = {4, 5, 6};
         for (INT32 i = 0; i < 5000; i++)
             w.curve->cur_curve->push_control_point_back(point);
     },
     [](site_world& w, c_param* p) -> void* {
         const intptr_t key = p->get_site_key();
         c_bdd_curve_3d::c_curve_info* info = w.curve->cur_info;
         if (key >= 4)
             return w.curve->cur_curve->control_points + 3 + (key - 4);
         if (info == nullptr)
             return p->storage();
         void* fields[] = {&info->curve_type, &info->curve_loop, &info->curve_lod, &info->curve_tightness};
         return fields[key];
     }},
    {"adjustable grid selected point",
     [](site_world& w) {
         w.grid = c_obj_ui::obj_new<c_bdd_grid_adjustable>(nullptr);
         w.made.push_back(w.grid);
         w.grid->update();
         w.grid->set_point_control_cur(2, 2, false);
     },
     // Another point selected and the edited grid's points made anew at
     // another size, without a rebinding.
     [](site_world& w) {
         c_grid_point3d* g = w.grid->edit;
         g->alloc(g->width + 2, g->height + 1, true);
         w.grid->cur_u = 3;
         w.grid->cur_v = 1;
     },
     [](site_world& w, c_param* p) -> void* {
         c_bdd_grid_adjustable* o = w.grid;
         const intptr_t key = p->get_site_key();
         if (key == 0)
             return o->cur_u < o->knots_u.count ? o->knots_u.values + o->cur_u : o->spare;
         if (key == 1)
             return o->cur_v < o->knots_v.count ? o->knots_v.values + o->cur_v : o->spare + 1;
         const c_grid_point3d* g = o->edit;
         return g->points + 3 * (o->cur_v * g->width + o->cur_u) + (key - 2);
     }},
    {"control key current",
     [](site_world& w) {
         w.keys = c_obj_ui::obj_new<c_control_key>(nullptr);
         w.made.push_back(w.keys);
         w.keys->push_key();
         w.keys->push_key();
         w.keys->set_current_index(2);
     },
     // The keys cleared (their records freed) and made anew, without a
     // rebinding.
     [](site_world& w) {
         w.keys->clear_keys();
         for (INT32 i = 0; i < 3; i++)
             w.keys->keys.push_back(std::make_unique<c_key>());
         w.keys->current = w.keys->keys[1].get();
     },
     [](site_world& w, c_param* p) -> void* {
         auto* c = w.keys->current;
         if (c == nullptr)
             return nullptr;
         void* fields[] = {&c->phase, &c->pos_u, &c->pos_v, &c->pos_axe, &c->after, &c->include};
         return fields[p->get_site_key()];
     }},
    {"row",
     [](site_world& w) {
         // A trax driving a legend row: the trax's header is a site on that
         // row, itself a site on the mesh's records.
         w.tri = c_obj_ui::obj_new<c_bdd_tri>(nullptr);
         w.made.push_back(w.tri);
         ASSERT_EQ(load_mesh(w.tri, w.folder, 2), 0);
         w.tri->_params.get_param_by_name("object_legend")->set_value_num_from_double(1);
         w.tri->param_attach();
         w.traxs = new c_traxs("Local Traxs", 2);
         w.made.push_back(w.traxs);
         c_trax* trax = w.traxs->get(0);
         c_connex::connect(w.tri, w.tri->_params.get_param_by_name("object_legend_scale"), trax, nullptr);
         trax->update_param_header();
     },
     [](site_world& w) { ASSERT_EQ(load_mesh(w.tri, w.folder, 6), 0); },
     [](site_world& w, c_param* p) -> void* {
         c_obj_ui* holder = p->get_value_holder();
         const c_param* target = &holder->_params.data[p->get_site_key()];
         return target == w.tri->_params.get_param_by_name("object_legend_scale") ? &w.tri->_objects[1].legend_scale
                                                                                   : target->storage();
     }},
};

class RowSites : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_slot_ = c_lights::material_slot;
        saved_bank_ = g_midi.bank_cur;
        // The interface layer's material slots, as the module tree's hook
        // gives them: those of the layer that is the interface layer now.
        c_lights::material_slot = [](INT32 side, c_obj_ui**, c_obj_ui**) -> INT32* {
            return hook_world ? &hook_world->layer_slots[hook_world->layer_ui][side] : nullptr;
        };
    }
    void TearDown() override
    {
        c_lights::material_slot = saved_slot_;
        g_midi.bank_cur = saved_bank_;
        render_node_ptrs(render_node_kind::lights_switch).focused = nullptr;
        hook_world = nullptr;
        object_model_test::TearDown();
    }
    INT32* (*saved_slot_)(INT32, c_obj_ui**, c_obj_ui**) = nullptr;
    INT32 saved_bank_ = 0;
};

TEST_F(RowSites, EveryRowBoundToForeignStorageFollowsItsHolder)
{
    std::set<std::string> kinds;
    for (const site_case& c : site_cases)
        kinds.insert(c.kind);
    qvk_test::case_folder folder;
    for (const site_case& c : site_cases) {
        site_world w;
        w.folder = folder.str();
        hook_world = &w;
        c.make(w);
        std::vector<c_param*> rows;
        for (c_param* p : param_sites_list()) {
            const param_site_kind* kind = p->get_site_kind();
            ASSERT_NE(kind, nullptr);
            EXPECT_TRUE(kinds.count(kind->name)) << "a site kind without its case: " << kind->name;
            if (std::string(kind->name) == c.kind)
                rows.push_back(p);
        }
        EXPECT_FALSE(rows.empty()) << c.kind << ": no row bound";
        c.move(w);
        for (c_param* p : rows) {
            void* want = c.where(w, p);
            EXPECT_EQ(p->storage(), want) << c.kind << " " << p->get_name();
            if (want == nullptr || p->get_kind() == param_kind::Str || p->get_kind() == param_kind::None)
                continue;
            // A set lands where the holder has the value now.
            // A value of the row's range other than the one it has.
            const double before = p->get_value_as_double();
            const double next = before == p->data->max ? p->data->min : p->data->max;
            EXPECT_EQ(p->set_value_num_from_double(next), QVK_OK) << c.kind << " " << p->get_name();
            EXPECT_EQ(p->get_value_as_double(), next) << c.kind << " " << p->get_name();
            if (p->get_kind() == param_kind::Fp32) {
                EXPECT_EQ(*static_cast<FLOAT32*>(want), static_cast<FLOAT32>(next)) << c.kind << " " << p->get_name();
            }
        }
        // The deformers deleted by their node, the objects last made first.
        for (auto it = w.made.rbegin(); it != w.made.rend(); ++it)
            delete *it;
        hook_world = nullptr;
    }
}

}  // namespace
