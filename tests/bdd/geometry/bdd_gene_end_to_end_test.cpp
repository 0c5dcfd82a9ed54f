// The real program with a show of one layer: the user's script steps the
// layer's class row through the twelve entries of the generic primitive
// module ("Dust" to "Dodecahedron", then "Quake" again), one entry each time
// the test drops a file. The layer keeps one module object throughout; every
// kind but the level (no level file here) puts pixels in the middle of the
// window, and the missing level file is reported once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

const char* const kinds[] = {"Dust", "Faces", "Fractal", "Quake", "Teapot", "Light Box",
                             "Box", "Cube", "Tetrahedron", "Octahedron", "Icosahedron", "Dodecahedron",
                             "Quake"};
constexpr int STEP_NB = static_cast<int>(sizeof kinds / sizeof kinds[0]);

// Pixels of the middle of the window that differ from its corner.
int drawn_pixels(const std::string& display)
{
    display_connection x(display);
    const Window window = x.find_program_window();
    if (window == 0)
        return -1;
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    // A window not yet given its size (a few pixels) shows nothing yet.
    if (width < 8 || height < 8 || image.size() != static_cast<size_t>(width) * height)
        return -1;
    const unsigned long bg = image[static_cast<size_t>(height - 2) * width + 2];
    int n = 0;
    for (int y = height / 2 - 150; y < height / 2 + 150; ++y)
        for (int px = width / 2 - 150; px < width / 2 + 150; ++px) {
            if (y < 0 || px < 0 || y >= height || px >= width)
                continue;
            const unsigned long p = image[static_cast<size_t>(y) * width + px];
            int diff = 0;
            for (int s = 0; s < 24; s += 8)
                diff += std::abs(static_cast<int>((p >> s) & 255) - static_cast<int>((bg >> s) & 255));
            n += diff > 40;
        }
    return n;
}

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/gene.lua\" ;\n\t}\n");
}

// Each time the file step_<n> appears the layer takes entry n of the list;
// ten frames later the script prints what the layer holds.
std::string gene_script(const std::string& folder)
{
    std::string list = "local kinds = {";
    for (const char* k : kinds)
        list += std::string("\"") + k + "\", ";
    return list + "}\n" +
           "frames = (frames or 0) + 1\n"
           "step = step or 0\n"
           "local layer = qvk.obj.get_from_top_by_class(\"layer\")\n"
           "local f = io.open(\"" + folder + "/step_\" .. (step + 1), \"r\")\n"
           "if f then\n"
           "  f:close()\n"
           "  step = step + 1\n"
           "  param.set(layer, \"bdd\", kinds[step])\n"
           "  shown_at = frames\n"
           "end\n"
           "if shown_at and frames == shown_at + 10 then\n"
           "  local genes = qvk.obj.get_branchs_by_class(layer, \"bdd_gene\")\n"
           "  local m = qvk.obj.get_down_by_class_no_error(layer, \"bdd_gene\")\n"
           "  qvk.print(\"E2E step \" .. step .. \" \" .. param.get_str(layer, \"bdd\") .. \" genes \" .. #genes .. "
           "\" ref \" .. tostring(m) .. \" end\")\n"
           "end\n";
}

}  // namespace

