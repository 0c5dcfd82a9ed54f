// The real program with feedback modules. Two layers: the first clears the
// view, the second's feedback module grabs a 64 x 32 region of it into slot
// 2's texture every second draw; a script reads the slot's texture back and
// the grab's tex_size_u. In the window: a grab of the red view shown later
// on the quad of another feedback module over a green view; and the quad's
// texture corners following the layer's mapping node (a picture half green,
// half blue: rotated by default, across with tex_flip_uv, green alone over
// half its width).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// A layer of the show's group "grp": its module (class, file extension and
// rows), and with `map` its own mapping and texturing nodes showing bank
// slot `bind_2d` (the mapping node: tex_use 2D and the given rows).
void write_layer(const std::string& show, char letter, const std::string& bdd, const std::string& ext,
                 const std::string& rows, const char* map, int bind_2d)
{
    const std::string base = show + "/grp/fx_" + std::string(1, letter);
    std::string layer = "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"" +
                        bdd + "\" ;\n";
    if (map != nullptr)
        layer += "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\tbind_2d = " + std::to_string(bind_2d) + " ;\n";
    write_text(base + ".layer", layer + "\t}\n");
    write_text(base + "." + ext, bdd + " ( Version 0 )\n\t{\n" + rows + "\t}\n");
    if (map != nullptr)
        write_text(base + ".map", std::string("mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n") + map + "\t}\n");
}

// The show "fb" as the program's show, its group "grp" using layers A to
// the given last one.
std::string write_show(const std::string& user, char last)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/fb/default\" ;\n\t}\n");
    const std::string show = user + "/shows/fb";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    const char upper = static_cast<char>(last - 'a' + 'A');
    std::string group = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_" + std::string(1, upper) +
                        "\" ;\n";
    for (char l = 'A'; l <= upper; l++)
        group += "\tLayer_" + std::string(1, l) + " = ON ;\n";
    write_text(show + "/grp/fx.layers_param", group + "\t}\n");
    return show;
}

// A clear-screen module's rows for one of its named colours.
std::string clear_rows(const char* colour)
{
    return std::string("\tcolor = ON ;\n\tcolor_index = \"") + colour + "\" ;\n";
}

// What the window shows: counts and mean places of its red, green and blue
// pixels (a channel above 200, the two others below 60).
struct window_colours {
    int n[3] = {0, 0, 0};
    double mean_x[3] = {0, 0, 0}, mean_y[3] = {0, 0, 0};
    unsigned long corner = 0, middle = 0;  // the top-left and the middle pixels
};

window_colours read_colours(display_connection& x)
{
    window_colours out;
    int w = 0, h = 0;
    const Window win = x.find_program_window();
    const std::vector<unsigned long> image = win ? x.pixels(win, w, h) : std::vector<unsigned long>();
    if (image.empty())
        return out;
    out.corner = image[0];
    out.middle = image[static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)];
    for (int y = 0; y < h; y++)
        for (int px = 0; px < w; px++) {
            const unsigned long v = image[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(px)];
            const int c[3] = {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                              static_cast<int>(v & 255)};
            for (int k = 0; k < 3; k++)
                if (c[k] > 200 && c[(k + 1) % 3] < 60 && c[(k + 2) % 3] < 60) {
                    out.n[k]++;
                    out.mean_x[k] += px;
                    out.mean_y[k] += y;
                }
        }
    for (int k = 0; k < 3; k++)
        if (out.n[k] > 0) {
            out.mean_x[k] /= out.n[k];
            out.mean_y[k] /= out.n[k];
        }
    return out;
}

}  // namespace

