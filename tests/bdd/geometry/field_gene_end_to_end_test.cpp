// The real program with a show whose layer holds the field generator: a
// field file appears in the fields folder (two levels above the program's
// working folder) while it runs, the module loads it by itself and draws its
// cells, green where the values are negative (left half) and blue where they
// are positive (right half). The user's script then adds a sphere through
// the module table and asks for a save: the file holds the sphere's signed
// squared distances with the same header. A second run of the same show
// loads that file at start and draws the sphere's cells: green inside, blue
// around.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

constexpr int N = 8;
constexpr float ORIGIN = -0.5f, SIZE = 1.f;
const float CENTER[3] = {0.25f, 0.f, 0.f};
constexpr float RADIUS = 0.3f;

// The header and cells of a field file: 8 x 8 x 8 cells over the unit box
// around the origin, -100 for x below 0, +100 from 0 on.
std::string hand_file()
{
    std::string bytes(128, '\0');
    const int one = 1, n = N;
    const long long data = N * N * N * 4;
    std::memcpy(&bytes[0], &one, 4);
    std::memcpy(&bytes[4], &one, 4);
    std::memcpy(&bytes[8], &data, 8);
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int a = 0; a < 3; ++a) {
        std::memcpy(&bytes[16 + 4 * a], &n, 4);
        std::memcpy(&bytes[28 + 4 * a], &ORIGIN, 4);
        std::memcpy(&bytes[40 + 4 * a], &SIZE, 4);
    }
    std::memcpy(&bytes[52], id, 64);
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                const float v = i < N / 2 ? -100.f : 100.f;
                bytes.append(reinterpret_cast<const char*>(&v), 4);
            }
    return bytes;
}

// Green-dominant and blue-dominant pixels left and right of the middle of
// the window.
struct colour_counts {
    int green_left = 0, green_right = 0, blue_left = 0, blue_right = 0;
};

colour_counts count_colours(const std::string& display)
{
    colour_counts c;
    display_connection x(display);
    const Window window = x.find_program_window();
    if (window == 0)
        return c;
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    // No image (a window not shown yet) counts nothing.
    if (image.size() != static_cast<size_t>(width) * height)
        return c;
    for (int y = 0; y < height; ++y)
        for (int px = 0; px < width; ++px) {
            const unsigned long p = image[static_cast<size_t>(y) * width + px];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // Only the middle of the window, where the unit box shows (the
            // overlay's marks lie further out); cells at x = 0 lie on the
            // middle column: a band is left out.
            if (std::abs(px - width / 2) <= 4 || std::abs(px - width / 2) > 300 || std::abs(y - height / 2) > 300)
                continue;
            const bool left = px < width / 2;
            // Red comes from the threshold (full near the surface): only
            // green and blue tell inside from outside.
            (void)r;
            if (g > 128 && b < 64)
                (left ? c.green_left : c.green_right)++;
            if (b > 128 && g < 64)
                (left ? c.blue_left : c.blue_right)++;
        }
    return c;
}

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/field.lua\" ;\n\t}\n");
}

// The layer takes the field generator at frame 5; once it exists it is
// named "fieldA" and drawn as cells. When the trigger file exists the
// script adds the sphere and asks for a save, once.
std::string field_script(const std::string& trigger)
{
    return "frames = (frames or 0) + 1\n"
           "local layer = qvk.obj.get_from_top_by_class(\"layer\")\n"
           "if frames == 5 then param.set(layer, \"bdd\", \"bdd_field_gene\") end\n"
           "local m = qvk.obj.get_down_by_class_no_error(layer, \"bdd_field_gene\")\n"
           "if m and not ready then\n"
           "  param.set(m, \"name_symbo\", \"fieldA\")\n"
           "  param.set(m, \"draw\", 1)\n"
           "  param.set(m, \"draw_particle\", 0)\n"
           "  ready = true\n"
           "  qvk.print(\"E2E field ready\")\n"
           "end\n"
           "if ready and not sphered then\n"
           "  local f = io.open(\"" + trigger + "\", \"r\")\n"
           "  if f then\n"
           "    f:close()\n"
           "    qvk.bdd.add_sphere(m, " + std::to_string(CENTER[0]) + ", 0, 0, " + std::to_string(RADIUS) + ")\n"
           "    param.set(m, \"save_mesh\", 1)\n"
           "    sphered = true\n"
           "    qvk.print(\"E2E sphere added\")\n"
           "  end\n"
           "end\n"
           "if ready and frames % 50 == 0 then qvk.print(\"E2E frame \" .. frames) end\n";
}

