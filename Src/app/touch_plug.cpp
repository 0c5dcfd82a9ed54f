// The blob tracking's sources (touch_plug.h): the multitouch master under
// its lock, the mouse button queue fed by the mouse handling, the live
// mouse, the editing owner and the main viewport. View thread, except the
// plugging itself (program start).
#include "app/touch_plug.h"

#include <algorithm>

#include "app/input/event.h"
#include "app/input/mouse.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "tree/viewport.h"
#include "ui/multitouch_master.h"

void touch_tracking_plug()
{
    // Every button down and up the mouse handling gives the touch side.
    ui_input_service.touch_queue_append = [](const c_event_mouse& e) {
        blob_tracking_mouse_queue().push_back({e.values[0], e.values[1], e.values[2], e.values[3]});
        // Only the newest events are ever read; the queue stays short.
        while (blob_tracking_mouse_queue().size() > 64)
            blob_tracking_mouse_queue().pop_front();
    };
    blob_tracking_services& s = blob_tracking_service;
    s.touch_counts = [] {
        const c_multitouch_master* m = c_multitouch_master::instance;
        return m != nullptr && m->_active && m->multitouch_possible;
    };
    s.touch_copy = [](std::vector<c_blob>* out, INT32 room) -> INT32 {
        c_multitouch_master::touch_lock();
        const c_multitouch_master* m = c_multitouch_master::instance;
        const INT32 n = m ? std::max(0, std::min(room, m->blob_nb)) : 0;
        INT32 copied = 0;
        for (INT32 i = 0; i < n; i++)
            if (const c_blob* b = c_multitouch_master::get_touch_blob(i)) {
                out->push_back(*b);
                copied++;
            }
        c_multitouch_master::touch_unlock();
        return copied;
    };
    s.mouse_live = [](INT32* x, INT32* y, bool* left_down) {
        *x = mouse_state.x;
        *y = mouse_state.y;
        *left_down = mouse_state.down[MOUSE_BUTTON_LEFT] != 0;
        return true;
    };
    s.mouse_edit_owned = [] { return mouse_drag.in_progress && mouse_drag.module != nullptr; };
    s.view_rect = [](INT32 rect[4], INT32* window_height) {
        if (viewport_window == nullptr)
            return false;
        rect[0] = viewport_window->x;
        rect[1] = viewport_window->y;
        rect[2] = viewport_window->size_x;
        rect[3] = viewport_window->size_y;
        *window_height = window_client_height();
        return true;
    };
}
