#pragma once
// Holds a shared X server for a test: the server is grabbed only once no
// other client holds the pointer or the keyboard, so nothing moves the
// pointer, covers the windows or takes the input meanwhile; the pointer goes
// back where it was when the hold ends. Include after the Xlib headers.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

class server_hold {
public:
    explicit server_hold(Display* display) : d(display)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            XGrabServer(d);
            const Window root = DefaultRootWindow(d);
            const int pointer = XGrabPointer(d, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
            const int keyboard = pointer == GrabSuccess
                                     ? XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                                     : AlreadyGrabbed;
            if (pointer == GrabSuccess)
                XUngrabPointer(d, CurrentTime);
            if (keyboard == GrabSuccess)
                XUngrabKeyboard(d, CurrentTime);
            XSync(d, False);
            if (pointer == GrabSuccess && keyboard == GrabSuccess) {
                held = true;
                Window child = 0, root_back = 0;
                int wx = 0, wy = 0;
                unsigned mask = 0;
                XQueryPointer(d, root, &root_back, &child, &pointer_x, &pointer_y, &wx, &wy, &mask);
                return;
            }
            XUngrabServer(d);
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The pointer goes back where it was: other clients never see it move.
    ~server_hold()
    {
        if (held)
            XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, pointer_x, pointer_y);
        XSync(d, False);
        XUngrabServer(d);
        XFlush(d);
    }
    Display* d;
    bool held = false;
    int pointer_x = 0, pointer_y = 0;
};
