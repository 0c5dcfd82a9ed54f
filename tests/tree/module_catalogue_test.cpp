// The module catalogue as the program registers it (bdd_plug): every class
// of the GL, hardware, special, image, point, simulation, sound and curve
// folders is found by its registry name with its description (category,
// label, short name, sub menu and second name), is created and
// destroyed by name through its factory, and a new object holds what its
// creation establishes; every module class gives its own answer to the
// module base's class query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/gl/gl_modules.h"
#include "bdd/hardware/hardware_modules.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/simulation_modules.h"
#include "bdd/sound/sound_modules.h"
#include "files/pref/pref.h"
#include "object/factory.h"
#include "tree/class_row_check.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "net/net_link_modules.h"
#include "tree/bdd_plug.h"

namespace {

// Every class this catalogue adds or completes.
const class_row classes[] = {
    // GL and scene
    {"bdd_draw_instance", "bdd", "Draw instanced", "draw_instance", "GOL", nullptr},
    {"bdd_fbx", "bdd", "FBX file with animation", "bdd_fbx", "Test", nullptr},
    {"bdd_mesh_static", "bdd", "FBX file", "bdd_mesh_static", "Test", nullptr},
    {"bdd_gl_part", "bdd", "GL Part", "bdd_gl_part", "Point", nullptr},
    {"bdd_opencl_part", "bdd", "OpenCL Part", "bdd_opencl_part", "Point", nullptr},
    {"bdd_clear_screen", "bdd", "Clear screen", "bdd_clear_screen", "Render", nullptr},
    {"bdd_tobrin", "bdd_multiple", "bdd de test pour tobrin", "bdd_tobrin", "Test", nullptr},
    {"bdd_cell_draw", "bdd", "Cell Draw", "bdd_cell_draw", "UI", nullptr},
    {"bdd_ui_pref", "bdd", "UI Preference for bdd", "bdd_ui_pref", "UI", nullptr},
    // hardware
    {"emotiv", "bdd", "Emotiv", "emotiv", "Hardware", nullptr},
    {"bdd_pqlabs", "bdd", "PQLabs", "bdd_pqlabs", "Hardware", nullptr},
    {"bdd_yocto", "bdd", "Yocto Puce", "bdd_yocto", "Hardware", nullptr},
    {"ir_touch", "bdd", "IRTouch", "ir_touch", "Hardware", nullptr},
    {"bdd_kramer_p2k", "bdd", "Kramer protocol 2000", "bdd_kramer_p2k", "Hardware", nullptr},
    {"bdd_lumio", "bdd", "Lumio Dual Touch", "bdd_lumio", "Hardware", nullptr},
    {"bdd_pjlink", "bdd", "PJLink protocol", "bdd_pjlink", "Hardware", nullptr},
    {"bdd_touchco", "bdd", "Touch CO", "bdd_touchco", "Hardware", nullptr},
    // special, link
    {"bdd_morvessa", "bdd", "Morvessa", "bdd_morvessa", "Special", nullptr},
    {"bdd_spout2", "bdd", "Spout2", "spout2", "Special", nullptr},
    {"bdd_vicon", "bdd", "Vicon", "bdd_vicon", "Special", nullptr},
    {"bdd_web", "bdd", "Web Browser", "bdd_web", "Special", nullptr},
    {"bdd_dll", "bdd", "External Dll", "bdd_dll", "Special", nullptr},
    {"bdd_watchdog", "bdd", "Watchdog", "bdd_watchdog", "Special", nullptr},
    {"bdd_quandrel", "bdd", "quandrel navigation", "bdd_quandrel", "Special", nullptr},
    {"bdd_ffgl", "bdd", "FreeFrame Plugin", "FreeFrame", "Special", nullptr},
    {"bdd_layer_selector", "bdd", "Layer Selector", "bdd_layer_selector", "To Sort", nullptr},
    {"bdd_signature", "bdd", "Signature", "bdd_signature", "Internal", nullptr},
    {"bdd_time_watcher", "bdd", "Time Watcher", "bdd_time_watcher", "Internal", nullptr},
    {"bdd_artnet", "bdd", "ArtNet link", "bdd_artnet", "Com", nullptr},
    {"bdd_serial", "bdd", "Serial link", "bdd_serial", "Com", nullptr},
    {"bdd_smtp", "bdd", "Smtp", "smtp", "Net", nullptr},
    {"bdd_uniview", "bdd_multiple", "bdd for uniview interactive floor", "bdd_uniview", "Hardware", nullptr},
    // image
    {"bdd_img_cv_back_segm", "bdd_img", "Image OpenCV Background Segmentation", "bdd_img_cv_back_segm",
     "Image", nullptr},
    {"bdd_img_cv_writer", "bdd_img", "Image OpenCV Video Writer", "bdd_img_cv_writer", "Image", nullptr},
    {"bdd_img_cv_stereo", "bdd_img", "Image OpenCV Stereo", "bdd_img_cv_stereo", "Image", nullptr},
    {"bdd_img_erode_dilate", "bdd_img", "Image Erode Dilate", "bdd_img_erode_dilate", "Image", nullptr},
    {"bdd_img_face_tracker", "bdd_img", "Image Face Tracker", "bdd_img_face_tracker", "Image", nullptr},
    {"bdd_img_gene", "bdd", "Image generator blank", "image_generator", "Image", nullptr},
    {"bdd_img_mediapipe", "bdd_img", "Mediapipe Tracking", "bdd_img_mediapipe", "Image", nullptr},
    {"bdd_img_opencv", "bdd_img", "Image OpenCV", "bdd_img_opencv", "Image", nullptr},
    {"bdd_img_send", "bdd_img", "Image Sender", "bdd_img_send", "Image", nullptr},
    {"bdd_img_smooth", "bdd_img", "Image Smooth", "bdd_img_smooth", "Image", nullptr},
    {"bdd_img_substrate", "bdd", "Image Substrate", "image_substrate", "Image", nullptr},
    {"bdd_tex_copy", "bdd", "Texture Copy", "bdd_tex_copy", "Image", nullptr},
    {"bdd_img_opencl", "bdd_img", "Image OpenCL", "bdd_img_opencl", "Image", nullptr},
    {"bdd_feedback", "bdd", "Feedback", "feedback", "Image", nullptr},
    {"bdd_img_analyse", "bdd_img_base", "Image analyse", "image_analyse", "Image", nullptr},
    {"bdd_img_cv_mix", "bdd_img", "Image OpenCV Mix", "bdd_img_cv_mix", "Image", nullptr},
    // point and particle
    {"bdd_stroke", "bdd_multiple", "Strokes", "bdd_stroke", "Point", nullptr},
    {"bdd_voxel", "bdd_multiple", "Voxel", "voxel", "Point", nullptr},
    {"bdd_mocap", "bdd_multiple", "Motion Capture", "mocap", "Point", nullptr},
    {"bdd_particle", "bdd_multiple", "Particle", "part", "Point", nullptr},
    {"bdd_point", "bdd_multiple", "Points", "bdd_point", "Point", nullptr},
    {"bdd_point_network", "bdd_multiple", "Point Network 2003", "bdd_point_network", "Point", nullptr},
    {"bdd_point_network_2003tm", "bdd_multiple", "Network Tal Merrow 2003", "bdd_point_network_2003tm",
     "Special", nullptr},
    {"bdd_dravik_2003tm", "bdd_multiple", "Bdd Tal Merrow 2003", "bdd_dravik_2003tm",
     "Special", "Avec Dravik 2003tm"},
    {"bdd_array", "bdd_multiple", "Array", "bdd_array", "To Sort", nullptr},
    {"bdd_boxes", "bdd_multiple", "Boxes", "bdd_boxes", "UI", nullptr},
    // simulation
    {"bdd_fluid", "bdd_multiple", "Fluid Ivo Marsk", "bdd_fluid", "Point", nullptr},
    {"bdd_flex", "bdd", "Flex Simulation", "bdd_flex", "Simulation", nullptr},
    {"bdd_boid", "bdd_multiple", "Boid", "boid", "Point", nullptr},
    {"master_boid", "obj_ui", "Master Boid", "master_boid", nullptr, nullptr},
    {"bdd_bullet", "bdd_multiple", "Bullet", "bdd_bullet", "Experimental", nullptr},
    {"bdd_cell_automata", "bdd_uvw", "3D Cell Automata", "bdd_cell_automata", "Experimental", nullptr},
    {"bdd_velunar", "bdd", "Velunar", "bdd_velunar", "Experimental", nullptr},
    // sound and speech
    {"bdd_whisper", "bdd", "AI Speech to Text", "bdd_whisper", "AI", nullptr},
    {"bdd_snd_synth_spectrum", "bdd_multiple", "Sound Spectrum Synthezier", "bdd_snd_synth_spectrum",
     "Sound", "Sound Synth Spectrum"},
    {"bdd_snd_wave", "bdd", "Sound Wave", "bdd_snd_wave", "Sound", nullptr},
    {"bdd_sound", "bdd_multiple", "sound visualization", "bddsound", "Sound", nullptr},
    // curve and UI
    {"bdd_curve_3d", "bdd_multiple", "Curve 3d", "bdd_curve_3d", "UI", nullptr},
    {"bdd_grid_adjustable", "bdd_uvw", "Adjustable Grid", "grid_adjustable", "UI", nullptr},
    {"control_key", "obj_ui", "Control Key", "control_key", nullptr, nullptr},
    {"bdd_tree", "bdd_multiple", "Tree", "bdd_tree", "qvkTest", nullptr},
};

class ModuleCatalogue : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // As the program start plugs them.
        bdd_plug();
        net_link_modules_plug();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    // A new object of that registry name; the caller deletes it.
    static c_obj_ui* make(const char* registry)
    {
        c_factory_base* f = c_factory_base::get_factory_by_name(registry);
        return f ? f->create() : nullptr;
    }
};

