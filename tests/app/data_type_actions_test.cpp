// The load and save actions that the program plugs for the data types, run
// as a file dialog leaves them: a name chosen for a pending request, applied
// at the next frame start, on a show with one module, one group and its
// layer A in focus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/image_banks.h"
#include "app/main_start.h"
#include "app/input/mouse.h"
#include "base/print_probe.h"
#include "bdd/deformer/def_node.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/gl_modules.h"
#include "bdd/object/bdd_tube.h"
#include "bdd/point/point_modules.h"
#include "bdd/sound/snd_wave.h"
#include "files/dir.h"
#include "draw/font_bank.h"
#include "files/env/data_dialogs.h"
#include "files/env/data_types.h"
#include "files/env/env.h"
#include "image/bank_settings.h"
#include "gol/tex/texturing.h"
#include "image/img_2d.h"
#include "image/format_3d/volume_file.h"
#include "image/img_3d.h"
#include "object/bind.h"
#include "object/param.h"
#include "render/lights.h"
#include "render/render_state_helpers.h"
#include "tree/layer.h"
#include "tree/layer_factories.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/tree_fixture.h"

using namespace tree_test;

namespace {

namespace fs = std::filesystem;

std::string text_of(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files of a folder whose name starts with `stem`.
std::vector<std::string> files_starting(const std::string& folder, const std::string& stem)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(stem, 0) == 0)
            out.push_back(entry.path().string());
    return out;
}

// A module that notes the file it was asked to read.
class reading_module : public env_test::stand_in {
public:
    using stand_in::stand_in;
    INT32 load_data_from_filename(C_PCHAR fname) override
    {
        read = fname ? fname : "";
        return 0;
    }
    std::string read;
};

std::string joined(const print_probe& probe)
{
    std::string out;
    for (const std::string& line : probe.lines())
        out += line + "\n";
    return out;
}

class DataTypeActions : public tree_fixture {
protected:
    void SetUp() override
    {
        // The layer class as the case found it: the tree's fixture sets its
        // own and clears it at the end.
        saved_class_ = layer_class_used;
        tree_fixture::SetUp();
        saved_rebuild_ = qvk_env::env_services.deformer_menu_rebuild;
        saved_clear_ = ui_input_service.clear_screen;
        app_services_plug();
        layer_class_used = c_layer::get_factory();
        group_ = active_group(0, 0);
        module_ = list_->module_get_from_index(0);
        layer_ = dynamic_cast<c_layer*>(group_->layer_get_always_from_index(0));
        ASSERT_NE(layer_, nullptr) << "the layer class of the show is the program's";
        c_modules::ui = list_;
        c_module::layers_ui_set(module_, 0);
        c_layers::layer_ui_set(group_, 0);
        c_module::ui = module_;
        ASSERT_EQ(c_layer::ui(), layer_);
        rebuilds() = 0;
        clears() = 0;
        qvk_env::env_services.deformer_menu_rebuild = [] { rebuilds()++; };
        ui_input_service.clear_screen = [] { clears()++; };
    }
    void TearDown() override
    {
        data_dialogs_release();
        qvk_env::env_services.deformer_menu_rebuild = saved_rebuild_;
        ui_input_service.clear_screen = saved_clear_;
        render_node_ptrs(render_node_kind::lights).focused = nullptr;
        bind_img_banks_release();
        font_bind_destroy();
        c_module::ui = nullptr;
        c_layers::ui = nullptr;
        c_layers::layer_ui = nullptr;
        c_modules::ui = nullptr;
        tree_fixture::TearDown();
        layer_class_used = saved_class_;
    }

    // A dialog result as the dialog thread leaves it, applied at the next
    // frame start.
    static void apply(data_dialog_request& request, INT32 type, const std::string& name,
                      c_obj_ui* target = nullptr)
    {
        request.type = type;
        request.name.set(name.c_str());
        request.obj_id = target ? target->_id : 0;
        request.result_pending = true;
        data_dialogs_apply();
    }
    static void load(INT32 type, const std::string& name, c_obj_ui* target = nullptr)
    {
        apply(data_request_load, type, name, target);
    }
    static void save(INT32 type, const std::string& name) { apply(data_request_save, type, name); }

