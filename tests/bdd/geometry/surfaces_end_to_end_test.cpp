// The real program with a show of three layers that a user's script gives a
// sphere (low left), a terrain (right, order 3, seed 7, all above the sea)
// and a wave mesh (heights from x only, above the middle). The window shows
// each where it belongs; the script prints the terrain's heights; the user
// saves with Ctrl+S and quits. A second run of the saved show reads the same
// values back, draws the same picture and prints the same terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

// Pixels a unit at the origin plane spans: focal 60 along the height at 3.33.
const double UNIT = 1.0 / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));

struct window_image {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    // Lit pixels in the box of the z = 0 plane from (x0, y0) to (x1, y1), in units.
    int lit(double x0, double y0, double x1, double y1) const
    {
        int n = 0;
        const int px0 = static_cast<int>(std::lround(width / 2.0 + x0 * UNIT * height));
        const int px1 = static_cast<int>(std::lround(width / 2.0 + x1 * UNIT * height));
        const int py0 = static_cast<int>(std::lround(height / 2.0 - y1 * UNIT * height));
        const int py1 = static_cast<int>(std::lround(height / 2.0 - y0 * UNIT * height));
        for (int y = std::max(py0, 0); y <= std::min(py1, height - 1); ++y)
            for (int x = std::max(px0, 0); x <= std::min(px1, width - 1); ++x)
                n += pixels[static_cast<size_t>(y) * width + x] != 0;
        return n;
    }
};

struct module_case {
    const char* choose;     // what the script gives the layer's class row
    const char* cls;        // the module class
    const char* extension;  // its file extension
    const char* rows;       // Lua: { {row, value}, ... }
};

const module_case cases[] = {
    {"Sphere", "bdd_sphere", "sphere", "{{\"center_x\", -1.2}, {\"center_y\", -0.8}, {\"nb_u\", 20}}"},
    {"Terrain", "bdd_terrain", "bdd_terrain",
     "{{\"center_x\", 1.2}, {\"order\", 3}, {\"seed\", 7}, {\"sea_level\", -10}}"},
    {"Wave Mesh", "bdd_mesh", "bdd_mesh", "{{\"pertub type\", 4}}"},
};
constexpr int CASE_NB = 3;

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tlua = ON ;\n\tindex_end = Layer_C ;\n";
    for (int i = 0; i < CASE_NB; i++) {
        const std::string letter(1, static_cast<char>('A' + i)), lower(1, static_cast<char>('a' + i));
        group += "\tLayer_" + letter + " = ON ;\n";
        write_text(user + "/shows/show1/grpA/fx_" + lower + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n"
                   "\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n\t}\n");
        // No face culled: the wave mesh above the eye shows its underside.
        write_text(user + "/shows/show1/grpA/fx_" + lower + ".ren",
                   "rendering ( Version 0 )\n\t{\n\tcull = \"FRONT_AND_BACK\" ;\n\t}\n");
    }
    write_text(user + "/shows/show1/grpA/fx.layers_param", group + "\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
}

// Run 1 (choose): each layer takes its class, then each module its values,
// and the environment save's hook saves the group and its layers. Both
// runs then print the values, the terrain's heights once it has its 81
// points, and "E2E shown".
std::string group_script(bool choose, const std::string& show)
{
    std::string s = "local cases = {\n";
    for (const module_case& c : cases)
        s += std::string("  {\"") + c.choose + "\", \"" + c.cls + "\", " + c.rows + "},\n";
    s += "}\n"
         "local SHOW = \"" + show + "\"\n"
         "local function path(f) if f:sub(1, 1) == \"/\" then return f end return SHOW .. \"/\" .. f end\n"
         "frames = (frames or 0) + 1\n"
         "local group = qvk.obj.get_from_top_by_class(\"layers\")\n"
         "local layers = qvk.obj.get_branchs_by_class(group, \"layer\")\n"
         "table.sort(layers, function(a, b) return qvk.obj.get_filename(a) < qvk.obj.get_filename(b) end)\n"
         "local function module(i) return qvk.obj.get_down_by_class_no_error(layers[i], cases[i][2]) end\n"
         "local function made() for i = 1, #cases do if not module(i) then return false end end return true end\n";
    if (choose)
        s += "if not chosen then\n"
             "  for i, c in ipairs(cases) do param.set(layers[i], \"bdd\", c[1]) end\n"
             "  chosen = true\n"
             "elseif not set and made() then\n"
             "  for i, c in ipairs(cases) do for _, r in ipairs(c[3]) do param.set(module(i), r[1], r[2]) end end\n"
             "  qvk.hook_env_save_after = function(base)\n"
             "    qvk.obj.save_tree_to_file(group, path(qvk.obj.get_filename(group)))\n"
             "    for i, layer in ipairs(layers) do qvk.obj.save(layer, path(qvk.obj.get_filename(layer))) end\n"
             "    qvk.print(\"E2E show saved\")\n"
             "  end\n"
             "  set = frames\n"
             "end\n";
    s += std::string("if not shown and ") + (choose ? "set and frames > set + 50" : "made() and frames > 50") +
         " then\n"
         "  local terrain = module(2)\n"
         "  if qvk.bdd.get_point_nb(terrain) == 81 then\n"
         "    for i, c in ipairs(cases) do\n"
         "      for _, r in ipairs(c[3]) do qvk.print(\"E2E value \" .. c[2] .. \" \" .. r[1] .. \" = \" .. "
         "param.get_str(module(i), r[1])) end\n"
         "    end\n"
         "    local h = {}\n"
         "    for i = 1, 81 do local x, y, z = qvk.bdd.get_point(terrain, i) h[#h + 1] = string.format(\"%.5f\", z) end\n"
         "    qvk.print(\"E2E terrain \" .. table.concat(h, \" \"))\n"
         "    qvk.print(\"E2E shown\")\n"
         "    shown = true\n"
         "  end\n"
         "end\n";
    return s;
}

