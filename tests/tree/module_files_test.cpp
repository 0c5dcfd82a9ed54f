// Module folders and group files: a show of two modules with groups, layers,
// traxs and cameras saved and read back (separate files and bundles) gives
// the same files again; bundle contents and names; deferred contents; the
// messages of missing folders and modules never loaded; the layer files by
// letter or bind; files of removed slots; layers loaded twice.
#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/deformer/def_node.h"
#include "object/obj_value.h"
#include "files/dir.h"
#include "files/vfile.h"
#include "object/bind.h"
#include "object/param.h"
#include "render/color.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include "tree/traxs.h"
#include "tree/tree_fixture.h"
#include "tree/tree_settings.h"

using namespace tree_test;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Every file under a folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> files_under(const fs::path& root)
{
    std::map<std::string, std::string> out;
    if (!fs::exists(root))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).string()] = read_file(e.path());
    return out;
}

std::string names_of(const std::map<std::string, std::string>& files)
{
    std::string out;
    for (const auto& [name, bytes] : files)
        out += name + "\n";
    return out;
}

}  // namespace

class ModuleFiles : public tree_fixture {
protected:
    void SetUp() override
    {
        // The layer class as the case found it: the tree's fixture sets its
        // own and clears it at the end.
        saved_layer_class_ = layer_class_used;
        tree_fixture::SetUp();
        layer_class_used = c_layer::get_factory();
        saved_switches_[0] = module_load_only_one_file;
        saved_switches_[1] = module_save_only_one_file;
        saved_switches_[2] = group_load_only_one_file;
        saved_switches_[3] = group_save_only_one_file;
        saved_force_ = module_force_load_all;
        set_bundles(false, false);
    }
    void TearDown() override
    {
        module_load_only_one_file = saved_switches_[0];
        module_save_only_one_file = saved_switches_[1];
        group_load_only_one_file = saved_switches_[2];
        group_save_only_one_file = saved_switches_[3];
        module_force_load_all = saved_force_;
        if (vfile_on)
            c_file::close_vfile();
        tree_fixture::TearDown();
        layer_class_used = saved_layer_class_;
    }
    void set_bundles(bool modules, bool groups)
    {
        module_load_only_one_file = module_save_only_one_file = modules;
        group_load_only_one_file = group_save_only_one_file = groups;
    }

    // Module 0: shows/s1/default, active, with group 0 (grpA/fx: layers in
    // slots 0 and 3, its traxs and cameras) and group 2 (grpB/fx); module
    // traxs; module 5: shows/s2/default with one group.
    void build_show()
    {
        c_module* m = list_->module_set_name((def_ + "/shows/s1/default").c_str(), 0);
        ASSERT_NE(m, nullptr);
        m->loaded = true;
        m->set_active(true);
        m->comment.set("first show");
        // As a load leaves it: down to the highest group.
        m->layers_index_end = 2;
        c_layers* g = m->layers_bind(0, "grpA/fx");
        ASSERT_NE(g, nullptr);
        g->set_active(true);
        g->viewport = 2;
        g->comment.set("group A");
        auto* l0 = static_cast<c_layer*>(g->layer_get_always_from_index(0));
        auto* l3 = static_cast<c_layer*>(g->layer_get_always_from_index(3));
        ASSERT_NE(l0, nullptr);
        ASSERT_NE(l3, nullptr);
        l0->set_active(true);
        l0->use_color = true;
        c_color* color = l0->get_color();
        ASSERT_NE(color, nullptr);
        l3->comment.set("fourth");
        l3->bind_2d = 5;
        g->index_end = 3;
        ASSERT_NE(g->get_traxs(), nullptr);
        g->get_traxs()->get(1)->Freq = 3;
        ASSERT_NE(g->cameras, nullptr);
        for (INT32 c : {0, 4}) {
            auto* cam = static_cast<env_test::stand_in*>(g->cameras->get(c));
            ASSERT_NE(cam, nullptr);
            cam->value = 10 + c;
        }
        ASSERT_NE(m->get_traxs(), nullptr);
        m->get_traxs()->get(2)->Fn = 18;
        c_layers* g2 = m->layers_bind(2, "grpB/fx");
        ASSERT_NE(g2, nullptr);
        g2->stereo = 2;

        c_module* m2 = list_->module_set_name((def_ + "/shows/s2/default").c_str(), 5);
        ASSERT_NE(m2, nullptr);
        m2->loaded = true;
        m2->load_all = true;
        m2->layers_index_end = 0;
        c_layers* only = m2->layers_bind(0, "only/fx");
        ASSERT_NE(only, nullptr);
        only->stereo = 2;
        list_->module_index_end = 9;
    }
    void save_show() { c_obj_ui::save_to_file(list_, (def_ + "/default").c_str(), "modules"); }
    // Forgets every module, then reads the list again.
    void reload_show()
    {
        for (INT32 i = 0; i < c_modules::SLOT_NB; i++)
            if (list_->slots[i])
                list_->module_forget(i);
        c_obj_ui::load_from_file(list_, (def_ + "/default").c_str());
    }