TEST(FeedbackEndToEnd, ViewGrabbedIntoSlots)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string show = write_show(user, 'b');
    write_layer(show, 'a', "bdd_clear_screen", "bdd_clear_screen", clear_rows("RED"), nullptr, 0);
    write_layer(show, 'b', "bdd_feedback", "feedback",
                "\tbind_2d_dst = 2 ;\n\tgrab_to_tex = ON ;\n\tstrobe = 2 ;\n\tsize_x = 64 ;\n\tsize_y = 32 ;\n", nullptr,
                0);
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "local function px(slot, x, y)\n"
        "  local r, g, b = qvk.img.get_color_xy(slot, x, y)\n"
        "  return string.format(\"%d %d %d\", r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5)\n"
        "end\n"
        "if frames == 8 then\n"
        "  local m = qvk.obj.find_first_by_class_name(\"bdd_feedback\")\n"
        "  qvk.img.move_from_gpu(2)\n"
        "  qvk.print(\"E2E FEEDBACK u \" .. param.get(m, \"tex_size_u\") .. \" size \" .. "
        "tostring(qvk.img.get_size(2)) .. \" at \" .. px(2, 0, 0) .. \" / \" .. px(2, 63, 31))\n"
        "  qvk.os.exit(false, false)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.wait(120)) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(program.exit_code(), 0) << tail_of(text);
    // The grab defined slot 2 at the grab's size (a power of two, so with or
    // without non-power-of-two textures),
    // filling it whole with the red view.
    EXPECT_NE(text.find("E2E FEEDBACK u 1 size 64 at 255 0 0 / 255 0 0"), std::string::npos) << tail_of(text);
    EXPECT_EQ(text.find("move_from_gpu() BINDING in      2 image  with invalid format"), std::string::npos)
        << tail_of(text);
}

namespace {

// Polls the window until `done` holds of what it shows (or 30 s pass, or
// the program ends); the last reading.
template <class F>
window_colours colours_when(child_process& program, display_connection& x, F done)
{
    window_colours seen;
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < 30 && program.running()) {
        seen = read_colours(x);
        if (done(seen))
            break;
        sleep_ms(300);
    }
    return seen;
}

std::string colours_text(const window_colours& c)
{
    char middle[32];
    std::snprintf(middle, sizeof middle, "middle %06lx ", c.middle);
    std::string out = middle;
    for (int k = 0; k < 3; k++)
        out += std::string("RGB").substr(static_cast<size_t>(k), 1) + " " + std::to_string(c.n[k]) + " at (" +
               std::to_string(c.mean_x[k]) + ", " + std::to_string(c.mean_y[k]) + ") ";
    return out;
}

// A feedback module that only draws its quad: no grab, no seed.
constexpr const char* QUAD_ONLY = "\tgrab_to_tex = OFF ;\n\tdraw = ON ;\n\tseed_type = 0 ;\n";
// One that only grabs (into slot 5): its grab starts the passes in which
// the quads are drawn.
constexpr const char* GRAB_ONLY = "\tbind_2d_dst = 5 ;\n\tgrab_to_tex = ON ;\n\tdraw = OFF ;\n\tseed_type = 0 ;\n";

struct grab_case {
    const char* name;
    const char* grab;  // the first feedback module's grab_to_tex
    bool red_quad;     // the second one's quad shows the grabbed red view
};

class FeedbackGrabShown : public ::testing::TestWithParam<grab_case> {};

}  // namespace