TEST(BddGeneEndToEnd, ALayerSteppedThroughTheTwelveKindsKeepsOneModuleAndDrawsEach)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user);
    write_text(user + "/gene.lua", gene_script(folder.path()));
    const std::string log = folder.log();

    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "Jump to main loop", 60)) << tail_of(read_text(log));
    std::string ref;
    for (int i = 1; i <= STEP_NB; ++i) {
        const std::string kind = kinds[i - 1];
        write_text(folder.path() + "/step_" + std::to_string(i), "go");
        const std::string line = "E2E step " + std::to_string(i) + " ";
        ASSERT_TRUE(log_shows(quorvel, log, line, 30)) << kind << "\n" << tail_of(read_text(log));
        const std::string text = read_text(log);
        const size_t at = text.find(line);
        const std::string shown = text.substr(at + line.size(), text.find(" end", at) - at - line.size());
        EXPECT_EQ(shown.rfind(kind + " genes 1 ref ", 0), 0u) << shown;
        const std::string this_ref = shown.substr(shown.find(" ref ") + 5);
        if (ref.empty())
            ref = this_ref;
        EXPECT_EQ(this_ref, ref) << kind << ": the layer keeps its one module";
        int pixels = 0;
        if (kind == "Quake") {
            sleep_ms(300);
            pixels = drawn_pixels(display);
            EXPECT_EQ(pixels, 0) << kind;
        } else {
            EXPECT_TRUE(wait_until(quorvel, 10, [&] { return (pixels = drawn_pixels(display)) > 30; }))
                << kind << " drew " << pixels << " pixels\n" << tail_of(read_text(log));
        }
    }
    const std::string text = read_text(log);
    // One error box for the one module, though the layer showed the level twice.
    EXPECT_EQ(count_of(text, "[box] Primitive Generic: !!! ERR-> Error opening bsp file."), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "Error loading level."), 0);
    EXPECT_EQ(count_of(text, "not implemented"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "GL Error"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "Stack Empty"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

namespace {

// The window's pixels, or nothing while it has no size yet.
std::vector<unsigned long> window_pixels(const std::string& display)
{
    display_connection x(display);
    const Window window = x.find_program_window();
    int width = 0, height = 0;
    std::vector<unsigned long> image = window ? x.pixels(window, width, height) : std::vector<unsigned long>();
    if (width < 8 || height < 8)
        image.clear();
    return image;
}

// The layer shows the fractal tree; when the file "again" appears the
// script makes another instance of the module beside the layer's (the scene
// is shared: the layer shows the scene as it stands).
std::string again_script(const std::string& folder)
{
    return "frames = (frames or 0) + 1\n"
           "local layer = qvk.obj.get_from_top_by_class(\"layer\")\n"
           "if frames == 2 then param.set(layer, \"bdd\", \"Fractal\") shown_at = frames end\n"
           "if not made then\n"
           "  local f = io.open(\"" + folder + "/again\", \"r\")\n"
           "  if f then f:close() made = qvk.obj.create_by_cid(\"bdd_gene\") shown_at = frames end\n"
           "end\n"
           "if shown_at and frames == shown_at + 10 then\n"
           "  local m = made or qvk.obj.get_down_by_class_no_error(layer, \"bdd_gene\")\n"
           "  qvk.print(\"E2E fractal \" .. (made and \"second\" or \"first\") .. \" ref \" .. tostring(m) .. \" end\")\n"
           "end\n";
}

std::string ref_of(const std::string& text, const std::string& line)
{
    const size_t at = text.find(line);
    if (at == std::string::npos)
        return std::string();
    return text.substr(at + line.size(), text.find(" end", at) - at - line.size());
}

}  // namespace

// The fractal scene is set up by the module's one live instance: a second
// instance made beside it, in a later second (the scene is seeded with the
// time), leaves the scene the layer shows as it was, pixel for pixel.
TEST(BddGeneEndToEnd, ASecondInstanceLeavesTheFractalScene)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string display = server.name();
    write_show(user);
    write_text(user + "/gene.lua", again_script(folder.path()));
    const std::string log = folder.log();

    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E fractal first ref ", 60)) << tail_of(read_text(log));
    int pixels = 0;
    ASSERT_TRUE(wait_until(quorvel, 10, [&] { return (pixels = drawn_pixels(display)) > 30; }))
        << pixels << "\n" << tail_of(read_text(log));
    const std::vector<unsigned long> first = window_pixels(display);
    ASSERT_FALSE(first.empty());
    // The scene is seeded with the time in seconds: the second instance is
    // made in a later second.
    const std::time_t made = std::time(nullptr);
    ASSERT_TRUE(wait_until(quorvel, 10, [&] { return std::time(nullptr) > made + 1; }));
    write_text(folder.path() + "/again", "go");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E fractal second ref ", 30)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    const std::string first_ref = ref_of(text, "E2E fractal first ref ");
    const std::string second_ref = ref_of(text, "E2E fractal second ref ");
    ASSERT_NE(second_ref, "nil") << tail_of(text);
    ASSERT_NE(first_ref, second_ref) << "a new instance\n" << tail_of(text);
    ASSERT_TRUE(wait_until(quorvel, 10, [&] { return (pixels = drawn_pixels(display)) > 30; }))
        << pixels << "\n" << tail_of(read_text(log));
    const std::vector<unsigned long> second = window_pixels(display);
    ASSERT_EQ(second.size(), first.size());
    size_t differ = 0;
    for (size_t i = 0; i < first.size(); i++)
        differ += first[i] != second[i];
    EXPECT_EQ(differ, 0u) << "the second instance rolled the scene again";
    EXPECT_EQ(count_of(read_text(log), "Stack Empty"), 0);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}