    c_factory_base* saved_layer_class_ = nullptr;
    bool saved_switches_[4] = {};
    bool saved_force_ = false;
};

// The show saved, read back and saved again writes the same files; the tree
// read back holds the same slots and values.
TEST_F(ModuleFiles, ShowRoundTripInFoldersAndBundles)
{
    struct mode_case {
        const char* label;
        bool modules, groups;
    };
    const mode_case modes[] = {{"folders", false, false}, {"group bundles", false, true}, {"module bundles", true, true}};
    for (const mode_case& mode : modes) {
        SCOPED_TRACE(mode.label);
        fs::remove_all(def_ + "/shows");
        for (INT32 i = 0; i < c_modules::SLOT_NB; i++)
            if (list_->slots[i])
                list_->module_forget(i);
        set_bundles(mode.modules, mode.groups);
        build_show();
        save_show();
        const auto first = files_under(def_ + "/shows");
        ASSERT_FALSE(first.empty());
        if (mode.modules) {
            // Nothing of a module escapes its bundle.
            EXPECT_EQ(names_of(first), "s1/default.qvk_module_all\ns2/default.qvk_module_all\n");
            EXPECT_EQ(first.at("s1/default.qvk_module_all").rfind("//QVK::set_filename_relative\n", 0), 0u);
        } else if (mode.groups) {
            ASSERT_EQ(first.count("s1/grpA/fx.qvk_layers_all"), 1u) << names_of(first);
            const std::string& bundle = first.at("s1/grpA/fx.qvk_layers_all");
            EXPECT_EQ(bundle.rfind("//QVK::set_filename_relative\n", 0), 0u);
            EXPECT_NE(bundle.find("//QVK::filename fx_d.layer"), std::string::npos) << bundle;
            EXPECT_EQ(first.count("s1/grpA/fx_a.layer"), 0u);
        } else {
            // Layers in slots 0 and 3 only: fx_a and fx_d.
            // Files of objects at their start values are not written.
            for (const char* name : {"s1/default.layerss_param", "s1/default.bind", "s1/default.03.trax",
                                     "s1/grpA/fx.layers_param", "s1/grpA/fx.02.trax", "s1/grpA/fx.cam",
                                     "s1/grpA/fx.04.cam", "s1/grpA/fx_a.layer", "s1/grpA/fx_d.layer",
                                     "s1/grpB/fx.layers_param", "s2/only/fx.layers_param"})
                EXPECT_EQ(first.count(name), 1u) << name << "\n" << names_of(first);
            for (const auto& [name, bytes] : first) {
                if (name.find("fx_") != std::string::npos) {
                    EXPECT_TRUE(name.find("fx_a.") != std::string::npos || name.find("fx_d.") != std::string::npos)
                        << name;
                }
            }
        }

        reload_show();
        c_module* m = list_->slots[0];
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->loaded);
        EXPECT_TRUE(m->_active);
        EXPECT_STREQ(m->comment.c_str(), "first show");
        ASSERT_NE(m->traxs, nullptr);
        ASSERT_NE(m->traxs->find(2), nullptr);
        EXPECT_EQ(m->traxs->find(2)->Fn, 18);
        c_layers* g = m->slots[0];
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(m->name_map.find("grpA"), g);
        EXPECT_EQ(g->viewport, 2);
        EXPECT_STREQ(g->comment.c_str(), "group A");
        for (INT32 s = 0; s < c_layers::LAYER_NB; s++)
            EXPECT_EQ(g->layers[s] != nullptr, s == 0 || s == 3) << "slot " << s;
        ASSERT_NE(g->layers[0], nullptr);
        ASSERT_NE(g->layers[3], nullptr);
        auto* l0 = static_cast<c_layer*>(g->layers[0]);
        EXPECT_TRUE(l0->use_color);
        EXPECT_NE(l0->color, nullptr);
        EXPECT_STREQ(static_cast<c_layer*>(g->layers[3])->comment.c_str(), "fourth");
        EXPECT_EQ(static_cast<c_layer*>(g->layers[3])->bind_2d, 5);
        ASSERT_NE(g->traxs, nullptr);
        ASSERT_NE(g->traxs->find(1), nullptr);
        EXPECT_EQ(g->traxs->find(1)->Freq, 3);
        ASSERT_NE(g->cameras, nullptr);
        EXPECT_NE(g->cameras->find(4), nullptr);
        EXPECT_EQ(g->cameras->find(5), nullptr);
        ASSERT_NE(m->slots[2], nullptr);
        EXPECT_EQ(m->slots[2]->stereo, 2);
        ASSERT_NE(list_->slots[5], nullptr);
        EXPECT_NE(list_->slots[5]->slots[0], nullptr);
        EXPECT_EQ(list_->module_index_end, 9);

        save_show();
        const auto second = files_under(def_ + "/shows");
        EXPECT_EQ(names_of(second), names_of(first));
        for (const auto& [name, bytes] : first) {
            if (second.count(name)) {
                EXPECT_EQ(second.at(name), bytes) << name;
            }
        }
    }
}