// Layer A clears the view to red, B's feedback module grabs it into slot 2,
// C clears the view to green, D's feedback module draws its quad with slot
// 2's texture: the window shows a red quad on green; without the grab the
// quad shows no red.
TEST_P(FeedbackGrabShown, RedViewOnTheQuad)
{
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();
    const std::string show = write_show(user, 'd');
    write_layer(show, 'a', "bdd_clear_screen", "bdd_clear_screen", clear_rows("RED"), nullptr, 0);
    write_layer(show, 'b', "bdd_feedback", "feedback",
                std::string("\tbind_2d_dst = 2 ;\n\tgrab_to_tex = ") + GetParam().grab +
                    " ;\n\tsize_x = 64 ;\n\tsize_y = 64 ;\n\tdraw = OFF ;\n\tseed_type = 0 ;\n",
                nullptr, 0);
    write_layer(show, 'c', "bdd_clear_screen", "bdd_clear_screen", clear_rows("GREEN"), nullptr, 0);
    write_layer(show, 'd', "bdd_feedback", "feedback", QUAD_ONLY, "\ttex_u = 1 ;\n\ttex_v = 1 ;\n", 2);
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const bool red_quad = GetParam().red_quad;
    // Both cases wait for the green view; with the grab, for the red quad.
    const window_colours seen = colours_when(program, x, [&](const window_colours& c) {
        return c.n[1] > 10000 && (!red_quad || c.n[0] > 1000);
    });
    EXPECT_GT(seen.n[1], 10000) << colours_text(seen) << tail_of(read_text(log));
    EXPECT_EQ(seen.corner, 0x00FF00ul) << std::hex << seen.corner;
    if (red_quad) {
        EXPECT_GT(seen.n[0], 1000) << colours_text(seen) << tail_of(read_text(log));
    } else {
        EXPECT_EQ(seen.n[0], 0) << colours_text(seen);
    }
    EXPECT_TRUE(double_escape_until_end(program, server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

const grab_case grab_cases[] = {
    {"Grabbed", "ON", true},
    {"NotGrabbed", "OFF", false},
};

INSTANTIATE_TEST_SUITE_P(Runs, FeedbackGrabShown, ::testing::ValuesIn(grab_cases),
                         [](const ::testing::TestParamInfo<grab_case>& info) { return info.param.name; });

namespace {

enum class corner_check { green_below_blue, green_left_of_blue, green_alone };

struct corner_case {
    const char* name;
    const char* map_rows;
    corner_check check;
};

bool corners_hold(const window_colours& c, corner_check check)
{
    const bool both = c.n[1] > 1000 && c.n[2] > 1000;
    switch (check) {
    case corner_check::green_below_blue:
        return both && c.mean_y[1] > c.mean_y[2] + 20;
    case corner_check::green_left_of_blue:
        return both && c.mean_x[1] + 20 < c.mean_x[2];
    case corner_check::green_alone:
        return c.n[1] > 2000 && c.n[2] == 0;
    }
    return false;
}

class FeedbackQuadCorners : public ::testing::TestWithParam<corner_case> {};

}  // namespace

// Bank slot 0 holds an 8 x 8 picture, its left half green and its right
// half blue. A layer clears the view to black, the next one's feedback
// module draws its quad with slot 0's texture through its own mapping node:
// by default u runs up the quad (green below blue); tex_flip_uv turns it
// across (green left of blue); tex_u 0.5 shows only the green half.
TEST_P(FeedbackQuadCorners, QuadFollowsTheMapping)
{
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string log = folder.log();
    // 24-bit TGA, rows from the bottom, pixels in blue, green, red order.
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0};
    for (int y = 0; y < 8; y++)
        for (int px = 0; px < 8; px++)
            tga += px < 4 ? std::string{0, static_cast<char>(255), 0} : std::string{static_cast<char>(255), 0, 0};
    write_text(user + "/halves.tga", tga);
    write_text(user + "/default.image_bind",
               "bind ( Version 0 )\n\t{\n\tBind_02 = Dev/QVKUser/user/halves.tga ;\n\t}\n");
    const std::string show = write_show(user, 'c');
    write_layer(show, 'a', "bdd_clear_screen", "bdd_clear_screen", clear_rows("BLACK"), nullptr, 0);
    write_layer(show, 'b', "bdd_feedback", "feedback", GRAB_ONLY, nullptr, 0);
    write_layer(show, 'c', "bdd_feedback", "feedback", QUAD_ONLY, GetParam().map_rows, 2);
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "bind_img_load_loop() slot 2 : ", 60)) << tail_of(read_text(log));
    const corner_check check = GetParam().check;
    const window_colours seen =
        colours_when(program, x, [&](const window_colours& c) { return corners_hold(c, check); });
    EXPECT_TRUE(corners_hold(seen, check)) << colours_text(seen) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(program, server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

const corner_case corner_cases[] = {
    {"Rectangle", "\ttex_u = 1 ;\n\ttex_v = 1 ;\n", corner_check::green_below_blue},
    {"Flipped", "\ttex_u = 1 ;\n\ttex_v = 1 ;\n\ttex_flip_uv = ON ;\n", corner_check::green_left_of_blue},
    {"HalfWidth", "\ttex_u = 0.5 ;\n\ttex_v = 1 ;\n", corner_check::green_alone},
};

INSTANTIATE_TEST_SUITE_P(Runs, FeedbackQuadCorners, ::testing::ValuesIn(corner_cases),
                         [](const ::testing::TestParamInfo<corner_case>& info) { return info.param.name; });
