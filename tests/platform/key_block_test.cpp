// The key kept from every application of the display: held by a grab on the
// root window that a second client is then refused, let go again, and the
// event reader's route that takes the grabbed key's presses only. Each case
// runs in a process of its own on an X server of its own: a grab is the whole
// display's, and the program's runs beside these cases on a shared server
// grab the same key.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "common/own_x_server.h"
#include "platform/key_block.h"
#include "platform/system_error.h"
#include "platform/system_window.h"

namespace {

int refused_code = 0;
int record_error(Display*, XErrorEvent* e)
{
    refused_code = e->error_code;
    return 0;
}

// Whether a second client may grab the key with any modifiers on the root
// (it is refused while the key is blocked), letting it go at once.
bool other_client_may_grab(int code)
{
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr)
        return false;
    XErrorHandler before = XSetErrorHandler(record_error);
    refused_code = 0;
    XGrabKey(other, code, AnyModifier, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    const bool granted = refused_code == 0;
    if (granted)
        XUngrabKey(other, code, AnyModifier, DefaultRootWindow(other));
    XSync(other, False);
    XSetErrorHandler(before);
    XCloseDisplay(other);
    return granted;
}

// The lines the platform layer reports while it lives.
struct report_probe {
    static inline std::vector<std::string> lines;
    void (*before)(INT32, C_PCHAR) = nullptr;
    report_probe()
    {
        lines.clear();
        before = platform_report_hook;
        platform_report_hook = [](INT32, C_PCHAR line) { lines.emplace_back(line ? line : ""); };
    }
    ~report_probe() { platform_report_hook = before; }
    int count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
};

XEvent key_event(Display* d, int type, int code, bool on_root)
{
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = d;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.window = on_root ? e.xkey.root : e.xkey.root + 1;
    e.xkey.keycode = static_cast<unsigned>(code);
    return e;
}

void key_held_until_let_go()
{
    Display* d = static_cast<Display*>(system_display());
    ASSERT_NE(d, nullptr);
    const int code = XKeysymToKeycode(d, KEY_SYMBOL_O);
    ASSERT_NE(code, 0);
    ASSERT_TRUE(other_client_may_grab(code)) << "the key is free before";

    ASSERT_TRUE(system_key_block(KEY_SYMBOL_O, true));
    EXPECT_EQ(system_key_blocked(), KEY_SYMBOL_O);
    EXPECT_TRUE(system_key_block(KEY_SYMBOL_O, true)) << "blocked already";
    EXPECT_FALSE(other_client_may_grab(code)) << "the server refuses a second grab";
    {
        report_probe probe;
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent e = key_event(d, type, code, true);
            EXPECT_TRUE(key_block_event_route(&e));
        }
        EXPECT_EQ(probe.count("O blocked to block WIN+O on Win 8 Samsung Tablet"), 2);
        // Another key, the key in a window of ours, another kind of event.
        XEvent other_key = key_event(d, KeyPress, code == 255 ? 254 : code + 1, true);
        XEvent in_window = key_event(d, KeyPress, code, false);
        XEvent button = key_event(d, ButtonPress, code, true);
        EXPECT_FALSE(key_block_event_route(&other_key));
        EXPECT_FALSE(key_block_event_route(&in_window));
        EXPECT_FALSE(key_block_event_route(&button));
    }

    ASSERT_TRUE(system_key_block(KEY_SYMBOL_O, false));
    EXPECT_EQ(system_key_blocked(), 0u);
    EXPECT_TRUE(other_client_may_grab(code)) << "free again";
    XEvent e = key_event(d, KeyPress, code, true);
    EXPECT_FALSE(key_block_event_route(&e));
    EXPECT_TRUE(system_key_block(KEY_SYMBOL_O, false)) << "letting go twice";
}

void key_another_client_holds()
{
    Display* d = static_cast<Display*>(system_display());
    ASSERT_NE(d, nullptr);
    const int code = XKeysymToKeycode(d, KEY_SYMBOL_O);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XGrabKey(other, code, AnyModifier, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    EXPECT_FALSE(system_key_block(KEY_SYMBOL_O, true));
    EXPECT_EQ(system_key_blocked(), 0u);
    XUngrabKey(other, code, AnyModifier, DefaultRootWindow(other));
    XCloseDisplay(other);
    // A symbol no key of the keyboard gives.
    EXPECT_FALSE(system_key_block(0x1008ff00, true));
}

}  // namespace

TEST(KeyBlock, TheKeyIsHeldFromOtherClientsUntilLetGo)
{
    run_on_own_x_server(key_held_until_let_go);
}

TEST(KeyBlock, AKeyAnotherClientHoldsIsRefused)
{
    run_on_own_x_server(key_another_client_holds);
}
