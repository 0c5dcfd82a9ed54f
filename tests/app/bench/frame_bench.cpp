// What a show costs per frame above the GL work it asks for: the real
// program (build/quorvel, its own start and frame pass: the module tree's
// update, the layers, their render-state nodes, the modules' draw) beside a
// bare GLX program (this executable run again with --bare: a window of the
// same size, a legacy direct context on a double-buffered RGBA frame buffer
// with depth, the program's GL start and start state (GOL::init,
// GOL::reset_state) with the blending its frame leaves, the same clear, the
// same view and the same drawing functions the modules call, so the same
// vertex data and GL calls), each a process of
// its own with its own window, both on Mesa's software renderer on an Xvfb
// of the bench's own (1280x1024, no vertical sync).
//
// Cases: 1, 16, 256 and 2048 layers each drawing one box (8 layers a group,
// 2 groups a module, so up to 128 modules), one layer drawing the teapot,
// and one layer drawing a cloud of about 10 000 and about 100 000 points
// (the primitive module's dust, whose side is ten times the model node's
// resolution). Each side warms up, then counts frames for a given time; the
// CPU time of the drawing thread (the program's view thread, the bare
// program's only thread) and of the whole process are read around the
// counted frames. Each case is measured as pairs of runs back to back, the
// even pairs ours first, the odd ones the bare program first; the table
// gives the medians of the pairs and, for the ratio, the median of the
// pairs' ratios with its interquartile range. A program, not a test: nothing
// fails because the machine is busy.
//
// Run: build/frame_bench [seconds a run, default 2] [pairs, default 15] [text: only the cases whose name holds it]
// FRAME_BENCH_KEEP_LOG=<file> keeps the program's log of the last run there;
// FRAME_BENCH_KEEP_IMAGES=<prefix> keeps the frame each side's lit pixels
// were counted on as <prefix>-ours.ppm and <prefix>-bare.ppm.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/bench_pairs.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "draw/shapes.h"
#include "draw/sin_table.h"
#include "draw/teapot.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_start.h"
#include "render/random_color.h"
// Last: the X headers define names (None, ...) that the headers above use.
#include <GL/glx.h>

