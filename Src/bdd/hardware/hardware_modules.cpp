// The hardware and special module classes (hardware_modules.h): factories,
// construction and destruction; the web engine binder; the list of the
// folder's classes. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <cstring>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "bdd/hardware/bdd_layer_selector.h"
#include "bdd/hardware/touch_libs.h"
#include "platform/library.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

// The constructor and the name-row binding of a class whose construction
// binds its table and nothing more.
#define PLAIN_CATALOGUE_CLASS(cls)                          \
    cls::cls(c_factory_base* factory) : c_bdd(factory)      \
    {                                                       \
        param_init_with(name_rows, NAME_ROW_NB);            \
    }                                                       \
    void cls::param_bind()                                  \
    {                                                       \
        attach_name_param();                                \
    }

// The name-row binding alone.
#define NAME_ROW_BIND(cls)     \
    void cls::param_bind()     \
    {                          \
        attach_name_param();   \
    }

// ---------------------------------------------------------------- hardware

BDD_CATALOGUE_FACTORY(c_bdd_emotiv, c_bdd, "emotiv", "Emotiv", "emotiv", "sub_menu=\"Hardware\";")
PLAIN_CATALOGUE_CLASS(c_bdd_emotiv)

BDD_CATALOGUE_FACTORY(c_bdd_pqlabs, c_bdd, "bdd_pqlabs", "PQLabs", "bdd_pqlabs", "sub_menu=\"Hardware\";")
PLAIN_CATALOGUE_CLASS(c_bdd_pqlabs)
c_bdd_pqlabs::~c_bdd_pqlabs()
{
    if (connected)
        disconnect();
}

namespace {

template <class F>
F pq_entry(INT32 index)
{
    return reinterpret_cast<F>(dll_pqlabs.entries[index]);
}

}  // namespace

void c_bdd_pqlabs::disconnect()
{
    if (auto f = pq_entry<int (*)()>(c_dll_pqlabs::DisconnectServer))
        f();
    connected = false;
}

bool c_bdd_pqlabs::connect()
{
    if (!dll_pqlabs.linked) {
        ::print_error("%s() the PQLabs client library is not bound", "c_bdd_pqlabs::connect");
        return false;
    }
    using frame_fn = void (*)(INT32, INT32, INT32, const touch_point*, void*);
    using gesture_fn = void (*)(const void*, void*);
    using break_fn = void (*)(void*, void*);
    using error_fn = void (*)(INT32, void*);
    using info_fn = void (*)(const void*, void*);
    using resolution_fn = void (*)(INT32, INT32, void*);
    pq_entry<void (*)(frame_fn, void*)>(c_dll_pqlabs::SetOnReceivePointFrame)(on_point_frame, this);
    pq_entry<void (*)(gesture_fn, void*)>(c_dll_pqlabs::SetOnReceiveGesture)(on_gesture, this);
    pq_entry<void (*)(break_fn, void*)>(c_dll_pqlabs::SetOnServerBreak)(on_server_break, this);
    pq_entry<void (*)(error_fn, void*)>(c_dll_pqlabs::SetOnReceiveError)(on_error, this);
    pq_entry<void (*)(info_fn, void*)>(c_dll_pqlabs::SetOnGetDeviceInfo)(on_device_info, this);
    const char* server = address.len > 0 ? address.c_str() : "127.0.0.1";
    const int err = pq_entry<int (*)(const char*, INT32)>(c_dll_pqlabs::ConnectServer)(server, port);
    if (err != 0) {
        ::print_error(" connect server fail, socket error code : %d", err);
        return false;
    }
    connected = true;
    print_prefixed_magenta("# PQLABS : ", "Connected to server %s:%d", server, port);
    // The request: type 2 (all points' raw data), then 144 zero bytes.
    unsigned char request[4 + 144] = {};
    const INT32 type = 2;
    std::memcpy(request, &type, sizeof type);
    const int sent = pq_entry<int (*)(const void*)>(c_dll_pqlabs::SendRequest)(request);
    if (sent != 0) {
        ::print_error(" send request fail, error code: %d", sent);
        return false;
    }
    print_prefixed_magenta("# PQLABS : ", "request Raw Data succesful");
    const int res = pq_entry<int (*)(resolution_fn, void*)>(c_dll_pqlabs::GetServerResolution)(on_resolution, this);
    if (res != 0) {
        ::print_error("PQLabs couldn't get server resolution, error code: %d", res);
        disconnect();
        return false;
    }
    return true;
}