    // The focused layer's module of that class, when it was made.
    c_obj_ui* layer_module(C_PCHAR class_name)
    {
        auto found = layer_->bdd_by_class.find(class_name);
        return found == layer_->bdd_by_class.end() ? nullptr : found->second.obj;
    }

    // The 2D bank with a picture of that width in the slot.
    std::string picture(const std::string& name, INT32 width, UINT8 grey)
    {
        c_img_2d image;
        image.set_format_and_alloc(width, 1, qvk::RGB_INT8, "test");
        for (UINT32 i = 0; i < image.data_size; i++)
            image.data[i] = grey;
        const std::string base = user_ + "/" + name;
        image.write(o_str(base.c_str()), 0);
        return base + ".tga";
    }

    static INT32& rebuilds()
    {
        static INT32 n = 0;
        return n;
    }
    static INT32& clears()
    {
        static INT32 n = 0;
        return n;
    }

    c_layers* group_ = nullptr;
    c_module* module_ = nullptr;
    c_layer* layer_ = nullptr;
    void (*saved_rebuild_)() = nullptr;
    void (*saved_clear_)() = nullptr;
    c_factory_base* saved_class_ = nullptr;
};

}  // namespace

// Objects whose file is their parameter file: saved, changed, loaded back;
// the loads that must be followed by another step do it.
TEST_F(DataTypeActions, ParameterFilesComeBackAndTheirFollowUpsRun)
{
    c_lights* lights = c_obj_ui::obj_new<c_lights>(c_root::root);
    ASSERT_NE(lights, nullptr);
    render_node_ptrs(render_node_kind::lights).focused = lights;
    layer_->def_node = c_obj_ui::obj_new<c_def_node>(layer_);
    ASSERT_NE(layer_->def_node, nullptr);

    struct round_trip {
        INT32 type;
        const char* file;
        std::function<FLOAT32*()> value;  // a saved value of the object
        INT32 rebuilds, clears;           // follow-ups of one load
    } const cases[] = {
        {14, "group.lightg", [&] { return &lights->intensity_factor; }, 0, 0},
        {25, "anim.anim", [&] { return layer_->tex_anim ? &layer_->tex_anim->frequency : nullptr; }, 0, 0},
        {9, "deformers.dfl", nullptr, 1, 0},
        {12, "global.app", nullptr, 0, 1},
    };
    for (const round_trip& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string file = user_ + "/" + c.file;
        FLOAT32* value = nullptr;
        if (c.value) {
            // The load makes the texture animation when the layer has none.
            if (c.type == 25)
                load(25, user_ + "/none.anim");
            value = c.value();
            ASSERT_NE(value, nullptr);
            *value = 0.375f;
        }
        save(c.type, file);
        EXPECT_FALSE(data_request_save.result_pending.load());
        // An object whose values are all initial writes no file.
        if (value) {
            EXPECT_TRUE(fs::exists(file)) << file;
        }
        if (value)
            *value = 7.0f;
        rebuilds() = clears() = 0;
        {
            print_probe probe;
            load(c.type, file);
            EXPECT_FALSE(probe.has("I don't deal with loading data type"));
        }
        if (value) {
            EXPECT_FLOAT_EQ(*value, 0.375f);
        }
        EXPECT_EQ(rebuilds(), c.rebuilds);
        EXPECT_EQ(clears(), c.clears);
    }
}