namespace {

using namespace qvk_e2e;

// Frames drawn before the counted ones (the first frames load and compile).
constexpr int WARM_FRAMES = 30;

enum class draw_kind { box, teapot, points, text };

// The text line of the text case, in the 3D text module's stroke font.
constexpr const char* TEXT_LINE = "Quorvel frame bench: one line of text";

struct bench_case {
    const char* name;
    draw_kind kind;
    int layers;
    float resolution;  // the model node's resolution (points only)
};

// The dust's side: the primitive module's count of a resolution.
int side_of(float resolution)
{
    return static_cast<int>(10.f * resolution);
}

// One measured run.
struct run_result {
    bool ok = false;
    int frames = 0;
    double seconds = 0;
    double thread_cpu = 0;   // seconds of the drawing thread
    double process_cpu = 0;  // seconds of the whole process
    int width = 0;
    int height = 0;
    long lit = -1;  // pixels not black in a frame, -1: not read
    std::string why;
    double fps() const { return seconds > 0 ? frames / seconds : 0; }
    double thread_ms() const { return frames > 0 ? 1000.0 * thread_cpu / frames : 0; }
    double process_ms() const { return frames > 0 ? 1000.0 * process_cpu / frames : 0; }
};

// ---------------------------------------------------------------- the bare program

double cpu_seconds(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double wall_seconds()
{
    return cpu_seconds(CLOCK_MONOTONIC);
}

// Keeps a frame (rows top first, 0xRRGGBB) as a binary PPM when
// FRAME_BENCH_KEEP_IMAGES names a prefix.
void keep_image(const char* side, const std::vector<unsigned long>& rgb, int width, int height)
{
    const char* prefix = std::getenv("FRAME_BENCH_KEEP_IMAGES");
    if (prefix == nullptr || rgb.size() != static_cast<size_t>(width) * height)
        return;
    const std::string path = std::string(prefix) + "-" + side + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "frame_bench: %s could not be written\n", path.c_str());
        return;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (const unsigned long p : rgb) {
        const unsigned char c[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
        std::fwrite(c, 1, 3, f);
    }
    std::fclose(f);
}

// The pixels of a frame (rows top first, 0xRRGGBB) that are not black, but
// for the square at the bottom left where the program's overlay puts its
// logo (128 x 128 from x = 10, "Draw_Logo" on by default): the bare program
// has no overlay, and the layers' drawing is what is compared.
long lit_pixels(const std::vector<unsigned long>& rgb, int width, int height)
{
    constexpr int LOGO_X = 10, LOGO_SIZE = 128;
    if (rgb.size() != static_cast<size_t>(width) * height)
        return -1;
    long lit = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool logo = x >= LOGO_X && x < LOGO_X + LOGO_SIZE && y >= height - LOGO_SIZE;
            lit += !logo && rgb[static_cast<size_t>(y) * width + x] != 0;
        }
    return lit;
}

// The view of the program's camera at its defaults, computed as the camera
// computes it (in floats, the sine table's tangent): 60 degrees along the
// height, the perspective clip planes at 0.04 and 50, the eye 3.33 in front
// of the origin.
void set_view(int width, int height)
{
    qgl::glViewport(0, 0, width, height);
    const FLOAT32 n = 0.04f, f = 50.f, focal = 60.f;
    const double turns = focal / 720.0;
    const FLOAT32 half = n * sin_turn(turns) / sin_turn(turns + 0.25);
    const FLOAT32 ratio = static_cast<FLOAT32>(width) / std::max(1, height);
    const FLOAT32 hw = half * ratio, hh = half;
    FLOAT32 m[16] = {};
    m[0] = 2 * n / (hw - -hw);
    m[5] = 2 * n / (hh - -hh);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    qgl::glMatrixMode(GL_PROJECTION);
    qgl::glLoadMatrixf(m);
    qgl::glMatrixMode(GL_MODELVIEW);
    qgl::glLoadIdentity();
    qgl::glTranslatef(0, 0, -3.33f);
}

void draw_one(draw_kind kind, float resolution)
{
    static const FLOAT32 centre[3] = {0, 0, 0};
    static const FLOAT32 size[3] = {1, 1, 1};
    switch (kind) {
    case draw_kind::box: draw_box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f); return;
    case draw_kind::teapot: draw_teapot(centre, size, side_of(1.f)); return;
    case draw_kind::points: draw_random_point_cloud(side_of(resolution)); return;
    case draw_kind::text:
        // As the 3D text module draws its "GLUT_LINE" kind facing Z at the
        // origin with a unit model: its place, its scale, then the stroke block.
        qgl::glPushMatrix();
        qgl::glTranslatef(0, 0, 0);
        qgl::glScalef(1, 1, 1);
        text_draw_block(TEXT_LINE, 1);
        qgl::glPopMatrix();
        return;
    }
}

