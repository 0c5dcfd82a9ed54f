// The real program with a show of two layers: a grid module updated but not
// drawn, whose 64 points the user's script moves to places of its own, and
// a Voronoi module over the previous layer's points ("prev") with its
// polygons coloured from a colour-ramp picture of the image bank, seen from
// above. Every sampled pixel of the window away from the cell borders has
// the ramp colour at its nearest site (found by brute force), and the
// script's save request writes "voronoi.obj" with one face per cell. With
// a mapping node using 2D textures on the Voronoi layer, the polygons show
// the bank picture at the node's fan coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

constexpr int SITES = 64;
constexpr int RAMP = 16;  // the picture is RAMP x RAMP pixels

struct site {
    double x, y;
};

std::vector<site> make_sites()
{
    std::vector<site> out;
    unsigned state = 2024;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return ((state >> 8) / 16777216.0) * 0.9 - 0.45;
    };
    for (int i = 0; i < SITES; ++i) {
        const double x = next();
        out.push_back({x, next()});
    }
    return out;
}

// Red grows with the column, green with the row; blue is constant.
int ramp_red(int column)
{
    return 40 + column * 200 / (RAMP - 1);
}
int ramp_green(int row)
{
    return 40 + row * 200 / (RAMP - 1);
}
constexpr int RAMP_BLUE = 200;

// A TGA, rows from the bottom, pixels in blue, green, red (alpha) order: 24
// bits, or 32 bits with the right half of the columns transparent.
std::string ramp_tga(bool transparent_right = false)
{
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, RAMP, 0, RAMP, 0, static_cast<char>(transparent_right ? 32 : 24),
                       static_cast<char>(transparent_right ? 8 : 0)};
    for (int row = 0; row < RAMP; ++row)
        for (int column = 0; column < RAMP; ++column) {
            tga += std::string{static_cast<char>(RAMP_BLUE), static_cast<char>(ramp_green(row)),
                               static_cast<char>(ramp_red(column))};
            if (transparent_right)
                tga += static_cast<char>(column < RAMP / 2 ? 255 : 0);
        }
    return tga;
}

// layer_b_rows: more rows of the Voronoi layer's file.
void write_show(const std::string& user, const std::string& script, const std::string& layer_b_rows = "")
{
    write_text(user + "/default.image_bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/ramp.tga ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n\tLayer_A = ON ;\n\tLayer_B = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"Grid\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Voronoi\" ;\n" +
                   layer_b_rows + "\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/voronoi.lua\" ;\n\t}\n");
    write_text(user + "/voronoi.lua", script);
}

// Once both modules exist: the grid gets 8 x 8 points, two frames later the
// script moves them to the sites; the Voronoi module follows the previous
// layer, colours its polygons from bank slot 0 and draws no edges. When the
// trigger file exists it asks for the export, once.
std::string voronoi_script(const std::vector<site>& sites, const std::string& trigger,
                           const std::string& more_rows = "")
{
    std::string s = "frames = (frames or 0) + 1\n"
                    "local g = qvk.obj.get_from_top_by_class_no_error(\"bdd_grid\")\n"
                    "local v = qvk.obj.get_from_top_by_class_no_error(\"bdd_voronoi\")\n"
                    "if g and v and not made then\n"
                    "  param.set(g, \"nb_u\", 8)\n"
                    "  param.set(g, \"nb_v\", 8)\n"
                    "  param.set(v, \"bdd_src\", \"prev\")\n"
                    "  param.set(v, \"voronoi\", 1)\n"
                    "  param.set(v, \"voronoi_draw_edge\", 0)\n"
                    "  param.set(v, \"image_color_use\", 1)\n"
                    "  param.set(v, \"image_color_bind\", 0)\n" +
                    more_rows +
                    "  made = frames\n"
                    "end\n"
                    "if made and not moved and frames >= made + 3 and qvk.bdd.get_point_nb(g) == " + std::to_string(SITES) + " then\n"
                    "  local sites = {";
    char buffer[64];
    for (const site& p : sites) {
        std::snprintf(buffer, sizeof buffer, "%.9g, %.9g, ", p.x, p.y);
        s += buffer;
    }
    s += "}\n"
         "  for i = 1, " + std::to_string(SITES) + " do qvk.bdd.set_point(g, i, sites[2 * i - 1], sites[2 * i], 0) end\n"
         "  moved = true\n"
         "  qvk.print(\"E2E sites moved \" .. qvk.bdd.get_point_nb(g))\n"
         "end\n"
         "if moved and not saved then\n"
         "  local f = io.open(\"" + trigger + "\", \"r\")\n"
         "  if f then\n"
         "    f:close()\n"
         "    param.set(v, \"save_trig\", 1)\n"
         "    saved = true\n"
         "    qvk.print(\"E2E export asked\")\n"
         "  end\n"
         "end\n";
    return s;
}

