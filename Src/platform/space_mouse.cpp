// The 3D-mouse service over the spacenavd client library, bound at run time
// by its Linux name. Initialise, open and terminate run on the view thread;
// the event calls are reentrant (they only read the message's own event).
#include "platform/space_mouse.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/library.h"
#include "platform/system_error.h"

namespace {

// The client library's event record: a type, then per type six motion
// values and a period, or a press flag and a button number. Read through a
// buffer larger than any record of the library.
constexpr INT32 SPNAV_EVENT_MOTION = 1;
constexpr INT32 SPNAV_EVENT_BUTTON = 2;
struct spnav_record {
    INT32 words[64];
};

struct spnav_entries {
    void* library = nullptr;
    int (*open)() = nullptr;
    int (*close)() = nullptr;
    int (*poll_event)(spnav_record*) = nullptr;
    int (*dev_name)(char*, int) = nullptr;
};
spnav_entries spnav;
bool connected = false;
int connection_token = 0;

// The daemon's socket as the last failed open found it: an open is tried
// again only once it has changed (the daemon started, or started again).
// A daemon binds its socket before it listens: a socket made less than
// FRESH_NS before a failed try may answer a moment later, so it is tried
// again every RETRY_NS until FRESH_NS after it was made.
struct socket_look {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    INT64 changed_ns = 0;
    bool operator==(const socket_look&) const = default;
};
constexpr INT64 FRESH_NS = 2000000000;
constexpr INT64 RETRY_NS = 100000000;
bool open_failed = false;
socket_look failed_socket;
INT64 failed_at_ns = 0;

INT64 wall_ns()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<INT64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whether an open that failed on `look` may be tried again now.
bool worth_a_try(const socket_look& look, INT64 now_ns)
{
    if (!open_failed || !(look == failed_socket))
        return true;
    return look.exists && failed_at_ns - look.changed_ns < FRESH_NS && now_ns - failed_at_ns >= RETRY_NS;
}

socket_look look_at_socket()
{
    socket_look look;
    struct stat st {};
    if (stat(space_mouse_socket_path(), &st) == 0) {
        look.exists = true;
        look.device = st.st_dev;
        look.inode = st.st_ino;
        look.changed_ns = static_cast<INT64>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    return look;
}

INT32 sys_initialize()
{
    if (spnav.library)
        return 0;
    void* lib = system_library_open(SPACE_MOUSE_LIBRARY);
    if (lib == nullptr) {
        platform_error_set("%s", system_library_error());
        return SPACE_MOUSE_LOAD_ERROR;
    }
    spnav.library = lib;
    spnav.open = reinterpret_cast<int (*)()>(system_library_symbol(lib, "spnav_open"));
    spnav.close = reinterpret_cast<int (*)()>(system_library_symbol(lib, "spnav_close"));
    spnav.poll_event = reinterpret_cast<int (*)(spnav_record*)>(system_library_symbol(lib, "spnav_poll_event"));
    spnav.dev_name = reinterpret_cast<int (*)(char*, int)>(system_library_symbol(lib, "spnav_dev_name"));
    if (!spnav.open || !spnav.close || !spnav.poll_event) {
        platform_error_set("%s", system_library_error());
        system_library_close(lib);
        spnav = spnav_entries{};
        return SPACE_MOUSE_LOAD_ERROR;
    }
    return 0;
}

// Ends the connection. The library stays bound: a failed open is tried
// again (once the daemon's socket changes), which must not load the library
// each time.
void sys_terminate()
{
    if (connected && spnav.close)
        spnav.close();
    connected = false;
}

void sys_open_win_init(space_mouse_open_data* data, void* window)
{
    if (data)
        data->window = window;
}

void* sys_open(C_PCHAR, INT32, void*, INT32, space_mouse_open_data*)
{
    if (spnav.library == nullptr && sys_initialize() != 0)
        return nullptr;
    if (!connected) {
        const socket_look look = look_at_socket();
        const INT64 now_ns = wall_ns();
        if (!worth_a_try(look, now_ns)) {
            platform_error_set("the daemon's socket %s has not changed since the last try", space_mouse_socket_path());
            return nullptr;
        }
        if (spnav.open() != 0) {
            platform_error_set("no daemon answers on %s", space_mouse_socket_path());
            open_failed = true;
            failed_socket = look;
            failed_at_ns = now_ns;
            return nullptr;
        }
        open_failed = false;
    }
    connected = true;
    return &connection_token;
}

void sys_get_device_name(void*, char* name, INT32 size)
{
    if (name == nullptr || size <= 0)
        return;
    name[0] = 0;
    if (spnav.dev_name == nullptr || spnav.dev_name(name, size) < 0)
        std::snprintf(name, static_cast<size_t>(size), "%s", "spacenavd");
    name[size - 1] = 0;
}

INT32 sys_grab_device(void*, INT32)
{
    return 0;
}

void sys_get_event_win_init(space_mouse_event_data* data, UINT32 msg, UINT64 wparam, INT64 lparam)
{
    if (data)
        *data = space_mouse_event_data{msg, wparam, lparam};
}

INT32 sys_get_event(void* handle, INT32, const space_mouse_event_data* data, space_mouse_event* event)
{
    if (handle == nullptr || data == nullptr || event == nullptr || data->lparam == 0)
        return 0;
    if (data->msg != SPACE_MOUSE_MSG && data->msg != SPACE_MOUSE_MSG_B)
        return 0;
    *event = *reinterpret_cast<const space_mouse_event*>(data->lparam);
    return SPACE_MOUSE_IS_EVENT;
}

// A daemon event in the SDK's form; false for kinds the SDK has not.
bool convert(const spnav_record& in, space_mouse_event& out)
{
    out = space_mouse_event{};
    if (in.words[0] == SPNAV_EVENT_MOTION) {
        bool zero = true;
        for (INT32 k = 0; k < 6; k++) {
            out.motion[k] = in.words[1 + k];
            zero = zero && out.motion[k] == 0;
        }
        out.type = zero ? SPACE_MOUSE_ZERO : SPACE_MOUSE_MOTION;
        return true;
    }
    if (in.words[0] == SPNAV_EVENT_BUTTON) {
        const INT32 button = in.words[2];
        // The two side keys of the puck are the SDK's left and right keys;
        // the others follow the numbered keys.
        out.key = button == 0 ? 4 : (button == 1 ? 5 : 13 + (button - 2));
        out.type = in.words[1] ? SPACE_MOUSE_KEY_PRESS : SPACE_MOUSE_KEY_RELEASE;
        return true;
    }
    return false;
}

}  // namespace

C_PCHAR space_mouse_socket_path()
{
    const char* path = std::getenv("SPNAV_SOCKET");
    return path && *path ? path : "/var/run/spnav.sock";
}

space_mouse_sdk space_mouse_system()
{
    return space_mouse_sdk{sys_initialize,  sys_terminate,          sys_open_win_init, sys_open,
                           sys_get_device_name, sys_grab_device, sys_get_event_win_init, sys_get_event};
}

space_mouse_sdk space_mouse = space_mouse_system();

void space_mouse_pump(INT32 (*receiver)(UINT32 msg, UINT64 wparam, INT64 lparam))
{
    if (!connected || spnav.poll_event == nullptr || receiver == nullptr)
        return;
    spnav_record record{};
    for (INT32 guard = 0; guard < 256 && spnav.poll_event(&record) > 0; guard++) {
        space_mouse_event event;
        if (convert(record, event))
            receiver(SPACE_MOUSE_MSG, 0, reinterpret_cast<INT64>(&event));
        record = spnav_record{};
    }
}