int bare_main(draw_kind kind, int layers, float resolution, int width, int height, double seconds)
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "frame_bench --bare: no X display\n");
        return 1;
    }
    static const int attribs[] = {GLX_X_RENDERABLE, True,       GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,     GLX_DOUBLEBUFFER, True,        GLX_RED_SIZE,   8,
                                  GLX_GREEN_SIZE,   8,          GLX_BLUE_SIZE,     8,              GLX_DEPTH_SIZE,
                                  1,                None};
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d, DefaultScreen(d), attribs, &n);
    if (configs == nullptr || n == 0) {
        std::fprintf(stderr, "frame_bench --bare: no GLX frame-buffer configuration\n");
        return 1;
    }
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* vi = glXGetVisualFromFBConfig(d, config);
    if (vi == nullptr) {
        std::fprintf(stderr, "frame_bench --bare: no visual\n");
        return 1;
    }
    const Window root = RootWindow(d, vi->screen);
    XSetWindowAttributes swa{};
    swa.colormap = XCreateColormap(d, root, vi->visual, AllocNone);
    swa.border_pixel = 0;
    swa.event_mask = StructureNotifyMask;
    const Window w = XCreateWindow(d, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                   vi->depth, InputOutput, vi->visual, CWColormap | CWBorderPixel | CWEventMask, &swa);
    XFree(vi);
    XStoreName(d, w, "frame_bench bare");
    XMapWindow(d, w);
    for (XEvent e{};;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    GLXContext context = glXCreateNewContext(d, config, GLX_RGBA_TYPE, nullptr, True);
    if (context == nullptr || !glXMakeCurrent(d, w, context)) {
        std::fprintf(stderr, "frame_bench --bare: no GL context\n");
        return 1;
    }
    if (qgl::load() == 0) {
        std::fprintf(stderr, "frame_bench --bare: the GL entries did not load\n");
        return 1;
    }
    // The program's own GL start and start state (client arrays, blending
    // on, depth test off, ...): the same GL work per primitive as the show
    // asks.
    GOL::init();
    GOL::update_caps();
    GOL::reset_state();
    // The blending the program's frame leaves for the layers' draws (its
    // frame end sets it; a call trace of one frame shows it).
    qgl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Lines stay rough as GOL::reset_state leaves them: the layers draw with
    // line smoothing off (the render node's "line_smooth" is off and the
    // frame turns smoothing on only under "line_smooth_allow", off by
    // default; the GL state read at the text module's draw shows it).
    // The stroke fonts' lists, made as the program's render start makes them.
    if (kind == draw_kind::text && !text_stroke_start()) {
        std::fprintf(stderr, "frame_bench --bare: the stroke fonts could not be made\n");
        return 1;
    }
    int frames = 0;
    double t0 = 0, thread0 = 0, process0 = 0;
    for (int f = 1;; ++f) {
        qgl::glClearColor(0, 0, 0, 1);
        qgl::glClearDepth(1);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set_view(width, height);
        for (int k = 0; k < layers; ++k)
            draw_one(kind, resolution);
        if (f == WARM_FRAMES) {
            std::vector<unsigned char> px(static_cast<size_t>(width) * height * 4);
            qgl::glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            std::vector<unsigned long> rgb;
            rgb.reserve(static_cast<size_t>(width) * height);
            for (int y = height - 1; y >= 0; --y)
                for (int x = 0; x < width; ++x) {
                    const unsigned char* q = &px[(static_cast<size_t>(y) * width + x) * 4];
                    rgb.push_back((static_cast<unsigned long>(q[0]) << 16) | (q[1] << 8) | q[2]);
                }
            std::printf("LIT %ld\n", lit_pixels(rgb, width, height));
            keep_image("bare", rgb, width, height);
        }
        glXSwapBuffers(d, w);
        if (f == WARM_FRAMES) {
            t0 = wall_seconds();
            thread0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
            process0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        } else if (f > WARM_FRAMES) {
            frames++;
            const double t = wall_seconds() - t0;
            if (t >= seconds) {
                std::printf("FRAME_BENCH %d %.6f %.0f %.0f\n", frames, t,
                            1e9 * (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - thread0),
                            1e9 * (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - process0));
                std::fflush(stdout);
                break;
            }
        }
    }
    glXMakeCurrent(d, None, nullptr);
    glXDestroyContext(d, context);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return 0;
}

// ---------------------------------------------------------------- the show

const char* const LAYER_LETTERS = "abcdefghijklmnopqrstuvwxyz";
constexpr int LAYERS_A_GROUP = 8;
constexpr int GROUPS_A_MODULE = 2;

std::string on_rows(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& r : rows)
        text += "\t" + r + " ;\n";
    return text;
}