// The modules that a load makes in the focused layer when it has none of
// that class, and what each does with the file; a given target reads the
// file itself and no module is made.
TEST_F(DataTypeActions, ModulesAreMadeOnDemandInTheFocusedLayer)
{
    const std::string file = user_ + "/take.data";
    std::ofstream(file) << "x\n";
    struct on_demand {
        INT32 type;
        C_PCHAR module;
        C_PCHAR says;  // a line of the load, or null
        const char* file;
    } const cases[] = {
        // The 3D object reads a model (this name has no model extension)
        // or its parameter file.
        {29, "bdd_tri", "take.data unknown type.", "take.data"},
        {30, "bdd_tri", "Error reading", "take.data"},
        {41, "bdd_mocap", nullptr, "walk.mocap"},
        {43, "bdd_snd_wave", nullptr, "take.data"},
        {83, "bdd_curve_edit", "method c_obj_ui::load_data_from_filename() not implemented", "take.data"},
        {102, "bdd_fbx", nullptr, "take.data"},
    };
    for (const on_demand& c : cases) {
        SCOPED_TRACE(c.type);
        print_probe probe;
        load(c.type, user_ + "/" + c.file);
        c_obj_ui* module = layer_module(c.module);
        ASSERT_NE(module, nullptr) << c.module << " made under the focused layer";
        EXPECT_EQ(module->_root, layer_);
        EXPECT_FALSE(probe.has("I don't deal with loading data type"));
        if (c.says) {
            EXPECT_TRUE(probe.has(c.says)) << joined(probe);
        }
        // A second load uses the same module.
        load(c.type, user_ + "/" + c.file);
        EXPECT_EQ(layer_module(c.module), module);
    }
    // The sound wave module took the file, with no "not implemented" line.
    {
        print_probe probe;
        load(43, file);
        auto* wave = dynamic_cast<c_bdd_snd_wave*>(layer_module("bdd_snd_wave"));
        ASSERT_NE(wave, nullptr);
        EXPECT_FALSE(probe.has("not implemented")) << joined(probe);
        const std::string def = c_dir::get_def().c_str();
        EXPECT_EQ(def + "/" + wave->wave_filename.c_str(), file);
    }
    // The motion-capture module read its parameter file.
    c_obj_ui* mocap = layer_module("bdd_mocap");
    ASSERT_NE(mocap, nullptr);
    EXPECT_NE(std::string(mocap->_filename.c_str()).find("walk"), std::string::npos) << mocap->_filename.c_str();

    // The point module opens the file as its tracking file, named relative
    // to the default folder; a file that can't be opened leaves none open.
    struct point_case {
        std::string file;
        bool open;
    } const points[] = {{file, true}, {user_ + "/missing.bdd_point", false}, {file, true}};
    for (const point_case& c : points) {
        SCOPED_TRACE(c.file);
        print_probe probe;
        load(92, c.file);
        auto* point = dynamic_cast<c_bdd_point*>(layer_module("bdd_point"));
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->tracking_file != nullptr, c.open);
        EXPECT_EQ(probe.has("bdd_point, error opening tracking file"), !c.open);
        if (c.open) {
            const std::string def = c_dir::get_def().c_str();
            EXPECT_EQ(def + "/" + point->tracking_name.c_str(), c.file);
            EXPECT_EQ(std::fgetc(point->tracking_file), 'x');
        }
    }

    // The data objects: without a target the focused layer's module reads
    // the file; a target reads it itself, and no module is made.
    auto* in_use = static_cast<reading_module*>(add_class<reading_module>("reading_stand_in", "rds")->create_obj());
    auto* target = static_cast<reading_module*>(c_factory_base::get_factory_by_name("reading_stand_in")->create_obj());
    ASSERT_NE(in_use, nullptr);
    ASSERT_NE(target, nullptr);
    in_use->place_under(layer_);
    target->place_under(c_root::root);
    layer_->bdd_sel = in_use;
    layer_->bdd_by_class.erase("bdd_tri");
    struct reader_case {
        INT32 type;
        reading_module* target;
        reading_module* reader;
    } const readers[] = {
        {42, nullptr, in_use}, {57, nullptr, in_use}, {42, target, target}, {29, target, target}, {102, target, target},
    };
    for (const reader_case& c : readers) {
        SCOPED_TRACE(c.type);
        in_use->read.clear();
        target->read.clear();
        load(c.type, file, c.target);
        EXPECT_EQ(c.reader->read, file);
        EXPECT_EQ((c.reader == in_use ? target : in_use)->read, "");
    }
    EXPECT_EQ(layer_module("bdd_tri"), nullptr);
    layer_->bdd_sel = nullptr;
    // Without a focused layer nothing is made, and it is said.
    c_layers::layer_ui = nullptr;
    print_probe probe;
    load(41, file);
    EXPECT_TRUE(probe.has("no focused layer")) << joined(probe);
}