// A bundle saved with the module switch needs it again to load (the list's
// file carries the switches): without them the module's files are not found.
TEST_F(ModuleFiles, ModuleBundleNeedsTheLoadSwitch)
{
    set_bundles(true, true);
    build_show();
    save_show();
    const std::string list_file = read_file(def_ + "/default.modules");
    ASSERT_NE(list_file.find("module_load_only_one_file = ON"), std::string::npos) << list_file;
    write_file(def_ + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 ;\n\t}\n");
    reload_show();
    EXPECT_FALSE(module_load_only_one_file);
    ASSERT_NE(list_->slots[0], nullptr);
    EXPECT_EQ(list_->slots[0]->slots[0], nullptr);
    write_file(def_ + "/default.modules", list_file);
    reload_show();
    ASSERT_NE(list_->slots[0], nullptr);
    EXPECT_NE(list_->slots[0]->slots[0], nullptr);
}

// Written by hand: a module saved inactive without load_all keeps its
// groups until it is switched on; layers_index_end comes down to the
// highest group.
TEST_F(ModuleFiles, DeferredContentsAndIndexEnd)
{
    write_file(def_ + "/default.bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/a/default\" ;\n\tBind_01 = \"shows/b/default\" ;\n\t}\n");
    write_file(def_ + "/shows/a/default.layerss_param",
               "module ( Version 0 )\n\t{\n\tactive = OFF ;\n\tload_all = OFF ;\n\t}\n");
    write_file(def_ + "/shows/a/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"g/fx\" ;\n\t}\n");
    write_file(def_ + "/shows/b/default.layerss_param",
               "module ( Version 0 )\n\t{\n\tactive = ON ;\n\tlayers_index_end = 95 ;\n\t}\n");
    std::string bank = "bind ( Version 0 )\n\t{\n";
    for (int i = 0; i < 4; i++)
        bank += "\tBind_0" + std::to_string(i) + " = \"g" + std::to_string(i) + "/fx\" ;\n";
    write_file(def_ + "/shows/b/default.bind", bank + "\t}\n");

    c_obj_ui::load_from_file(list_, (def_ + "/default").c_str());
    c_module* a = list_->slots[0];
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->loaded);
    EXPECT_EQ(a->slots[0], nullptr);
    {
        print_probe probe;
        save_show();
        EXPECT_TRUE(probe.has("shows/a/default don't need to be saved : skipping"));
    }
    a->set_active(true);
    a->update();
    EXPECT_TRUE(a->loaded);
    EXPECT_NE(a->slots[0], nullptr);
    save_show();
    EXPECT_NE(read_file(def_ + "/shows/a/default.layerss_param").find("active = ON"), std::string::npos);

    c_module* b = list_->slots[1];
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layers_index_end, 3);

    // With module_force_load_all the inactive module loads its groups at once.
    module_force_load_all = true;
    reload_show();
    EXPECT_TRUE(list_->slots[0]->loaded);
}

