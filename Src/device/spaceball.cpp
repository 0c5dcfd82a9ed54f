// The 3D mice: the spaceball (a six-axis sensor fed by the 3D-mouse
// service), its event decoding and key names, and the Magellan tracker with
// its sensor. Events are decoded on the receiving thread into atomics; the
// rest runs on the view thread.
#include "device/spaceball.h"

#include <cstdio>
#include <limits>
#include <string>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/space_mouse.h"
#include "platform/system_error.h"
#include "platform/system_window.h"

// Feeds 3D-mouse events into the six-axis sensor model. spaceball_set_current publishes one record
// with its decoding callbacks; c_spaceball::update connects on demand, pumps the service's
// messages through spaceball_process_msg into that record, copies the record into its inputs if it
// is the current ball, and runs process. The record and the service are shared by all balls, while
// the connected flag belongs to each. The Magellan tracker instead owns a child sensor, processes
// it from poll, and loads and saves it under a name derived from its own file name.
bool space_mouse_loaded = false;
std::atomic<c_spaceball*> spaceball_current{nullptr};
// Static lifetime matters: a thread that loaded the pointer just before the current ball was
// withdrawn still points at a live record.
spaceball_device spaceball_events;
// Optional hook: while it is null, connect skips the application check.
bool (*spaceball_app_instance)() = nullptr;

namespace {

// One event of a message, read through the 3D-mouse service.
INT32 read_event(void* connection, UINT32 message, UINT64 wparam, INT64 lparam, spaceball_event& out)
{
    space_mouse_event_data data;
    space_mouse.get_event_win_init(&data, message, wparam, lparam);
    space_mouse_event event;
    const INT32 result = space_mouse.get_event(connection, 1, &data, &event);
    // Any other result leaves out as the caller made it.
    if (result == SPACE_MOUSE_IS_EVENT) {
        out.type = event.type;
        for (INT32 k = 0; k < 6; k++)
            out.axes[k] = event.motion[k];
        out.button = event.key;
    }
    // The result and the event type pass through unchanged and are compared with the SPACEBALL_
    // constants in window_message_spaceball, so the service's numbers must agree with those.
    return result;
}

}  // namespace

void spaceball_set_current(c_spaceball* ball)
{
    // The callbacks are set before the release store below, so a thread that finds the record also
    // finds them. A null ball withdraws the record from the message filter.
    spaceball_events.get_event = &read_event;
    spaceball_events.button_name = &v3dk_name;
    spaceball_current.store(ball);
    message_filter_spaceball.store(ball ? &spaceball_events : nullptr, std::memory_order_release);
}

// ---------------------------------------------------------------- spaceball

c_factory_base* c_spaceball::get_factory()
{
    static c_factory<c_spaceball> factory("spaceball", c_sensor_6dof::get_factory(), "Spaceball", "spaceball",
                                          nullptr);
    return &factory;
}

c_spaceball::c_spaceball() : c_sensor_6dof(c_sensor_6dof::get_factory())
{
    // A failed load is not fatal: the flag is not set here, connect gives up early while it is
    // false, and update still runs process.
    if (space_mouse.initialize() == SPACE_MOUSE_LOAD_ERROR) {
        ::print_error("Could not load SiAppDll dll files");
        ::print_error("3D mouse: can't load %s (Debian package libspnav0, with the daemon spacenavd) : %s",
                      SPACE_MOUSE_LIBRARY, platform_last_error());
    } else
        space_mouse_loaded = true;
}

c_spaceball::~c_spaceball()
{
    disconnect();
    // Only the current ball withdraws the record; destroying another one leaves the current ball
    // published.
    if (spaceball_current.load() == this)
        spaceball_set_current(nullptr);
}

