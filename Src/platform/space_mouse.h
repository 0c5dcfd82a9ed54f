#pragma once
// The 3D-mouse service in the form the 3D-mouse code calls it: initialise,
// open a connection, read events, terminate. On Linux it is the spacenavd
// client library "libspnav.so.0", bound at run time from the system library
// path; without it (or without the daemon) the calls report their failure
// results, with the reason in platform_last_error(). A failed open is tried
// again only once the daemon's socket has changed. The table can be replaced
// (tests). Events reach the caller as messages: space_mouse_pump hands each
// pending daemon event to a receiver with the message number SPACE_MOUSE_MSG
// and the event's address.
#include "base/types.h"

// The client library (Debian package libspnav0; its daemon: spacenavd).
constexpr C_PCHAR SPACE_MOUSE_LIBRARY = "libspnav.so.0";
constexpr INT32 SPACE_MOUSE_LOAD_ERROR = 16;  // initialise: library missing
constexpr INT32 SPACE_MOUSE_IS_EVENT = 5;     // get_event: an SDK event
constexpr UINT32 SPACE_MOUSE_MSG = 0xC302;
constexpr UINT32 SPACE_MOUSE_MSG_B = 0xC4CF;

enum space_mouse_event_type : INT32 {
    SPACE_MOUSE_MOTION = 2,
    SPACE_MOUSE_ZERO = 4,
    SPACE_MOUSE_KEY_PRESS = 12,
    SPACE_MOUSE_KEY_RELEASE = 13,
};

struct space_mouse_open_data {
    void* window = nullptr;
};
struct space_mouse_event_data {
    UINT32 msg = 0;
    UINT64 wparam = 0;
    INT64 lparam = 0;
};
struct space_mouse_event {
    INT32 type = 0;
    INT32 motion[6] = {};  // translation x, y, z, rotation x, y, z
    INT32 key = 0;
};

struct space_mouse_sdk {
    INT32 (*initialize)();
    void (*terminate)();
    void (*open_win_init)(space_mouse_open_data* data, void* window);
    // A connection handle, or null.
    void* (*open)(C_PCHAR app_name, INT32 device, void* type_mask, INT32 mode, space_mouse_open_data* data);
    void (*get_device_name)(void* handle, char* name, INT32 size);
    INT32 (*grab_device)(void* handle, INT32 exclusive);
    void (*get_event_win_init)(space_mouse_event_data* data, UINT32 msg, UINT64 wparam, INT64 lparam);
    INT32 (*get_event)(void* handle, INT32 flags, const space_mouse_event_data* data, space_mouse_event* event);
};

// The table in use (the libspnav one at start).
extern space_mouse_sdk space_mouse;
// The libspnav table.
space_mouse_sdk space_mouse_system();
// The daemon's socket the client library connects to: SPNAV_SOCKET when set,
// else "/var/run/spnav.sock".
C_PCHAR space_mouse_socket_path();
// Hands every pending event of an open connection to the receiver.
void space_mouse_pump(INT32 (*receiver)(UINT32 msg, UINT64 wparam, INT64 lparam));
