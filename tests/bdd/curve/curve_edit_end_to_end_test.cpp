// The real program with a show whose layer holds a playing curve editor on
// channel 1: a global trax reads set 1 of the editor on that channel and
// drives the module list's "module_index_end", which follows the key curve
// (2 plus the phase); a second trax triggers the environment save, which
// writes the driven row and the editor's set files beside its module file.
// In a second show the user's script logs, every frame, the editor's phase
// and an octahedron's row that a trax drives from set 1: the row follows the
// key curve frame after frame, the 2D view's phase strip is drawn with its
// cursor moving, and a second start of the saved show plays the same curve
// from the set files the program wrote. Sets drawn in automatic colours, and
// the "control->" row showing the current set's parameters to a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

TEST(CurveEditEndToEnd, PlayingEditorDrivesARowThroughATraxAndTheSaveKeepsTheSets)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit",
               "bdd_curve_edit ( Version 0 )\n\t{\n\tchannel_id = 1 ;\n\tplay = ON ;\n\tcontrol_nb = 1 ;\n\t}\n");
    // Set 1: 2 at phase 0, 1002 at phase 1000, linear.
    write_text(show + "fx_a.001.control_key", "control_key ( Version 0 )\n\t{\n\tkey_nb = 2 ;\n\t}\n");
    write_text(show + "fx_a.001.control_key_data",
               "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 2 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n"
               "\tinclude = TRUE ;\n}\n{\n\tphase = 1000 ;\n\tpos_u = 1002 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n"
               "\tafter = 0 ;\n\tinclude = TRUE ;\n}\n");
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tmodule_index_end = 9 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = CURVE ;\n"
                                          "\tChannel = 1 ;\n\tControl_id = 1 ;\n\tRound = 1 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -3 ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    const auto t0 = clock_type::now();
    std::string modules;
    EXPECT_TRUE(wait_until(quorvel, 90, [&] {
        modules = read_text(user + "/default.modules");
        return modules.find("module_index_end = 9") == std::string::npos &&
               modules.find("TraxGlo01Out") != std::string::npos;
    })) << tail_of(read_text(log));
    const double saved_at = seconds_since(t0);
    // Saved about 3.5 s in: the row followed the curve past its first value.
    const size_t at = modules.find("module_index_end = ");
    ASSERT_NE(at, std::string::npos) << modules;
    const int driven = std::stoi(modules.substr(at + 19));
    EXPECT_GE(driven, 3) << modules;
    // ... and no further than the time played (2 plus the seconds since the start).
    EXPECT_LE(driven, 3 + static_cast<int>(saved_at)) << modules;
    // The save wrote the phase set and set 1 with its keys.
    EXPECT_TRUE(wait_until(quorvel, 20, [&] { return fs::exists(show + "fx_a.000.control_key_data"); }));
    const std::string keys = read_text(show + "fx_a.001.control_key_data");
    EXPECT_NE(keys.find("\tphase = 1000 ;\n\tpos_u = 1002 ;\n"), std::string::npos) << keys;
    EXPECT_NE(read_text(show + "fx_a.001.control_key").find("key_nb = 2"), std::string::npos);
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// One frame as the user's script logs it: the editor's phase and the driven row.
struct frame_line {
    double time = 0, phase = 0, value = 0;
};

std::vector<frame_line> frames_in(const std::string& log)
{
    std::vector<frame_line> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("E2E frame ");
        frame_line f;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "E2E frame %lf %lf %lf", &f.time, &f.phase, &f.value) == 3)
            out.push_back(f);
    }
    return out;
}

// Set 1's curve: 0 at phase 0, 0.5 at 5, 1.5 at 10, linear in between.
double key_curve(double phase)
{
    if (phase <= 0)
        return 0;
    if (phase <= 5)
        return phase * 0.1;
    if (phase <= 10)
        return 0.5 + (phase - 5) * 0.2;
    return 1.5;
}

// The phase strip: its red run across one row band, and the white cursor
// point on it. Found on the row with the most red pixels.
struct strip_seen {
    int row = -1, red_first = -1, red_last = -1, white_x = -1;
};

