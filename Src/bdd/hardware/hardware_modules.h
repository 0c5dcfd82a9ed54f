#pragma once
// The hardware module classes (touch frames, a brain-computer headset, USB
// sensors, projector and switcher control) and the special modules (a 9 by 9
// grid, texture sharing, an optical tracker link, the web page, an external
// DLL, the watchdog, path navigation, the FreeFrame host, the signature and
// the time watcher): what a new object holds and what destroy releases. Their
// device and module work comes with their own code; until then each keeps
// the module base's update and draw. Also the list of every class of this
// folder, building it registers them. View thread only.
#include <cfloat>
#include <vector>

#include "base/dll_linker.h"
#include "base/o_str.h"
#include "bdd/bdd.h"
#include "bdd/hardware/ffgl_instance.h"
#include "bdd/hardware/thread_lumio.h"
#include "bdd/point/blob.h"

class c_serial;
class c_net_link_base;

// Declares the constructor, the factory and the name-row binding of a
// catalogue class.
#define BDD_CATALOGUE_MEMBERS(cls)                                \
    explicit cls(c_factory_base* factory = get_factory());       \
    static c_factory_base* get_factory();                        \
    void param_bind() override;

// ---- hardware

class c_bdd_emotiv : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_emotiv)
    FLOAT32 battery = 0;
    FLOAT32 gyro[2] = {0, 0};
    FLOAT32 electrodes[16] = {};
};

class c_bdd_pqlabs : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_pqlabs)
    // Disconnects from the touch server when connected.
    ~c_bdd_pqlabs() override;

    // One touch point of a frame as the client library gives it (16 bytes).
    struct touch_point {
        UINT16 event;
        UINT16 id;
        INT32 x, y;
        UINT16 width, height;
    };
    static_assert(sizeof(touch_point) == 16, "the library's point record");

    // Connects to the touch server through the bound client library: the
    // handlers, the server, the raw-data request, the server resolution.
    // False (with its line) when the library is not bound or a step fails.
    bool connect();
    void disconnect();
    // The library's callbacks; module is the c_bdd_pqlabs.
    static void on_point_frame(INT32 frame_id, INT32 time, INT32 count, const touch_point* points, void* module);
    static void on_gesture(const void* gesture, void* module);
    static void on_server_break(void* param, void* module);
    static void on_error(INT32 code, void* module);
    static void on_device_info(const void* record, void* module);
    static void on_resolution(INT32 width, INT32 height, void* module);

    bool connected = false;
    o_str address;  // empty: "127.0.0.1"
    INT32 port = 20000;
    INT32 server_width = 0, server_height = 0;
    o_str serial_number;
    INT32 device_values[2] = {0, 0};
    std::vector<touch_point> touches;  // the last frame's points, event 2 skipped
};

class c_bdd_yocto : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_yocto)
    ~c_bdd_yocto() override;
    INT32 opened = 0;
    FLOAT32 input = 0;
    FLOAT64 last_time = FLT_MAX;
};

class c_bdd_ir_touch : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_ir_touch)
    ~c_bdd_ir_touch() override;
    // Closes the serial port when one is open.
    void close();
    c_blob touches[7];
    o_str transfer_bdd_target;
    c_obj_ui* target = nullptr;
    c_serial* serial = nullptr;
    UINT8 frame[7] = {};  // the partial serial frame
    INT32 frame_nb = 0;
};

class c_bdd_kramer_p2k : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_kramer_p2k)
    ~c_bdd_kramer_p2k() override;
    void release();
    INT32 opened = 0;
    c_serial* serial = nullptr;
};

class c_bdd_lumio : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_lumio)
    ~c_bdd_lumio() override;
    // Stops the read thread (it runs only once the device is opened).
    void close();
    c_thread_lumio reader;
    o_str vendor_id, device_id, device_pathname;
    c_blob touches[2];
    bool touch_active[2] = {false, false};
    o_str transfer_bdd_target;
    c_obj_ui* target = nullptr;
    INT64 handles[3] = {-1, -1, -1};
    INT32 thread_stop = 0;
    INT32 opened = 0;
};

