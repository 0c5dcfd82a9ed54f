#pragma once
// c_display_info: the display information: the single object that knows the monitors and
// the window's place on them; its update refreshes the monitor information.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_display_info : public c_obj_ui {
public:
    explicit c_display_info(c_factory_base* factory = get_factory());
    ~c_display_info() override;
    // Registry name "display_info", label "Display infos", extension "display_info".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_display_info* instance;

    // The application window's rectangle on the desktop.
    struct window_rect_t {
        INT32 left = 0;
        INT32 top = 0;
        INT32 right = 0;
        INT32 bottom = 0;
        INT32 width = 0;
        INT32 height = 0;
    };
    window_rect_t window_rect;
    // The display configuration changed: the monitor list is to be built
    // again.
    bool monitors_changed = false;
};