strip_seen strip_in(display_connection& x, Window window)
{
    strip_seen s;
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    if (pixels.empty())
        return s;
    int best = 0;
    for (int y = 0; y < height; y++) {
        int reds = 0;
        for (int xx = 0; xx < width; xx++) {
            const unsigned long p = pixels[static_cast<size_t>(y) * width + xx] & 0xFFFFFF;
            reds += (p & 0x00FFFF) == 0 && (p >> 16) >= 0x30;
        }
        if (reds > best)
            best = reds, s.row = y;
    }
    if (s.row < 0)
        return s;
    for (int xx = 0; xx < width; xx++) {
        const unsigned long p = pixels[static_cast<size_t>(s.row) * width + xx] & 0xFFFFFF;
        if ((p & 0x00FFFF) == 0 && (p >> 16) >= 0x30) {
            if (s.red_first < 0)
                s.red_first = xx;
            s.red_last = xx;
        }
        if (p == 0xFFFFFF)
            s.white_x = xx;
    }
    return s;
}

// One run of the show: the script's frames while the editor plays, the
// strip seen twice a second apart, then a quit.
struct show_run {
    std::vector<frame_line> frames;
    strip_seen early, late;
    int exit_code = -1;
    std::string log_tail;
    std::string errors;  // the error lines of the log
};

// The colours of the lit runs down one column, top first: 'r', 'g', 'b'
// for a pure primary, '?' for anything else.
std::string runs_down(display_connection& x, Window window, int column_of_8)
{
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    std::string out;
    if (pixels.empty())
        return out;
    const unsigned long background = pixels[0] & 0xFFFFFF;
    const int column = width * column_of_8 / 8;
    char last = 0;
    for (int y = 0; y < height; y++) {
        const unsigned long p = pixels[static_cast<size_t>(y) * width + column] & 0xFFFFFF;
        char c = 0;
        if (p != background)
            c = p == 0xFF0000 ? 'r' : p == 0x00FF00 ? 'g' : p == 0x0000FF ? 'b' : '?';
        if (c && c != last)
            out += c;
        last = c;
    }
    return out;
}

// Five sets, each a flat line at 0.1 times its number, drawn in the
// automatic colours of a loop of three: red, green, blue, red, green.
TEST(CurveEditEndToEnd, SetsAreDrawnInTheAutomaticColours)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit",
               "bdd_curve_edit ( Version 0 )\n\t{\n\tcontrol_nb = 5 ;\n\tui_draw = ON ;\n\tui_color_auto = ON ;\n"
               "\tcolor_loop_max = 3 ;\n\tui_draw_point = OFF ;\n\t}\n");
    for (int i = 1; i <= 5; i++) {
        const std::string n = show + "fx_a.00" + std::to_string(i) + ".control_key";
        const std::string v = "0." + std::to_string(i);
        write_text(n, "control_key ( Version 0 )\n\t{\n\tkey_nb = 2 ;\n\t}\n");
        write_text(n + "_data", "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = " + v +
                                    " ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n\tinclude = TRUE ;\n}\n{\n"
                                    "\tphase = 1000 ;\n\tpos_u = " + v +
                                    " ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n\tinclude = TRUE ;\n}\n");
    }
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    std::string runs;
    EXPECT_TRUE(wait_until(quorvel, 30, [&] { return (runs = runs_down(x, x.find_program_window(), 5)) == "grbgr"; }))
        << runs << "\n" << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The user's script: every frame, the time, the editor's phase and the row
// the trax drives.
const char* const frame_script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.e then\n"
    "  E2E.m = qvk.obj.get_from_top_by_class_no_error(\"bdd_gene\")\n"
    "  E2E.e = qvk.obj.get_from_top_by_class_no_error(\"bdd_curve_edit\")\n"
    "  if not E2E.m then E2E.e = nil end\n"
    "else\n"
    "  qvk.print(string.format(\"E2E frame %.4f %.5f %.5f\", qvk.time.get_time_now(),\n"
    "    param.get(E2E.e, \"phase\"), param.get(E2E.m, \"center_x\")))\n"
    "end\n";

