#pragma once
// A top-level window of the display (a child of the root) by its title;
// 0 while there is none.
#include <X11/Xlib.h>

#include <cstring>

inline Window x_window_titled(Display* d, const char* title)
{
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &n))
        return 0;
    for (unsigned int i = 0; i < n && !found; i++) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}