// A missing folder is reported and nothing is made on save; an active
// module with a missing folder reports it at each update that tries again
// (the print layer, off in this program, counts the repeats).
TEST_F(ModuleFiles, MissingFolderMessages)
{
    write_file(def_ + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/gone/default\" ;\n"
                                       "\tBind_01 = \"shows/x.nil/default\" ;\n\t}\n");
    print_probe probe;
    c_obj_ui::load_from_file(list_, (def_ + "/default").c_str());
    EXPECT_EQ(probe.count("Quorvel will not load this module : No directory shows/gone"), 1);
    EXPECT_EQ(probe.count("Quorvel will not load this module : No directory shows/x.nil"), 1);
    ASSERT_NE(list_->slots[0], nullptr);
    EXPECT_FALSE(list_->slots[0]->loaded);
    save_show();
    EXPECT_FALSE(fs::exists(def_ + "/shows/gone"));
    EXPECT_TRUE(probe.has("shows/gone/default don't need to be saved : skipping"));

    list_->slots[0]->set_active(true);
    for (int frame = 0; frame < 5; frame++)
        list_->slots[0]->update();
    EXPECT_EQ(probe.count("No directory shows/gone"), 6) << "each retry is told";
    fs::create_directories(def_ + "/shows/gone");
    list_->slots[0]->update();
    EXPECT_TRUE(list_->slots[0]->loaded);
}

// Deleted layers and traxs lose their files at the next save; a camera's
// file stays, and the next load makes that camera again.
TEST_F(ModuleFiles, RemovedSlotsLoseTheirFiles)
{
    build_show();
    save_show();
    const std::string grp = def_ + "/shows/s1/grpA/";
    ASSERT_TRUE(fs::exists(grp + "fx_d.layer"));
    ASSERT_TRUE(fs::exists(grp + "fx.04.cam"));
    ASSERT_TRUE(fs::exists(grp + "fx.02.trax"));
    c_layers* g = list_->slots[0]->slots[0];
    g->delete_layer(3);
    delete g->cameras->cams[4];
    g->cameras->cams[4] = nullptr;
    c_trax* trax = g->traxs->find(1);
    ASSERT_NE(trax, nullptr);
    delete trax;
    save_show();
    EXPECT_FALSE(fs::exists(grp + "fx_d.layer"));
    EXPECT_TRUE(fs::exists(grp + "fx.04.cam"));
    EXPECT_FALSE(fs::exists(grp + "fx.02.trax"));
    reload_show();
    g = list_->slots[0]->slots[0];
    EXPECT_EQ(g->layers[3], nullptr);
    EXPECT_NE(g->cameras->find(4), nullptr);
    EXPECT_EQ(g->traxs->find(1), nullptr);
}

// A layer bind names the layer files; the fx_ letters are then ignored.
TEST_F(ModuleFiles, LayerBindNamesTheFiles)
{
    write_file(def_ + "/grp/fx.layers", "layers ( Version 0 )\n\t{\n\tBind_02 = \"other\" ;\n\t}\n");
    write_file(def_ + "/grp/other.layer", "layer ( Version 0 )\n\t{\n\tcomment = \"named\" ;\n\t}\n");
    write_file(def_ + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\t}\n");
    c_module* m = list_->module_get_always_from_index(0);
    c_layers* g = m->layers_get_always_from_index(0);
    g->load_all((def_ + "/grp/fx").c_str());
    EXPECT_EQ(g->layers[0], nullptr);
    ASSERT_NE(g->layers[2], nullptr);
    EXPECT_STREQ(static_cast<c_layer*>(g->layers[2])->comment.c_str(), "named");
}

