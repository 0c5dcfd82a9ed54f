#pragma once
// The hardware module classes (touch frames, a brain-computer headset, USB
// sensors, projector and switcher control) and the special modules (a 9 by 9
// grid, texture sharing, an optical tracker link, the web page, an external
// DLL, the watchdog, path navigation, the FreeFrame host, the signature and
// the time watcher): what a new object holds and what destroy releases. The
// touch modules (PQLabs, IRTouch, Lumio) and the Kramer switcher do their
// device work; the others keep the module base's update and draw until
// their own code comes. Also the list of every class of this folder,
// building it registers them. View thread unless a class says otherwise.
#include <cfloat>
#include <vector>

#include "base/dll_linker.h"
#include "base/mutex.h"
#include "base/o_str.h"
#include "base/print_repeat.h"
#include "bdd/bdd.h"
#include "bdd/hardware/ffgl_instance.h"
#include "bdd/hardware/thread_lumio.h"
#include "bdd/point/blob.h"

class c_serial;
class c_net_link_base;
namespace hid_api {
struct device;
}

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

// The "Transfer..." rows that end the touch modules' tables and the hand-over
// of their touches as blobs to the blob module they name.
struct touch_transfer {
    o_str target;            // transfer_bdd_target: the receiver's name
    UINT32 target_id = 0;    // object id of the receiver found last; 0 none
    FLOAT32 radius = 1;      // transfer_blob_radius
    FLOAT32 center[3] = {0, 0, 0};
    FLOAT32 size[3] = {1, 1, 1};
    FLOAT32 size_factor = 1;
    // Finds the "bdd_blob" module of that name (the module's own branch
    // first, then up the tree), registers the module with it for its next
    // update and attaches the parameter of `row` to it. No search, and a
    // cleared attachment, with an empty name.
    c_bdd* sign_in(c_bdd* module, INT32 row);
    // Hands one touch to the receiver: centre (f sx x + cx, f sy y + cy),
    // box of half extents (hw, hh) around it.
    void hand(c_bdd* destination, INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 hw, FLOAT32 hh) const;
};

// A PQLabs touch server's client through its vendor library ("PQMTClient",
// bound on the first connection): the points of the latest frame, in
// normalised coordinates, go to the blob module it names. The library calls
// back on a thread of its own; the touches are guarded by touch_lock.
class c_bdd_pqlabs : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_pqlabs)
    // Disconnects (callbacks cleared first) when a connection was made.
    ~c_bdd_pqlabs() override;
    static constexpr INT32 ROW_NB = 26;
    static constexpr INT32 TARGET_ROW = 17;

    // One touch point of a frame as the client library gives it (16 bytes).
    struct touch_point {
        UINT16 event;  // 2: lifted
        UINT16 id;
        INT32 x, y;
        UINT16 width, height;
    };
    static_assert(sizeof(touch_point) == 16, "the library's point record");

    // Triggers, touch_nb, the receiver search (while active).
    void update() override;
    void draw() override {}
    // Appends the touches held, then empties them.
    void transfer_blobs_to(c_bdd* destination, C_PCHAR class_text) override;

    // Binds the library when it is not (its loader's lines on failure), then
    // the callbacks, the server, the raw-data request and the resolution.
    // The last library result: 0 when opened, -1 without the library.
    INT32 connect();
    // When a connection was made (ConnectServer gave 0): the callbacks are
    // cleared, then DisconnectServer; opened becomes 0 in any case.
    void disconnect();
    // The library's callbacks; module is the c_bdd_pqlabs.
    static void on_point_frame(INT32 frame_id, INT32 time, INT32 count, const touch_point* points, void* module);
    static void on_gesture(const void* gesture, void* module);
    static void on_server_break(void* param, void* module);
    static void on_receive_error(INT32 code, void* module);
    static void on_device_info(const void* record, void* module);
    static void on_server_resolution(INT32 width, INT32 height, void* module);

    bool verbose = false, open_trig = false, close_trig = false, opened = false;
    o_str server_ip;  // empty: "127.0.0.1"
    INT32 server_port = 0;
    o_str serial;
    INT32 server_size_x = 0, server_size_y = 0;
    INT32 screen_size_x = 0, screen_size_y = 0;
    INT32 touch_nb = 0;
    touch_transfer transfer;
    std::vector<c_blob> touches;  // the last frame's points not yet transferred
    qvk::c_mutex touch_lock;
    bool server_linked = false;  // ConnectServer succeeded, no disconnect since
};

class c_bdd_yocto : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_yocto)
    ~c_bdd_yocto() override;
    INT32 opened = 0;
    FLOAT32 input = 0;
    FLOAT64 last_time = FLT_MAX;
};