// The fields folder of a running program: two levels above its working folder.
std::string fields_folder(const child_process& program)
{
    std::error_code error;
    const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(program.pid()) + "/cwd", error);
    if (error)
        return "";
    return (cwd / "../../Media/Ostera/Distance_fields").lexically_normal().string();
}

}  // namespace

TEST(FieldGeneEndToEnd, AFieldFileIsLoadedDrawnChangedSavedAndLoadedAgainAtStart)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string display = server.name();
    const std::string trigger = folder.path() + "/sphere_now";
    write_show(user);
    write_text(user + "/field.lua", field_script(trigger));
    const std::string log = folder.log();
    std::string file;

    // Run 1.
    {
        child_process quorvel({binary()}, start, log, display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(quorvel, log, "E2E field ready", 60)) << tail_of(read_text(log));
        const std::string fields = fields_folder(quorvel);
        ASSERT_FALSE(fields.empty());
        file = fields + "/fieldA.bin";
        // Nothing to load yet: the module keeps trying, silently.
        ASSERT_TRUE(log_shows(quorvel, log, "E2E frame", 30)) << tail_of(read_text(log));
        EXPECT_EQ(count_of(read_text(log), "failed to read saved file."), 0);
        // Put in place whole: the module reads the folder every frame.
        write_text_whole(file, hand_file());
        colour_counts before;
        const bool seen = wait_until(quorvel, 30, [&] {
            before = count_colours(display);
            return before.green_left > 20 && before.blue_right > 20;
        });
        EXPECT_TRUE(seen) << before.green_left << " " << before.blue_right << "\n" << tail_of(read_text(log));
        EXPECT_EQ(before.blue_left, 0);
        EXPECT_EQ(before.green_right, 0);

        const std::string hand = read_text(file);
        write_text(trigger, "go");
        ASSERT_TRUE(log_shows(quorvel, log, "E2E sphere added", 30)) << tail_of(read_text(log));
        EXPECT_TRUE(wait_until(quorvel, 20, [&] { return read_text(file) != hand; })) << tail_of(read_text(log));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
    const std::string first_log = read_text(log);
    EXPECT_EQ(count_of(first_log, "failed to"), 0) << tail_of(first_log);

    // The saved file: the same header, the sphere's signed squared distances.
    const std::string saved = read_text(file);
    ASSERT_EQ(saved.size(), 128u + N * N * N * 4);
    EXPECT_EQ(saved.substr(0, 128), hand_file().substr(0, 128));
    int inside = 0, outside = 0;
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                float v = 0;
                std::memcpy(&v, saved.data() + 128 + 4 * (i + N * j + N * N * k), 4);
                const float p[3] = {std::fmaf((float)i / N, SIZE, ORIGIN), std::fmaf((float)j / N, SIZE, ORIGIN),
                                    std::fmaf((float)k / N, SIZE, ORIGIN)};
                const float dx = p[0] - CENTER[0], dy = p[1] - CENTER[1], dz = p[2] - CENTER[2];
                const float d = std::sqrt(dx * dx + dy * dy + dz * dz) - RADIUS;
                EXPECT_FLOAT_EQ(v, d >= 0 ? d * d : -d * d) << i << " " << j << " " << k;
                (d < 0 ? inside : outside)++;
            }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);

    // Run 2: the file is loaded at start and drawn.
    std::filesystem::remove(trigger);
    {
        child_process quorvel({binary()}, start, log, display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
        ASSERT_TRUE(log_shows(quorvel, log, "E2E field ready", 60)) << tail_of(read_text(log));
        colour_counts after;
        const bool seen = wait_until(quorvel, 30, [&] {
            after = count_colours(display);
            return after.green_right > 10 && after.blue_left > 10;
        });
        EXPECT_TRUE(seen) << after.green_right << " " << after.blue_left << "\n" << tail_of(read_text(log));
        EXPECT_EQ(after.green_left, 0);  // the sphere lies right of the middle
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    }
    EXPECT_EQ(read_text(file), saved);  // loading leaves the file alone
    EXPECT_EQ(count_of(read_text(log), "failed to"), 0) << tail_of(read_text(log));
}