// The classes that answer yes to the module class query besides the u,v
// grid modules (every class of the "bdd_uv" family).
const char* const class_flag_yes[] = {
    "bdd_img_face_tracker", "bdd_img_mediapipe", "bdd_img_gene",     "bdd_img_substrate",
    "bdd_point_network",    "bdd_dravik_2003tm", "bdd_point_network_2003tm",
    // a new primitive is a box, whose drawing gives texture coordinates
    "bdd_gene",
};

bool class_flag_listed(const c_factory_base* f)
{
    return std::any_of(std::begin(class_flag_yes), std::end(class_flag_yes),
                       [f](const char* name) { return std::strcmp(name, f->class_name.c_str()) == 0; });
}

}  // namespace

TEST_F(ModuleCatalogue, EveryClassRegistersItsDescriptionAndIsMadeAndDestroyedByName)
{
    print_probe probe;
    for (const class_row& c : classes)
        expect_class_registered_and_made(c);
    EXPECT_EQ(probe.count("not implemented"), 0);
    EXPECT_EQ(probe.count("should not exist"), 0);
}

// A new mix function is a fractal sum in 2D along Z with one harmonic, gain
// and bias 0.5 and the output range 0 to 1; gain and bias clamp to their
// limits.
TEST_F(ModuleCatalogue, MixFunctionStartsAsAFractalSumAndClampsGainAndBias)
{
    c_obj_ui* obj = c_factory_base::create_obj_by_cid("fn_3d");
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->get_class_label(), "Mix function 3D");
    EXPECT_STREQ(obj->get_file_ext(), "fn3d");
    ASSERT_EQ(obj->_params.nb, 37);
    const struct {
        const char* row;
        const char* text;
    } starts[] = {{"type", "Fractal sum"}, {"dim", "2D"}, {"axe", "Z"}, {"harm", "1"}, {"gain", "0.5"},
                  {"bias", "0.5"},         {"output_min", "0."}, {"output_max", "1."}, {"axe_freq", "1."},
                  {"output_curve", "raw"}};
    for (const auto& s : starts) {
        c_param* p = obj->_params.get_param_by_name(s.row);
        ASSERT_NE(p, nullptr) << s.row;
        o_str text;
        p->get_value_as_str(text);
        EXPECT_STREQ(text.c_str(), s.text) << s.row;
    }
    c_param* gain = obj->_params.get_param_by_name("gain");
    c_param* bias = obj->_params.get_param_by_name("bias");
    gain->set_value_num_from_double(0);
    bias->set_value_num_from_double(1);
    EXPECT_EQ(*static_cast<FLOAT32*>(gain->value), 0.00001f);
    EXPECT_EQ(*static_cast<FLOAT32*>(bias->value), 0.99999f);
    delete obj;
}