// An IRTouch infrared frame on a serial port: its touch frames give up to
// seven fingers in normalised coordinates, handed as blobs to the blob
// module it names. View thread only.
class c_bdd_ir_touch : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_ir_touch)
    ~c_bdd_ir_touch() override;
    static constexpr INT32 ROW_NB = 18;
    static constexpr INT32 TARGET_ROW = 9;
    static constexpr INT32 FINGER_NB = 7;
    static constexpr INT32 BUFFER_SIZE = 1024;

    // Opens the port (retried every update, failures told once then
    // counted), reads and decodes what is waiting, finds the receiver.
    void update() override;
    void draw() override {}
    // Reads at most BUFFER_SIZE waiting bytes and decodes them.
    void update_low();
    // Decodes n received bytes after those of a frame still incomplete.
    void analyze_serial(const UINT8* data, INT32 n);
    // One blob per present finger below max_touch, id its slot.
    void transfer_blobs_to(c_bdd* destination, C_PCHAR class_text) override;
    // Closes and deletes the port.
    void serial_delete();
    void clear_fingers();

    bool open = false, verbose = false;
    INT32 com_port_nb = 0, max_touch = 0;
    touch_transfer transfer;
    c_serial* port = nullptr;
    UINT8 receive[BUFFER_SIZE] = {};
    UINT8 assembly[BUFFER_SIZE] = {};
    INT32 pending = 0;  // bytes of an incomplete frame at the start of assembly
    c_blob fingers[FINGER_NB];
    bool present[FINGER_NB] = {};
    c_print_repeat open_failures;  // a failed opening: told once, then counted
};

// A Kramer matrix switcher driven with Protocol 2000 over a serial port:
// outputs 1 to 6 are switched to their wanted inputs, one command per
// update at most and inter_command_delay seconds apart. View thread only.
class c_bdd_kramer_p2k : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_kramer_p2k)
    ~c_bdd_kramer_p2k() override;
    static constexpr INT32 ROW_NB = 26;
    static constexpr INT32 OUTPUT_NB = 16;
    static constexpr INT32 SWITCHED_NB = 6;  // outputs that are commanded

    void update() override;
    void draw() override {}
    // Closes and deletes the port; opened becomes 0.
    void serial_delete();

    bool open = false, opened = false, verbose = false;
    FLOAT64 inter_command_delay = 0;
    FLOAT64 last_command_time = 0;
    INT32 type = 0;
    INT32 com_port_nb = 0;
    c_serial* port = nullptr;
    // The input last sent to each output; -1 before the first command, so
    // every output 1 to 6 is set once after opening.
    INT32 sent[OUTPUT_NB];
    INT32 wanted[OUTPUT_NB] = {};
    c_print_repeat open_failures;  // a failed opening: told once, then counted
};

// A Lumio Dual Touch frame (HID): its reports give two touch slots, read on
// a thread of its own and handed as blobs to the blob module it names.
// Opening the device is not provided: asking for it reports so once per
// request and the module stays closed; the read thread then ends at once.
class c_bdd_lumio : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_lumio)
    ~c_bdd_lumio() override;
    static constexpr INT32 ROW_NB = 19;
    static constexpr INT32 TARGET_ROW = 10;
    static constexpr INT32 MOUSE_MODE_TRIES = 10;

    void update() override;
    void draw() override {}
    // Slot 0 then slot 1 when present, ids 0 and 1 (under the lock).
    void transfer_blobs_to(c_bdd* destination, C_PCHAR class_text) override;
    // One read of a report half and its assembly (read thread).
    void read_report();
    // What a read gave: n bytes of a half (read thread); parses a whole
    // report under the lock.
    void take_half(const UINT8* data, INT32 n);
    // Decodes the 24 assembled bytes into the slots (lock held).
    void parse_report();
    // Stops the read thread, puts the frame back into mouse mode when it
    // was switched out of it, opened = 0.
    void close_device();
    // Sends the mouse-mode feature reports until the frame confirms, at
    // most MOUSE_MODE_TRIES times (then a line). True when confirmed.
    bool set_mouse_mode();
    void stop_reader();

    bool open = false, opened = false, verbose = false;
    o_str vendor_id, device_id, device_pathname;
    touch_transfer transfer;
    bool reading = false;
    bool restore = false;            // put the frame back into mouse mode on closing
    hid_api::device* device = nullptr;  // null: no device (opening is not provided)
    UINT16 report_length = 12;
    UINT8 report[24] = {};
    UINT8 feature[12] = {};
    bool first_half = true, ready = false;
    c_blob touches[2];
    bool touch_present[2] = {false, false};
    qvk::c_mutex lock;
    c_thread_lumio reader;
    bool reader_started = false;
    bool open_refused = false;  // the "not implemented" line was told for this request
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
