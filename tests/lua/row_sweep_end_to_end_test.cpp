// Every row of every module class set to the values at its ends from a
// script of the real program (tests/lua/data/row_sweep.lua): each module is
// made under a layer that draws it, each row set in turn to its minimum and
// maximum, 0, -1, 2^31 - 1, -2^31 (NaN and the infinities for a real row,
// "" and a text of 100,000 bytes for a text row, an unknown name for a
// symbolic or reference row), then each value given to every row at once;
// the layer and its module are updated and drawn after each step. Then the
// objects the layer holds beside its module, which its update and draw
// reach: its own render-state nodes, the show's lights, materials and
// camera, what those nodes hold, the layer itself, and each deformer class
// in the layer's deformer node, in the same two ways. Then the first object
// of every class of the tree not swept yet, the program's own objects among
// them (the overlay, the preferences, the multiple screen, the application
// and its masters), each row alone, a frame after each step. The
// program must live through all of it: no sanitizer report, no signal, no
// frame that takes longer than a bound, and a clean exit at the end.
//
// Each run tries a seeded sample, a new seed each run, shown in the output:
// every module class, each row with two kinds of value of the seed's in
// turn, and two kinds to every row at once, each in one way:
//   QVK_ROW_SWEEP_SEED=N     repeats the run of seed N;
//   QVK_ROW_SWEEP_MODULES=M  M module classes (0: all of them);
//   QVK_ROW_SWEEP_SAMPLE=K   K kinds of value in each row and to every row
//                            at once (0: all of them, both ways);
//   QVK_ROW_SWEEP_ONLY=PAT   only the classes whose name the Lua pattern PAT
//                            matches (for instance "^bdd_img_");
//   QVK_ROW_SWEEP_LOGS=DIR   the step log and the program's log are kept
//                            there (steps.txt, log.txt);
// scripts/row_sweep.sh runs every value (the whole table).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/sweep_watch.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The classes never made, the rows never set ("class.row", or "*.row" for
// a row of that name in any class) and the values never given to a row
// ("class.row@kind", a kind of tests/lua/data/row_sweep.lua), each with why.
const struct {
    const char* name;
    const char* reason;
} leave_out[] = {
    // Loads the class is made to carry at the largest values its rows allow,
    // not stalls: seconds a frame, or gigabytes.
    {"bdd_img_proc.size_pixel_y@max", "a 4096 x 4096 picture computed pixel by pixel on the processor each frame"},
    {"bdd_img_substrate.move_nb@max", "1,048,576 crack steps drawn each frame"},
    {"bdd_img_substrate.size_pixel_x@max", "a 32768-pixel-wide picture cracked on the processor"},
    {"bdd_img_substrate.size_pixel_y@max", "a 32768-pixel-high picture cracked on the processor"},
    {"bdd_grid_adjustable.curve_nb_u@max", "a control grid 1024 points wide evaluated each frame"},
    {"bdd_grid_adjustable.curve_nb_u_new@max", "a control grid 1024 points wide evaluated each frame"},
    {"bdd_feedback.draw_nb_z@max", "128 x 128 x 128 copies of the grabbed picture drawn each frame"},
    {"bdd_cell_draw.obj_nb_u@max", "a sphere of 512 x 512 quads drawn for every object of the show each frame"},
    {"bdd_particle.nb_max@max", "4,194,304 particles, the largest pool, all made in one frame"},
    {"bdd_flex.particle_nb_max@max", "2^28 particles: buffers of 3 GB each (a buffer is refused past 4 GB)"},
    {"bdd_flex.spring_nb_max@max", "2^31 springs: buffers of gigabytes (a buffer is refused past 4 GB)"},
    {"bdd_flex.triangle_nb_max@max", "2^28 triangles: buffers of gigabytes (a buffer is refused past 4 GB)"},
    {"bdd_flex.rigid_nb_max@max", "2^31 rigid bodies: buffers of gigabytes (a buffer is refused past 4 GB)"},
    {"bdd_flex.rigid_index_nb_max@max", "2^28 rigid indices: buffers of gigabytes (a buffer is refused past 4 GB)"},
    // Of the show's objects beside the layer's module: those its update and
    // draw do not reach, and the rows that reach hardware.
    {"layers", "a group: its update and draw are the frame's, not its layer's (the group sweep's)"},
    {"traxs", "a group's, with its traxs: updated by the group's draw, not by its layer's update"},
    {"cameras", "a group's: chosen by the group's draw, not by its layer's update"},
    {"layer.use_tex_video", "the layer's video texture opens a capture device"},
    // Of the program's own objects: the rows that end or restart the
    // program, or power the machine down, which is what they are for.
    {"app.quit_trig", "quits the program"},
    {"app.quit_no_save_trig", "quits the program"},
    {"app.quit_no_shutdown_trig", "quits the program"},
    {"app.restart_trig", "starts the program again"},
    {"app.shutdown_allow", "lets a quit power the machine down (never in tests)"},
    {"app.force_shutdown", "powers the machine down at the quit (never in tests)"},
    {"app.force_shutdown_reboot", "reboots the machine at the quit (never in tests)"},
    {"app.print_trig", "sends the view to the printers"},
    {"app.dialog_then_print_trig", "sends the view to the printers"},
    {"app.setup_then_print_trig", "sends the view to the printers"},
    {"power_master", "switches the displays and the machine's power states"},
    {"cpu.cpu_throttle_trig", "changes the machine's processor states"},
    {"*.save_trig", "writes the object's files over the show's"},
    {"*.reload_all_trig", "loads the show again under the sweep"},
    {"snap.Shoot", "asks the film's file name in a save dialog, which waits for the user's answer"},
};