// The line of the log that starts with the text, without it; "" when none.
std::string line_after(const std::string& log, const std::string& start)
{
    const size_t a = log.find(start);
    if (a == std::string::npos)
        return "";
    return log.substr(a + start.size(), log.find('\n', a) - a - start.size());
}

// The picture (the terrain without its own colours, which would stay the
// current colour of the layers after it): the sphere's disc low left, the terrain's profile on the
// right, the wave mesh's band above the middle, and black between.
void expect_picture(display_connection& x, const std::string& what)
{
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u) << what;
    window_image img;
    img.pixels = x.pixels(window, img.width, img.height);
    ASSERT_FALSE(img.pixels.empty()) << what;
    EXPECT_GT(img.lit(-1.3, -0.9, -1.1, -0.7), 0) << what << ": the sphere";
    EXPECT_GT(img.lit(0.9, -0.5, 1.5, 0.5), 0) << what << ": the terrain";
    EXPECT_GT(img.lit(-0.2, 0.2, 0.2, 1.6), 0) << what << ": the wave mesh";
    EXPECT_EQ(img.lit(-0.5, -1.2, 0.5, -0.6), 0) << what << ": nothing below the middle";
}

}  // namespace

TEST(SurfacesEndToEnd, SphereTerrainAndWaveMeshRenderSaveAndLoadBack)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user);

    write_text(user + "/group.lua", group_script(true, user + "/shows/show1"));
    std::string first;
    {
        child_process quorvel({binary()}, start, folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E shown", 60)) << tail_of(read_text(folder.log()));
        sleep_ms(300);
        display_connection x(display);
        ASSERT_NE(x.get(), nullptr);
        expect_picture(x, "first run");
        EXPECT_TRUE(key_until(display, "ctrl+s", 30, [&] {
            const std::string text = read_text(folder.log());
            return count_of(text, "E2E show saved") >= 1 && count_of(text, "Environment saved") >= 1;
        })) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        first = read_text(folder.log());
    }
    EXPECT_EQ(count_of(first, "not implemented"), 0) << tail_of(first);
    EXPECT_EQ(count_of(first, "don't recognize"), 0) << tail_of(first);
    // The saved files name the classes and hold the values.
    const std::string terrain_file = read_text(user + "/shows/show1/grpA/fx_b.bdd_terrain");
    EXPECT_EQ(value_of(terrain_file, "seed"), "7") << terrain_file;
    EXPECT_EQ(value_of(terrain_file, "order"), "3") << terrain_file;
    const std::string mesh_file = read_text(user + "/shows/show1/grpA/fx_c.bdd_mesh");
    EXPECT_EQ(value_of(mesh_file, "pertub type"), "4") << mesh_file;
    EXPECT_NE(read_text(user + "/shows/show1/grpA/fx_c.layer").find("bdd = \"bdd_mesh\""), std::string::npos);

    write_text(user + "/group.lua", group_script(false, user + "/shows/show1"));
    std::string second;
    {
        child_process quorvel({binary()}, start, folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E shown", 60)) << tail_of(read_text(folder.log()));
        sleep_ms(300);
        display_connection x(display);
        ASSERT_NE(x.get(), nullptr);
        expect_picture(x, "second run");
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        second = read_text(folder.log());
    }
    const char* values[] = {"bdd_sphere center_x", "bdd_sphere nb_u", "bdd_terrain order", "bdd_terrain seed",
                            "bdd_terrain sea_level", "bdd_mesh pertub type"};
    for (const char* v : values) {
        const std::string line = std::string("E2E value ") + v + " = ";
        EXPECT_NE(line_after(first, line), "") << line << tail_of(first);
        EXPECT_EQ(line_after(second, line), line_after(first, line)) << line;
    }
    const std::string heights = line_after(first, "E2E terrain ");
    EXPECT_EQ(count_of(heights, " "), 80) << heights;
    EXPECT_EQ(line_after(second, "E2E terrain "), heights) << "the same terrain";
}