void c_bdd_pqlabs::on_point_frame(INT32, INT32, INT32 count, const touch_point* points, void* module)
{
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    if (m == nullptr)
        return;
    m->touches.clear();
    for (INT32 i = 0; i < count && points; ++i)
        if (points[i].event != 2)
            m->touches.push_back(points[i]);
}

void c_bdd_pqlabs::on_gesture(const void*, void*) {}

void c_bdd_pqlabs::on_server_break(void*, void* module)
{
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    if (m && m->connected)
        m->disconnect();
}

void c_bdd_pqlabs::on_error(INT32 code, void*)
{
    switch (static_cast<UINT32>(code)) {
    case 0x31000001u:
        ::print_error("PQLabs error: received invalidate data.");
        break;
    case 0x31000002u:
        ::print_error("PQLabs error: the multi-touch server is old for this client, please update the multi-touch "
                    "server.");
        break;
    case 0x31000003u:
        ::print_error("PQLabs **** some exceptions thrown from the call back functions.");
        break;
    default:
        ::print_error("PQLabs socket error, socket error code: %d", code);
        break;
    }
}

void c_bdd_pqlabs::on_device_info(const void* record, void* module)
{
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    if (m == nullptr || record == nullptr)
        return;
    const auto* bytes = static_cast<const unsigned char*>(record);
    std::memcpy(m->device_values, bytes, sizeof m->device_values);
    // The serial number text follows the two values (at most 63 characters).
    char serial[64] = {};
    std::memcpy(serial, bytes + sizeof m->device_values, sizeof serial - 1);
    m->serial_number.set(serial);
    print_good_news("PQLabs, SerialNumber : %s,( %d, %d )", serial, m->device_values[0], m->device_values[1]);
}

void c_bdd_pqlabs::on_resolution(INT32 width, INT32 height, void* module)
{
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    print_good_news("Server Resolution %dx%d", width, height);
    if (m) {
        m->server_width = width;
        m->server_height = height;
    }
}

BDD_CATALOGUE_FACTORY(c_bdd_yocto, c_bdd, "bdd_yocto", "Yocto Puce", "bdd_yocto", "sub_menu = \"Hardware\";")
PLAIN_CATALOGUE_CLASS(c_bdd_yocto)
c_bdd_yocto::~c_bdd_yocto()
{
    opened = 0;
    input = 0;
}

BDD_CATALOGUE_FACTORY(c_bdd_ir_touch, c_bdd, "ir_touch", "IRTouch", "ir_touch", "sub_menu=\"Hardware\";")
c_bdd_ir_touch::c_bdd_ir_touch(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
    serial = nullptr;
    frame_nb = 0;
    for (UINT8& b : frame)
        b = 0;
}
NAME_ROW_BIND(c_bdd_ir_touch)
c_bdd_ir_touch::~c_bdd_ir_touch()
{
    close();
}
void c_bdd_ir_touch::close()
{
    // The port is opened only by the device code; a module that never
    // opened one has nothing to close.
    serial = nullptr;
}

BDD_CATALOGUE_FACTORY(c_bdd_kramer_p2k, c_bdd, "bdd_kramer_p2k", "Kramer protocol 2000", "bdd_kramer_p2k",
                      "sub_menu=\"Hardware\";")
c_bdd_kramer_p2k::c_bdd_kramer_p2k(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
    serial = nullptr;
}
NAME_ROW_BIND(c_bdd_kramer_p2k)
c_bdd_kramer_p2k::~c_bdd_kramer_p2k()
{
    release();
}
void c_bdd_kramer_p2k::release()
{
    serial = nullptr;
    opened = 0;
}

