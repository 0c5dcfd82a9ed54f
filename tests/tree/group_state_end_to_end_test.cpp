// What a layers group draws with ends with the group, for the real program
// on the shipped demo show (a lit teapot in group "scene", then the title
// that group "title" draws with its script): the title after a layer of
// each kind of node is the title drawn alone, pixel for pixel, and showing
// the parameter list (Tab in edit mode) leaves the teapot's colour as it
// was. Each case has a folder and an Xvfb of its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct picture {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool ok() const { return width > 100 && height > 100 && !pixels.empty(); }
};

int red_of(unsigned long p) { return static_cast<int>((p >> 16) & 255); }
int green_of(unsigned long p) { return static_cast<int>((p >> 8) & 255); }
int blue_of(unsigned long p) { return static_cast<int>(p & 255); }

// Away from the demo's clear colour (0.05, 0.07, 0.16).
bool off_background(unsigned long p)
{
    return std::abs(red_of(p) - 13) + std::abs(green_of(p) - 18) + std::abs(blue_of(p) - 41) >= 40;
}

// The box where the demo draws its title "Quorvel", in fractions of the window.
constexpr double TITLE_X0 = 0.03, TITLE_Y0 = 0.05, TITLE_X1 = 0.25, TITLE_Y1 = 0.2;

std::vector<unsigned long> title_box(const picture& p)
{
    std::vector<unsigned long> box;
    for (int y = static_cast<int>(TITLE_Y0 * p.height); y < static_cast<int>(TITLE_Y1 * p.height); y++)
        for (int x = static_cast<int>(TITLE_X0 * p.width); x < static_cast<int>(TITLE_X1 * p.width); x++)
            box.push_back(p.at(x, y));
    return box;
}

// Pixels of two boxes whose colours are more than a few steps apart.
int pixels_apart(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.size() != b.size())
        return static_cast<int>(std::max(a.size(), b.size()));
    int n = 0;
    for (size_t i = 0; i < a.size(); i++)
        if (std::abs(red_of(a[i]) - red_of(b[i])) > 24 || std::abs(green_of(a[i]) - green_of(b[i])) > 24 ||
            std::abs(blue_of(a[i]) - blue_of(b[i])) > 24)
            n++;
    return n;
}

int drawn_count(const std::vector<unsigned long>& box)
{
    return static_cast<int>(std::count_if(box.begin(), box.end(), off_background));
}

// The brightest pixel of a box, as "r,g,b", and how many are drawn.
std::string describe(const std::vector<unsigned long>& box)
{
    unsigned long best = 0;
    for (unsigned long p : box)
        if (red_of(p) + green_of(p) + blue_of(p) > red_of(best) + green_of(best) + blue_of(best))
            best = p;
    const int drawn = drawn_count(box);
    std::ostringstream out;
    out << "brightest " << red_of(best) << "," << green_of(best) << "," << blue_of(best) << ", " << drawn
        << " pixels drawn";
    return out.str();
}

const char* const SCENE = "/demo/scene/";

// The scene's teapot is in the picture (off the background under the title),
// in a frame cleared to the demo's colour (a window not drawn yet is black,
// which is off the background everywhere).
bool scene_drawn(const picture& p)
{
    long background = 0, all = 0;
    for (int y = 0; y < p.height; y += 8)
        for (int x = 0; x < p.width; x += 8, all++)
            background += off_background(p.at(x, y)) ? 0 : 1;
    if (background * 5 < all)
        return false;
    long n = 0;
    for (int y = static_cast<int>(0.3 * p.height); y < static_cast<int>(0.75 * p.height); y++)
        for (int x = static_cast<int>(0.2 * p.width); x < static_cast<int>(0.8 * p.width); x++)
            n += off_background(p.at(x, y)) ? 1 : 0;
    return n > 2000;
}

std::string layer_file(const std::string& rows)
{
    return "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n" + rows + "\t}\n";
}