bool is_ramp(unsigned long p)
{
    const int b = p & 255;
    return std::abs(b - RAMP_BLUE) <= 3;
}

struct frame {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

frame grab(const std::string& display)
{
    frame f;
    display_connection x(display);
    const Window window = x.find_program_window();
    if (window == 0)
        return f;
    f.pixels = x.pixels(window, f.width, f.height);
    if (f.pixels.size() != static_cast<size_t>(f.width) * f.height)
        f.pixels.clear();
    return f;
}

// The rectangle of ramp-coloured pixels: the diagram's clipping square.
struct extent {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
};
extent ramp_extent(const frame& f)
{
    extent e;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (is_ramp(f.at(x, y))) {
                e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
                e.count++;
            }
    return e;
}

}  // namespace

TEST(VoronoiEndToEnd, CellsShowTheRampColourOfTheirNearestSiteAndTheExportHasAFacePerCell)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string display = server.name();
    const std::string trigger = folder.path() + "/export_now";
    const std::vector<site> sites = make_sites();
    write_text(user + "/ramp.tga", ramp_tga());
    write_show(user, voronoi_script(sites, trigger));
    const std::string log = folder.log();

    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E sites moved 64", 60)) << tail_of(read_text(log));

    // The diagram settles: a square of ramp colours in the middle.
    frame f;
    extent e;
    const bool seen = wait_until(quorvel, 30, [&] {
        f = grab(display);
        if (f.pixels.empty())
            return false;
        e = ramp_extent(f);
        return e.count > 10000 && std::abs((e.x1 - e.x0) - (e.y1 - e.y0)) <= 2;
    }, 300);
    ASSERT_TRUE(seen) << e.count << " " << e.x0 << " " << e.x1 << " " << e.y0 << " " << e.y1 << "\n"
                      << tail_of(read_text(log));
    sleep_ms(500);
    f = grab(display);
    e = ramp_extent(f);

    // Window pixel of a diagram position: the square is [-0.5, 0.5]^2, x to
    // the right, y up.
    const double sx = (e.x1 - e.x0 + 1), sy = (e.y1 - e.y0 + 1);
    auto to_world = [&](int px, int py, double& wx, double& wy) {
        wx = (px + 0.5 - e.x0) / sx - 0.5;
        wy = 0.5 - (py + 0.5 - e.y0) / sy;
    };
    // The cells that hold a corner of the square miss that corner (their
    // polygon joins the two border cuts): pixels of those cells are left out.
    std::vector<bool> corner_cell(SITES, false);
    for (double cx : {-0.5, 0.5})
        for (double cy : {-0.5, 0.5}) {
            int best = 0;
            for (int i = 1; i < SITES; ++i)
                if (std::hypot(sites[i].x - cx, sites[i].y - cy) < std::hypot(sites[best].x - cx, sites[best].y - cy))
                    best = i;
            corner_cell[best] = true;
        }
    int checked = 0, wrong = 0;
    std::string first_wrong;
    const double pixel = 1.0 / sx;
    for (int py = e.y0 + 3; py <= e.y1 - 3; py += 3)
        for (int px = e.x0 + 3; px <= e.x1 - 3; px += 3) {
            double wx, wy;
            to_world(px, py, wx, wy);
            int best = -1, second = -1;
            double d1 = 1e9, d2 = 1e9;
            for (int i = 0; i < SITES; ++i) {
                const double d = std::hypot(sites[i].x - wx, sites[i].y - wy);
                if (d < d1) {
                    second = best, d2 = d1;
                    best = i, d1 = d;
                } else if (d < d2) {
                    second = i, d2 = d;
                }
            }
            (void)second;
            // Away from the border between the two nearest cells: the
            // distance to it is (d2^2 - d1^2) / (2 |s1 - s2|) >= (d2 - d1) / 2.
            if ((d2 - d1) / 2 < 4 * pixel || corner_cell[best])
                continue;
            const int column = std::clamp(static_cast<int>(std::floor((sites[best].x + 0.5) * RAMP)), 0, RAMP - 1);
            const int row = std::clamp(static_cast<int>(std::floor((sites[best].y + 0.5) * RAMP)), 0, RAMP - 1);
            const unsigned long p = f.at(px, py);
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            ++checked;
            if (std::abs(r - ramp_red(column)) > 3 || std::abs(g - ramp_green(row)) > 3 || std::abs(b - RAMP_BLUE) > 3) {
                if (wrong++ == 0)
                    first_wrong = std::to_string(px) + "," + std::to_string(py) + " site " + std::to_string(best) +
                                  " got " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
                                  " want " + std::to_string(ramp_red(column)) + " " +
                                  std::to_string(ramp_green(row));
            }
        }
    EXPECT_GT(checked, 2000);
    EXPECT_EQ(wrong, 0) << first_wrong << " of " << checked;

    // The export: one face per cell, each face's indices following on.
    std::error_code error;
    const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(quorvel.pid()) + "/cwd", error);
    ASSERT_FALSE(error);
    const std::string obj = (cwd / "voronoi.obj").string();
    write_text(trigger, "go");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E export asked", 30)) << tail_of(read_text(log));
    ASSERT_TRUE(wait_until(quorvel, 20, [&] { return fs::exists(obj) && fs::file_size(obj) > 0; }));
    const std::string text = read_text(obj);
    int faces = 0, vertices = 0, next_index = 1;
    bool in_order = true;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.rfind("v ", 0) == 0) {
            ++vertices;
            in_order = in_order && faces == 0;
        } else if (line.rfind("f", 0) == 0) {
            ++faces;
            size_t at = 1;
            while (at < line.size()) {
                const int index = std::atoi(line.c_str() + at + 1);
                in_order = in_order && index == next_index++;
                at = line.find(' ', at + 1);
                if (at == std::string::npos)
                    break;
            }
        }
    }
    EXPECT_EQ(faces, SITES);
    EXPECT_EQ(vertices, next_index - 1);
    EXPECT_TRUE(in_order);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

