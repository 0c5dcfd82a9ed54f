// The real program's class registry walked from a script once it runs:
// every class that a show's file or a script makes by its name is there
// from the start, the Hydra among them (made by name only, its object file
// is linked through the factory the device layer registers) and the Neat
// (whose factory is built before main, though the device start-up makes its
// two instances only for the ports the preferences name), the devices of
// the starting preferences (whose start-up steps are off by default) and
// the Triclops interface. The classes that the program itself makes on
// demand (the sound inputs, the texture units, the trax, a video texture's
// capture objects) build their factories at their first object and are
// not listed. Then a script makes every device class and the Triclops
// interface by name, as a show's file or a peer would.
#include <gtest/gtest.h>

#include <signal.h>

#include <set>
#include <sstream>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Registry names, the concrete classes only (the registry's walk gives no
// abstract one).
const char* const expected_classes[] = {
    "analog_way", "app", "bdd_algo_wux", "bdd_array", "bdd_artnet", "bdd_blob", "bdd_blob_tracking",
    "bdd_boid", "bdd_boxes", "bdd_bullet", "bdd_cell_automata", "bdd_cell_draw", "bdd_circle",
    "bdd_clear_screen", "bdd_cone", "bdd_curve_3d", "bdd_curve_edit", "bdd_datagrid", "bdd_dll",
    "bdd_dravik_2003tm", "bdd_draw_instance", "bdd_face", "bdd_fbx", "bdd_feedback", "bdd_ffgl",
    "bdd_field_gene", "bdd_flex", "bdd_fluid", "bdd_gene", "bdd_gl_part", "bdd_grid", "bdd_grid_adjustable",
    "bdd_img_analyse", "bdd_img_contour", "bdd_img_cv_back_segm", "bdd_img_cv_mix", "bdd_img_cv_multitouch",
    "bdd_img_cv_stereo", "bdd_img_cv_writer", "bdd_img_erode_dilate", "bdd_img_face_tracker", "bdd_img_gene",
    "bdd_img_gradient", "bdd_img_mediapipe", "bdd_img_opencl", "bdd_img_opencv", "bdd_img_proc",
    "bdd_img_send", "bdd_img_smooth", "bdd_img_substrate", "bdd_img_water", "bdd_kramer_p2k",
    "bdd_layer_selector", "bdd_line", "bdd_line_3d", "bdd_line_3d_master", "bdd_lumio", "bdd_mesh",
    "bdd_mesh_static", "bdd_mocap", "bdd_morvessa", "bdd_null", "bdd_opencl_part", "bdd_particle",
    "bdd_pjlink", "bdd_point", "bdd_point_network", "bdd_point_network_2003tm", "bdd_polygon", "bdd_pqlabs",
    "bdd_proj_cone", "bdd_quandrel", "bdd_serial", "bdd_signature", "bdd_smtp", "bdd_snd_synth_spectrum",
    "bdd_snd_wave", "bdd_sound", "bdd_sphere", "bdd_spout2", "bdd_stroke", "bdd_terrain", "bdd_tex2d",
    "bdd_tex_copy", "bdd_text", "bdd_time_watcher", "bdd_tobrin", "bdd_torus", "bdd_touchco", "bdd_tree",
    "bdd_tri", "bdd_tube", "bdd_tube_path", "bdd_tuio", "bdd_ui_pref", "bdd_uniview", "bdd_velunar",
    "bdd_vicon", "bdd_voronoi", "bdd_voxel", "bdd_watchdog", "bdd_web", "bdd_whisper", "bdd_yocto", "cameras",
    "clip", "color", "color_modifier", "compute_master", "control_key", "cpu", "dadozidi", "def_bdd_blob",
    "def_bdd_uv", "def_blob", "def_cartogram", "def_curve", "def_data", "def_distance_field", "def_fn",
    "def_fold", "def_image", "def_interpolate", "def_nib", "def_node", "def_panoscope", "def_path",
    "def_repulsor", "def_rot", "def_scale", "def_skew", "def_spin", "def_spiral", "def_to_sphere",
    "def_tocylinder", "def_tra", "def_turb", "def_vort", "def_vortex", "def_wall_interaction", "def_water",
    "def_wave", "def_wrap", "dir_pool", "display_info", "doremi", "emotiv", "file_master", "fn_3d", "fog",
    "gol_ui", "hydra", "img_master", "info", "ir_touch", "layer", "layers", "lenti", "light", "lights",
    "lights_switch", "lua_master", "lua_wrap", "mapping", "master_boid", "master_camera", "material",
    "materials", "mediapipe", "midi", "model", "module", "modules", "multi_screen", "multiple",
    "multitouch_master", "neat", "net", "net_link", "node_ui", "nvidia_cpl", "nvidia_cpl_screen", "nvision",
    "picking", "power_master", "pref", "pref_start", "print_master", "quandrel", "quorvelcam", "rendering",
    "root", "shader_master", "ship", "slice", "snap", "snd_master", "speed_master", "speed_ui", "stencil",
    "stereo", "tex_video", "tex_video_master", "texture_flux_master", "time_buffer_master", "traxs", "values",
    "viewport", "xps",
    "bind",
    // the devices of the starting preferences, and the Triclops interface
    "dmx", "hid", "ftdi", "joy", "glove_5DT", "toaster", "isense", "pcbird", "polhemus", "wacom", "qvkvr",
    "spaceball", "magellan", "sensor_6dof", "triclops_ui",
};