// The show: layer A a playing curve editor on channel 1 drawn in its 2D
// view (phase points and the current set's phase strip), layer B an
// octahedron, updated only, whose center_x global trax 1 drives from set 1
// of the editor on channel 1; global trax 4 triggers the environment save
// about 3 s in. Set 1's files are written by hand in a form the program does
// not write back ("0.0" where it writes "0").
void write_frame_show(const start_copy& folder)
{
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_B ;\n"
                                         "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(show + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit",
               "bdd_curve_edit ( Version 0 )\n\t{\n\tchannel_id = 1 ;\n\tvisu_type = \"2D\" ;\n\tplay = ON ;\n"
               "\tcontrol_nb = 1 ;\n\tui_draw = ON ;\n\t}\n");
    write_text(show + "fx_a.001.control_key", "control_key ( Version 0 )\n\t{\n\tkey_nb = 3 ;\n\t}\n");
    std::string keys = "key version(0)\n";
    const char* const key_rows[][2] = {{"0.0", "0.0"}, {"5.0", "0.50"}, {"10.0", "1.50"}};
    for (const auto& k : key_rows)
        keys += std::string("{\n\tphase = ") + k[0] + " ;\n\tpos_u = " + k[1] +
                " ;\n\tpos_v = 0.0 ;\n\tpos_axe = 0.0 ;\n\tafter = 2 ;\n\tinclude = TRUE ;\n}\n";
    write_text(show + "fx_a.001.control_key_data", keys);
    write_text(show + "fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n"
                                    "\tbdd = \"Octahedron\" ;\n\t}\n");
    write_text(show + "fx_b.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 0 TraxGlo01Out ;\n\t}\n");
    write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tsave_trig = OFF TraxGlo04Out ;\n\t}\n");
    write_text(user + "/default.01.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = CURVE ;\n"
                                          "\tChannel = 1 ;\n\tControl_id = 1 ;\n\t}\n");
    write_text(user + "/default.04.trax", "trax ( Version 0 )\n\t{\n\tActive = ON ;\n\tFn = min_TO_MAX_LINEAR ;\n"
                                          "\tOutput = FN_TRIGGER_UP ;\n\tPhase = -3 ;\n\t}\n");
    folder.set_script(frame_script);
}

// Runs the show until the editor's phase passed `phase_end`, looking at the
// strip on the way; then quits.
show_run run_frame_show(const start_copy& folder, double phase_end)
{
    show_run r;
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        return r;
    const std::string log = folder.log();
    std::remove(log.c_str());
    child_process quorvel({binary()}, folder.start(), log, server.name());
    if (!quorvel.started() || !window_seen(quorvel, server.name(), 60)) {
        r.log_tail = tail_of(read_text(log));
        return r;
    }
    display_connection x(server.name());
    wait_until(quorvel, 60, [&] {
        const std::vector<frame_line> f = frames_in(read_text(log));
        return !f.empty() && f.back().phase > 1;
    });
    r.early = strip_in(x, x.find_program_window());
    // A second and a half of phase later (the log may lag the picture).
    const std::vector<frame_line> at_early = frames_in(read_text(log));
    const double early_phase = at_early.empty() ? 0 : at_early.back().phase;
    wait_until(quorvel, 60, [&] {
        const std::vector<frame_line> f = frames_in(read_text(log));
        return !f.empty() && f.back().phase > early_phase + 1.5;
    });
    r.late = strip_in(x, x.find_program_window());
    wait_until(quorvel, 90, [&] {
        const std::vector<frame_line> f = frames_in(read_text(log));
        return !f.empty() && f.back().phase > phase_end;
    });
    double_escape_until_end(quorvel, server.name(), 20);
    r.exit_code = quorvel.exit_code();
    const std::string text = read_text(log);
    r.frames = frames_in(text);
    r.log_tail = tail_of(text);
    r.errors = unexpected_error_lines(text);
    return r;
}