// Returns 0 when connected, including when it already was, and -1 otherwise. update calls it again
// on each pass until it succeeds, so a main window that appears late is still picked up.
INT32 c_spaceball::connect()
{
    if (connected)
        return 0;
    if (!space_mouse_loaded)
        return -1;
    // The application's main window: none without the application.
    if (spaceball_app_instance && !spaceball_app_instance())
        return -1;
    void* window = system_window::get_main_window();
    if (window == nullptr)
        return -1;
    space_mouse_open_data data;
    space_mouse.open_win_init(&data, window);
    void* handle = space_mouse.open("Quorvel Plug In...", -1, nullptr, 1, &data);
    // Stored before the null test, so a failed open also clears the record's connection and
    // window_message_spaceball ignores messages.
    spaceball_events.connection = handle;
    if (handle == nullptr) {
        space_mouse.terminate();
        connected = false;
        return -1;
    }
    // Zeroed so that the name prints as empty if the service writes nothing.
    char name[256] = {};
    space_mouse.get_device_name(handle, name, static_cast<INT32>(sizeof name));
    print_good_news("Opened : %256s", name);
    space_mouse.grab_device(handle, 1);
    connected = true;
    return 0;
}

void c_spaceball::disconnect()
{
    if (!connected)
        return;
    space_mouse.terminate();
    connected = false;
    spaceball_events.connection = nullptr;
}

void c_spaceball::take_inputs()
{
    // The order is the mapping: the record's rotation 0, 1 and 2 land in yaw, pitch and roll
    // through inputs[3 + k].
    FLOAT32* const inputs[6] = {&translation_in_x, &translation_in_y, &translation_in_z,
                                &rotation_in_yaw,  &rotation_in_pitch, &rotation_in_roll};
    for (INT32 k = 0; k < 3; k++) {
        *inputs[k] = spaceball_events.translation[k].load();
        *inputs[3 + k] = spaceball_events.rotation[k].load();
    }
    // Device buttons 4 and 5 become sensor buttons 0 and 1, the first of which resets the view
    // camera.
    button[0] = spaceball_events.button_4.load() != 0;
    button[1] = spaceball_events.button_5.load() != 0;
}

void c_spaceball::update()
{
    if (!connected)
        connect();
    // Pumped before the inputs are copied, so motion received now reaches process in the same
    // pass.
    if (connected)
        space_mouse_pump(&spaceball_process_msg);
    // A ball that is not current keeps the inputs it already has.
    if (spaceball_current.load() == this)
        take_inputs();
    process();
}

INT32 spaceball_process_msg(UINT32 msg, UINT64 wparam, INT64 lparam)
{
    if (spaceball_current.load() == nullptr)
        return 0;
    return window_message_spaceball(msg, wparam, lparam) != 0 ? 1 : 0;
}

// Maps a key code to its name by consecutive ranges and never returns null. Fixed names are static
// strings, while numbered ones share a buffer, so a caller that keeps a name must copy it.
C_PCHAR v3dk_name(INT32 code)
{
    static const char* const first[] = {
        "V3DK_MENU",     "V3DK_FIT",       "V3DK_TOP",       "V3DK_LEFT",     "V3DK_RIGHT",   "V3DK_FRONT",
        "V3DK_BOTTOM",   "V3DK_BACK",      "V3DK_ROLL_CW",   "V3DK_ROLL_CCW", "V3DK_ISO1",    "V3DK_ISO2"};
    static const char* const middle[] = {
        "V3DK_ESC",     "V3DK_ALT",      "V3DK_SHIFT",     "V3DK_CTRL",      "V3DK_ROTATE",    "V3DK_PANZOOM",
        "V3DK_DOMINANT", "V3DK_PLUS",    "V3DK_MINUS",     "V3DK_SPIN_CW",   "V3DK_SPIN_CCW",  "V3DK_TILT_CW",
        "V3DK_TILT_CCW", "V3DK_ENTER",   "V3DK_DELETE",    "V3DK_RESERVED0", "V3DK_RESERVED1", "V3DK_RESERVED2"};
    // Numbered names: one buffer per thread, valid until its next call.
    thread_local char numbered[32];
    auto number = [](C_PCHAR prefix, INT32 n) -> C_PCHAR {
        std::snprintf(numbered, sizeof numbered, "%s%d", prefix, n);
        return numbered;
    };
    if (code >= 1 && code <= 12)
        return first[code - 1];
    // Code 13 gives V3DK_1 and code 22 gives V3DK_10; the numbering goes on at code 77.
    if (code >= 13 && code <= 22)
        return number("V3DK_", code - 12);
    if (code >= 23 && code <= 40)
        return middle[code - 23];
    if (code >= 41 && code <= 76)
        return number("V3DK_F", code - 40);
    // Continues the plain numbers: 77 - 66 gives V3DK_11 and 102 - 66 gives V3DK_36.
    if (code >= 77 && code <= 102)
        return number("V3DK_", code - 66);
    if (code >= 103 && code <= 138)
        return number("V3DK_VIEW_", code - 102);
    if (code >= 139 && code <= 174)
        return number("V3DK_SAVE_VIEW_", code - 138);
    if (code == 175)
        return "V3DK_TAB";
    if (code == 176)
        return "V3DK_SPACE";
    if (code >= 177 && code <= 192)
        return number("V3DK_MENU_", code - 176);
    if (code == 0x10000)
        return "V3DK_USER";
    return "Unrecognized";
}