// A motion or an actor file opened without a target goes to the focused
// layer's module with its type: a scene module (animated or static) takes
// neither, so it keeps its file and tries no load.
TEST_F(DataTypeActions, AMotionOrActorFileIsRefusedByTheLayersSceneModule)
{
    const std::string scene = user_ + "/scene.fbx";
    std::ofstream(scene) << "x\n";
    const std::string motion = user_ + "/walk.trc";
    std::ofstream(motion) << "PathFileType\t4\t(X/Y/Z)\twalk.trc\n";
    const std::string actor = user_ + "/walk.gyp";
    std::ofstream(actor) << "actor walk\n";
    struct module_case {
        C_PCHAR module;
        std::function<o_str*(c_obj_ui*)> file;
    } const modules[] = {
        {"bdd_fbx", [](c_obj_ui* m) { return &dynamic_cast<c_bdd_fbx&>(*m).filename; }},
        {"bdd_mesh_static", [](c_obj_ui* m) { return &dynamic_cast<c_bdd_mesh_static&>(*m).filename; }},
    };
    struct file_case {
        INT32 type;
        std::string file;
    } const files[] = {{42, motion}, {57, actor}};
    for (const module_case& c : modules) {
        SCOPED_TRACE(c.module);
        c_obj_ui* module = layer_->get_sub_obj_of(c_factory_base::get_factory_by_name(c.module));
        ASSERT_NE(module, nullptr);
        layer_->bdd_sel = module;
        // Its file, given as a scene file is.
        load(102, scene, module);
        const std::string held = c.file(module)->c_str();
        ASSERT_NE(held.find("scene.fbx"), std::string::npos) << held;
        for (const file_case& f : files) {
            SCOPED_TRACE(f.type);
            print_probe probe;
            load(f.type, f.file);
            EXPECT_EQ(std::string(c.file(module)->c_str()), held);
            EXPECT_FALSE(probe.has("Loading FBX file")) << joined(probe);
            EXPECT_FALSE(probe.has("not implemented")) << joined(probe);
        }
    }
    layer_->bdd_sel = nullptr;
}

