// The real program renders frames continuously: started under its own Xvfb
// from a copy of the shipped start folder, with the time-buffer master's
// spy print on (the frame start prints "SPY NEW frame." once a frame) and
// the GL error checks on, it keeps printing frame lines while it runs, no GL
// error is found at the frame's checking points, its window holds the black
// of the cleared frame, and it quits cleanly on Escape twice. Run once with
// the swap rule as shipped (no clear-screen module yet, so the frames are
// drawn into the front buffer and not swapped) and once with
// no_erase_force_no_swap off (every frame swapped).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

const std::string BINARY = std::string(QVK_BINARY_DIR) + "/quorvel";
const std::string RUN_FOLDER = std::string(QVK_SOURCE_DIR) + "/run";
constexpr const char* FRAME_LINE = "SPY NEW frame.";

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// The end of a log, for failure messages.
std::string tail_of(const std::string& text)
{
    constexpr size_t KEEP = 4000;
    return text.size() > KEEP ? text.substr(text.size() - KEEP) : text;
}

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// A folder of its own, removed at the end.
class scratch {
public:
    scratch()
    {
        char pattern[] = "/tmp/qvk_frame_e2e_XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~scratch()
    {
        std::error_code error;
        if (!path_.empty())
            fs::remove_all(path_, error);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Starts a program (PATH lookup) with its arguments and environment, in a
// folder, with its standard input from /dev/null and its output and error
// to a file; it is killed when the test process ends, however it ends. The
// process id, or 0.
pid_t start_child(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& cwd, const std::string& output, int keep_fd = -1)
{
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> e = env;
    std::vector<char*> envp;
    for (std::string& s : e)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid < 0 ? 0 : pid;
    // The child: nothing but async-signal-safe calls until exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Only the standard streams (and the one asked for) stay open.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd)
            close(fd);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

std::vector<std::string> our_environment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    return env;
}

// An Xvfb on a display number it picks itself.
class xvfb {
public:
    xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                                               "-screen", "0", "1280x1024x24", "+extension", "GLX", "+render"};
        pid_ = start_child(args, our_environment(), "", "/dev/null", fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p = {fds[0], POLLIN, 0};
        while (pid_ && poll(&p, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~xvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// The program, in its start folder, on the display, output to a log file.
class program {
public:
    program(const std::string& cwd, const std::string& log, const std::string& display)
    {
        std::vector<std::string> env;
        for (const std::string& entry : our_environment()) {
            if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QVK_BOX=", 0) == 0 ||
                entry.rfind("LIBGL_ALWAYS_SOFTWARE=", 0) == 0 || entry.rfind("XAUTHORITY=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("QVK_BOX=auto");
        env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
        env.push_back("DISPLAY=" + display);
        pid_ = start_child({BINARY}, env, cwd, log);
    }
    ~program()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    bool running()
    {
        if (ended_ || pid_ <= 0)
            return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            return false;
        }
        return true;
    }
    bool wait(double seconds)
    {
        const auto t0 = clock_type::now();
        while (running()) {
            if (seconds_since(t0) > seconds)
                return false;
            sleep_ms(10);
        }
        return ended_;
    }
    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

// X errors of the test's own requests (a window that went away while the
// tree was walked, an image of a window not shown yet) are counted, not
// fatal: the default handler would end the test process.
int x_errors = 0;
int count_x_error(Display*, XErrorEvent*)
{
    x_errors++;
    return 0;
}

// A connection to the test's display.
class display_connection {
public:
    explicit display_connection(const std::string& name) : display_(XOpenDisplay(name.c_str()))
    {
        XSetErrorHandler(count_x_error);
    }
    ~display_connection()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    Display* get() const { return display_; }

    // The program's top-level window, of class "Quorvel" (0 when there is
    // none).
    Window find_program_window()
    {
        return find_named(DefaultRootWindow(display_), 0);
    }

    // Every pixel of a window's image, as 0xRRGGBB.
    std::vector<unsigned long> pixels(Window window, int& width, int& height)
    {
        std::vector<unsigned long> out;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes))
            return out;
        width = attributes.width;
        height = attributes.height;
        XImage* image = XGetImage(display_, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return out;
        out.reserve(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return out;
    }

    // Escape pressed and released with the pointer over the window.
    void escape_at(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display_, XK_Escape);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }

private:
    Window find_named(Window window, int depth)
    {
        XClassHint hint = {nullptr, nullptr};
        if (XGetClassHint(display_, window, &hint)) {
            const bool match = hint.res_class && std::strcmp(hint.res_class, "Quorvel") == 0;
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
            if (match)
                return window;
        }
        if (depth > 2)
            return 0;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int nb = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &nb))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < nb && found == 0; ++i)
            found = find_named(children[i], depth + 1);
        if (children)
            XFree(children);
        return found;
    }

    Display* display_;
};

struct run_case {
    const char* name;
    const char* gol_rows;  // extra rows of the user's GL preference file
};

void PrintTo(const run_case& c, std::ostream* out)
{
    *out << c.name;
}

class FramePassEndToEnd : public ::testing::TestWithParam<run_case> {};

TEST_P(FramePassEndToEnd, RendersFramesContinuouslyAndQuits)
{
    ASSERT_TRUE(fs::exists(BINARY)) << BINARY;
    xvfb server;
    if (server.name().empty())
        GTEST_SKIP() << "Xvfb could not be started";
    scratch folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string start = folder.path() + "/start";
    std::error_code error;
    fs::copy(RUN_FOLDER, start, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    const std::string user = start + "/QVKKernel/Dev/QVKUser/user";
    // The spy print: the frame start prints one line a frame.
    write_text(user + "/default.time_buffer_master",
               "time_buffer_master ( Version 0 )\n\t{\n\tspy_print = ON ;\n\t}\n");
    // GL errors looked up at the frame's checking points.
    write_text(user + "/default.gol_ui", std::string("gol_ui ( Version 0 )\n\t{\n\terror_check = ON ;\n") +
                                             GetParam().gol_rows + "\t}\n");

    const std::string log = folder.path() + "/log.txt";
    program quorvel(start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);

    // The window comes up.
    Window window = 0;
    const auto t0 = clock_type::now();
    while (window == 0 && seconds_since(t0) < 60 && quorvel.running()) {
        window = x.find_program_window();
        if (window == 0)
            sleep_ms(50);
    }
    ASSERT_NE(window, 0u) << tail_of(read_text(log));

    // Frames keep coming while it runs, about three seconds.
    sleep_ms(1000);
    const int frames_1 = count_of(read_text(log), FRAME_LINE);
    sleep_ms(2000);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));
    const int frames_2 = count_of(read_text(log), FRAME_LINE);
    EXPECT_GT(frames_1, 0);
    EXPECT_GT(frames_2 - frames_1, 20) << "frames in two seconds";

    // The window holds the black of the cleared frame (looked up again: the
    // window is made anew when the GL context's visual is chosen).
    window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    ASSERT_FALSE(image.empty());
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    size_t other = 0;
    for (unsigned long pixel : image)
        if (pixel != 0)
            other++;
    EXPECT_EQ(other, 0u) << "pixels that are not black, of " << image.size();

    // Escape twice quits; the frames stop with the process.
    x.escape_at(200, 200);
    sleep_ms(200);
    x.escape_at(200, 200);
    ASSERT_TRUE(quorvel.wait(10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "in stop::quit() env_quit() is Done now calling exit."), 1);
    EXPECT_EQ(count_of(text, "did not stop within"), 0);
    for (const char* place : {"While rendering", "check by QVK frame", "While after flatland"})
        EXPECT_EQ(count_of(text, place), 0) << place;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FramePassEndToEnd,
    ::testing::Values(run_case{"Shipped", ""}, run_case{"Swapped", "\tno_erase_force_no_swap = OFF ;\n"}),
    [](const ::testing::TestParamInfo<run_case>& info) { return std::string(info.param.name); });

}  // namespace