// The show: the layers spread over groups of 8 and modules of 2 groups.
void write_show(const std::string& user, const bench_case& c)
{
    const int per_module = LAYERS_A_GROUP * GROUPS_A_MODULE;
    const int modules = (c.layers + per_module - 1) / per_module;
    std::string user_bind = "bind ( Version 0 )\n\t{\n";
    int left = c.layers;
    for (int m = 0; m < modules; ++m) {
        char key[32];
        std::snprintf(key, sizeof key, "Bind_%02d", m);
        const std::string module = "shows/m" + std::to_string(m);
        user_bind += std::string("\t") + key + " = \"" + module + "/default\" ;\n";
        write_text(user + "/" + module + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
        std::string module_bind = "bind ( Version 0 )\n\t{\n";
        for (int g = 0; g < GROUPS_A_MODULE && left > 0; ++g) {
            std::snprintf(key, sizeof key, "Bind_%02d", g);
            const std::string group = "g" + std::to_string(g);
            module_bind += std::string("\t") + key + " = \"" + group + "/fx\" ;\n";
            const int here = std::min(left, LAYERS_A_GROUP);
            left -= here;
            // index_end first: the switches of the slots after it are not rows yet.
            std::vector<std::string> rows = {"active = ON",
                                             std::string("index_end = Layer_") + static_cast<char>('A' + here - 1)};
            for (int l = 0; l < here; ++l) {
                rows.push_back(std::string("Layer_") + static_cast<char>('A' + l) + " = ON");
                const std::string base = user + "/" + module + "/" + group + "/fx_" + LAYER_LETTERS[l];
                std::vector<std::string> layer_rows = {"active = ON", "use_bdd = update_and_draw"};
                switch (c.kind) {
                case draw_kind::box: layer_rows.push_back("bdd = \"Box\""); break;
                case draw_kind::teapot: layer_rows.push_back("bdd = \"Teapot\""); break;
                case draw_kind::points:
                    layer_rows.push_back("bdd = \"Dust\"");
                    layer_rows.push_back("use_model = ON");
                    char res[64];
                    std::snprintf(res, sizeof res, "resolution = %.4f", static_cast<double>(c.resolution));
                    write_text(base + ".model", "model ( Version 0 )\n\t{\n" + on_rows({res}) + "\t}\n");
                    break;
                case draw_kind::text:
                    layer_rows.push_back("bdd = \"Text 3D\"");
                    write_text(base + ".text", "bdd_text ( Version 0 )\n\t{\n" +
                                                   on_rows({"axe = Z", "type = GLUT_LINE",
                                                            std::string("text = \"") + TEXT_LINE + "\""}) +
                                                   "\t}\n");
                    break;
                }
                write_text(base + ".layer", "layer ( Version 0 )\n\t{\n" + on_rows(layer_rows) + "\t}\n");
            }
            write_text(user + "/" + module + "/" + group + "/fx.layers_param",
                       "layers ( Version 0 )\n\t{\n" + on_rows(rows) + "\t}\n");
        }
        write_text(user + "/" + module + "/default.bind", module_bind + "\t}\n");
    }
    write_text(user + "/default.bind", user_bind + "\t}\n");
    // Every frame swapped.
    write_text(user + "/default.gol_ui",
               "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\tvsync_asked = OFF ;\n\t}\n");
}

// The main script, run every frame on the view thread: after the warm-up it
// reads the clock, the thread's run time and the process's CPU ticks; once
// the time is over it prints them and quits.
std::string main_script(double seconds)
{
    std::ostringstream s;
    s << "local function thread_ns()\n"
         "  local f = io.open('/proc/thread-self/schedstat') if not f then return 0 end\n"
         "  local v = f:read('*n') f:close() return v\n"
         "end\n"
         "local function process_ticks()\n"
         "  local f = io.open('/proc/self/stat') if not f then return 0 end\n"
         "  local s = f:read('*a') f:close()\n"
         "  local i, u = 0, 0\n"
         "  for w in s:match('%) (.*)'):gmatch('%S+') do\n"
         "    i = i + 1 if i == 12 then u = tonumber(w) elseif i == 13 then return u + tonumber(w) end\n"
         "  end\n"
         "  return 0\n"
         "end\n"
         "BENCH_F = (BENCH_F or 0) + 1\n"
         "if BENCH_F == " << WARM_FRAMES << " then\n"
         "  BENCH_T0 = qvk.time.get_time_now() BENCH_N0 = thread_ns() BENCH_P0 = process_ticks()\n"
         "  local f = io.open('/proc/thread-self/comm') qvk.print('FRAME_BENCH_START ' .. (f and f:read('*l') or '?'))\n"
         "  if f then f:close() end\n"
         "elseif BENCH_T0 and not BENCH_DONE then\n"
         "  local t = qvk.time.get_time_now() - BENCH_T0\n"
         "  if t >= " << seconds << " then\n"
         "    BENCH_DONE = true\n"
         "    qvk.print(string.format('FRAME_BENCH %d %.6f %.0f %.0f', BENCH_F - " << WARM_FRAMES << ", t,\n"
         "      thread_ns() - BENCH_N0, (process_ticks() - BENCH_P0) * " << 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK)) << "))\n"
         "    qvk.os.quit(false, false, false, false)\n"
         "  end\n"
         "end\n";
    return s.str();
}