class c_bdd_pjlink : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_pjlink)
    ~c_bdd_pjlink() override;
    static constexpr INT32 RESULT_NB = 11;
    // "Power", "Input", "Mute", "Error", "Lamp", "Input_available", "name",
    // "inf1", "inf2", "info", "class".
    static const C_PCHAR result_names[RESULT_NB];
    o_str send, received;
    o_str results[RESULT_NB];
    c_net_link_base* link = nullptr;
    bool opened = false;
};

class c_bdd_touchco : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_touchco)
};

// ---- special

class c_bdd_morvessa : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_morvessa)
    ~c_bdd_morvessa() override;
    // (Re)allocates the grid of width x height floats; false when it can't.
    bool alloc_grid(INT32 w, INT32 h);
    FLOAT32* grid = nullptr;
    INT32 width = 0, height = 0, size = 0;
    INT32 selected = -1;
    INT32 count = 0;
};

class c_bdd_spout2 : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_spout2)
    ~c_bdd_spout2() override;
    void* sender = nullptr;
    void* receiver = nullptr;
    o_str sender_name, receiver_name;
    INT32 receiver_index = -1;
    o_str senders[16];
    INT32 width = 0, height = 0;
};

class c_bdd_vicon : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_vicon)
    ~c_bdd_vicon() override;
    struct record {
        o_str subject, segment, marker;
    };
    bool connected = false;
    record records[4];
    o_str host, status;
};

class c_bdd_web : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_web)
    ~c_bdd_web() override;
    bool set_ui_intercept(bool on) override
    {
        ui_intercept = on;
        return on;
    }
    bool is_ui_intercept(INT32, INT32, INT32) override { return ui_intercept; }
    bool can_ui_intercept() override { return true; }
    bool ui_intercept = false;
    bool loaded = false, changed = false;
    INT32 frame = 0;
    o_str url, title, text_in, text_out;
    UINT8* pixels = nullptr;
    void* pbo = nullptr;
    void* web = nullptr;  // the web interface, not owned
};

class c_bdd_dll : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_dll)
    // Calls the DLL's dealloc when its alloc succeeded, then closes it.
    ~c_bdd_dll() override;
    o_str dll_path;
    INT32 value_0 = 0, value_1 = 0;
    void* library = nullptr;
    void* (*fn_alloc)(c_bdd*) = nullptr;
    void (*fn_dealloc)(c_bdd*) = nullptr;
    void (*fn_draw)(c_bdd*) = nullptr;
    void (*fn_update)(c_bdd*) = nullptr;
    bool alloc_done = false;
    bool changed = false;
};

class c_bdd_watchdog : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_watchdog)
    ~c_bdd_watchdog() override;
    // Makes it the current watchdog module.
    void update() override;
    static c_bdd_watchdog* cur;
    INT32 value = 0;
};

class c_bdd_quandrel : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_quandrel)
    FLOAT64 last_time = FLT_MAX;
    INT32 channel = 0;
    c_obj_ui* mocap = nullptr;
    c_obj_ui* tube = nullptr;
    FLOAT32 values[4] = {};
};

// Hosts one FreeFrame GL plug-in instance. Its update loads the plug-in
// file once per file name: a failure is reported once and the module stays
// inert (draws nothing) until another name is given. Destroy unloads it.
class c_bdd_ffgl : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_ffgl)
    ~c_bdd_ffgl() override;
    void update() override;
    c_qvk_plugin_instance plugin;
    o_str plugin_path;  // the plug-in library's file
    o_str path_tried;   // the name of the last load, kept so a failure is not retried
    bool tried = false;
};

class c_bdd_signature : public c_bdd {
public:
    // Binds no parameter table.
    explicit c_bdd_signature(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
};

class c_bdd_time_watcher : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_time_watcher)
    ~c_bdd_time_watcher() override;
    FLOAT32* points = nullptr;
    INT32 point_nb = 0, point_max = 0, point_cur = 0;
};

// The web engine binder ("wke"): six entries bound by name; nothing calls
// them.
class c_dll_wke : public c_dll_loader {
public:
    static constexpr INT32 ENTRY_NB = 6;
    static const C_PCHAR entry_names[ENTRY_NB];
    explicit c_dll_wke(C_PCHAR file = "libwke.so") : c_dll_loader(file) {}
    bool resolve(bool load) override;
    void* entries[ENTRY_NB] = {};
};
extern c_dll_wke dll_wke;

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* hardware_module_factories(INT32* count);
