// The hardware and special module classes (hardware_modules.h): factories,
// construction and destruction; the web engine binder; the list of the
// folder's classes. View thread only.
#include "bdd/hardware/hardware_modules.h"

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
    using disconnect_fn = int (*)();
    void* disconnect = dll_pqlabs.entries[c_dll_pqlabs::DisconnectServer];
    if (connected && disconnect)
        reinterpret_cast<disconnect_fn>(disconnect)();
    connected = false;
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
