#pragma once
// The end-to-end tests' view of the program's window on their own X server:
// finding the top-level window of class "Quorvel" and reading its pixels.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qvk_e2e {

// X errors of the test's own requests (a window that went away while the
// tree was walked, an image of a window not shown yet) are counted, not
// fatal: the default handler would end the test process. The errors of
// every other connection of the process (the program's own layers, which
// trap theirs) go on to the handler that was there before.
inline int x_errors = 0;
inline std::mutex x_connections_lock;
inline std::set<Display*> x_connections;
inline XErrorHandler x_handler_before = nullptr;
inline int count_x_error(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard<std::mutex> hold(x_connections_lock);
        if (x_connections.count(display)) {
            x_errors++;
            return 0;
        }
    }
    return x_handler_before ? x_handler_before(display, event) : 0;
}

// A connection to the test's display.
class display_connection {
public:
    explicit display_connection(const std::string& name) : display_(XOpenDisplay(name.c_str()))
    {
        static std::once_flag installed;
        std::call_once(installed, [] { x_handler_before = XSetErrorHandler(count_x_error); });
        std::lock_guard<std::mutex> hold(x_connections_lock);
        if (display_)
            x_connections.insert(display_);
    }
    ~display_connection()
    {
        if (display_) {
            XCloseDisplay(display_);
            std::lock_guard<std::mutex> hold(x_connections_lock);
            x_connections.erase(display_);
        }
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

    // The middle pixel of the program's window, as 0xRRGGBB (0 while there
    // is no window or its image can't be read).
    unsigned long middle_pixel()
    {
        const Window window = find_program_window();
        int width = 0, height = 0;
        const std::vector<unsigned long> image = window ? pixels(window, width, height) : std::vector<unsigned long>();
        if (image.empty())
            return 0;
        return image[static_cast<size_t>(height / 2) * static_cast<size_t>(width) + static_cast<size_t>(width / 2)];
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

}  // namespace qvk_e2e