BDD_CATALOGUE_FACTORY(c_bdd_lumio, c_bdd, "bdd_lumio", "Lumio Dual Touch", "bdd_lumio", "sub_menu=\"Hardware\";")
c_bdd_lumio::c_bdd_lumio(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
    for (INT64& h : handles)
        h = -1;
    thread_stop = 0;
    opened = 0;
    touch_active[0] = touch_active[1] = false;
}
NAME_ROW_BIND(c_bdd_lumio)
c_bdd_lumio::~c_bdd_lumio()
{
    close();
}
void c_bdd_lumio::close()
{
    thread_stop = 1;
    reader.stop();
    opened = 0;
}

BDD_CATALOGUE_FACTORY(c_bdd_pjlink, c_bdd, "bdd_pjlink", "PJLink protocol", "bdd_pjlink", "sub_menu=\"Hardware\";")
const C_PCHAR c_bdd_pjlink::result_names[RESULT_NB] = {
    "Power", "Input", "Mute", "Error", "Lamp", "Input_available", "name", "inf1", "inf2", "info", "class",
};
PLAIN_CATALOGUE_CLASS(c_bdd_pjlink)
c_bdd_pjlink::~c_bdd_pjlink()
{
    opened = false;
}

BDD_CATALOGUE_FACTORY(c_bdd_touchco, c_bdd, "bdd_touchco", "Touch CO", "bdd_touchco", "sub_menu=\"Hardware\";")
PLAIN_CATALOGUE_CLASS(c_bdd_touchco)

// ---------------------------------------------------------------- special

BDD_CATALOGUE_FACTORY(c_bdd_morvessa, c_bdd, "bdd_morvessa", "Morvessa", "bdd_morvessa", "sub_menu = \"Special\";")
c_bdd_morvessa::c_bdd_morvessa(c_factory_base* factory) : c_bdd(factory)
{
    alloc_grid(9, 9);
    selected = -1;
    count = 0;
    param_init_with(name_rows, NAME_ROW_NB);
}
NAME_ROW_BIND(c_bdd_morvessa)
bool c_bdd_morvessa::alloc_grid(INT32 w, INT32 h)
{
    if (grid)
        mem::free(grid, "c_bdd_morvessa::alloc");
    grid = nullptr;
    width = height = size = 0;
    if (w <= 0 || h <= 0)
        return false;
    grid = static_cast<FLOAT32*>(mem::malloc(sizeof(FLOAT32) * static_cast<UINT64>(w) * static_cast<UINT64>(h),
                                             "c_bdd_morvessa::alloc"));
    if (grid == nullptr)
        return false;
    for (INT32 i = 0; i < w * h; i++)
        grid[i] = 0;
    width = w;
    height = h;
    size = w * h;
    return true;
}
c_bdd_morvessa::~c_bdd_morvessa()
{
    if (grid)
        mem::free(grid, "c_bdd_morvessa::~c_bdd_morvessa");
    grid = nullptr;
}

BDD_CATALOGUE_FACTORY(c_bdd_spout2, c_bdd, "bdd_spout2", "Spout2", "spout2", "sub_menu=\"Special\";")
PLAIN_CATALOGUE_CLASS(c_bdd_spout2)
c_bdd_spout2::~c_bdd_spout2()
{
    // Texture sharing has no peer on this system: nothing was ever made.
    sender = nullptr;
    receiver = nullptr;
}

BDD_CATALOGUE_FACTORY(c_bdd_vicon, c_bdd, "bdd_vicon", "Vicon", "bdd_vicon", "sub_menu = \"Special\";")
PLAIN_CATALOGUE_CLASS(c_bdd_vicon)
c_bdd_vicon::~c_bdd_vicon()
{
    connected = false;
}

BDD_CATALOGUE_FACTORY(c_bdd_web, c_bdd, "bdd_web", "Web Browser", "bdd_web", "sub_menu=\"Special\";")
PLAIN_CATALOGUE_CLASS(c_bdd_web)
c_bdd_web::~c_bdd_web()
{
    web = nullptr;
    delete[] pixels;
    pixels = nullptr;
    pbo = nullptr;
}

