// The real program with a show of twenty layers: the user's script gives
// each layer one of the geometry, text, 3D object and tube module classes,
// named as a user names them (registry name, label or second name), and
// writes one value into each module and hooks the saving of the group and
// its layers to the environment save; the user saves with Ctrl+S and quits
// with Escape twice. The saved layers name their classes, each module's file
// holds its value, and a second run of the same show reads every value back
// through its script. Nothing reports an unimplemented method on the way.
#include <gtest/gtest.h>

#include <string>

#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

struct module_case {
    const char* choose;     // what the script gives the layer's class row
    const char* cls;        // the module class it makes
    const char* extension;  // its file extension
    const char* row;        // the row the script writes
    const char* value;      // the value written (as Lua)
    const char* saved;      // as the module's file holds it
    const char* shown;      // as the script reads it back
};

const module_case cases[] = {
    {"bdd_field_gene", "bdd_field_gene", "field_generator", "scale", "2.5", "2.5", "2.5"},
    {"Voronoi", "bdd_voronoi", "bdd_voronoi", "index_end", "77", "77", "77"},
    {"Wux Algo", "bdd_algo_wux", "algo_wux", "seed", "7", "7", "7"},
    {"bdd_circle", "bdd_circle", "circle", "point_nb", "9", "9", "9"},
    {"Cone", "bdd_cone", "cone", "radius_top", "0.75", "0.75", "0.75"},
    {"Faces rotated", "bdd_face", "face", "bdd_nb_u", "5", "5", "5"},
    {"Box", "bdd_gene", "bdd_gene", "center_x", "0.25", "0.25", "0.25"},
    {"bdd_grid", "bdd_grid", "grid", "nb_u", "4", "4", "4"},
    {"Line", "bdd_line", "bdd_line", "point_text", "\"tip\"", "\"tip\"", "tip"},
    {"bdd_null", "bdd_null", "null", "dim", "2", "\"2D\"", "2D"},
    {"Polygon", "bdd_polygon", "bdd_polygon", "point_nb", "5", "5", "5"},
    {"Projection Cone", "bdd_proj_cone", "bdd_proj_cone", "dst_size_x", "2", "2", "2."},
    {"bdd_sphere", "bdd_sphere", "sphere", "nb_u", "20", "20", "20"},
    {"Torus", "bdd_torus", "torus", "radius_int", "0.5", "0.5", "0.5"},
    {"Terrain", "bdd_terrain", "bdd_terrain", "seed", "99", "99", "99"},
    {"Text 3D", "bdd_text", "text", "text", "\"hello\"", "\"hello\"", "hello"},
    {"bdd_tex2d", "bdd_tex2d", "tex2d", "font", "5", "5", "5"},
    {"Object", "bdd_tri", "tri", "channel_id", "9", "9", "9"},
    {"Old Tube", "bdd_tube", "tub", "Rayon", "2", "2", "2."},
    {"Tube", "bdd_tube_path", "tube_path", "ring_nb", "64", "64", "64"},
};
constexpr int CASE_NB = static_cast<int>(sizeof cases / sizeof cases[0]);

// The Lua list of the cases: { choose, class, row, value }.
std::string lua_cases()
{
    std::string out = "local cases = {\n";
    for (const module_case& c : cases)
        out += std::string("  {\"") + c.choose + "\", \"" + c.cls + "\", \"" + c.row + "\", " + c.value + "},\n";
    return out + "}\n";
}

// Layer letter i: "A" to "T".
std::string letter(int i)
{
    return std::string(1, static_cast<char>('A' + i));
}

// Its file letter: "a" to "t".
std::string lower(int i)
{
    return std::string(1, static_cast<char>('a' + i));
}