// The scene group with its layers A and B on.
void scene_with_layer_b(const std::string& user, const std::string& layer_b_rows)
{
    write_text(user + SCENE + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = "
                                                 "\"Layer_B\" ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(user + SCENE + "fx_b.layer", layer_file(layer_b_rows));
    // Down right, away from the title.
    write_text(user + SCENE + "fx_b.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 1.2 ;\n\tcenter_y = -0.7 ;\n\t}\n");
}

// A 4 x 4 red 24-bit TGA written by hand (pixels in blue, green, red order)
// in the 2D bank's slot 0.
void red_picture_in_bank(const std::string& user)
{
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    for (int i = 0; i < 16; i++)
        tga += std::string{0, 0, static_cast<char>(255)};
    write_text(user + "/red.tga", tga);
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/red.tga ;\n\t}\n");
}

struct state_case {
    const char* name;
    // Writes the case's files into the user folder and the start folder.
    void (*setup)(const std::string& user, const std::string& start);
    // A log line to wait for before the pictures are compared ("" for none).
    const char* ready_line;
};

const state_case cases[] = {
    {"TheShippedDemoLitTeapot", [](const std::string&, const std::string&) {}, ""},
    {"TheReadmesOctahedron",
     [](const std::string& user, const std::string&) {
         // The README's first step, as it gives it.
         write_text(user + SCENE + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = "
                                                      "\"Layer_B\" ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
         write_text(user + SCENE + "fx_b.layer", layer_file("\tbdd = \"Octahedron\" ;\n"));
         write_text(user + SCENE + "fx_b.bdd_gene",
                    "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 1.2 ;\n\tcenter_y = 0.8 ;\n\t}\n");
     },
     ""},
    {"ALayerTexturedFromThe2dBank",
     [](const std::string& user, const std::string&) {
         red_picture_in_bank(user);
         scene_with_layer_b(user, "\tbdd = \"Box\" ;\n\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\tbind_2d = 0 ;\n");
         write_text(user + SCENE + "fx_b.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\t}\n");
     },
     "bind_img_load_loop() slot 0 : "},
    {"ALayerWithItsOwnShading",
     [](const std::string& user, const std::string& start) {
         scene_with_layer_b(user, "\tbdd = \"Box\" ;\n\tuse_shading = \"Owner\" ;\n");
         write_text(user + SCENE + "fx_b.shading",
                    "shading ( Version 0 )\n\t{\n\tactive = ON ;\n\tvertex_file_location = \"QVK path\" ;\n"
                    "\tvertex_fname_asked = \"e2e_green.vert\" ;\n\tfragment_file_location = \"QVK path\" ;\n"
                    "\tfragment_fname_asked = \"e2e_green.frag\" ;\n\t}\n");
         write_text(start + "/QVKKernel/e2e_green.vert", "void main() { gl_Position = ftransform(); }\n");
         write_text(start + "/QVKKernel/e2e_green.frag", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
     },
     ""},
    {"ARenderingNodeOfWideLines",
     [](const std::string& user, const std::string&) {
         scene_with_layer_b(user, "\tbdd = \"Box\" ;\n\tuse_rendering = ON ;\n");
         write_text(user + SCENE + "fx_b.ren", "rendering ( Version 0 )\n\t{\n\tfront_mode = \"LINE\" ;\n"
                                               "\tback_mode = \"LINE\" ;\n\tline_size = 7 ;\n\t}\n");
     },
     ""},
    {"ALayerShowingAMovie",
     [](const std::string& user, const std::string&) {
         // A series of three 4 x 4 TGA frames (red, green, blue) played into
         // bank slot 7, which the layer shows.
         const char colours[3][3] = {{0, 0, static_cast<char>(255)}, {0, static_cast<char>(255), 0},
                                     {static_cast<char>(255), 0, 0}};
         for (int f = 0; f < 3; f++) {
             std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
             for (int i = 0; i < 16; i++)
                 tga += std::string(colours[f], 3);
             write_text(user + "/movie/shot_000" + std::to_string(f + 1) + ".tga", tga);
         }
         write_text(user + "/default.video_bind",
                    "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + user + "/movie/shot_0001.tga\" ;\n\t}\n");
         scene_with_layer_b(user, "\tbdd = \"Box\" ;\n\tuse_tex_video = ON ;\n\tuse_mapping = ON ;\n"
                                  "\tuse_texturing = Owner ;\n\tbind_2d = 7 ;\n");
         write_text(user + SCENE + "fx_b.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\t}\n");
         write_text(user + SCENE + "fx_b.tex_video",
                    "tex_video ( Version 0 )\n\t{\n\tactive = ON ;\n\tbind_dst = 7 ;\n\tvideo_src = 1 ;\n"
                    "\tplay = ON ;\n\tloop = ON ;\n\tfile_flux_fps = 25 ;\n\t}\n");
     },
     ""},
    {"ALayerWithALogicOperation",
     [](const std::string& user, const std::string&) {
         scene_with_layer_b(user, "\tbdd = \"Box\" ;\n\tuse_logic_op = ON ;\n\tlogic_op = \"XOR\" ;\n");
     },
     ""},
};

class run_case {
public:
    explicit run_case(const std::string& display) : display_(display), x_(display) {}

    ::testing::AssertionResult start(const start_copy& folder)
    {
        log_ = folder.log();
        program_ = std::make_unique<child_process>(std::vector<std::string>{binary()}, folder.start(), log_, display_);
        if (!program_->started())
            return ::testing::AssertionFailure() << "not started";
        if (!window_seen(*program_, display_, 90))
            return ::testing::AssertionFailure() << "no window\n" << tail_of(read_text(log_));
        return ::testing::AssertionSuccess();
    }
    picture shot()
    {
        picture p;
        if (const Window w = x_.find_program_window())
            p.pixels = x_.pixels(w, p.width, p.height);
        return p;
    }
    // The picture once the show is loaded (and `ready_line` printed), drawn
    // (`drawn` says so) and with the title's box the same in two pictures in
    // a row.
    picture settled(const std::string& ready_line, bool (*drawn)(const picture&))
    {
        picture last, p;
        wait_until(*program_, 90, [&] {
            const std::string text = read_text(log_);
            if (text.find("LOAD Modules DONE") == std::string::npos ||
                (!ready_line.empty() && text.find(ready_line) == std::string::npos))
                return false;
            p = shot();
            const bool same = p.ok() && last.ok() && drawn(p) && title_box(p) == title_box(last);
            last = p;
            return same;
        }, 300);
        return p;
    }
    child_process& program() { return *program_; }
    std::string log() const { return read_text(log_); }
    // SIGTERM: the quit without saving.
    void end()
    {
        if (program_ && program_->running()) {
            program_->signal(SIGTERM);
            program_->wait(30);
        }
    }

private:
    std::string display_;
    display_connection x_;
    std::string log_;
    std::unique_ptr<child_process> program_;
};

// The title box of the demo with its scene group's layer off: the title
// drawn alone.
std::vector<unsigned long> title_alone(const std::string& display, std::string& failure)
{
    start_copy folder(shipped_show::kept);
    if (!folder.ok()) {
        failure = "no folder";
        return {};
    }
    write_text(folder.user() + SCENE + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = OFF ;\n\t}\n");
    run_case run(display);
    if (!run.start(folder)) {
        failure = "not started";
        return {};
    }
    const picture p = run.settled("", [](const picture& q) { return drawn_count(title_box(q)) > 100; });
    run.end();
    if (!p.ok())
        failure = tail_of(run.log());
    return p.ok() ? title_box(p) : std::vector<unsigned long>();
}

class GroupStateEndToEnd : public ::testing::TestWithParam<state_case> {};

TEST_P(GroupStateEndToEnd, TheTitleAfterTheLayerIsTheTitleAlone)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    std::string failure;
    const std::vector<unsigned long> alone = title_alone(server.name(), failure);
    ASSERT_FALSE(alone.empty()) << failure;
    ASSERT_GT(drawn_count(alone), 100) << "the title alone is drawn";

    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    GetParam().setup(folder.user(), folder.start());
    run_case run(server.name());
    ASSERT_TRUE(run.start(folder));
    const picture p = run.settled(GetParam().ready_line, scene_drawn);
    ASSERT_TRUE(p.ok()) << tail_of(run.log());
    const std::vector<unsigned long> after = title_box(p);
    EXPECT_LE(pixels_apart(after, alone), 8) << "alone: " << describe(alone) << "; after the layer: " << describe(after)
                                             << "\n" << tail_of(run.log());
    run.end();
}

INSTANTIATE_TEST_SUITE_P(Layers, GroupStateEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<state_case>& info) { return info.param.name; });