// Every device class, and the Triclops interface: each is made by its name
// from a script of the running program, as an object of that class (a
// spaceball carries the class of the six-degree-of-freedom sensor).
const struct {
    const char* name;
    const char* made_as;
} made_by_name[] = {
    {"dmx", "dmx"},
    {"hid", "hid"},
    {"ftdi", "ftdi"},
    {"joy", "joy"},
    {"glove_5DT", "glove_5DT"},
    {"toaster", "toaster"},
    {"isense", "isense"},
    {"pcbird", "pcbird"},
    {"polhemus", "polhemus"},
    {"wacom", "wacom"},
    {"qvkvr", "qvkvr"},
    {"spaceball", "sensor_6dof"},
    {"magellan", "magellan"},
    {"sensor_6dof", "sensor_6dof"},
    {"hydra", "hydra"},
    {"midi", "midi"},
    {"nvision", "nvision"},
    {"analog_way", "analog_way"},
    {"doremi", "doremi"},
    {"mediapipe", "mediapipe"},
    {"slice", "slice"},
    {"xps", "xps"},
    {"triclops_ui", "triclops_ui"},
};

}  // namespace

TEST(ClassNamesEndToEnd, EveryClassMadeByNameIsInTheRegistry)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    folder.set_script("if E2E then return end\n"
                      "E2E = true\n"
                      "local t = {}\n"
                      "for _, name in ipairs(qvk.obj.get_class_names()) do t[#t + 1] = name end\n"
                      "qvk.print(\"E2E classes \" .. table.concat(t, \" \") .. \" E2E end\")\n");
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E end", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(program.signal(SIGTERM));
    ASSERT_TRUE(program.wait(60)) << tail_of(read_text(log));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(log);
    const size_t from = text.find("E2E classes ");
    ASSERT_NE(from, std::string::npos) << tail_of(text);
    std::istringstream words(text.substr(from + 12, text.find(" E2E end", from) - from - 12));
    std::set<std::string> registered;
    for (std::string word; words >> word;)
        registered.insert(word);
    for (const char* name : expected_classes)
        EXPECT_TRUE(registered.count(name)) << name << " is not in the registry";
}

TEST(ClassNamesEndToEnd, EveryDeviceClassAndTheTriclopsInterfaceAreMadeByNameFromAScript)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"});
    std::string names;
    for (const auto& c : made_by_name)
        names += std::string(names.empty() ? "" : ", ") + "\"" + c.name + "\"";
    const std::string log = folder.log();
    ASSERT_EQ(run_script_once(folder, server.name(),
                              "for _, name in ipairs({" + names + "}) do\n"
                              "  local ok, o = pcall(qvk.obj.create_by_cid, name)\n"
                              "  if ok and o then\n"
                              "    qvk.print(\"E2E made \" .. name .. \" as \" .. qvk.obj.get_class(o) .. \".\")\n"
                              "    qvk.obj.delete(o)\n"
                              "  else\n"
                              "    qvk.print(\"E2E not made \" .. name .. \".\")\n"
                              "  end\n"
                              "end\n"),
              0)
        << tail_of(read_text(log));
    const std::string text = read_text(log);
    for (const auto& c : made_by_name) {
        const std::string line = std::string("E2E made ") + c.name + " as " + c.made_as + ".";
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << tail_of(text);
    }
    EXPECT_EQ(text.find("E2E not made"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("can't find factory"), std::string::npos) << tail_of(text);
}