// The longest a frame may take on an idle machine, in seconds (grown with
// the machine's load): a step that stalls takes minutes, the largest loads
// the classes are made for take seconds (several times more under the
// sanitizers).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double FRAME_BOUND_S = 30;
#else
constexpr double FRAME_BOUND_S = 10;
#endif
// The sweep's share of a frame, in milliseconds: most of the frame, so that
// the program's own drawing (a frame takes tens of milliseconds under the
// sanitizers) does not make the sweep wait.
constexpr int BUDGET_MS = 250;

}  // namespace

TEST(RowSweepEndToEnd, EveryRowOfEveryModuleLivesThroughTheValuesAtItsEnds)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());

    const std::string seed = sweep_env_or("QVK_ROW_SWEEP_SEED", std::to_string(std::random_device{}() % 2147483647u));
    const std::string sample = sweep_env_or("QVK_ROW_SWEEP_SAMPLE", "2");
    const std::string modules = sweep_env_or("QVK_ROW_SWEEP_MODULES", "0");
    const std::string only = sweep_env_or("QVK_ROW_SWEEP_ONLY", "");
    const std::string values = std::atoi(sample.c_str()) > 0 ? sample + " kinds of value" : "every kind of value";
    const std::string classes = std::atoi(modules.c_str()) > 0 ? modules + " module classes" : "every module class";
    std::printf("row sweep: seed %s, %s, %s (QVK_ROW_SWEEP_SEED=%s repeats this run)\n", seed.c_str(),
                classes.c_str(), values.c_str(), seed.c_str());
    std::fflush(stdout);

    // A show of two groups; the first one's layer, of no module of its own,
    // draws the modules the sweep makes.
    const std::string user = folder.user();
    write_script_draw_show(user, "OFF", "group.lua");
    write_text(user + "/group.lua", "-- nothing\n");

    const std::string steps = folder.path() + "/steps.txt";
    // The sweep starts once the show's layer is there (the show loads after
    // the first frames); the image slots 0 to 3 hold pictures, which image
    // modules take as their sources.
    std::string lua = "local group = qvk.obj.find_first_by_class_name(\"layers\")\n"
                      "local layer = group and qvk.obj.get_down_by_class_no_error(group, \"layer\")\n"
                      "if not ROWS_STEP and layer then\n"
                      "  for slot = 0, 3 do\n"
                      "    qvk.img.set_size_channel(slot, 64, 48, slot % 2 == 0 and 3 or 1)\n"
                      "    for x = 0, 63, 7 do qvk.img.set_color_xy(slot, x, (x * 5) % 48, {1, 0.5, 0.25, 1}) end\n"
                      "  end\n";
    lua += "  ROWS_LOG = " + sweep_lua_quoted(steps) + "\n";
    lua += "  ROWS_LAYER = layer\n";
    lua += "  ROWS_SEED = " + std::to_string(std::atoll(seed.c_str())) + "\n";
    lua += "  ROWS_SAMPLE = " + std::to_string(std::atoi(sample.c_str())) + "\n";
    lua += "  ROWS_MODULES = " + std::to_string(std::atoi(modules.c_str())) + "\n";
    lua += "  ROWS_BUDGET_MS = " + std::to_string(BUDGET_MS) + "\n";
    lua += "  ROWS_SHOW = true\n";
    lua += "  ROWS_TREE = true\n";
    if (!only.empty())
        lua += "  ROWS_ONLY = " + sweep_lua_quoted(only) + "\n";
    lua += "  ROWS_LEAVE_OUT = {\n";
    for (const auto& row : leave_out)
        lua += "    [" + sweep_lua_quoted(row.name) + "] = " + sweep_lua_quoted(row.reason) + ",\n";
    lua += "  }\n";
    lua += "  ROWS_STEP = dofile(" + sweep_lua_quoted(std::string(QVK_SOURCE_DIR) + "/tests/lua/data/row_sweep.lua") +
           ")\nend\nif ROWS_STEP then\n  ROWS_STEP()\nend\n";
    folder.set_script(lua);

    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());

    sweep_watch w = watch_sweep(program, steps, "ROWS", FRAME_BOUND_S);
    const std::string text = read_text(log);
    keep_sweep_logs(sweep_env_or("QVK_ROW_SWEEP_LOGS", ""), steps, log, "steps.txt");
    const std::string culprit = "the last step: " + (w.last_step.empty() ? sweep_last_line(w.step_log) : w.last_step) +
                                "\n(seed " + seed + ", QVK_ROW_SWEEP_SEED=" + seed + " repeats it)\n";
    expect_sweep_clean(w, program, text, culprit);
    // The sweep's own script ran without an error.
    EXPECT_EQ(count_of(text, "row_sweep.lua:"), 0) << tail_of(text);
    // A layer's update or draw that raised (a C++ exception through the
    // module) is a fault as well: a frame's draw would not have gone on.
    const std::string refused = "ROWS LAYER REFUSED";
    for (size_t at = w.step_log.find(refused), shown = 0; at != std::string::npos && shown < 5;
         at = w.step_log.find(refused, at + 1), shown++) {
        const size_t step = w.step_log.rfind('\n', w.step_log.rfind('\n', at) - 1);
        ADD_FAILURE() << w.step_log.substr(step + 1, w.step_log.find('\n', at) - step - 1);
    }
    // Every name of the list is a class of the program: a renamed one
    // would be swept, a gone one is a row to drop.
    const size_t at = w.step_log.find(" NOT CLASSES ");
    EXPECT_NE(at, std::string::npos) << "the sweep never said its list" << tail_of(w.step_log);
    if (at != std::string::npos) {
        EXPECT_EQ(std::atoi(w.step_log.c_str() + at + 13), 0) << w.step_log.substr(at, 400);
    }
    std::printf("row sweep: %s, %ld frames, the slowest %.2f s\n", sweep_last_line(w.step_log).c_str(), w.frames,
                w.slowest);
}

