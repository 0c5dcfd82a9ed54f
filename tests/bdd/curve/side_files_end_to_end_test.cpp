// The real program with a show whose objects keep their data in files
// beside their own parameter file: on its layers a curve set (curves 1 and
// 3), a curve editor (set 1's keys), an adjustable grid (its control points)
// and a texturing node (its first unit); on the module its lights node (its
// light 0). Each object's own rows are at their defaults. The user's script
// reads the data and quits with saving; a second start of the saved show
// reads the same data back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct side_file {
    const char* suffix;  // after the layer's base name ("fx_a")
    std::string text;
};

struct side_case {
    const char* layer;   // the layer's rows after "active"
    const char* cls;     // the class whose own rows are all at their defaults
    const char* ext;     // its file extension
    const char* probed;  // the class the probe reads, under the layer
    const char* probe;   // Lua: the data as text, from the object m
    const char* want;    // what the probe gives with the files read
    std::vector<side_file> files;
};

// The default 7 x 7 grid, point (3, 3) moved to (9, 8, 7).
std::string moved_grid()
{
    std::string grid;
    for (int v = 0; v < 7; v++) {
        for (int u = 0; u < 7; u++)
            grid += u == 3 && v == 3 ? "9,8,7," : std::to_string(u) + "," + std::to_string(v) + ",0,";
        grid += "\n";
    }
    return grid;
}

const side_case side_cases[] = {
    {"\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_curve_3d\" ;\n", "bdd_curve_3d", "bdd_curve_3d", "bdd_curve_3d",
     "qvk.bdd.get_control_point_nb(m, 1) .. ' ' .. qvk.bdd.get_control_point_nb(m, 3)", "2 3",
     {{".curve_data", "0,1,2,3.5,4,5,\n"}, {".curve_data.0003", "1,1,1,2,2,2,3,3,3,\n"}}},
    {"\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_curve_edit\" ;\n", "bdd_curve_edit", "bdd_curve_edit",
     "bdd_curve_edit", "string.format('%.1f', qvk.bdd.get_curve_val(m, 1, 500))", "502.0",
     {{".001.control_key", "control_key ( Version 0 )\n\t{\n\tkey_nb = 2 ;\n\t}\n"},
      {".001.control_key_data",
       "key version(0)\n{\n\tphase = 0 ;\n\tpos_u = 2 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n\tafter = 0 ;\n"
       "\tinclude = TRUE ;\n}\n{\n\tphase = 1000 ;\n\tpos_u = 1002 ;\n\tpos_v = 0 ;\n\tpos_axe = 0 ;\n"
       "\tafter = 0 ;\n\tinclude = TRUE ;\n}\n"}}},
    {"\tuse_bdd = update_and_draw ;\n\tbdd = \"bdd_grid_adjustable\" ;\n", "bdd_grid_adjustable", "grid_adjustable",
     "bdd_grid_adjustable", "string.format('%g %g %g', qvk.bdd.get_control_point(m, 3, 3))", "9 8 7",
     {{".point_data", moved_grid()}}},
    // A texturing node at its defaults whose first unit reads bank slot 5.
    {"\tuse_texturing = \"Owner\" ;\n", "texturing", "texturing", "texture_unit", "param.get(m, 'bind_2d')", "5",
     {{".texturing.tex_unit_1", "texture_unit ( Version 0 )\n\t{\n\tbind_2d = 5 ;\n\t}\n"}}},
};
constexpr int SIDE_CASE_NB = static_cast<int>(std::size(side_cases));