// What a new object holds, and what its destruction leaves, for the classes
// whose creation establishes more than their rows.
TEST_F(ModuleCatalogue, NewObjectsHoldWhatTheirCreationEstablishes)
{
    auto made = [](const char* name) { return c_factory_base::create_obj_by_cid(name); };

    auto* yocto = static_cast<c_bdd_yocto*>(made("bdd_yocto"));
    ASSERT_NE(yocto, nullptr);
    EXPECT_EQ(yocto->last_time, 3.4028234663852886e38);
    EXPECT_EQ(yocto->opened, 0);
    delete yocto;

    auto* net = static_cast<c_bdd_point_network*>(made("bdd_point_network"));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->table.size() * sizeof(INT32), 131072u);
    for (INT32 v : net->table)
        ASSERT_EQ(v, -1);
    delete net;

    auto* grid = static_cast<c_bdd_morvessa*>(made("bdd_morvessa"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->width, 9);
    EXPECT_EQ(grid->height, 9);
    EXPECT_EQ(grid->size, 81);
    ASSERT_NE(grid->grid, nullptr);
    EXPECT_EQ(grid->selected, -1);
    delete grid;

    auto* lumio = static_cast<c_bdd_lumio*>(made("bdd_lumio"));
    ASSERT_NE(lumio, nullptr);
    EXPECT_EQ(lumio->device, nullptr);
    EXPECT_FALSE(lumio->touch_present[0]);
    EXPECT_FALSE(lumio->touch_present[1]);
    EXPECT_EQ(lumio->touches[1].contour.precision, 0.001f);
    delete lumio;

    auto* quandrel = static_cast<c_bdd_quandrel*>(made("bdd_quandrel"));
    ASSERT_NE(quandrel, nullptr);
    EXPECT_EQ(quandrel->last_time, 3.4028234663852886e38);
    EXPECT_EQ(quandrel->channel_cached, -1);
    EXPECT_TRUE(quandrel->module_form);
    delete quandrel;

    auto* fluid = static_cast<c_bdd_fluid*>(made("bdd_fluid"));
    ASSERT_NE(fluid, nullptr);
    EXPECT_EQ(fluid->last_time, 3.4028234663852886e38);
    EXPECT_EQ(fluid->solver, nullptr);
    delete fluid;
}