// Bank slots and items: the chosen images read into the 2D bank from its
// current slot on, a bank image written as C source (nothing for a slot
// outside the bank), a volume written and read back, the height map of the
// old tube, the chosen font and movie naming the current item of the font
// and video banks.
TEST_F(DataTypeActions, BankSlotsItemsAndImageSources)
{
    bank_2d_nb = 2;
    bank_2d_size = 4;
    bind_img_banks_create();
    // The image readers that the program's start gives the image layer.
    c_img_2d::c_init();
    struct reader_back {
        img_read_3d_fn saved = img_read_3d_reader;
        ~reader_back() { img_read_3d_reader = saved; }
    } const reader_kept;
    volume_files_plug();
    ASSERT_NE(bind_img_2d, nullptr);
    ASSERT_NE(bind_img_2d->bind_ui, nullptr);
    const std::string a = picture("a", 3, 10);
    const std::string b = picture("b", 5, 20);

    bind_img_2d->bind_ui->set_cur(2);
    load(0, a + ";" + b);
    ASSERT_NE(bind_img_2d->img_at(2), nullptr);
    ASSERT_NE(bind_img_2d->img_at(3), nullptr);
    EXPECT_EQ(bind_img_2d->img_at(2)->width, 3);
    EXPECT_EQ(bind_img_2d->img_at(3)->width, 5);
    EXPECT_EQ(bind_img_2d->img_at(4), nullptr);
    load(0, a);
    EXPECT_EQ(bind_img_2d->img_at(2)->width, 3);

    struct source_case {
        INT32 slot;
        const char* file;
        bool written;
        const char* says;
    } const sources[] = {
        {2, "pixels.cpp", true, "Saved image of texture 2"},
        {8, "high.cpp", false, "index too high, maximum is"},
        {-2, "low.cpp", false, "index too low, start at 0, and -1 for cur"},
    };
    for (const source_case& c : sources) {
        SCOPED_TRACE(c.file);
        bind_img_2d->bind_ui->set_cur(c.slot);
        print_probe probe;
        save(60, user_ + "/" + c.file);
        EXPECT_EQ(fs::exists(user_ + "/" + c.file), c.written);
        EXPECT_TRUE(probe.has(c.says)) << joined(probe);
        EXPECT_FALSE(fs::exists(user_ + "/" + c.file + ".cpp")) << "the chosen name is kept";
    }
    EXPECT_NE(text_of(user_ + "/pixels.cpp").find("#define\tIMG_X\t3\n"), std::string::npos)
        << text_of(user_ + "/pixels.cpp");

    // A volume saved from the 3D bank's current slot and read back into
    // another slot.
    ASSERT_NE(bind_img_3d, nullptr);
    ASSERT_NE(bind_img_3d->bind_ui, nullptr);
    c_img_3d* volume = bind_img_3d->get_or_create(1);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(volume->set_format_and_alloc(4, 4, 2, qvk::RED_INT8, "test"), 0);
    for (UINT32 i = 0; i < volume->data_size; i++)
        volume->data[i] = static_cast<UINT8>(i);
    bind_img_3d->bind_ui->set_cur(1);
    save(101, user_ + "/cube.vtk");
    ASSERT_TRUE(fs::exists(user_ + "/cube.vtk"));
    EXPECT_FALSE(fs::exists(user_ + "/cube.vtk.vtk"));
    bind_img_3d->bind_ui->set_cur(0);
    load(1, user_ + "/cube.vtk");
    c_img_3d* back = bind_img_3d->img_at(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 4);
    EXPECT_EQ(back->depth, 2);
    ASSERT_GE(back->data_size, 32u);
    EXPECT_EQ(back->data[31], 31);

    // The old tube reads the height map; an image that can't be read leaves
    // the one it has.
    load(3, a);
    auto* tube = dynamic_cast<c_bdd_tube*>(layer_module("bdd_tube"));
    ASSERT_NE(tube, nullptr);
    ASSERT_NE(tube->height_map_image, nullptr);
    EXPECT_EQ(tube->height_map_image->width, 3);
    EXPECT_STREQ(tube->Height_map.c_str(), a.c_str());
    // The sections are made again for the map: new serial numbers.
    ASSERT_EQ(tube->sections.size(), static_cast<size_t>(tube->Lego_Nb) + 1);
    const INT32 serial_before = tube->sections[0].serial;
    load(3, a);
    ASSERT_EQ(tube->sections.size(), static_cast<size_t>(tube->Lego_Nb) + 1);
    EXPECT_EQ(tube->sections[0].serial, serial_before + tube->Lego_Nb + 1);
    {
        print_probe probe;
        load(3, user_ + "/none.tga");
        EXPECT_TRUE(probe.has("can't read the height map")) << joined(probe);
    }
    ASSERT_NE(tube->height_map_image, nullptr);
    EXPECT_EQ(tube->height_map_image->width, 3);
    EXPECT_STREQ(tube->Height_map.c_str(), a.c_str());

    ASSERT_EQ(font_bind_create(), 0);
    font_bank->set_cur(3);
    load(69, "/fonts/serif.ttf");
    EXPECT_STREQ(font_bank_file(3), "/fonts/serif.ttf");

    // The video bank as start-up makes it.
    c_bind* saved_video = g_video_bind;
    g_video_bind = c_bind_abstract::new_bank("video_bind");
    ASSERT_NE(g_video_bind, nullptr);
    g_video_bind->set(512, "Video Bind", "video_bind", 16, true, true);
    g_video_bind->set_cur(40);
    load(70, "/movies/sea.mp4");
    EXPECT_STREQ(g_video_bind->items[40].c_str(), "/movies/sea.mp4");
    g_video_bind = saved_video;
}