void write_show(const std::string& user)
{
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    // Groups in files of their own, as the shipped demo keeps them.
    write_text(user + "/default.modules", "modules ( Version 0 )\n\t{\n\tgroup_load_only_one_file = OFF ;\n"
                                          "\tgroup_save_only_one_file = OFF ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\tindex_end = Layer_" +
                        std::string(1, static_cast<char>('A' + SIDE_CASE_NB - 1)) + " ;\n";
    for (int i = 0; i < SIDE_CASE_NB; i++) {
        const side_case& c = side_cases[i];
        const std::string letter(1, static_cast<char>('A' + i)), base = show + "fx_" + static_cast<char>('a' + i);
        group += "\tLayer_" + letter + " = ON ;\n";
        write_text(base + ".layer", std::string("layer ( Version 0 )\n\t{\n\tactive = ON ;\n") + c.layer + "\t}\n");
        // Every row at its default.
        write_text(base + "." + c.ext, std::string(c.cls) + " ( Version 0 )\n\t{\n\t}\n");
        for (const side_file& f : c.files)
            write_text(base + f.suffix, f.text);
    }
    write_text(show + "fx.layers_param", group + "\t}\n");
    // The module's lights node at its defaults, its light 0 a 30 degree spot.
    write_text(user + "/shows/show1/default.lightg", "lights ( Version 0 )\n\t{\n\t}\n");
    write_text(user + "/shows/show1/default0.light", "light ( Version 0 )\n\t{\n\tSpot_cutoff = 30 ;\n\t}\n");
    write_text(show + "fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
}

// Prints each object's probe ("E2E probe <class> = <text>") once the show
// has run a while, and quits, with saving when `save`.
std::string group_script(bool save)
{
    std::string s = "local cases = {\n";
    for (const side_case& c : side_cases)
        s += std::string("  {\"") + c.probed + "\", function(m) return " + c.probe + " end},\n";
    s += "}\n"
         "frames = (frames or 0) + 1\n"
         "if frames == 30 then\n"
         "  local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
         "  local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
         "  table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
         "  for i, c in ipairs(cases) do\n"
         "    local m = qvk.obj.get_down_by_class_no_error(layers[i], c[1])\n"
         "    qvk.print(\"E2E probe \" .. c[1] .. \" = \" .. (m and c[2](m) or \"no module\"))\n"
         "  end\n"
         "  local module = qvk.obj.get_from_top_by_class(\"module\")\n"
         "  local lights = module and qvk.obj.get_down_by_class_no_error(module, \"lights\")\n"
         "  local light = lights and qvk.obj.get_down_by_class_no_error(lights, \"light\")\n"
         "  qvk.print(\"E2E probe light = \" .. (light and param.get(light, \"Spot_cutoff\") or \"none\"))\n";
    // The first start quits with saving, as a quit from edit mode does; the
    // second without.
    s += "  qvk.print(\"E2E done\")\n";
    s += save ? "  qvk.os.quit(false, true, false, false)\n" : "  qvk.os.quit(false, false, false, false)\n";
    s += "end\n";
    return s;
}

// The text after "E2E probe <class> = " on its line; "<none>" without one.
std::string probe_of(const std::string& log, const std::string& cls)
{
    const std::string key = "E2E probe " + cls + " = ";
    const size_t at = log.find(key);
    if (at == std::string::npos)
        return "<none>";
    const size_t begin = at + key.size();
    return log.substr(begin, log.find('\n', begin) - begin);
}

std::string run_show(const std::string& display, const start_copy& folder)
{
    child_process quorvel({binary()}, folder.start(), folder.log(), display);
    EXPECT_TRUE(quorvel.started());
    EXPECT_TRUE(quorvel.wait(120)) << tail_of(read_text(folder.log()));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
    return read_text(folder.log());
}

}  // namespace

TEST(SideFilesEndToEnd, ModulesAtTheirDefaultsReadTheirSavedFilesBack)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_show(user);

    write_text(user + "/group.lua", group_script(true));
    const std::string first = run_show(server.name(), folder);
    ASSERT_EQ(count_of(first, "E2E done"), 1) << tail_of(first);
    for (int i = 0; i < SIDE_CASE_NB; i++) {
        const side_case& c = side_cases[i];
        EXPECT_EQ(probe_of(first, c.probed), c.want) << c.cls << ", first start\n" << tail_of(first);
        // The save keeps the module's file, which the next start reads the
        // data beside.
        const std::string own = show + "fx_" + static_cast<char>('a' + i) + "." + c.ext;
        EXPECT_TRUE(fs::exists(own)) << own;
    }
    for (int i = 0; i < SIDE_CASE_NB; i++)
        for (const side_file& f : side_cases[i].files)
            EXPECT_TRUE(fs::exists(show + "fx_" + static_cast<char>('a' + i) + f.suffix)) << f.suffix;
    EXPECT_EQ(probe_of(first, "light"), "30") << "the module's light, first start";
    EXPECT_TRUE(fs::exists(user + "/shows/show1/default.lightg"));
    EXPECT_TRUE(fs::exists(user + "/shows/show1/default0.light"));

    write_text(user + "/group.lua", group_script(false));
    const std::string second = run_show(server.name(), folder);
    ASSERT_EQ(count_of(second, "E2E done"), 1) << tail_of(second);
    for (const side_case& c : side_cases)
        EXPECT_EQ(probe_of(second, c.probed), c.want) << c.cls << ", second start\n" << tail_of(second);
    EXPECT_EQ(probe_of(second, "light"), "30") << "the module's light, second start";
}
