#pragma once
// The cursor an end-to-end test's X server shows now, read with the XFIXES
// extension: a blank one (every pixel transparent: the pointer is hidden)
// or one that draws something.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstddef>

namespace qvk_e2e {

enum class cursor_seen { unknown, blank, drawn };

// What the cursor shown on `display` looks like; unknown without the
// extension or an image.
inline cursor_seen cursor_shown(Display* display)
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (display == nullptr || !XFixesQueryExtension(display, &event_base, &error_base) ||
        !XFixesQueryVersion(display, &major, &minor) || major < 1)
        return cursor_seen::unknown;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr)
        return cursor_seen::unknown;
    bool blank = true;
    const size_t pixels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    for (size_t i = 0; i < pixels && blank; i++)
        blank = ((image->pixels[i] >> 24) & 0xFF) == 0;  // ARGB: no alpha, nothing drawn
    XFree(image);
    return blank ? cursor_seen::blank : cursor_seen::drawn;
}

}  // namespace qvk_e2e
