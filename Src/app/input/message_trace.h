#pragma once
// The window-message pre-filter and the message trace.
//
// Before the event reader turns a message of the window into a queued
// record, the window procedure passes it through window_message_filter on
// the window thread. The filter answers the messages that need an answer at
// once or that belong to devices (cursor, touch, tablet, 3D mouse), shows the
// popup menu that another thread asked for, and traces every message it does
// not handle while the preference verbose_event_sys is on.
//
// Messages are numbered as the window code of the application core numbers
// them (platform/window_message.h gives the number of an X event).
#include <atomic>

#include "base/types.h"
#include "device/space_mouse_events.h"

class system_node;
struct system_native_event;

// Result of the touch, tablet and 3D-mouse paths: non-zero when handled.
typedef INT64 (*window_message_device_fn)(UINT64 window, UINT32 message, UINT64 wparam, INT64 lparam);

// The touch master's and the tablet's message handlers; null while the
// device does not exist.
extern std::atomic<window_message_device_fn> message_filter_touch;
extern std::atomic<window_message_device_fn> message_filter_tablet;

// The window title request: set at start, cleared by the first window move
// that could set the title.
extern std::atomic<bool> window_title_request;

// The window-position record that the position-changing messages point to.
struct window_pos_record {
    UINT64 window;
    UINT64 insert_after;
    INT32 x;
    INT32 y;
    INT32 width;
    INT32 height;
    UINT32 flags;
};

// The filter: non-zero when the message was handled (the window procedure
// then returns 0 without the event reader). Returns 0 at once while quitting.
INT64 window_message_filter(UINT64 window, UINT32 message, UINT64 wparam, INT64 lparam);
// The same for an X event of a node's window (the window thread's hook:
// window_message_filter_set(&window_message_filter_event)).
INT64 window_message_filter_event(system_node* node, const system_native_event& event);
// Installs window_message_filter_event as the window thread's pre-filter.
void window_message_filter_install();
// Sends the touch and gesture messages to the touch master (the start does
// it when it makes the master).
void window_message_touch_plug();

// One trace line for a message, at verbose level. Prints whatever the trace
// preference says: callers test it. lParam is never read as an address: a
// message may come from any X client. The position messages print the main
// window's rectangle as the server has it (zeros without one).
void print_callback_event(UINT32 message, INT64 lparam);
// The position messages' line for a record the caller holds (null: zeros).
void print_callback_event_pos(UINT32 message, const window_pos_record* pos);
// The label of a traced message ("message key WM_KEYDOWN"), or null for a
// message printed another way.
C_PCHAR message_label(UINT32 message);