// The teapot's mean colour right of the parameter list (x from 45% of the
// window), with how many pixels it has.
struct mean_colour {
    double r = 0, g = 0, b = 0;
    long n = 0;
};
mean_colour teapot_colour(const picture& p)
{
    mean_colour m;
    for (int y = static_cast<int>(0.3 * p.height); y < static_cast<int>(0.75 * p.height); y++)
        for (int x = static_cast<int>(0.45 * p.width); x < p.width; x++) {
            const unsigned long c = p.at(x, y);
            if (!off_background(c))
                continue;
            m.r += red_of(c);
            m.g += green_of(c);
            m.b += blue_of(c);
            m.n++;
        }
    if (m.n) {
        m.r /= static_cast<double>(m.n);
        m.g /= static_cast<double>(m.n);
        m.b /= static_cast<double>(m.n);
    }
    return m;
}

// Drawn pixels of the parameter list's column, on the left.
long list_pixels(const picture& p)
{
    long n = 0;
    for (int y = static_cast<int>(0.1 * p.height); y < static_cast<int>(0.9 * p.height); y++)
        for (int x = 0; x < static_cast<int>(0.3 * p.width); x++)
            n += off_background(p.at(x, y)) ? 1 : 0;
    return n;
}

TEST(GroupStateEndToEnd, TheParameterListLeavesTheTeapotsColour)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    // The teapot right of where the list will be: the main script holds it
    // there (centre_x 0.5 is on the right half of the window).
    folder.set_script("local t = qvk.obj.get_from_top_by_class_no_error('bdd_gene')\n"
                      "if t then param.set(t, 'center_x', 0.5) end\n");
    run_case run(server.name());
    ASSERT_TRUE(run.start(folder));
    picture before;
    ASSERT_TRUE(wait_until(run.program(), 90, [&] {
        before = run.shot();
        return before.ok() && teapot_colour(before).n > 2000 && list_pixels(before) < 1000;
    }, 300)) << tail_of(run.log());
    const mean_colour m0 = teapot_colour(before);

    ASSERT_TRUE(edit_mode_on(run.program(), server.name(), folder.log())) << tail_of(run.log());
    picture with_list;
    ASSERT_TRUE(key_until(server.name(), "Tab", 30, [&] {
        with_list = run.shot();
        return with_list.ok() && list_pixels(with_list) > 20000;
    })) << "the parameter list is not shown\n" << tail_of(run.log());
    // A few frames with the list.
    picture after;
    ASSERT_TRUE(wait_until(run.program(), 30, [&] {
        after = run.shot();
        return after.ok() && list_pixels(after) > 20000 && teapot_colour(after).n > 2000;
    }, 300));
    const mean_colour m1 = teapot_colour(after);
    EXPECT_NEAR(m1.r, m0.r, 20) << "green " << m0.g << " -> " << m1.g << ", blue " << m0.b << " -> " << m1.b;
    EXPECT_NEAR(m1.g, m0.g, 20) << "red " << m0.r << " -> " << m1.r << ", blue " << m0.b << " -> " << m1.b;
    EXPECT_NEAR(m1.b, m0.b, 20) << "red " << m0.r << " -> " << m1.r << ", green " << m0.g << " -> " << m1.g;
    run.end();
}

}  // namespace