namespace {

// A module's rows set by a user script, the module drawn by a layer.
struct row_case {
    const char* name;
    const char* class_name;
    // param.set lines on the module `m` or its layer `E2E.layer` (the image
    // slots 0 to 3 hold pictures).
    const char* rows;
    // The program's line for the refused size (empty: none is printed; the
    // case is that nothing ends, corrupts or stalls the program).
    const char* line;
};

const row_case row_cases[] = {
    // Sizes computed from rows before the check that refuses them: signed
    // overflow, which ends the sanitizer build.
    {"ConeOfTheLargestGrid", "bdd_cone", "param.set(m, 'nb_u', 2^31 - 1) param.set(m, 'nb_v', 2^31 - 1)",
     "c_bdd_uv::alloc_uv() didn't got the memory for 2147483520 x 2147483520 elts"},
    {"BlockOfTheLargestFaceCounts", "bdd_face",
     "param.set(m, 'bdd_dimension', 3) param.set(m, 'bdd_nb_u', 2^31 - 1) param.set(m, 'bdd_nb_v', 2^31 - 1)\n"
     "param.set(m, 'bdd_nb_axe', 2^31 - 1) param.set(m, 'rotation_offset_z', 1)",
     ""},
    {"StereoSemiGlobalOfTheLargestBlock", "bdd_img_cv_stereo",
     "param.set(m, 'active', true) param.set(m, 'image_src', 0) param.set(m, 'image_b', 1) param.set(m, 'type', 4)\n"
     "param.set(m, 'sgbm_sad_window_size', 2^31 - 1)",
     ""},
    // A face of the most copies drawn through its layer's own multiple
    // node: 2^31 copies a frame, a hang, before the copies had the grids'
    // bound.
    {"FaceOfTheMostCopiesThroughItsLayersMultipleNode", "bdd_face",
     "param.set(E2E.layer, 'use_multiple', 2) qvk.obj.update(E2E.layer)\n"
     "param.set(qvk.obj.get_down_by_class(E2E.layer, 'multiple'), 'render', 1)\n"
     "param.set(m, 'bdd_dimension', 1) param.set(m, 'bdd_nb_axe', 2^31 - 1)",
     "c_bdd_face::draw_multiple() 2147483520 copies of the face are more than the 178956970 points a grid may hold: "
     "nothing drawn"},
    // A picture of 32768 x 32768 (4 GiB) refused by the bank: the module
    // idles. It wrote through the missing pixels a frame later, when the
    // refused image still claimed the size and the bank handed it back.
    {"SubstrateOfTheLargestPicture", "bdd_img_substrate",
     "param.set(m, 'size_pixel_x', 32768) param.set(m, 'size_pixel_y', 32768)",
     "c_bdd_img_substrate::update() can't allocate image"},
    // What the row sweep found besides.
    {"StereoSemiGlobalOfTheMostDisparities", "bdd_img_cv_stereo",
     "param.set(m, 'active', true) param.set(m, 'image_src', 0) param.set(m, 'image_b', 1) param.set(m, 'type', 4)\n"
     "param.set(m, 'sgbm_num_of_disparities', 2^31 - 1) param.set(m, 'sgbm_min_disparity', 2^31 - 1)",
     ""},
    {"GridDrawnTheMostTimes", "bdd_grid", "param.set(m, 'nb_axe', 2^31 - 1)",
     "c_bdd_uvw::draw() 16 x 16 points drawn 2147483520 times are more than the 178956970 points a grid may hold: "
     "nothing drawn"},
    {"CellAutomatonOfTheMostLayers", "bdd_cell_automata", "param.set(m, 'nb_axe', 2^31 - 1)",
     "c_bdd_cell_automata::alloc_layers() 2147483520 layers of 16 x 16 cells are more than the 178956970 cells a "
     "grid may hold: none kept"},
    {"CellAutomatonOfTheWidestLayer", "bdd_cell_automata", "param.set(m, 'nb_u', 2^31 - 1)",
     "c_bdd_cell_automata::alloc_layers() 16 layers of 2147483520 x 16 cells are more than the 178956970 cells a "
     "grid may hold: none kept"},
    {"InstancesOfTheMostVertices", "bdd_draw_instance", "param.set(m, 'vertex_nb', 2^31 - 1)", ""},
    {"VelunarOfTheMostPoints", "bdd_velunar", "param.set(m, 'modulo', 2^31 - 1)",
     "c_bdd_velunar::chords() 1 figures from 2147483520 points, growing by 2147483520, are more than the 8388608 "
     "chords of one draw: nothing drawn"},
    {"VelunarOfTheMostFigures", "bdd_velunar", "param.set(m, 'iter', 2^31 - 1) param.set(m, 'modulo', 0)",
     "c_bdd_velunar::chords() 2147483520 figures from 0 points, growing by 0, are more than the 8388608 chords of "
     "one draw: nothing drawn"},
    {"MotionCaptureOfTheMostNodes", "bdd_mocap", "param.set(m, 'nb_node', 2^31 - 1)",
     "Can't Allocate 256 frames for 2147483520 nodes"},
    {"FluidOfTheWidestGrid", "bdd_fluid", "param.set(m, 'size_x', 2^31 - 1)",
     "ofxMSAFluidSolver::reset() can't hold a grid of 1048576 x 128 cells"},
    {"WaterOfTheWidestGrid", "bdd_img_water", "param.set(m, 'size_x', 2^31 - 1)",
     "c_bdd_img_water::update() can't allocate the grids of 1048576 x 128"},
    {"WaterOfTheMostDrops", "bdd_img_water", "param.set(m, 'drop_active', true) param.set(m, 'drop_by_sec', 3e38)",
     ""},
    {"FluidOfTheLowestTimeFactor", "bdd_fluid", "param.set(m, 'time_factor', -1 / 0)", ""},
    {"ImageCropOfTheLargestFractions", "bdd_img_opencv",
     "param.set(m, 'active', true) param.set(m, 'image_src', 0) param.set(m, 'crop', true) param.set(m, 'crop_left', 3e38)\n"
     "param.set(m, 'crop_right', 3e38) param.set(m, 'crop_bottom', 0 / 0) param.set(m, 'crop_top', 3e38)",
     ""},
    {"TextureGrabOfTheLargestOffsets", "bdd_tex_copy",
     "param.set(m, 'grab_to_cpu', true) param.set(m, 'size_offset_x', 2^31 - 1) param.set(m, 'size_offset_y', 2^31 - 1)",
     ""},
    {"SoundTableOfTheMostColumns", "bdd_sound",
     "param.set(m, 'type', 6) param.set(m, 'use_max', true) param.set(m, 'col_nb', 2^31 - 1)",
     "c_bdd_sound::update() 2147483520 columns of 4 rows are more than the 268435456 values of a table: refused"},
    // A grey view asked of a two-channel picture, which OpenCV's colour
    // conversion refuses by an exception: the module says so and the
    // frames go on.
    {"SmoothInGreyOfATwoChannelPicture", "bdd_img_smooth",
     "qvk.img.set_size_channel(2, 64, 48, 2) param.set(m, 'active', true) param.set(m, 'image_src', 2)\n"
     "param.set(m, 'mono', true) param.set(m, 'image_component', 4) param.set(m, 'smooth', true)",
     "Open CV Exception : "},
    // What the sweep of the layer's own objects found.
    {"LayerImageSlotOfTheLargestBankAndOffset", "bdd_cone",
     "local l = E2E.layer param.set(l, 'bank_2d', 2^31 - 1) param.set(l, 'bind_2d', 2^31 - 1)\n"
     "param.set(l, 'bind_2d_offset', 2^31 - 1)",
     ""},
    // A deformer of the layer's node: grids of 2^26 cells (the largest
    // width, 64 high) stepped every frame, 2^31 cells (25 GB) at most
    // before.
    {"WaterDeformerOfTheWidestGrid", "bdd_cone",
     "param.set(E2E.layer, 'use_deformer', 2) qvk.obj.update(E2E.layer)\n"
     "local d = qvk.obj.create_by_cid('def_water', nil, qvk.obj.get_branch_by_class(E2E.layer, 'def_node'))\n"
     "param.set(d, 'active', true) param.set(d, 'size_x', 2^31 - 1) param.set(d, 'size_y', 64)",
     "c_def_water::update() a grid of 1048576 x 64 cells can not be held (at most 16777216 cells)"},
};

void PrintTo(const row_case& c, std::ostream* out)
{
    *out << c.name;
}

class RowValuesEndToEnd : public ::testing::TestWithParam<row_case> {};

}  // namespace