namespace {

struct mode_case {
    const char* name;
    const char* rows;  // Lua lines setting the module's rows
    bool transparent_right;
};

class VoronoiModesEndToEnd : public ::testing::TestWithParam<mode_case> {};

// The same show with the colours taken per point (a gradient inside each
// cell that follows the ramp under it), or with a picture whose right half
// is transparent (every cell with a corner in that half is hidden).
TEST_P(VoronoiModesEndToEnd, PolygonsFollowThePicture)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string display = server.name();
    const std::vector<site> sites = make_sites();
    write_text(user + "/ramp.tga", ramp_tga(GetParam().transparent_right));
    write_show(user, voronoi_script(sites, folder.path() + "/never", GetParam().rows));
    const std::string log = folder.log();

    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E sites moved 64", 60)) << tail_of(read_text(log));
    frame f;
    extent e;
    if (GetParam().transparent_right) {
        // Only the left half shows, up to the middle of the window.
        const bool seen = wait_until(quorvel, 30, [&] {
            f = grab(display);
            if (f.pixels.empty())
                return false;
            e = ramp_extent(f);
            return e.count > 2000;
        }, 300);
        ASSERT_TRUE(seen) << e.count << "\n" << tail_of(read_text(log));
        sleep_ms(500);
        f = grab(display);
        e = ramp_extent(f);
        EXPECT_GT(e.count, 2000);
        EXPECT_LE(e.x1, f.width / 2 + 2) << e.x0 << " " << e.x1 << " " << f.width;
        EXPECT_GT(e.y1 - e.y0, 3 * (e.x1 - e.x0) / 2) << "a half square, taller than wide";
    } else {
        const bool seen = wait_until(quorvel, 30, [&] {
            f = grab(display);
            if (f.pixels.empty())
                return false;
            e = ramp_extent(f);
            return e.count > 10000 && std::abs((e.x1 - e.x0) - (e.y1 - e.y0)) <= 2;
        }, 300);
        ASSERT_TRUE(seen) << e.count << "\n" << tail_of(read_text(log));
        sleep_ms(500);
        f = grab(display);
        e = ramp_extent(f);
        // Each pixel is within one ramp step of the picture under it (the
        // corners of a cell take the picture's colour where they lie, the
        // gradient between them is linear); inside one cell the colours
        // differ.
        const double sx = e.x1 - e.x0 + 1, sy = e.y1 - e.y0 + 1;
        const int step = 200 / (RAMP - 1) + 4;
        int checked = 0, off = 0, not_flat = 0;
        std::string first_off;
        for (int py = e.y0 + 4; py <= e.y1 - 4; py += 3)
            for (int px = e.x0 + 4; px <= e.x1 - 4; px += 3) {
                const unsigned long p = f.at(px, py);
                if (!is_ramp(p))
                    continue;  // a cut corner
                const double wx = (px + 0.5 - e.x0) / sx, wy = 1 - (py + 0.5 - e.y0) / sy;
                const int r = (p >> 16) & 255, g = (p >> 8) & 255;
                const double want_r = 40 + wx * RAMP * 200.0 / (RAMP - 1) - 0.5 * 200.0 / (RAMP - 1);
                const double want_g = 40 + wy * RAMP * 200.0 / (RAMP - 1) - 0.5 * 200.0 / (RAMP - 1);
                ++checked;
                if (std::fabs(r - want_r) > step || std::fabs(g - want_g) > step) {
                    if (off++ == 0)
                        first_off = std::to_string(px) + "," + std::to_string(py) + " got " + std::to_string(r) +
                                    " " + std::to_string(g) + " want " + std::to_string(want_r) + " " +
                                    std::to_string(want_g);
                }
                const unsigned long q = f.at(px + 3, py);
                if (is_ramp(q) && q != p)
                    ++not_flat;
            }
        EXPECT_GT(checked, 2000);
        EXPECT_EQ(off, 0) << first_off << " of " << checked;
        EXPECT_GT(not_flat, checked / 2);
    }
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const mode_case mode_cases[] = {
    {"ByPoint", "  param.set(v, \"image_color_by_point\", 1)\n", false},
    {"TransparentRightHalf", "", true},
};

INSTANTIATE_TEST_SUITE_P(Modes, VoronoiModesEndToEnd, ::testing::ValuesIn(mode_cases),
                         [](const ::testing::TestParamInfo<mode_case>& info) { return info.param.name; });

}  // namespace