// The process-wide pointers of the cell-drawing, UI-preference and watchdog
// modules: set by the module, cleared only by the module they name.
TEST_F(ModuleCatalogue, ProcessWidePointersAreClearedOnlyByTheirModule)
{
    c_obj_ui* first = c_factory_base::create_obj_by_cid("bdd_cell_draw");
    c_obj_ui* second = c_factory_base::create_obj_by_cid("bdd_cell_draw");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->update();
    EXPECT_EQ(pref_links.cell_draw, first);
    delete second;
    EXPECT_EQ(pref_links.cell_draw, first) << "another module's end leaves it";
    delete first;
    EXPECT_EQ(pref_links.cell_draw, nullptr);

    // The UI colours: the default object is the preferences' link; a module
    // of the tree is only the current object, from its update on.
    c_bdd_ui_pref* global = c_bdd_ui_pref::get_global();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(pref_links.bdd_ui_pref, global);
    c_obj_ui* pref = c_factory_base::create_obj_by_cid("bdd_ui_pref");
    ASSERT_NE(pref, nullptr);
    EXPECT_EQ(pref_links.bdd_ui_pref, global) << "a module of the tree leaves the link";
    pref->update();
    EXPECT_EQ(c_bdd_ui_pref::cur, pref);
    delete pref;
    EXPECT_EQ(pref_links.bdd_ui_pref, global);
    EXPECT_EQ(c_bdd_ui_pref::cur, nullptr);
    delete global;
    EXPECT_EQ(pref_links.bdd_ui_pref, nullptr);
    EXPECT_EQ(c_bdd_ui_pref::global_pref, nullptr);

    c_obj_ui* dog = c_factory_base::create_obj_by_cid("bdd_watchdog");
    c_obj_ui* other = c_factory_base::create_obj_by_cid("bdd_watchdog");
    dog->update();
    delete other;
    EXPECT_EQ(c_bdd_watchdog::cur, dog);
    delete dog;
    EXPECT_EQ(c_bdd_watchdog::cur, nullptr);

    // An external DLL module whose DLL never loaded calls nothing of one.
    c_obj_ui* dll = c_factory_base::create_obj_by_cid("bdd_dll");
    ASSERT_NE(dll, nullptr);
    EXPECT_EQ(static_cast<c_bdd_dll*>(dll)->library, nullptr);
    delete dll;
}

// The module base's yes/no class query asked of a new object of every module
// class the program registers: the grid modules, the face and MediaPipe
// trackers, the image generator and substrate, the point network and the
// names ring and its network answer yes; every other class keeps the base's
// no.
TEST_F(ModuleCatalogue, EveryModuleClassGivesItsOwnClassFlag)
{
    std::vector<c_factory_base*> classes;
    c_factory_base::collect_concrete_by_name("bdd", classes);
    ASSERT_GT(classes.size(), 100u);
    for (const char* name : class_flag_yes) {
        c_factory_base* f = c_factory_base::get_factory_by_name(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_NE(std::find(classes.begin(), classes.end(), f), classes.end()) << name;
    }
    for (c_factory_base* f : classes) {
        SCOPED_TRACE(f->class_name.c_str());
        c_obj_ui* obj = f->create();
        ASSERT_NE(obj, nullptr);
        c_bdd* module = dynamic_cast<c_bdd*>(obj);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->get_class_flag(), f->is_a("bdd_uv") || class_flag_listed(f));
        delete obj;
    }
}