// Bank names read from a show that step out of their folder with ".." are
// skipped, for the module bank, the layers bank and the layer bind, and the
// save writes nothing there; the names stay in the banks. A group bank name
// that the binding stored whole (outside the module's folder) still loads,
// and so do plain names.
TEST_F(ModuleFiles, BankNamesThatLeaveTheirFolderAreSkipped)
{
    const std::string show = def_ + "/show";
    const std::string esc = def_ + "/esc";
    const std::string bind_head = "bind ( Version 0 )\n\t{\n";
    const std::string layers_head = "layers ( Version 0 )\n\t{\n";
    // The files a refused name would reach.
    write_file(esc + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_file(esc + "/g/fx.layers_param", "layers ( Version 0 )\n\t{\n\tcomment = \"esc\" ;\n\t}\n");
    write_file(esc + "/lay.layer", "layer ( Version 0 )\n\t{\n\tcomment = \"esc\" ;\n\t}\n");
    write_file(show + "/default.bind", bind_head + "\tBind_00 = \"../esc/default\" ;\n"
                                                   "\tBind_01 = \"shows/a/default\" ;\n"
                                                   "\tBind_02 = \"shows/../../esc/default\" ;\n\t}\n");
    write_file(show + "/shows/a/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_file(show + "/shows/a/default.bind", bind_head + "\tBind_00 = \"../../../esc/g/fx\" ;\n"
                                                           "\tBind_01 = \"g/fx\" ;\n"
                                                           "\tBind_02 = \"" + def_ + "/whole/fx\" ;\n"
                                                           "\tBind_03 = \"g/../../../../esc/g/fx\" ;\n\t}\n");
    write_file(show + "/shows/a/g/fx.layers_param", "layers ( Version 0 )\n\t{\n\tcomment = \"inside\" ;\n\t}\n");
    write_file(def_ + "/whole/fx.layers_param", "layers ( Version 0 )\n\t{\n\tcomment = \"whole\" ;\n\t}\n");
    write_file(show + "/shows/a/g/fx.layers", layers_head + "\tBind_00 = \"../../../../esc/lay\" ;\n"
                                                            "\tBind_01 = \"" + esc + "/lay\" ;\n"
                                                            "\tBind_02 = \"mine\" ;\n\t}\n");
    write_file(show + "/shows/a/g/mine.layer", "layer ( Version 0 )\n\t{\n\tcomment = \"mine\" ;\n\t}\n");
    const std::map<std::string, std::string> esc_before = files_under(esc);

    print_probe probe;
    c_obj_ui::load_from_file(list_, (show + "/default").c_str());
    struct refusal_case {
        const char* text;
    };
    const refusal_case refusals[] = {
        {"c_modules::load_all_modules() bank name \"../esc/default\" of slot 0 leads out of its folder"},
        {"c_modules::load_all_modules() bank name \"shows/../../esc/default\" of slot 2 leads out"},
        {"c_module::load_contents() bank name \"../../../esc/g/fx\" of slot 0 leads out of its folder"},
        {"c_module::load_contents() bank name \"g/../../../../esc/g/fx\" of slot 3 leads out"},
        {"c_layers::layer_load_all() layer bind name \"../../../../esc/lay\" of slot 0 is not inside"},
    };
    for (const refusal_case& c : refusals)
        EXPECT_TRUE(probe.has(c.text)) << c.text;
    EXPECT_TRUE(probe.has((std::string("layer bind name \"") + esc + "/lay\" of slot 1 is not inside").c_str()));

    EXPECT_EQ(list_->slots[0], nullptr);
    EXPECT_EQ(list_->slots[2], nullptr);
    c_module* a = list_->slots[1];
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->loaded);
    EXPECT_EQ(a->slots[0], nullptr);
    EXPECT_EQ(a->slots[3], nullptr);
    ASSERT_NE(a->slots[1], nullptr);
    EXPECT_STREQ(a->slots[1]->get_comment().c_str(), "inside");
    ASSERT_NE(a->slots[2], nullptr) << "a name stored whole still loads";
    EXPECT_STREQ(a->slots[2]->get_comment().c_str(), "whole");
    c_layers* g = a->slots[1];
    EXPECT_EQ(g->layers[0], nullptr);
    EXPECT_EQ(g->layers[1], nullptr);
    ASSERT_NE(g->layers[2], nullptr);
    EXPECT_STREQ(static_cast<c_layer*>(g->layers[2])->comment.c_str(), "mine");

    // The save keeps the names and writes nothing outside.
    c_obj_ui::save_to_file(list_, (show + "/default").c_str(), "modules");
    EXPECT_EQ(files_under(esc), esc_before) << names_of(files_under(esc));
    EXPECT_NE(read_file(show + "/default.bind").find("../esc/default"), std::string::npos);
    EXPECT_NE(read_file(show + "/shows/a/default.bind").find("../../../esc/g/fx"), std::string::npos);
}