// Each row case: the module made under the layer, its rows set, the layer
// updated and drawn by the script and by the frames; the refusal's line,
// no sanitizer report, no exception through a draw, the script goes on and
// the program quits with status 0.
TEST_P(RowValuesEndToEnd, ASizeFromRowsIsRefusedWithoutOverflow)
{
    const row_case& c = GetParam();
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_script_draw_show(folder.user(), "OFF", "group.lua");
    write_text(folder.user() + "/group.lua", "-- nothing\n");
    folder.set_script(std::string("if not E2E then\n"
                                  "  local group = qvk.obj.find_first_by_class_name(\"layers\")\n"
                                  "  local layer = group and qvk.obj.get_down_by_class_no_error(group, \"layer\")\n"
                                  "  if layer then\n"
                                  "    for slot = 0, 3 do qvk.img.set_size_channel(slot, 64, 48, 3) end\n"
                                  "    for x = 0, 63 do qvk.img.set_color_xy(0, x, x % 48, {1, 1, 1, 1}) end\n"
                                  "    for x = 0, 63 do qvk.img.set_color_xy(1, x, (x + 3) % 48, {1, 1, 1, 1}) end\n"
                                  "    local m = qvk.obj.create_by_cid(\"") +
                      c.class_name +
                      "\", nil, layer)\n"
                      "    qvk.layer.set_bdd_external(layer, m)\n"
                      "    E2E = {m = m, layer = layer, frames = 0}\n"
                      "  end\n"
                      "elseif E2E.frames < 8 then\n"
                      // The rows are set once the module ran a few frames
                      // (its first updates set its state up).
                      "  E2E.frames = E2E.frames + 1\n"
                      "  if E2E.frames == 3 then\n"
                      "    local m = E2E.m\n"
                      "    " + c.rows + "\n"
                      "  end\n"
                      "  qvk.obj.update(E2E.layer)\n"
                      "  qvk.obj.draw(E2E.layer)\n"
                      // The exit is asked once: the frames that may run
                      // while the program ends print nothing more.
                      "elseif not E2E.said then\n"
                      "  E2E.said = true\n"
                      "  qvk.print('E2E after ' .. qvk.obj.get_class(E2E.m))\n"
                      "  qvk.os.exit(false, false)\n"
                      "end\n");
    EXPECT_EQ(run_to_end({binary()}, folder.start(), folder.log(), server.name(), 180), 0)
        << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    EXPECT_EQ(sanitizer_report(log), "") << tail_of(log, 12000);
    if (*c.line) {
        EXPECT_GE(lines_with(log, c.line), 1) << tail_of(log);
    }
    EXPECT_EQ(lines_with(log, std::string("E2E after ") + c.class_name), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "C++ exception"), 0) << tail_of(log);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowValuesEndToEnd, ::testing::ValuesIn(row_cases),
                         [](const ::testing::TestParamInfo<row_case>& info) { return std::string(info.param.name); });