// What a run of the show must show: the row read frame after frame follows
// set 1's curve at the editor's phase (the trax reads it at the phase of this
// frame or of the one before), the phase plays on from 0, and the strip is
// drawn with its cursor moving along it.
void expect_run_follows_the_curve(const show_run& r, double phase_end, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(r.exit_code, 0) << r.log_tail;
    ASSERT_GE(r.frames.size(), 20u) << r.log_tail;
    EXPECT_LT(r.frames.front().phase, 3) << "the first update restarts the phase at 0";
    EXPECT_GT(r.frames.back().phase, phase_end);
    int changes = 0, past_the_kink = 0;
    for (size_t i = 1; i < r.frames.size(); i++) {
        const frame_line& was = r.frames[i - 1];
        const frame_line& f = r.frames[i];
        ASSERT_GE(f.phase, was.phase) << "frame " << i << ": the editor plays forward";
        const double lo = key_curve(was.phase) - 1e-3, hi = key_curve(f.phase) + 1e-3;
        EXPECT_TRUE(f.value >= lo && f.value <= hi)
            << "frame " << i << " at phase " << f.phase << " (before " << was.phase << ") reads " << f.value
            << ", the curve gives " << key_curve(was.phase) << " .. " << key_curve(f.phase);
        changes += f.value != was.value;
        past_the_kink += f.phase > 5.5 && f.value > 0.55;
    }
    EXPECT_GE(changes, 10) << "the row changes frame after frame";
    EXPECT_GT(past_the_kink, 0) << "the steeper second segment is followed";
    // The strip: keys at phases 0, 5 and 10 spread over one row; the white
    // cursor at the phase, further right a second later.
    EXPECT_GE(r.early.row, 0);
    EXPECT_EQ(r.early.row, r.late.row);
    EXPECT_GT(r.early.red_last - r.early.red_first, 400) << r.early.red_first << " .. " << r.early.red_last;
    EXPECT_GT(r.early.white_x, r.early.red_first);
    EXPECT_GT(r.late.white_x, r.early.white_x + 50) << "the cursor moves with the phase";
    EXPECT_LT(r.late.white_x, r.late.red_last);
}

TEST(CurveEditEndToEnd, AScriptReadsTheDrivenRowFrameByFrameTheStripIsDrawnAndAReloadKeepsTheSets)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    {
        xvfb_server probe({"1280x1024x24"}, false, true);
        if (probe.name().empty())
            QVK_DISPLAY_MISSING("Xvfb could not be started");
    }
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    write_frame_show(folder);
    const std::string show = folder.user() + "/shows/show1/grpA/";
    const show_run first = run_frame_show(folder, 6);
    expect_run_follows_the_curve(first, 6, "the first run");
    EXPECT_NE(first.errors.find("fx_a.000.control_key_data"), std::string::npos)
        << "no phase set file by hand: " << first.errors;

    // The save about 3 s in wrote the sets in the program's own form.
    const std::string keys = read_text(show + "fx_a.001.control_key_data");
    EXPECT_NE(keys.find("\tphase = 5 ;\n\tpos_u = 0.5 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 2 ;\n"), std::string::npos)
        << keys;
    EXPECT_EQ(keys.find("0.50"), std::string::npos) << keys;
    EXPECT_TRUE(fs::exists(show + "fx_a.000.control_key_data"));
    EXPECT_NE(read_text(show + "fx_a.bdd_curve_edit").find("control_nb = 1 ;"), std::string::npos);

    // A second start loads the saved show: the same curve, read from the
    // files the program wrote.
    const show_run second = run_frame_show(folder, 6);
    expect_run_follows_the_curve(second, 6, "the reload");
    EXPECT_EQ(second.errors.find("load_do_after"), std::string::npos) << "every set file is there: " << second.errors;
    EXPECT_NE(read_text(show + "fx_a.001.control_key").find("key_nb = 3 ;"), std::string::npos);
}