// The layer current while a layer file is read is current again after,
// named by its file as it is now, also when it is the layer read.
TEST_F(ModuleFiles, TheCurrentLayerStaysCurrentAcrossALayerLoad)
{
    c_module* m = list_->module_get_always_from_index(0);
    c_layers* g = m->layers_get_always_from_index(0);
    auto* layer = static_cast<c_layer*>(g->layer_get_always_from_index(0));
    ASSERT_NE(layer, nullptr);
    layer->_filename.set("a");
    layer_current_set(layer, layer->_filename.c_str());
    const std::string file = def_ + "/grp/a_layer_file_of_a_name_longer_than_the_one_before.layer";
    write_file(file, "layer ( Version 0 )\n\t{\n\tcomment = \"b\" ;\n\t}\n");
    g->layer_load(0, file.c_str());
    EXPECT_EQ(layer_current(), layer);
    ASSERT_NE(layer_current_name(), nullptr);
    EXPECT_STREQ(layer_current_name(), layer->_filename.c_str());
    EXPECT_NE(std::string(layer_current_name()), "a");
    layer_current_set(nullptr, nullptr);
}

// A layer file with bdd -2 shows the warning and loads bdd 0; loading the
// same layer twice reads the module's file into a new instance that the
// layer holds, and the first stays a child of the layer.
TEST_F(ModuleFiles, LayerFileWarningsAndSecondLoad)
{
    c_module* m = list_->module_get_always_from_index(0);
    c_layers* g = m->layers_get_always_from_index(0);
    // The parameter reader refuses -2 for the class row: the layer keeps a
    // valid index.
    write_file(def_ + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tbdd = -2 ;\n\t}\n");
    g->layer_load(0, (def_ + "/grp/fx_a.layer").c_str());
    auto* layer = static_cast<c_layer*>(g->layers[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_GE(layer->bdd, 0);
    // A negative index that reaches the load (a layer read for the first
    // time keeps what it holds where its file is silent) is told and made 0.
    write_file(def_ + "/grp/fx_b.layer", "layer ( Version 0 )\n\t{\n\tcomment = \"b\" ;\n\t}\n");
    auto* fresh = static_cast<c_layer*>(g->layer_get_always_from_index(1));
    ASSERT_NE(fresh, nullptr);
    fresh->bdd = -2;
    print_probe probe;
    g->layer_load(1, (def_ + "/grp/fx_b.layer").c_str());
    EXPECT_TRUE(probe.has("On layer 2 the bdd -2 don't exists, update this layer"));
    EXPECT_EQ(fresh->bdd, 0);

    // An own deformer node read again starts without the deformers it held.
    write_file(def_ + "/grp/fx_c.layer", "layer ( Version 0 )\n\t{\n\tuse_deformer = Owner ;\n\t}\n");
    write_file(def_ + "/grp/fx_c.dfl", "def_node ( Version 0 )\n\t{\n\t}\n");
    g->layer_load(2, (def_ + "/grp/fx_c.layer").c_str());
    auto* deformed = static_cast<c_layer*>(g->layers[2]);
    ASSERT_NE(deformed, nullptr);
    ASSERT_EQ(deformed->use_deformer, 2);
    ASSERT_NE(deformed->def_node, nullptr);
    deformed->def_node->insert_deformer(0, c_obj_ui::obj_new<c_obj_value>(nullptr));
    ASSERT_EQ(deformed->def_node->deformer_count(), 1);
    g->layer_load(2, (def_ + "/grp/fx_c.layer").c_str());
    EXPECT_EQ(deformed->def_node->deformer_count(), 0);

    // A module class file next to the layer: each load reads it into a new
    // instance.
    c_factory_base* f = c_bdd::class_count() > 1 ? c_bdd::class_at(1) : nullptr;
    if (f == nullptr)
        GTEST_SKIP() << "no module class registered";
    write_file(def_ + "/grp/fx_a." + std::string(f->short_name.c_str()),
               std::string(f->class_name.c_str()) + " ( Version 0 )\n\t{\n\t}\n");
    g->layer_load(0, (def_ + "/grp/fx_a.layer").c_str());
    ASSERT_EQ(layer->bdd_by_class.count(f->class_name.c_str()), 1u);
    const c_obj_link<c_obj_ui> first(layer->bdd_by_class[f->class_name.c_str()].obj);
    g->layer_load(0, (def_ + "/grp/fx_a.layer").c_str());
    std::vector<c_obj_ui*> instances;
    for (INT32 i = 0; i < layer->get_nb_branch(); i++)
        if (c_obj_ui* child = layer->get_branch(i); child && child->_factory == f)
            instances.push_back(child);
    // The instance the second load replaced goes: nothing runs or holds it.
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(first.get(), nullptr) << "the first instance is deleted";
    EXPECT_EQ(layer->bdd_by_class[f->class_name.c_str()].obj, instances[0]) << "the map holds the second";
}

// A group bundle written by hand: its first line, then each file after its
// name line, names relative to the bundle's folder. Objects whose files
// the bundle lacks are not made (the Local Traxs always are).
TEST_F(ModuleFiles, GroupBundleWrittenByHand)
{
    write_file(def_ + "/grp/fx.qvk_layers_all", "//QVK::set_filename_relative\n"
                                                "//QVK::filename fx.layers_param\n"
                                                "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tviewport = 2 ;\n\tindex_end = 5 ;\n\t}\n"
                                                "//QVK::filename fx_b.layer\n"
                                                "layer ( Version 0 )\n\t{\n\tcomment = \"from the bundle\" ;\n\t}\n");
    // A separate file next to the bundle is not read in bundle mode.
    write_file(def_ + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\t}\n");
    c_module* m = list_->module_get_always_from_index(0);
    c_layers* g = m->layers_get_always_from_index(0);
    group_load_only_one_file = true;
    EXPECT_EQ(g->load_group((def_ + "/grp/fx").c_str()), 0);
    EXPECT_FALSE(vfile_on) << "the bundle mode is left";
    EXPECT_TRUE(g->_active);
    EXPECT_EQ(g->viewport, 2);
    EXPECT_EQ(g->layers[0], nullptr);
    ASSERT_NE(g->layers[1], nullptr);
    EXPECT_STREQ(static_cast<c_layer*>(g->layers[1])->comment.c_str(), "from the bundle");
    EXPECT_EQ(g->index_end, 1);
    EXPECT_EQ(g->lua_wrap, nullptr);
    EXPECT_EQ(g->fbo, nullptr);
    EXPECT_EQ(g->trs, nullptr);
    EXPECT_NE(g->traxs, nullptr);
}

// on_at_load and off_at_load, applied after the group's file: both set
// ends every load active.
TEST_F(ModuleFiles, OnAndOffAtLoad)
{
    struct at_load_case {
        const char* active;
        bool on, off, want;
    };
    const at_load_case cases[] = {
        {"ON", false, true, false}, {"OFF", true, false, true}, {"ON", true, true, true}, {"OFF", true, true, true},
        {"ON", false, false, true},
    };
    c_module* m = list_->module_get_always_from_index(0);
    for (const at_load_case& c : cases) {
        std::string file = "layers ( Version 0 )\n\t{\n\tactive = " + std::string(c.active) + " ;\n";
        if (c.off)
            file += "\toff_at_load = ON ;\n";
        if (c.on)
            file += "\ton_at_load = ON ;\n";
        write_file(def_ + "/grp/fx.layers_param", file + "\t}\n");
        c_layers* g = m->layers_get_always_from_index(0);
        g->load_all((def_ + "/grp/fx").c_str());
        EXPECT_EQ(g->_active, c.want) << c.active << " on " << c.on << " off " << c.off;
        m->layers_forget(0);
    }
}

// A list bank naming slots 0 and 5 only makes modules there; the other
// slots stay empty and keep their slot names.
TEST_F(ModuleFiles, ListBankMakesOnlyItsSlots)
{
    write_file(def_ + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/a/default\" ;\n"
                                       "\tBind_05 = \"shows/f/default\" ;\n\t}\n");
    fs::create_directories(def_ + "/shows/a");
    fs::create_directories(def_ + "/shows/f");
    c_obj_ui::load_from_file(list_, (def_ + "/default").c_str());
    for (INT32 i = 0; i < c_modules::SLOT_NB; i++)
        EXPECT_EQ(list_->slots[i] != nullptr, i == 0 || i == 5) << "slot " << i;
    list_->param_update_ui();
    EXPECT_STREQ(list_->_params.get_param(13 + 1)->get_name(), "m002");
    EXPECT_STREQ(list_->_params.get_param(13 + 4)->get_name(), "m005");
    EXPECT_STREQ(list_->_params.get_param(13 + 5)->get_name(), "f");
}

// A group read anew: clear deletes what it owns, init makes the start
// objects again, and the files load into it.
TEST_F(ModuleFiles, ClearInitThenLoadAGroupAgain)
{
    build_show();
    save_show();
    c_layers* g = list_->slots[0]->slots[0];
    ASSERT_NE(g->layers[3], nullptr);
    g->clear();
    EXPECT_EQ(g->traxs, nullptr);
    EXPECT_EQ(g->cameras, nullptr);
    EXPECT_EQ(g->values, nullptr);
    EXPECT_EQ(g->meter_ui, nullptr);
    EXPECT_EQ(g->meter, nullptr);
    for (INT32 s = 0; s < c_layers::LAYER_NB; s++)
        EXPECT_EQ(g->layers[s], nullptr);
    EXPECT_EQ(g->lowest, c_layers::LAYER_NB + 1);
    EXPECT_EQ(g->highest, 0);
    g->init();
    ASSERT_NE(g->cameras, nullptr);
    EXPECT_EQ(g->cameras->get_nb(), c_layers::CAMERA_NB);
    EXPECT_NE(g->values, nullptr);
    ASSERT_NE(g->meter_ui, nullptr);
    ASSERT_NE(g->meter, nullptr);
    EXPECT_EQ(g->meter_ui->speed, g->meter.get());
    EXPECT_EQ(g->index_end, 0);
    c_dir::push_def((def_ + "/shows/s1").c_str());
    g->load_group("grpA/fx");
    c_dir::pop_def();
    EXPECT_NE(g->layers[0], nullptr);
    EXPECT_NE(g->layers[3], nullptr);
    EXPECT_NE(g->cameras->find(4), nullptr);
    EXPECT_EQ(g->viewport, 2);
}

// A script's reload of a group: the group is emptied, set up and read again
// (what was changed since the save is gone, the meter's readings too: a new
// meter, shown by the new interface object); asked while a layer of the
// group runs, it waits for the step's end (the layers and the meter stay
// meanwhile), from the default folder it was asked in; no refusal.
TEST_F(ModuleFiles, ReloadOfAGroupByScript)
{
    build_show();
    save_show();
    c_layers* g = list_->slots[0]->slots[0];
    for (const bool in_step : {true, false}) {
        SCOPED_TRACE(in_step ? "inside a layer's step" : "outside any step");
        ASSERT_NE(g->layers[3], nullptr);
        g->delete_layer(3);
        g->new_layer(5);
        ASSERT_NE(g->meter, nullptr);
        g->meter->add_sample(2000);
        g->meter->add_sample(4000);
        print_probe probe;
        c_dir::push_def((def_ + "/shows/s1").c_str());
        {
            std::optional<c_obj_busy> busy;
            if (in_step)
                busy.emplace(g->layers[5]);
            EXPECT_EQ(c_layers::reload(g, "grpA/fx"), 0);
            // Inside the step nothing changed yet.
            EXPECT_EQ(g->layers[5] != nullptr, in_step);
            EXPECT_EQ(g->layers[3] == nullptr, in_step);
            EXPECT_EQ(g->meter->count, in_step ? 2u : 0u);
        }
        c_dir::pop_def();
        EXPECT_FALSE(probe.has("can't reload"));
        EXPECT_NE(g->layers[0], nullptr);
        EXPECT_NE(g->layers[3], nullptr);
        EXPECT_EQ(g->layers[5], nullptr);
        ASSERT_NE(g->meter, nullptr);
        EXPECT_EQ(g->meter->count, 0u);
        EXPECT_EQ(g->meter->total, 0u);
        ASSERT_NE(g->meter_ui, nullptr);
        EXPECT_EQ(g->meter_ui->speed, g->meter.get());
        g->meter_ui->update();
        EXPECT_EQ(g->meter_ui->interval_avg, 0.f);
    }
    EXPECT_EQ(c_layers::reload(nullptr, "grpA/fx"), ERR_OBJ_NULL);
}

// The list current before a save, deleted while the save runs, is not put
// back as the current list at the save's end: there is none then.
TEST_F(ModuleFiles, TheListCurrentBeforeASaveDeletedDuringItIsNotPutBack)
{
    c_modules* const saved_cur = c_modules::cur;
    c_modules* other = c_obj_ui::obj_new<c_modules>(app_);
    ASSERT_NE(other, nullptr);
    c_modules::cur = other;
    list_->save_do_before(nullptr);
    EXPECT_EQ(c_modules::cur, list_);
    delete other;
    list_->save_do_after((def_ + "/default.modules").c_str());
    EXPECT_EQ(c_modules::cur, nullptr);
    c_modules::cur = saved_cur;
}