// The last lines of a text, without the exit's factory lines.
std::string last_lines(const std::string& text, size_t count)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("factory") == std::string::npos)
            lines.push_back(line);
    std::string out;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        out += lines[i] + "\n";
    return out;
}

// The result line of a log, when there is one.
bool parse_result(const std::string& log_text, run_result& r)
{
    const size_t at = log_text.find("FRAME_BENCH ");
    if (at == std::string::npos)
        return false;
    double thread_ns = 0, process_ns = 0;
    if (std::sscanf(log_text.c_str() + at, "FRAME_BENCH %d %lf %lf %lf", &r.frames, &r.seconds, &thread_ns,
                    &process_ns) != 4)
        return false;
    r.thread_cpu = thread_ns * 1e-9;
    r.process_cpu = process_ns * 1e-9;
    r.ok = r.frames > 0;
    return r.ok;
}

// The X server of the run: an Xvfb of its own.
std::string bench_display;
const std::string& display_name()
{
    return bench_display;
}

run_result run_ours(const bench_case& c, double seconds)
{
    run_result r;
    start_copy folder;
    if (!folder.ok()) {
        r.why = "the start folder could not be copied";
        return r;
    }
    write_show(folder.user(), c);
    folder.set_script(main_script(seconds));
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display_name());
    if (!quorvel.started()) {
        r.why = "the program did not start";
        return r;
    }
    struct keep_log {
        std::string path;
        ~keep_log()
        {
            if (const char* to = std::getenv("FRAME_BENCH_KEEP_LOG")) {
                std::error_code ec;
                fs::copy_file(path, to, fs::copy_options::overwrite_existing, ec);
            }
        }
    } keep{log};
    if (!log_shows(quorvel, log, "FRAME_BENCH_START", 300)) {
        r.why = "no frame counted, the log's last lines:\n" + last_lines(read_text(log), 30);
        return r;
    }
    {
        display_connection x(display_name());
        const Window w = x.get() ? x.find_program_window() : 0;
        XWindowAttributes a{};
        if (w != 0 && XGetWindowAttributes(x.get(), w, &a)) {
            r.width = a.width;
            r.height = a.height;
            int pw = 0, ph = 0;
            const std::vector<unsigned long> image = x.pixels(w, pw, ph);
            if (!image.empty())
                r.lit = lit_pixels(image, pw, ph);
            keep_image("ours", image, pw, ph);
        }
    }
    if (!log_shows(quorvel, log, "FRAME_BENCH ", 60 + 4 * seconds)) {
        r.why = "no result: " + last_lines(read_text(log), 30);
        return r;
    }
    const std::string text = read_text(log);
    parse_result(text.substr(text.find("FRAME_BENCH_START") + 17), r);
    quorvel.wait(30);
    if (!r.ok)
        r.why = "the result line did not read";
    return r;
}