namespace {

struct mapped_case {
    const char* name;
    const char* vertex_call_avoid;  // "ON": polygons from vertex arrays
    bool fan;                       // voronoi_draw_poly_as_triangle
    bool flip;                      // the mapping node's tex_flip_uv
};

class VoronoiMappedEndToEnd : public ::testing::TestWithParam<mapped_case> {};

// The Voronoi layer has its own mapping node using 2D textures and its own
// texturing node; bank slot 0 holds the ramp picture; the cells take no
// image colour. The mapping window (offset - origin: v from 0.03125 to
// 0.53125) puts the fan values on texel centres: s on column 8, c0 on row 0
// and c1 on row 8. A polygon shows the rim texel
// (column 8, row 8) all over; a fan goes from the centre texel (row 0) to
// the rim texel along the rows, or along the columns with the flip.
TEST_P(VoronoiMappedEndToEnd, PolygonsShowThePictureAtTheMappingNodesCoordinates)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string display = server.name();
    const std::vector<site> sites = make_sites();
    const mapped_case& c = GetParam();
    write_text(user + "/ramp.tga", ramp_tga());
    write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\tvertex_call_avoid = ") +
                                             c.vertex_call_avoid + " ;\n\t}\n");
    const std::string rows = std::string("  param.set(v, \"image_color_use\", 0)\n") +
                             (c.fan ? "  param.set(v, \"voronoi_draw_poly_as_triangle\", 1)\n" : "");
    write_show(user, voronoi_script(sites, folder.path() + "/never", rows),
               "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n");
    write_text(user + "/shows/show1/grpA/fx_b.map",
               std::string("mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\ttex_flip_uv = ") +
                   (c.flip ? "ON" : "OFF") +
                   " ;\n\ttex_u = 1.0625 ;\n\ttex_v_ori = -0.03125 ;\n\ttex_v = 0.5 ;\n\t}\n");
    const std::string log = folder.log();

    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "E2E sites moved 64", 60)) << tail_of(read_text(log));
    frame f;
    extent e;
    const bool seen = wait_until(quorvel, 30, [&] {
        f = grab(display);
        if (f.pixels.empty())
            return false;
        e = ramp_extent(f);
        return e.count > 10000 && std::abs((e.x1 - e.x0) - (e.y1 - e.y0)) <= 2;
    }, 300);
    ASSERT_TRUE(seen) << e.count << "\n" << tail_of(read_text(log));
    sleep_ms(500);
    f = grab(display);
    e = ramp_extent(f);

    // The texel at the rim (column 8, row 8) and, for fans, the one at the
    // centre (row 0; column 0 with the flip).
    const int rim = ramp_red(8);
    const int centre = ramp_red(0);
    int checked = 0, off = 0, near_centre = 0, near_rim = 0;
    std::string first_off;
    for (int py = e.y0 + 2; py <= e.y1 - 2; py += 2)
        for (int px = e.x0 + 2; px <= e.x1 - 2; px += 2) {
            const unsigned long p = f.at(px, py);
            if (!is_ramp(p))
                continue;  // a cut corner
            const int r = (p >> 16) & 255, g = (p >> 8) & 255;
            // The channel that stays at the rim texel, the one that may move.
            const int fixed = c.fan && !c.flip ? r : g;
            const int moving = c.fan && !c.flip ? g : r;
            ++checked;
            const bool ok = c.fan ? std::abs(fixed - rim) <= 3 && moving >= centre - 3 && moving <= rim + 3
                                  : std::abs(r - rim) <= 3 && std::abs(g - rim) <= 3;
            if (!ok && off++ == 0)
                first_off = std::to_string(px) + "," + std::to_string(py) + " got " + std::to_string(r) + " " +
                            std::to_string(g);
            near_centre += moving <= centre + 20;
            near_rim += moving >= rim - 20;
        }
    EXPECT_GT(checked, 10000);
    EXPECT_EQ(off, 0) << first_off << " of " << checked;
    if (c.fan) {
        // Every cell goes from the centre texel to the rim texel.
        EXPECT_GT(near_centre, 64) << checked;
        EXPECT_GT(near_rim, checked / 10) << checked;
    }
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

const mapped_case mapped_cases[] = {
    {"PolygonFromArrays", "ON", false, false},
    {"PolygonVertexByVertex", "OFF", false, false},
    {"FanVertexByVertex", "OFF", true, false},
    {"FanFlippedFromArrays", "ON", true, true},
};

INSTANTIATE_TEST_SUITE_P(Mapping, VoronoiMappedEndToEnd, ::testing::ValuesIn(mapped_cases),
                         [](const ::testing::TestParamInfo<mapped_case>& info) { return info.param.name; });

}  // namespace