// The show: one layers group "fx" whose twenty layers start without a
// module.
void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    // Every layer up to the last one is run (index_end).
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n";
    group += "\tindex_end = Layer_" + letter(CASE_NB - 1) + " ;\n";
    for (int i = 0; i < CASE_NB; i++) {
        group += "\tLayer_" + letter(i) + " = ON ;\n";
        write_text(user + "/shows/show1/grpA/fx_" + lower(i) + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                   "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    }
    write_text(user + "/shows/show1/grpA/fx.layers_param", group + "\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
}

// The group's script, run many times a frame; the layers are taken in the
// order of their files (fx_a to fx_t). Run 1 (`choose`): each layer takes
// its class, then once every module exists each gets its value, and the
// environment save's hook is set to save the group and each layer to their
// files ("E2E show saved"). Both runs then print every module's value (or
// that it is missing, when they waited long in vain) and "E2E values shown".
std::string group_script(bool choose, const std::string& show)
{
    std::string s = lua_cases() + "local SHOW = \"" + show + "\"\n" +
                    "local function path(f) if f:sub(1, 1) == \"/\" then return f end return SHOW .. \"/\" .. f end\n" +
                    "calls = (calls or 0) + 1\n"
                    "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
                    "local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
                    "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
                    "local function modules_made()\n"
                    "  for i, c in ipairs(cases) do\n"
                    "    if not qvk.obj.get_down_by_class_no_error(layers[i], c[2]) then return false end\n"
                    "  end\n"
                    "  return true\n"
                    "end\n";
    if (choose)
        s += "if not chosen then\n"
             "  for i, c in ipairs(cases) do param.set(layers[i], \"bdd\", c[1]) end\n"
             "  chosen = true\n"
             "elseif not saved and modules_made() then\n"
             "  for i, c in ipairs(cases) do param.set(qvk.obj.get_down_by_class(layers[i], c[2]), c[3], c[4]) end\n"
             "  qvk.hook_env_save_after = function(base)\n"
             "    qvk.obj.save_tree_to_file(group, path(qvk.obj.get_filename(group)))\n"
             "    for i, layer in ipairs(layers) do qvk.obj.save(layer, path(qvk.obj.get_filename(layer))) end\n"
             "    qvk.print(\"E2E show saved\")\n"
             "  end\n"
             "  saved = true\n"
             "end\n";
    s += std::string("if not shown and ") + (choose ? "saved" : "(modules_made() or calls > 20000)") +
         " then\n"
         "  for i, c in ipairs(cases) do\n"
         "    local m = qvk.obj.get_down_by_class_no_error(layers[i], c[2])\n"
         "    if m then qvk.print(\"E2E value \" .. c[2] .. \" \" .. c[3] .. \" = \" .. param.get_str(m, c[3]))\n"
         "    else qvk.print(\"E2E missing \" .. c[2]) end\n"
         "  end\n"
         "  qvk.print(\"E2E values shown\")\n"
         "  shown = true\n"
         "end\n";
    return s;
}

}  // namespace

TEST(ModuleRegistrationsEndToEnd, EveryClassIsMadeByNameSavedAndLoadedBack)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user);

    // Run 1: the classes are chosen, the values written, the show saved.
    write_text(user + "/group.lua", group_script(true, user + "/shows/show1"));
    std::string first;
    {
        child_process quorvel({binary()}, start, folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E values shown", 60)) << tail_of(read_text(folder.log()));
        // The user saves (Ctrl+S): the environment, and through its hook the show.
        EXPECT_TRUE(key_until(display, "ctrl+s", 30, [&] {
            const std::string text = read_text(folder.log());
            return count_of(text, "E2E show saved") >= 1 && count_of(text, "Environment saved") >= 1;
        })) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        first = read_text(folder.log());
    }
    EXPECT_EQ(count_of(first, "don't recognize"), 0) << tail_of(first);
    EXPECT_EQ(count_of(first, "E2E missing"), 0) << tail_of(first);
    EXPECT_EQ(count_of(first, "Can't match"), 0) << tail_of(first);
    EXPECT_EQ(count_of(first, "not implemented"), 0) << tail_of(first);
    EXPECT_EQ(count_of(first, "draw_single() called"), 0) << tail_of(first);

    // The saved show: each layer names its class, each module file its value.
    for (int i = 0; i < CASE_NB; i++) {
        const module_case& c = cases[i];
        const std::string base = user + "/shows/show1/grpA/fx_" + lower(i);
        const std::string layer = read_text(base + ".layer");
        const std::string entry = std::string(c.cls) == "bdd_gene" ? "Box" : c.cls;
        EXPECT_NE(layer.find("bdd = \"" + entry + "\""), std::string::npos) << c.cls << "\n" << layer;
        const std::string module = read_text(base + "." + c.extension);
        EXPECT_EQ(value_of(module, c.row), c.saved) << c.cls << "\n" << module;
    }

    // Run 2: the same show read back; the script prints what each module holds.
    write_text(user + "/group.lua", group_script(false, user + "/shows/show1"));
    std::string second;
    {
        child_process quorvel({binary()}, start, folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E values shown", 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        second = read_text(folder.log());
    }
    EXPECT_EQ(count_of(second, "E2E missing"), 0) << tail_of(second);
    EXPECT_EQ(count_of(second, "don't recognize"), 0) << tail_of(second);
    for (const module_case& c : cases) {
        const std::string line = std::string("E2E value ") + c.cls + " " + c.row + " = ";
        const size_t a = first.find(line), b = second.find(line);
        ASSERT_NE(a, std::string::npos) << line << "\n" << tail_of(first);
        ASSERT_NE(b, std::string::npos) << line << "\n" << tail_of(second);
        EXPECT_EQ(first.substr(a + line.size(), first.find('\n', a) - a - line.size()), c.shown) << line;
        EXPECT_EQ(second.substr(b + line.size(), second.find('\n', b) - b - line.size()), c.shown) << line;
    }
}