BDD_CATALOGUE_FACTORY(c_bdd_dll, c_bdd, "bdd_dll", "External Dll", "bdd_dll", "sub_menu=\"Special\";")
PLAIN_CATALOGUE_CLASS(c_bdd_dll)
c_bdd_dll::~c_bdd_dll()
{
    if (alloc_done && fn_dealloc)
        fn_dealloc(this);
    alloc_done = false;
    if (library)
        system_library_close(library);
    library = nullptr;
}

c_bdd_watchdog* c_bdd_watchdog::cur = nullptr;
BDD_CATALOGUE_FACTORY(c_bdd_watchdog, c_bdd, "bdd_watchdog", "Watchdog", "bdd_watchdog", "sub_menu=\"Special\";")
PLAIN_CATALOGUE_CLASS(c_bdd_watchdog)
c_bdd_watchdog::~c_bdd_watchdog()
{
    if (cur == this)
        cur = nullptr;
}
void c_bdd_watchdog::update()
{
    cur = this;
}

BDD_CATALOGUE_FACTORY(c_bdd_quandrel, c_bdd, "bdd_quandrel", "quandrel navigation", "bdd_quandrel",
                      "sub_menu=\"Special\";")
c_bdd_quandrel::c_bdd_quandrel(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
    channel = -1;
    mocap = nullptr;
    tube = nullptr;
    for (FLOAT32& v : values)
        v = 0;
}
NAME_ROW_BIND(c_bdd_quandrel)

BDD_CATALOGUE_FACTORY(c_bdd_ffgl, c_bdd, "bdd_ffgl", "FreeFrame Plugin", "FreeFrame", "sub_menu=\"Special\";")
PLAIN_CATALOGUE_CLASS(c_bdd_ffgl)
c_bdd_ffgl::~c_bdd_ffgl()
{
    plugin.Unload();
}
void c_bdd_ffgl::update()
{
    if (plugin.is_loaded() || (tried && std::strcmp(path_tried.c_str(), plugin_path.c_str()) == 0))
        return;
    tried = true;
    path_tried.set(plugin_path.c_str());
    plugin.Load(plugin_path.c_str());
}

BDD_CATALOGUE_FACTORY(c_bdd_signature, c_bdd, "bdd_signature", "Signature", "bdd_signature",
                      "sub_menu=\"Internal\";")
c_bdd_signature::c_bdd_signature(c_factory_base* factory) : c_bdd(factory)
{
}

BDD_CATALOGUE_FACTORY(c_bdd_time_watcher, c_bdd, "bdd_time_watcher", "Time Watcher", "bdd_time_watcher",
                      "sub_menu=\"Internal\";")
PLAIN_CATALOGUE_CLASS(c_bdd_time_watcher)
c_bdd_time_watcher::~c_bdd_time_watcher()
{
    if (points == nullptr)
        return;
    mem::free(points, "c_bdd_time_watcher::point_dealloc");
    points = nullptr;
    point_nb = point_max = point_cur = 0;
}

// ---------------------------------------------------------------- web engine binder

const C_PCHAR c_dll_wke::entry_names[ENTRY_NB] = {
    "wkeInit", "wkeShutdown", "wkeVersion", "wkeVersionString", "wkeCreateWebView", "wkeDestroyWebView",
};

bool c_dll_wke::resolve(bool load)
{
    return resolve_entries(load, "wke", entry_names, entries, ENTRY_NB);
}

c_dll_wke dll_wke;

c_factory_base* const* hardware_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_emotiv::get_factory(),       c_bdd_pqlabs::get_factory(),     c_bdd_yocto::get_factory(),
        c_bdd_ir_touch::get_factory(),     c_bdd_kramer_p2k::get_factory(), c_bdd_lumio::get_factory(),
        c_bdd_pjlink::get_factory(),       c_bdd_touchco::get_factory(),    c_bdd_morvessa::get_factory(),
        c_bdd_spout2::get_factory(),       c_bdd_vicon::get_factory(),      c_bdd_web::get_factory(),
        c_bdd_dll::get_factory(),          c_bdd_watchdog::get_factory(),   c_bdd_quandrel::get_factory(),
        c_bdd_ffgl::get_factory(),         c_bdd_layer_selector::get_factory(), c_bdd_signature::get_factory(),
        c_bdd_time_watcher::get_factory(), c_bdd_datagrid::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
