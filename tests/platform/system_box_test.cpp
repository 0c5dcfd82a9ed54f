/*
 * Shows real message boxes and developer dialogs on an X display, sends them keys or a close
 * request and checks the result each gives. The box call blocks, so the fixture runs it on a
 * detached thread while the test's own connection finds the window and sends the events. The title
 * is the only link between a call and its window, so boxes up together need different titles.
 * QVK_BOX and DISPLAY belong to the whole process, so what one test leaves there the next one
 * meets.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "platform/box.h"

// The X11 back-end of the boxes, driven by key events sent from a second
// connection. Runs only where an X display can be opened (xvfb-run).
namespace {

// Windows of other test processes on the same display may vanish between
// the tree query and the name fetch: such errors are not ours.
int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

// Looks up to 250 times, 20 ms apart, so a box has about five seconds to appear; 0 means it never
// did. Only direct children of the root are searched, so a window manager that puts windows in
// frames can hide the box.
Window find_window(Display* display, const std::string& title)
{
    // The process's handler again at the end: the platform's own records
    // the errors its requests are checked against.
    struct handler_kept {
        XErrorHandler before = XSetErrorHandler(ignore_x_errors);
        ~handler_kept() { XSetErrorHandler(before); }
    } kept;
    for (int tries = 0; tries < 250; tries++) {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; i++) {
                char* name = nullptr;
                if (XFetchName(display, children[i], &name) && name) {
                    if (title == name)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
        }
        if (found)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// Sends a press with no release. The keysym becomes a keycode through the server's keymap, as from
// a keyboard; state holds the modifier bits.
void send_key(Display* display, Window window, KeySym key, unsigned int state = 0)
{
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = display;
    ev.xkey.window = window;
    ev.xkey.root = DefaultRootWindow(display);
    ev.xkey.time = CurrentTime;
    ev.xkey.x = ev.xkey.y = 1;
    ev.xkey.same_screen = True;
    ev.xkey.state = state;
    ev.xkey.keycode = XKeysymToKeycode(display, key);
    XSendEvent(display, window, True, KeyPressMask, &ev);
    // Nothing is read on this connection here, so without the flush the event could stay in Xlib's
    // output buffer while run() waits for the box.
    XFlush(display);
}

void send_close(Display* display, Window window)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    // With no event mask the server hands the event to the client that created the window,
    // whatever events it selected.
    XSendEvent(display, window, False, NoEventMask, &ev);
    XFlush(display);
}

class X11Box : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("QVK_BOX", "x11", 1);
        display = XOpenDisplay(nullptr);
        if (!display)
            QVK_DISPLAY_MISSING("no X display");
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        // Later tests in this process then get scripted answers instead of a box that waits for a
        // key.
        setenv("QVK_BOX", "auto", 1);
    }

    // Runs the box on a thread, plays the actions on its window, gives the result.
    int run(const std::string& title, std::function<int()> box, std::function<void(Window)> actions)
    {
        // Shared with the thread, which is detached and can outlive this call when a failure
        // returns early.
        auto result = std::make_shared<std::promise<int>>();
        std::future<int> future = result->get_future();
        std::thread([box, result] { result->set_value(box()); }).detach();
        Window window = find_window(display, title);
        EXPECT_NE(window, 0u) << "box window not found: " << title;
        if (!window)
            return -100;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        actions(window);
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "box did not end: " << title;
            XDestroyWindow(display, window);
            XFlush(display);
            return -100;
        }
        return future.get();
    }

    Display* display = nullptr;
};

} // namespace

TEST_F(X11Box, NotScriptedWithADisplay)
{
    EXPECT_FALSE(system_box_scripted());
    setenv("QVK_BOX", "auto", 1);
    EXPECT_TRUE(system_box_scripted()) << "auto wins even with a display";
}

TEST_F(X11Box, MessageBoxKeys)
{
    struct row {
        const char* title;
        uint32_t style;
        std::vector<KeySym> keys;
        int expected;
    };
    // Escape gives Cancel where there is such a button and OK on a box that has only OK. Focus
    // starts on OK, so Tab then Return gives Cancel; BOX_DEFAULT_BUTTON2 starts it on Cancel, so
    // Return alone does.
    const std::vector<row> rows = {
        {"qvk ok-cancel escape", BOX_OK_CANCEL | BOX_ICON_WARNING, {XK_Escape}, BOX_RESULT_CANCEL},
        {"qvk ok-cancel return", BOX_OK_CANCEL | BOX_ICON_WARNING | BOX_TOPMOST, {XK_Return}, BOX_RESULT_OK},
        {"qvk ok-cancel tab return", BOX_OK_CANCEL | BOX_SETFOREGROUND, {XK_Tab, XK_Return}, BOX_RESULT_CANCEL},
        {"qvk default button 2", BOX_OK_CANCEL | BOX_DEFAULT_BUTTON2, {XK_Return}, BOX_RESULT_CANCEL},
        {"qvk ok escape", BOX_OK | BOX_ICON_ERROR, {XK_Escape}, BOX_RESULT_OK},
    };
    for (const row& r : rows) {
        // The box lambda copies these because its thread can outlive the row; the key lambda runs
        // inside run() and may hold references.
        std::string title = r.title;
        uint32_t style = r.style;
        int result = run(
            title, [title, style] { return system_box_show(nullptr, "line one\nline two", title.c_str(), style); },
            [&](Window w) {
                for (KeySym k : r.keys)
                    send_key(display, w, k);
            });
        EXPECT_EQ(result, r.expected) << r.title;
    }
}

TEST_F(X11Box, MessageBoxCloseIsCancel)
{
    int result = run(
        "qvk close box", [] { return system_box_show(nullptr, "text", "qvk close box", BOX_OK_CANCEL); },
        [&](Window w) { send_close(display, w); });
    EXPECT_EQ(result, BOX_RESULT_CANCEL);
}

TEST_F(X11Box, DeveloperDialogKeys)
{
    struct row {
        const char* title;
        int dialog;
        bool other;
        std::vector<KeySym> keys;
        int expected;
    };
    std::string long_text;
    for (int i = 0; i < 200; i++)
        long_text += "line " + std::to_string(i) + " of a long scrolling report with a few words\n";
    // The results show the focus order 1, 0, 2. With other set, two Tabs reach 2; without it that
    // stop is gone and the second Tab wraps round to 1. Scrolling keys leave the focus alone, so
    // Return after them still gives 1.
    const std::vector<row> rows = {
        {"qvk dev escape", BOX_DEV_DIALOG_SMALL, false, {XK_Escape}, 0},
        {"qvk dev return", BOX_DEV_DIALOG_SMALL, false, {XK_Next, XK_Down, XK_Return}, 1},
        {"qvk dev other", BOX_DEV_DIALOG_SMALL, true, {XK_Tab, XK_Tab, XK_Return}, 2},
        {"qvk dev hidden other", BOX_DEV_DIALOG_SMALL, false, {XK_Tab, XK_Tab, XK_Return}, 1},
        {"qvk dev no more", BOX_DEV_DIALOG_LARGE, false, {XK_Tab, XK_Return}, 0},
    };
    for (const row& r : rows) {
        std::string title = r.title;
        int dialog = r.dialog;
        bool other = r.other;
        int result = run(
            title,
            [title, dialog, other, long_text] {
                return system_dev_dialog_show(dialog, title.c_str(), long_text.c_str(), other, 112);
            },
            [&](Window w) {
                for (KeySym k : r.keys)
                    send_key(display, w, k);
            });
        EXPECT_EQ(result, r.expected) << r.title;
    }
}

TEST_F(X11Box, DeveloperDialogIgnoresClose)
{
    // The Close item is greyed: closing does nothing, Escape still ends it.
    int result = run(
        "qvk dev close",
        [] { return system_dev_dialog_show(BOX_DEV_DIALOG_LARGE, "qvk dev close", "text", false, 190); },
        [&](Window w) {
            send_close(display, w);
            // Gives the dialog time to handle the close request before the Escape arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            send_key(display, w, XK_Escape);
        });
    EXPECT_EQ(result, 0);
}

namespace {

// In a child of its own (the closing is for good): three boxes up at once
// on threads of their own, then the quit closes them; each answers as
// Escape would, and a box asked for afterwards answers so at once, shown
// nowhere. Exit codes: 0 as expected, 2 no display, 3 a window not seen,
// 4 a wrong answer, 5 a later box was shown, 6 closed before the quit.
void boxes_closed_by_the_quit()
{
    setenv("QVK_BOX", "x11", 1);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        std::_Exit(2);
    struct row {
        const char* title;
        std::function<int()> box;
        int expected;
    };
    const std::vector<row> rows = {
        {"qvk quit ok-cancel", [] { return system_box_show(nullptr, "text", "qvk quit ok-cancel", BOX_OK_CANCEL); },
         BOX_RESULT_CANCEL},
        {"qvk quit ok", [] { return system_box_show(nullptr, "text", "qvk quit ok", BOX_OK | BOX_ICON_ERROR); },
         BOX_RESULT_OK},
        {"qvk quit dev",
         [] { return system_dev_dialog_show(BOX_DEV_DIALOG_LARGE, "qvk quit dev", "text", true, 112); }, 0},
    };
    // Futures from std::async wait in their destructors, so leaving this function normally with a
    // box still up would hang; std::_Exit runs no destructors.
    std::vector<std::future<int>> answers;
    for (const row& r : rows)
        answers.push_back(std::async(std::launch::async, r.box));
    // All three must be on the display before the dismissal; one that came later would be answered
    // without being shown, and its closing would go untested.
    for (const row& r : rows)
        if (find_window(display, r.title) == 0)
            std::_Exit(3);
    if (system_boxes_dismissed())
        std::_Exit(6);
    system_boxes_dismiss();
    for (size_t i = 0; i < rows.size(); i++) {
        if (answers[i].wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            std::_Exit(4);
        if (answers[i].get() != rows[i].expected)
            std::_Exit(4);
    }
    const auto t0 = std::chrono::steady_clock::now();
    const int later = system_box_show(nullptr, "text", "qvk quit later", BOX_OK_CANCEL);
    if (later != BOX_RESULT_CANCEL || std::chrono::steady_clock::now() - t0 > std::chrono::seconds(2) ||
        !system_boxes_dismissed())
        std::_Exit(5);
    XCloseDisplay(display);
    std::_Exit(0);
}

}  // namespace

TEST(SystemBox, TheQuitClosesTheOpenBoxesAndAnswersTheLaterOnesAtOnce)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        QVK_DISPLAY_MISSING("no X display");
    // Opened just to learn whether a display exists; closed before the death test starts its
    // child, so the child doesn't inherit the connection.
    XCloseDisplay(display);
    EXPECT_EXIT(boxes_closed_by_the_quit(), ::testing::ExitedWithCode(0), "");
}

TEST(SystemBox, UnknownDialogCannotBeMade)
{
    // -1 stands apart from the button results 0, 1 and 2, so a dialog that was never made can't
    // pass for an answered one.
    EXPECT_EQ(system_dev_dialog_show(145, "x", "y", false, 112), -1);
}

// With no display to show it on (and no scripted answers asked), a
// developer dialog can't be made: -1, whichever its size.
TEST(SystemBox, DeveloperDialogWithoutADisplayCannotBeMade)
{
    const char* display = std::getenv("DISPLAY");
    const char* box = std::getenv("QVK_BOX");
    // setenv may invalidate what getenv returned, so the text is copied first; the pointers serve
    // afterwards only to tell whether each variable was set.
    const std::string saved_display = display ? display : "";
    const std::string saved_box = box ? box : "";
    setenv("DISPLAY", ":65531", 1);  // no server there
    // Left at auto by an earlier test, it would bring scripted answers and the display would not
    // matter.
    unsetenv("QVK_BOX");
    for (int dialog : {BOX_DEV_DIALOG_SMALL, BOX_DEV_DIALOG_LARGE})
        EXPECT_EQ(system_dev_dialog_show(dialog, "title", "text", false, 112), -1) << dialog;
    // An unset variable is not the same as an empty one, so it is removed again. QVK_BOX needs no
    // such branch, being unset already.
    if (display)
        setenv("DISPLAY", saved_display.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (box)
        setenv("QVK_BOX", saved_box.c_str(), 1);
}