run_result run_bare(const bench_case& c, double seconds, int width, int height)
{
    run_result r;
    temp_folder folder;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string log = folder.path() + "/bare.txt";
    char res[32];
    std::snprintf(res, sizeof res, "%.4f", static_cast<double>(c.resolution));
    child_process bare({self, "--bare", std::to_string(static_cast<int>(c.kind)), std::to_string(c.layers), res,
                        std::to_string(width), std::to_string(height), std::to_string(seconds)},
                       folder.path(), log, display_name());
    if (!bare.started() || !bare.wait(120 + 4 * seconds)) {
        r.why = "the bare program did not end: " + last_lines(read_text(log), 30);
        return r;
    }
    const std::string text = read_text(log);
    if (!parse_result(text, r))
        r.why = "no result: " + last_lines(text, 30);
    const size_t lit = text.find("LIT ");
    if (lit != std::string::npos)
        r.lit = std::atol(text.c_str() + lit + 4);
    r.width = width;
    r.height = height;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 8 && std::strcmp(argv[1], "--bare") == 0)
        return bare_main(static_cast<draw_kind>(std::atoi(argv[2])), std::max(1, std::atoi(argv[3])),
                         static_cast<float>(std::atof(argv[4])), std::max(1, std::atoi(argv[5])),
                         std::max(1, std::atoi(argv[6])), std::max(0.1, std::atof(argv[7])));
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 2.0;
    const int pair_count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const std::string only = argc > 3 ? argv[3] : "";
    if (!fs::exists(binary())) {
        std::fprintf(stderr, "frame_bench: %s is not built\n", binary().c_str());
        return 1;
    }
    xvfb_server server({"1280x1024x24"}, false, true);
    bench_display = server.name();
    if (bench_display.empty()) {
        std::fprintf(stderr, "frame_bench: Xvfb could not be started\n");
        return 1;
    }
    const bench_case cases[] = {
        {"1 layer, box", draw_kind::box, 1, 1.f},
        {"16 layers, box each", draw_kind::box, 16, 1.f},
        {"256 layers, box each", draw_kind::box, 256, 1.f},
        {"2048 layers, box each", draw_kind::box, 2048, 1.f},
        {"1 layer, teapot", draw_kind::teapot, 1, 1.f},
        {"1 layer, text line", draw_kind::text, 1, 1.f},
        {"1 layer, 10000 points", draw_kind::points, 1, 10.f},
        {"1 layer, 99856 points", draw_kind::points, 1, 31.6f},
    };
    std::printf("load average %s at the start; %g s a run, %d pairs a case (alternating which side runs first); "
                "medians of the pairs, the ratio with its interquartile range\n",
                bench_pairs::load_average().c_str(), seconds, pair_count);
    std::printf("| Case | Quorvel fps | Bare fps | Ratio | View thread ms/frame | Bare thread "
                "ms/frame | Above bare ms/frame | Process CPU ms/frame ours | bare | Lit pixels ours | bare |\n");
    int width = 0, height = 0;
    bool failed = false;
    const auto median = [](const std::vector<double>& v) { return bench_pairs::spread_of(v).median; };
    for (const bench_case& c : cases) {
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos)
            continue;
        // Once a run fails the case's remaining runs are skipped.
        std::string why;
        std::vector<run_result> ours_runs, bare_runs;
        const bench_pairs::pairs p = bench_pairs::run_pairs(
            pair_count,
            [&] {
                if (!why.empty())
                    return 0.0;
                const run_result r = run_ours(c, seconds);
                if (r.width > 0) {
                    width = r.width;
                    height = r.height;
                }
                if (!r.ok)
                    why = r.why;
                ours_runs.push_back(r);
                return r.fps();
            },
            [&] {
                if (!why.empty())
                    return 0.0;
                if (width == 0) {
                    why = "the program's window size is not known";
                    return 0.0;
                }
                const run_result r = run_bare(c, seconds, width, height);
                if (!r.ok)
                    why = r.why;
                bare_runs.push_back(r);
                return r.fps();
            });
        if (!why.empty()) {
            std::fprintf(stderr, "frame_bench: %s: %s\n", c.name, why.c_str());
            if (width == 0)
                return 1;
            failed = true;
            continue;
        }
        std::vector<double> ours_thread, bare_thread, above, ours_process, bare_process;
        for (size_t i = 0; i < ours_runs.size() && i < bare_runs.size(); ++i) {
            ours_thread.push_back(ours_runs[i].thread_ms());
            bare_thread.push_back(bare_runs[i].thread_ms());
            above.push_back(ours_runs[i].thread_ms() - bare_runs[i].thread_ms());
            ours_process.push_back(ours_runs[i].process_ms());
            bare_process.push_back(bare_runs[i].process_ms());
        }
        std::printf("| %s | %.1f | %.1f | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %ld | %ld |\n", c.name,
                    median(p.ours), median(p.peer), bench_pairs::text(bench_pairs::spread_of(
                        bench_pairs::ratios(p.ours, p.peer))).c_str(),
                    median(ours_thread), median(bare_thread), median(above), median(ours_process),
                    median(bare_process), ours_runs.back().lit, bare_runs.back().lit);
        std::fflush(stdout);
    }
    std::printf("window %dx%d; load average %s at the end\n", width, height, bench_pairs::load_average().c_str());
    return failed ? 1 : 0;
}