// ---------------------------------------------------------------- Magellan

namespace {

constexpr FLOAT32 F_MAX = std::numeric_limits<FLOAT32>::max();

#define MAGELLAN_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1) \
    ROW(&want_open, param_type::Bool, "open", 1, 0, 0, 1) \
    ROW(&controller_1, param_type::Fp32, "controller_1", 1, 0, -F_MAX, F_MAX)

const c_param_def magellan_params[] = {
#define MAGELLAN_DEF(storage, ...) {__VA_ARGS__},
    MAGELLAN_ROWS(MAGELLAN_DEF)
#undef MAGELLAN_DEF
};
static_assert(sizeof(magellan_params) / sizeof(magellan_params[0]) == c_magellan::PARAM_NB,
              "the Magellan tracker has 3 rows");

}  // namespace

c_factory_base* c_magellan::get_factory()
{
    static c_factory<c_magellan> factory("magellan", c_tracker::get_factory(), "Magellan 3D Controller",
                                         "magellan", nullptr);
    return &factory;
}

c_magellan::c_magellan() : c_tracker(get_factory())
{
    // Made first because param_attach passes this pointer to a parameter row.
    sensor = new c_sensor_6dof();
    // Kept apart from the sensor so the destructor can check the object table without reading an
    // object that may be gone.
    sensor_id = sensor->_id;
    param_init_with(magellan_params, PARAM_NB);
    sensor->set_root(this);
    hold(sensor);
}

// The table is compared first, so the sensor's _id is read only if its slot still holds this
// pointer; the id test then rejects a newer object at the same address.
c_magellan::~c_magellan()
{
    // The teardown may have deleted the sensor already, and leaves it in the
    // children while objects do not detach.
    if (sensor && obj_table_get(sensor_id & OBJ_INDEX_MASK) == sensor && sensor->_id == sensor_id)
        delete sensor;
    if (_branch && sensor)
        _branch->remove(sensor);
    sensor = nullptr;
}

void c_magellan::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define MAGELLAN_VALUE(storage, ...) storage,
        MAGELLAN_ROWS(MAGELLAN_VALUE)
#undef MAGELLAN_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_magellan::param_attach()
{
    // Row 2 is controller_1, the third of MAGELLAN_ROWS; reordering the rows means changing this
    // index.
    if (_params.data && _params.nb >= PARAM_NB)
        _params.get_param(2)->attach_obj(sensor);
}

INT32 c_magellan::load_do_after(C_PCHAR fname)
{
    // The name lives on the file-name stack, so the pop has to follow the load that uses it, and a
    // return added in between would leave the stack one entry too deep.
    o_str* name = fname_stack_push_empty();
    tracker_sub_file_name(*name, fname, 0);
    const INT32 result = c_obj_ui::load_from_file(sensor, name->c_str());
    fname_stack_pop();
    return result;
}

INT32 c_magellan::save_do_after(C_PCHAR fname)
{
    o_str* name = fname_stack_push_empty();
    tracker_sub_file_name(*name, fname, 0);
    // With no sensor the extension is null, which avoids a call through a null pointer.
    const INT32 result = c_obj_ui::save_to_file(sensor, name->c_str(), sensor ? sensor->get_file_ext() : nullptr);
    fname_stack_pop();
    return result;
}

INT32 c_magellan::open()
{
    ::print_error("%s() need implementation", "magellan_init");
    return -2;
}

void c_magellan::close() {}

void c_magellan::poll()
{
    // process is a once-a-frame step, so the rate at which poll is called sets the sensor's rate.
    if (sensor)
        sensor->process();
}
