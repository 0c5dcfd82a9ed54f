// The window of controls of the parameter dialogs, on an X server of the
// test's own: the selected line of its list is drawn as a band of the mark
// colour, and follows the selection its client gives; labels are drawn; a
// descriptor of the client ends the wait.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "common/x_window_titled.h"
#include "common/xvfb_server.h"
#include "platform/control_dialog.h"

namespace {

constexpr int LIST_ID = 1031;
constexpr int LIST_X = 10, LIST_Y = 10, LIST_W = 200, LIST_H = 120;
constexpr unsigned long MARK = 0x1E5AC8;  // the mark colour (30, 90, 200)
constexpr unsigned long FIELD = 0xFFFFFF;

class list_client : public control_dialog_client {
public:
    std::atomic<int> selected{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> up{false};
    void started(std::function<void()> wake) override
    {
        std::lock_guard<std::mutex> hold(mutex);
        wake_ = std::move(wake);
        up = true;
    }
    void wake()
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (wake_)
            wake_();
    }
    void pressed(int) override {}
    void typed(int, const std::string&) override {}
    void list_clicked(int, int) override {}
    bool is_checked(int) override { return false; }
    std::string text_of(int id) override { return id == LIST_ID ? "first\nsecond\nthird\nfourth" : ""; }
    int selected_line(int id) override { return id == LIST_ID ? selected.load() : -1; }
    bool finished() override { return done; }

private:
    std::mutex mutex;
    std::function<void()> wake_;
};

// The runs of the mark colour down a column of the list (start, length).
std::vector<std::pair<int, int>> mark_runs(Display* d, Window w)
{
    std::vector<std::pair<int, int>> runs;
    XImage* image = XGetImage(d, w, LIST_X + LIST_W - 6, LIST_Y + 1, 1, LIST_H - 2, AllPlanes, ZPixmap);
    if (!image)
        return runs;
    for (int y = 0; y < LIST_H - 2; y++) {
        const bool mark = (XGetPixel(image, 0, y) & 0xFFFFFF) == MARK;
        if (mark && (runs.empty() || runs.back().first + runs.back().second != y + LIST_Y + 1))
            runs.push_back({y + LIST_Y + 1, 1});
        else if (mark)
            runs.back().second++;
    }
    XDestroyImage(image);
    return runs;
}

}  // namespace

TEST(ControlDialog, TheSelectedListLineIsHighlighted)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    // The window opens on the display DISPLAY names: ours for the case.
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* d = XOpenDisplay(server.name().c_str());
    ASSERT_NE(d, nullptr);

    list_client client;
    const std::vector<control_item> items = {
        {LIST_ID, control_kind::list, "", LIST_X, LIST_Y, LIST_W, LIST_H},
        {1, control_kind::button, "Ok", 10, 140, 60, 20},
    };
    std::thread runner([&] { system_control_dialog_run("highlight test", 240, 180, items, client); });
    const auto wait_for = [](const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    };
    Window w = 0;
    ASSERT_TRUE(wait_for([&] { return client.up && (w = x_window_titled(d, "highlight test")) != 0; }));

    // Rows: the selection given, then the band wanted: -1 none, else its line.
    const int selections[] = {-1, 0, 2, 1, 3, -1};
    int line_height = 0;
    for (const int selected : selections) {
        SCOPED_TRACE("selected line " + std::to_string(selected));
        client.selected = selected;
        client.wake();
        std::vector<std::pair<int, int>> runs;
        const bool seen = wait_for([&] {
            runs = mark_runs(d, w);
            if (selected < 0)
                return runs.empty();
            if (runs.size() != 1)
                return false;
            if (line_height == 0 && selected == 0)
                line_height = runs[0].second;
            return line_height > 0 && runs[0].first == LIST_Y + 2 + selected * line_height &&
                   runs[0].second == line_height;
        });
        EXPECT_TRUE(seen) << (runs.empty() ? std::string("no band")
                                           : "band at " + std::to_string(runs[0].first) + ", " +
                                                 std::to_string(runs[0].second) + " high, " +
                                                 std::to_string(runs.size()) + " bands");
    }
    EXPECT_GT(line_height, 5);
    // The rest of the list stays the field colour.
    XImage* image = XGetImage(d, w, LIST_X + LIST_W - 6, LIST_Y + 2 + 3 * std::max(line_height, 1) + 2, 1, 1,
                              AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, FIELD);
    XDestroyImage(image);

    client.done = true;
    client.wake();
    runner.join();
    XCloseDisplay(d);
    if (before)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

namespace {

// A client whose loop ends when its watched pipe is readable; the window
// shows one label.
class watch_client : public control_dialog_client {
public:
    int fds[2] = {-1, -1};
    std::atomic<bool> up{false};
    std::atomic<int> asked{0};
    watch_client()
    {
        if (pipe(fds) != 0)
            fds[0] = fds[1] = -1;
    }
    ~watch_client() override
    {
        for (const int fd : fds)
            if (fd >= 0)
                close(fd);
    }
    void started(std::function<void()>) override { up = true; }
    void pressed(int) override {}
    void typed(int, const std::string&) override {}
    void list_clicked(int, int) override {}
    bool is_checked(int) override { return false; }
    std::string text_of(int) override { return ""; }
    bool finished() override
    {
        asked++;
        pollfd p{fds[0], POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    }
    int watch_fd() override { return fds[0]; }
};

// The black pixels of a rectangle of the window.
int dark_pixels(Display* d, Window w, int x, int y, int width, int height)
{
    XImage* image = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                              ZPixmap);
    if (!image)
        return -1;
    int n = 0;
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++)
            n += (XGetPixel(image, i, j) & 0xFFFFFF) == 0;
    XDestroyImage(image);
    return n;
}

}  // namespace

// A label is drawn as text in its place; the window's wait ends when the
// client's watched descriptor becomes readable, with no event of the window.
TEST(ControlDialog, LabelsAndAWatchedDescriptor)
{
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    setenv("DISPLAY", server.name().c_str(), 1);
    Display* d = XOpenDisplay(server.name().c_str());
    ASSERT_NE(d, nullptr);

    watch_client client;
    ASSERT_GE(client.fds[0], 0);
    const std::vector<control_item> items = {
        {0, control_kind::label, "Printer", 10, 10, 100, 20},
    };
    std::atomic<bool> ended{false};
    std::thread runner([&] {
        system_control_dialog_run("watch test", 200, 100, items, client);
        ended = true;
    });
    const auto wait_for = [](const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    };
    Window w = 0;
    ASSERT_TRUE(wait_for([&] { return client.up && (w = x_window_titled(d, "watch test")) != 0; }));
    // Text in the label's place, none below it.
    EXPECT_TRUE(wait_for([&] { return dark_pixels(d, w, 10, 10, 100, 20) > 20; }));
    EXPECT_EQ(dark_pixels(d, w, 10, 40, 100, 40), 0);

    // Still waiting; then the pipe is written and the loop ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ended);
    const int asked = client.asked;
    const char c = 1;
    ASSERT_EQ(write(client.fds[1], &c, 1), 1);
    EXPECT_TRUE(wait_for([&] { return ended.load(); }));
    EXPECT_LE(client.asked - asked, 3) << "the loop does not spin";
    // A loop that did not see it ends at the window's next event.
    if (!ended) {
        XDestroyWindow(d, w);
        XFlush(d);
    }
    runner.join();
    XCloseDisplay(d);
    if (before)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
