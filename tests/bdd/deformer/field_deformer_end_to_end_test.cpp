// The field deformers in the real program under an Xvfb of its own, as a
// user sets them up: a show whose layer ("Owner") holds a deformer node
// chaining a travelling wave and a turbulence over a flat grid, with the
// other field kinds beside them, switched off. The grid is drawn moving; in
// edit mode the context menu's "Deformer" > "Add" adds a Nibelungen;
// Escape twice saves the group (its bundle holds each kind's file with its
// values); started again, the show reads the same values back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/main_menu_walk.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

std::vector<unsigned long> grab(const std::string& display)
{
    display_connection x(display);
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    const Window window = x.find_program_window();
    if (window)
        pixels = x.pixels(window, width, height);
    return pixels;
}

size_t lit(const std::vector<unsigned long>& pixels)
{
    size_t n = 0;
    for (unsigned long p : pixels)
        n += p != 0;
    return n;
}

// Each kind: its class, its file's values, and a value the script reads back.
struct kind_file {
    const char* cls;
    const char* values;
    const char* param;
    const char* shown;  // the value as the script prints it
};

const kind_file kinds[] = {
    {"def_wave", "\tactive = ON ;\n\tLen = 2 ;\n\tHeight = 0.75 ;\n", "Height", "0.750"},
    {"def_turb", "\tactive = ON ;\n\tfn = \"FractalSum_Improved\" ;\n\tstrenght = 0.25 ;\n\tphase_speed = 0.5 ;\n",
     "strenght", "0.250"},
    {"def_vort", "\tfreq = 0.5 ;\n", "freq", "0.500"},
    {"def_vortex", "\tpower = 0.75 ;\n", "power", "0.750"},
    {"def_repulsor", "\ttype = \"Spherical\" ;\n", "type", "2.000"},
    {"def_panoscope", "\torigin_x = 0.25 ;\n", "origin_x", "0.250"},
    {"def_nib", "\tspiral_radius = 0.5 ;\n", "spiral_radius", "0.500"},
};

const char* const menu_labels[] = {"Deformer Wave", "Deformer_Turbulence", "Deformer Vort", "Deformer Vortex",
                                   "Deformer Repulsor", "Deformer Panoscope", "Deformer Nibelungen"};

void write_show(const std::string& user)
{
    const std::string show = user + "/shows/show1";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_A\" ;\n\tLayer_A = ON ;\n"
               "\tlua = ON ;\n\t}\n");
    write_text(show + "/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Grid\" ;\n\tuse_deformer = \"Owner\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.ren", "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(show + "/grpA/fx_a.grid", "bdd_grid ( Version 0 )\n\t{\n\tnb_u = 40 ;\n\tnb_v = 40 ;\n\t}\n");
    std::string node = "def_node ( Version 0 )\n\t{\n";
    for (size_t i = 0; i < std::size(kinds); i++) {
        char file[32];
        std::snprintf(file, sizeof file, "fx_a%02zu.def", i);
        node += std::string("\tAddFileRel \"") + file + "\" " + kinds[i].cls + " = ON ;\n";
        write_text(show + "/grpA/" + file,
                   std::string(kinds[i].cls) + " ( Version 0 )\n\t{\n" + kinds[i].values + "\t}\n");
    }
    write_text(show + "/grpA/fx_a.dfl", node + "\t}\n");
    write_text(show + "/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/deform.lua\" ;\n\t}\n");
    // The script prints the values of every deformer of the layer's node.
    std::string script = "frames = (frames or 0) + 1\nif frames == 40 then\n  local param = qvk.param or param\n"
                         "  local n = qvk.deformer.get_cur()\n"
                         "  for _, o in ipairs(qvk.obj.get_branches(n)) do\n    local c = qvk.obj.get_class(o)\n";
    for (const kind_file& k : kinds)
        script += std::string("    if c == '") + k.cls + "' then qvk.print(string.format('E2E def " + k.cls + " " +
                  k.param + " %.3f', param.get_real(o, '" + k.param + "'))) end\n";
    script += "  end\n  qvk.print('E2E def listed')\n";
    write_text(user + "/deform.lua", script + "end\n");
}

std::string values_line(const kind_file& k)
{
    return std::string("E2E def ") + k.cls + " " + k.param + " " + k.shown;
}

// The lines of the log that tell what the menus switched.
std::string switch_lines(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.find("# Switch") != std::string::npos || line.find("menu") != std::string::npos ||
            line.find("ERR") != std::string::npos)
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

}  // namespace

TEST(FieldDeformerEndToEnd, AWaveAndATurbulenceMoveAGridAndTheKindsSurviveASave)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    write_show(user);

    const std::string log = folder.log();
    {
        child_process quorvel({binary()}, folder.start(), log, display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(log_shows(quorvel, log, "E2E def listed", 60)) << tail_of(read_text(log));
        for (const kind_file& k : kinds)
            EXPECT_NE(read_text(log).find(values_line(k)), std::string::npos) << values_line(k) << "\n"
                                                                              << tail_of(read_text(log));
        // The waves travel (a wave length a second): the grid is drawn
        // elsewhere on a later frame.
        std::vector<unsigned long> first;
        ASSERT_TRUE(wait_until(quorvel, 20, [&] { return lit(first = grab(display)) > 0; })) << "nothing drawn";
        std::vector<unsigned long> later;
        EXPECT_TRUE(wait_until(quorvel, 20, [&] {
            later = grab(display);
            return !later.empty() && later != first && lit(later) > 0;
        })) << "the grid stands still";

        // Edit mode, then "Deformer" (the tenth item) > "Add" (the third) >
        // "Special" (the twelfth: the classes by registry name, a sub menu
        // where its first class would be) > "Nibelungen" (its first).
        ASSERT_TRUE(edit_mode_on(quorvel, display, log));
        const std::string wanted = std::string("# Switch ") + menu_labels[std::size(kinds) - 1] + " to Off.";
        const int switches_before = count_of(read_text(log), wanted);
        ASSERT_TRUE(main_menu_walk(quorvel, display, {10, 3, 12, 1})) << wanted;
        EXPECT_TRUE(wait_until(quorvel, 20, [&] { return count_of(read_text(log), wanted) > switches_before; }))
            << wanted << "\n" << switch_lines(read_text(log));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
    // The bundle holds each kind's file with its values.
    const std::string saved = read_text(user + "/shows/show1/grpA/fx.qvk_layers_all");
    for (const kind_file& k : kinds) {
        EXPECT_NE(saved.find(std::string(k.cls) + " ( Version 0 )"), std::string::npos) << k.cls;
        EXPECT_NE(saved.find(std::string("\t") + k.param + " = "), std::string::npos) << k.cls << "\n" << saved;
        const std::string values = k.values;
        for (size_t at = 0, end = 0; (end = values.find('\n', at)) != std::string::npos; at = end + 1)
            EXPECT_NE(saved.find(values.substr(at, end - at + 1)), std::string::npos)
                << k.cls << ": " << values.substr(at, end - at) << "\n" << saved;
    }

    const std::string log2 = folder.path() + "/log2.txt";
    child_process again({binary()}, folder.start(), log2, display);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(log_shows(again, log2, "E2E def listed", 60)) << tail_of(read_text(log2));
    for (const kind_file& k : kinds)
        EXPECT_NE(read_text(log2).find(values_line(k)), std::string::npos) << values_line(k) << "\n"
                                                                           << tail_of(read_text(log2));
    ASSERT_TRUE(double_escape_until_end(again, display, 30)) << tail_of(read_text(log2));
    EXPECT_EQ(again.exit_code(), 0) << tail_of(read_text(log2));
}
