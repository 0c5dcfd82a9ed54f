// The real program with a show holding a Flex Simulation layer (its own
// parameter file) and a box layer, on a system without the solver library:
// the loader reports the absent library once and nothing else does; a user
// script builds a cloth scene into the module's hosts, but without its
// solver the module stays idle: it gives no point, draws nothing beside the
// box and leaves the restart the scene asked for; the script saves the
// module's parameters and quits, and a second start loads and saves them
// again unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Before the X headers of the window helpers, whose macros clash with the
// parameter types.
#include "bdd/simulation/bdd_flex.h"
#include "object/param.h"

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

int bright_pixels(display_connection& x, Window window)
{
    int w = 0, h = 0;
    const std::vector<unsigned long> image = x.pixels(window, w, h);
    int n = 0;
    for (unsigned long p : image)
        n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    return n;
}

// The rows of a parameter file ("name = value ;" lines).
std::vector<std::string> rows_of(const std::string& text)
{
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find(" = ") != std::string::npos)
            rows.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return rows;
}

}  // namespace

TEST(FlexEndToEnd, WithoutTheSolverTheModuleIsIdleAndTheParametersSurviveSaveAndReload)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string build_now = user + "/build.now", quit_now = user + "/quit.now";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/fx/default\" ;\n\t}\n");
    const std::string show = user + "/shows/fx";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n"
                                              "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"Flex Simulation\" ;\n\t}\n");
    const std::string module_file = show + "/grp/fx_a.bdd_flex";
    write_text(module_file, "bdd_flex ( Version 0 )\n\t{\n\tinit_mode = \"Lua\" ;\n\tradius = 0.3 ;\n"
                            "\tcollider_5 = ON ;\n\tplane_3_plane_w = 2.5 ;\n\ttime_mode = \"RealTime_Looped\" ;\n\t}\n");
    write_text(show + "/grp/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"Box\" ;\n\t}\n");
    // The script's digest: every parameter of the module's own, read by name.
    std::string names = "NAMES = {";
    INT32 named = 0;
    const c_param_def* defs = c_bdd_flex::get_param_defs();
    for (INT32 i = 0; i < c_bdd_flex::PARAM_NB; ++i) {
        const INT32 type = defs[i].type & 0xff;
        // The titles, the name and the layer's two rows ("use_model", "use_multiple").
        if (type == param_type::Group || type == param_type::Group_closed || type == param_type::Reference ||
            defs[i].name.c_str()[0] == '"')
            continue;
        names += "\"" + std::string(defs[i].name.c_str()) + "\",";
        named++;
    }
    names += "}\n";
    // On a file: a 30 x 30 sheet of particles across the view, then the
    // module's point count; on another: the digest, save the module, quit.
    folder.set_script(
        names +
        "local ok, f = pcall(qvk.obj.get_from_top_by_class, \"bdd_flex\")\n"
        "if not ok or f == nil then return end\n"
        "local function digest()\n"
        "  local t = {}\n"
        "  for _, n in ipairs(NAMES) do t[#t + 1] = tostring(param.get(f, n)) end\n"
        "  return #NAMES .. \":\" .. table.concat(t, \",\")\n"
        "end\n"
        "if not SHOWN then\n"
        "  SHOWN = true\n"
        "  qvk.print(\"E2E RADIUS \" .. param.get(f, \"radius\"))\n"
        "  qvk.print(\"E2E LOADED \" .. digest())\n"
        "end\n"
        "if not BUILT and io.open(\"" + build_now + "\") then\n"
        "  BUILT = true\n"
        "  local flex = qvk.bdd.flex\n"
        "  flex.create_begin(f)\n"
        "  flex.append_cloth_grid(f, 0, 0, 0, 1.6, 1.6, 1, 2, 0, 30, 30, true, 1, 1, false, 1, 1, false, 1, 1)\n"
        "  flex.create_end(f)\n"
        "  qvk.print(\"E2E BUILT \" .. flex.get_particle_nb(f) .. \" \" .. flex.phase_flags(true, true))\n"
        "elseif BUILT and not COUNTED then\n"
        "  LATER = (LATER or 0) + 1\n"
        "  if LATER == 10 then\n"
        "    COUNTED = true\n"
        "    qvk.print(\"E2E POINTS \" .. qvk.bdd.get_point_nb(f) .. \" RESTART \" .. tostring(param.get(f, \"restart_trig\")))\n"
        "  end\n"
        "end\n"
        "if io.open(\"" + quit_now + "\") then\n"
        // The restart the scene left asked for is a trigger: not saved.
        "  param.set(f, \"restart_trig\", false)\n"
        "  qvk.print(\"E2E SAVED \" .. digest())\n"
        "  qvk.obj.save(f, \"" + module_file + "\")\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    // The digest printed on a whole line "E2E <what> ...", or "".
    const auto digest_of = [&](const std::string& what) {
        const std::string text = read_text(log), key = "E2E " + what + " ";
        const size_t at = text.find(key);
        const size_t end = at == std::string::npos ? at : text.find('\n', at);
        return end == std::string::npos ? std::string() : text.substr(at + key.size(), end - at - key.size());
    };
    std::string saved_digest;
    std::string first_save;
    {
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        display_connection x(server.name());
        ASSERT_NE(x.get(), nullptr);
        ASSERT_TRUE(log_shows(program, log, "E2E RADIUS 0.3", 90)) << tail_of(read_text(log));
        Window win = 0;
        const auto t0 = clock_type::now();
        while ((win = x.find_program_window()) == 0) {
            ASSERT_LT(seconds_since(t0), 30) << "no window";
            sleep_ms(200);
        }
        sleep_ms(500);
        const int before = bright_pixels(x, win);
        EXPECT_GT(before, 100) << "the box layer is drawn";
        write_text(build_now, "now\n");
        ASSERT_TRUE(log_shows(program, log, "E2E POINTS ", 30)) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "E2E BUILT 900 5242880"), 1) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "E2E POINTS 0 RESTART "), 1) << tail_of(read_text(log));
        const std::string restart = read_text(log).substr(read_text(log).find("E2E POINTS 0 RESTART ") + 21, 4);
        EXPECT_TRUE(restart == "true" || restart.substr(0, 1) == "1") << restart;
        // Nothing of the scene is drawn: the window stays as the box alone.
        const int after = bright_pixels(x, win);
        EXPECT_LT(after, before + 300) << before << " -> " << after;
        write_text(quit_now, "now\n");
        EXPECT_TRUE(wait_until(program, 60, [&] { return !program.running(); }, 100)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
        const std::string text = read_text(log);
        EXPECT_EQ(count_of(text, "Trying to load library libNvFlexReleaseCUDA_x64.so"), 1) << tail_of(text);
        EXPECT_EQ(count_of(text, "LoadLibrary error : libNvFlexReleaseCUDA_x64.so"), 1) << tail_of(text);
        EXPECT_EQ(count_of(text, "libcudart"), 0) << "the CUDA runtime is tried only after the solver";
        EXPECT_EQ(count_of(text, "no particle solver"), 0) << tail_of(text);
        EXPECT_EQ(count_of(text, "Can't reset null solver"), 0) << tail_of(text);
        first_save = read_text(module_file);
        saved_digest = digest_of("SAVED");
    }
    // The file holds the rows that differ from their start values, in table order.
    const std::vector<std::string> rows = rows_of(first_save);
    const std::vector<std::string> want = {"\tinit_mode = \"Lua\" ;", "\ttime_mode = \"RealTime_Looped\" ;",
                                           "\tradius = 0.3 ;", "\tcollider_5 = ON ;", "\tplane_3_plane_w = 2.5 ;"};
    EXPECT_EQ(rows, want) << first_save;
    EXPECT_EQ(named, 385);
    ASSERT_EQ(saved_digest.rfind(std::to_string(named) + ":", 0), 0u) << saved_digest;
    // A second start loads the saved file and saves it again unchanged.
    fs::remove(build_now);
    fs::remove(quit_now);
    // The first run's log goes, so that no line of it is read for the second.
    fs::remove(log);
    {
        child_process program({binary()}, folder.start(), log, server.name());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(wait_until(program, 90, [&] { return !digest_of("LOADED").empty(); }))
            << tail_of(read_text(log));
        EXPECT_EQ(digest_of("LOADED"), saved_digest) << "every parameter reloads as it was saved";
        EXPECT_EQ(count_of(read_text(log), "E2E RADIUS 0.3"), 1);
        write_text(quit_now, "now\n");
        EXPECT_TRUE(wait_until(program, 60, [&] { return !program.running(); }, 100)) << tail_of(read_text(log));
        EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
    }
    const std::string second_save = read_text(module_file);
    EXPECT_EQ(rows_of(second_save), rows);
}