// The mouse edits the current key: with the editor taking the mouse, a drag
// upward over the view raises the value of set 1's current key (its first,
// at phase 0), which the user's script reads at phase 0; after "U" (moves
// along u only) a drag up and to the right moves the key's phase, which the
// value at phase 0.5 shows, and leaves its value.
TEST(CurveEditEndToEnd, AMouseDragMovesTheCurrentKeyUnlessItsAxisIsLocked)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                    "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit",
               "bdd_curve_edit ( Version 0 )\n\t{\n\tui_intercept = ON ;\n\tcontrol_nb = 1 ;\n\t}\n");
    write_text(show + "fx_a.001.control_key", "control_key ( Version 0 )\n\t{\n\tkey_nb = 2 ;\n\t}\n");
    write_text(show + "fx_a.001.control_key_data",
               "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 0 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n"
               "\tinclude = TRUE ;\n}\n{\n\tphase = 1 ;\n\tpos_u = 1 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n"
               "\tafter = 0 ;\n\tinclude = TRUE ;\n}\n");
    folder.set_script("local m = qvk.obj.get_from_top_by_class_no_error(\"bdd_curve_edit\")\n"
                      "if m == nil then return end\n"
                      "local key = string.format(\"%.3f %.3f\", qvk.bdd.get_curve_val(m, 1, 0), "
                      "qvk.bdd.get_curve_val(m, 1, 0.5))\n"
                      "if key ~= E2E_KEY then E2E_KEY = key qvk.print(\"E2E value \" .. key) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E value 0.000 0.500\n", 90)) << tail_of(read_text(log));
    // The values at phase 0 and 0.5 of the last line.
    auto value = [&](int which) {
        const std::string text = read_text(log);
        const size_t at = text.rfind("E2E value ");
        if (at == std::string::npos)
            return 0.0;
        const std::string pair = text.substr(at + 10);
        return which == 0 ? std::stod(pair) : std::stod(pair.substr(pair.find(' ') + 1));
    };
    // A drag from the middle of the view by dx, dy pixels in 4 moves.
    auto drag = [&](int dx, int dy) {
        xdotool(server.name(), {"mousemove", "640", "512"});
        xdotool(server.name(), {"mousedown", "1"});
        for (int step = 1; step <= 4; step++) {
            xdotool(server.name(), {"mousemove", std::to_string(640 + dx * step / 4), std::to_string(512 + dy * step / 4)});
            sleep_ms(50);
        }
        xdotool(server.name(), {"mouseup", "1"});
    };
    bool raised = false;
    for (int attempt = 0; attempt < 5 && !raised; attempt++) {
        drag(0, -160);
        raised = wait_until(quorvel, 5, [&] { return value(0) > 0.05; });
    }
    ASSERT_TRUE(raised) << tail_of(read_text(log));
    // "U": the key moves along u only; the drag leaves its value.
    const double kept = value(0), middle = value(1);
    xdotool(server.name(), {"mousemove", "640", "512"});
    xdotool(server.name(), {"key", "u"});
    bool moved = false;
    for (int attempt = 0; attempt < 5 && !moved; attempt++) {
        drag(20, -160);
        moved = wait_until(quorvel, 5, [&] { return value(1) != middle; });
    }
    EXPECT_TRUE(moved) << tail_of(read_text(log));
    EXPECT_EQ(value(0), kept) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// The editor's "control->" row shows the parameters of its current set: a
// user script reads the name of the set that row is attached to, set 2 of
// three as the module file chooses it, then set 3 once the script makes that
// one current.
TEST(CurveEditEndToEnd, TheControlRowShowsTheCurrentSetsParameters)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n"
                                    "\tbdd = \"bdd_curve_edit\" ;\n\t}\n");
    write_text(show + "fx_a.bdd_curve_edit",
               "bdd_curve_edit ( Version 0 )\n\t{\n\tcontrol_nb = 3 ;\n\tcontrol_id = 2 ;\n\t}\n");
    const char* const names[] = {"first", "second", "third"};
    for (int i = 1; i <= 3; i++) {
        const std::string base = show + "fx_a.00" + std::to_string(i) + ".control_key";
        write_text(base, std::string("control_key ( Version 0 )\n\t{\n\tName = \"") + names[i - 1] + "\" ;\n\t}\n");
        write_text(base + "_data", "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 0 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n"
                                   "\tafter = 0 ;\n\tinclude = TRUE ;\n}\n");
    }
    folder.set_script("local m = qvk.obj.get_from_top_by_class_no_error(\"bdd_curve_edit\")\n"
                      "if m == nil then return end\n"
                      "local s = param.get_obj_attached(param.get_ref(m, \"control->\"))\n"
                      "local shown = s and param.get(s, \"Name\") or \"nothing\"\n"
                      "if shown ~= E2E_SHOWN then E2E_SHOWN = shown qvk.print(\"E2E shown \" .. shown) end\n"
                      "E2E_FRAMES = (E2E_FRAMES or 0) + 1\n"
                      "if E2E_FRAMES == 20 then param.set(m, \"control_id\", 3) end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    EXPECT_TRUE(log_shows(quorvel, log, "E2E shown second\n", 90)) << tail_of(read_text(log));
    EXPECT_TRUE(log_shows(quorvel, log, "E2E shown third\n", 60)) << tail_of(read_text(log));
    EXPECT_EQ(read_text(log).find("E2E shown nothing"), std::string::npos) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