// A start-up bank deleted (a script may delete it) reads as none from then
// on: the video file chosen after names no item of a deleted bank.
TEST_F(DataTypeActions, AStartBankDeletedReadsAsNone)
{
    const struct {
        const char* name;
        decltype(g_video_bind)* bank;
    } banks[] = {
        {"text_bind", &g_text_bind},
        {"video_bind", &g_video_bind},
    };
    for (const auto& c : banks) {
        c_bind* saved = *c.bank;
        *c.bank = c_bind_abstract::new_bank(c.name);
        ASSERT_NE(*c.bank, nullptr) << c.name;
        c_bind* made = *c.bank;
        delete made;
        EXPECT_EQ(*c.bank, nullptr) << c.name;
        *c.bank = saved;
    }
    c_bind* saved_video = g_video_bind;
    g_video_bind = c_bind_abstract::new_bank("video_bind");
    ASSERT_NE(g_video_bind, nullptr);
    c_bind* made = g_video_bind;
    delete made;
    load(70, "/movies/lake.mp4");
    EXPECT_EQ(g_video_bind, nullptr);
    g_video_bind = saved_video;
}

// The saves of the snapshot taken when the save was asked for (written
// under the chosen name, then freed, also when no name came), of the
// focused layer, and of its current deformer alone.
TEST_F(DataTypeActions, SnapshotLayerAndOneDeformerSaves)
{
    struct snapshot_case {
        const char* name;
        bool written;
    } const snapshots[] = {{"shot.tga", true}, {"", false}};
    size_t shots_before = 0;
    for (const snapshot_case& c : snapshots) {
        SCOPED_TRACE(c.name);
        c_img_2d* image = new c_img_2d();
        image->set_format_and_alloc(4, 2, qvk::RGB_INT8, "test");
        for (UINT32 i = 0; i < image->data_size; i++)
            image->data[i] = 200;
        data_request_save.snapshot = image;
        save(2, c.name[0] ? user_ + "/" + c.name : std::string());
        EXPECT_EQ(data_request_save.snapshot, nullptr) << "freed with the save";
        const size_t shots = files_starting(user_, "shot").size();
        EXPECT_EQ(shots, shots_before + (c.written ? 1u : 0u));
        shots_before = shots;
    }
    const std::vector<std::string> shots = files_starting(user_, "shot");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(fs::path(shots[0]).stem().string(), "shot") << shots[0];
    EXPECT_GT(fs::file_size(shots[0]), 4u * 2u * 3u);

    layer_->comment.set("saved by hand");
    save(35, user_ + "/one.layer");
    EXPECT_NE(text_of(user_ + "/one.layer").find("saved by hand"), std::string::npos);

    layer_->def_node = c_obj_ui::obj_new<c_def_node>(layer_);
    ASSERT_NE(layer_->def_node, nullptr);
    auto* deformer = static_cast<env_test::stand_in*>(add_class("deformer_stand_in", "def")->create_obj());
    ASSERT_NE(deformer, nullptr);
    deformer->value = 41;
    // Each save of one deformer says first that it is not implemented, with
    // or without a current deformer to write.
    struct one_deformer_case {
        const char* file;
        INT32 current;
        bool written;
    } const one_deformer[] = {{"none.def", -1, false}, {"bend.def", 0, true}};
    for (const one_deformer_case& c : one_deformer) {
        SCOPED_TRACE(c.file);
        if (c.current >= 0 && layer_->def_node->deformer_count() == 0)
            layer_->def_node->insert_deformer(0, deformer);
        layer_->def_node->index_cur = c.current;
        // The same line twice in a row is said once and counted otherwise.
        print_repeats_reset();
        print_probe probe;
        save(8, user_ + "/" + c.file);
        EXPECT_EQ(probe.count("save one deformer not implemented"), 1) << joined(probe);
        EXPECT_EQ(fs::exists(user_ + "/" + c.file), c.written);
    }
    EXPECT_NE(text_of(user_ + "/bend.def").find("41"), std::string::npos) << text_of(user_ + "/bend.def");
}
