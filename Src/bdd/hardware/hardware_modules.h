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
#include <deque>
#include <vector>

#include "base/dll_linker.h"
#include "base/mutex.h"
#include "base/o_str.h"
#include "base/print_repeat.h"
#include "image/img_pbo.h"
#include "bdd/bdd.h"
#include "bdd/object/quandrel.h"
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

// An Emotiv headset of fourteen electrodes. The headset is not read: the
// first active update says so once; the draw shows the channels' history
// curves (empty, since nothing fills them).
class c_bdd_emotiv : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_emotiv)
    static constexpr INT32 ROW_NB = 50;
    static constexpr INT32 CHANNEL_NB = 14;
    // Colour of channel index i (0-based) is curve_colors[i % 8].
    static const FLOAT32 curve_colors[8][3];
    // The process-wide sample histories, one per channel, oldest first.
    static std::deque<FLOAT32>& history(INT32 channel);

    // When active and not yet opened: the not-implemented line, opened 1.
    void update() override;
    // One line strip per channel curve_begin..curve_end (1-based).
    void draw() override;

    bool open = false, opened = false, verbose = false;
    INT32 nb = 0, capture_index_raw = 0, battery = 0, gyro_raw_x = 0, gyro_raw_y = 0;
    FLOAT32 gyro_x = 0, gyro_y = 0;
    FLOAT32 electrode_raw[CHANNEL_NB] = {};
    bool use_average = false;
    FLOAT32 factor = 0, offset = 0;
    bool color_auto = false;
    INT32 curve_begin = 1, curve_end = 1;
    FLOAT32 electrode[CHANNEL_NB] = {};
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
    // Attaches the parameter of `row` to the receiver found last, while it
    // lives (nothing without one).
    void attach(c_bdd* module, INT32 row) const;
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

// A Yocto-Puce device polled into one input: it holds its parameters only;
// no device is opened and input keeps its value.
class c_bdd_yocto : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_yocto)
    ~c_bdd_yocto() override;
    static constexpr INT32 ROW_NB = 6;
    void update() override {}
    void draw() override {}
    bool open = false, verbose = false;
    FLOAT32 polling_interval = 0;
    INT32 opened = 0;
    INT32 input = 0;
    FLOAT64 last_time = FLT_MAX;
};

// The failed port of a serial module when none failed (COM numbers start at
// 1).
constexpr INT32 NO_FAILED_PORT = -1;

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
    INT32 failed_port = NO_FAILED_PORT;  // the port a failed opening was on, not tried again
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
    INT32 failed_port = NO_FAILED_PORT;  // the port a failed opening was on, not tried again
};

// A Lumio Dual Touch frame (HID): its reports give two touch slots, read on
// a thread of its own and handed as blobs to the blob module it names.
// Opening the device is not provided: asking for it reports so at every
// update while open is set and the module stays closed; the read thread
// then ends at once.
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
    // One turn of the read thread: its priority set to idle ("Can't set
    // Thread Priority" when refused; the read goes on), then read_report.
    virtual void thread_step();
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
};

class c_bdd_pjlink : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_pjlink)
    ~c_bdd_pjlink() override;
    static constexpr INT32 RESULT_NB = 11;
    // "Power", "Input", "Mute", "Error", "Lamp", "Input_available", "name",
    // "inf1", "inf2", "info", "class".
    static const C_PCHAR result_names[RESULT_NB];
    static constexpr INT32 ROW_NB = 39;
    static constexpr INT32 NET_LINK_ROW = 4;  // "net_link"
    static constexpr INT32 LAMP_NB = 4;
    bool open = false, verbose = false;
    INT32 net_link = 0;
    FLOAT32 check_interval = 0;
    bool power_asked = false;
    INT32 power_state = 0, input_type_asked = 0, input_selector_asked = 0;
    INT32 input_type_state = 0, input_selector_state = 0, lamp_nb = 0;
    bool lamp_state[LAMP_NB] = {};
    INT32 lamp_hour[LAMP_NB] = {};
    bool result_trig = false, send_trig = false;
    INT32 state = 0;
    o_str send, received;
    o_str results[RESULT_NB];
    c_net_link_base* link = nullptr;
    bool opened = false;
};

// A Touch CO panel: it holds its parameters only; its update and drawing
// are empty in this build.
class c_bdd_touchco : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_touchco)
    static constexpr INT32 ROW_NB = 10;
    void update() override {}
    void draw() override {}
    // One value for every object of the class.
    static bool verbose;
    INT32 device = 0;
    bool close_trig = false, open_trig = false, opened = false;
    FLOAT32 min = 0, max = 0;
    bool show_min_max = false;
};

// ---- special

class c_bdd_morvessa : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_morvessa)
    ~c_bdd_morvessa() override;
    // (Re)allocates the grid of width x height floats; false when it can't.
    bool alloc_grid(INT32 w, INT32 h);
    static constexpr INT32 ROW_NB = 91;
    static constexpr INT32 COLOR_NB = 81;
    INT32 src_bind = -1, mask_bind = -1, nb_u = 0, nb_v = 0;
    bool crop = false;
    INT32 crop_margin[4] = {};  // left, top, right, bottom
    FLOAT32 colors[COLOR_NB] = {};
    FLOAT32* grid = nullptr;
    INT32 width = 0, height = 0, size = 0;
    INT32 selected = -1;
    INT32 count = 0;
};

class c_bdd_spout2 : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_spout2)
    ~c_bdd_spout2() override;
    static constexpr INT32 ROW_NB = 48;
    static constexpr INT32 SENDER_NB = 16;
    void* sender = nullptr;
    void* receiver = nullptr;
    bool enabled = false, verbose = false;
    INT32 gpu_adapter = 0;
    bool receive = false, receiver_sender_enum_trig = false;
    INT32 receiver_sender_count = 0;
    o_str senders[SENDER_NB];
    UINT32 receiver_index = 0;
    o_str sender_name, receiver_name;
    bool receive_image = false, receiver_vertical_flip = false, receiver_dx9_asked = false, receiving = false;
    INT32 receiving_count = 0;
    bool receiver_dx9_compatible = false, receiver_dx9_use = false, receiver_memory_share = false;
    bool send = false, send_image = false, sender_vertical_flip = false, sender_dx9_asked = false, sending = false;
    INT32 sending_count = 0;
    bool sender_dx9_compatible = false, sender_dx9_use = false, sender_memory_share = false;
    INT32 width = 0, height = 0;  // size_x, size_y
};

class c_bdd_vicon : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_vicon)
    ~c_bdd_vicon() override;
    static constexpr INT32 ROW_NB = 153;
    static constexpr INT32 SUBJECT_NB = 4;
    static constexpr INT32 SUBJECT_ROW_NB = 35;
    // One subject group's values.
    struct subject {
        o_str name, root_name, segment_name;
        INT32 segment_nb = 0, marker_nb = 0;
        FLOAT32 tra[3] = {}, sca[3] = {}, sca_factor = 0, pos[3] = {};
        bool pos_occluded = false;
        FLOAT32 rot[9] = {}, quat[4] = {}, euler[3] = {};
        bool rot_occluded = false;
    };
    bool connected = false;
    bool verbose = false, open_trig = false, stop_trig = false, opened = false;
    INT32 subject_count = 0, frame_count = 0;
    o_str version;
    FLOAT32 frame_rate = 0, latency = 0;
    bool translation_out_in_meter = false;
    subject subjects[SUBJECT_NB];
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
    static constexpr INT32 ROW_NB = 42;
    bool ui_intercept = false;
    bool loaded = false, changed = false;
    bool verbose = false, load_at_start = false, load_trig = false, loading_failed = false;
    INT32 library = 0;  // 0 follows web_lib
    o_str tooltip;
    INT32 bind_dst = -1, bind_out = 0;
    bool move_to_gpu = false, background_transparent = false, dirty = false;
    INT32 render_size_x = 0, render_size_y = 0;
    FLOAT32 render_max_fps = 0;
    bool mouse_move_trig = false;
    FLOAT32 mouse_x = 0, mouse_y = 0;
    bool mouse_left_down_trig = false, mouse_left_up_trig = false, mouse_right_trig = false;
    bool mouse_middle_trig = false, mouse_wheel_trig = false;
    INT32 mouse_wheel_scroll = 0, history_offset = 0;
    bool zoom_in_trig = false, zoom_out_trig = false, zoom_reset_trig = false, text_trig = false;
    bool select_all_trig = false, unselect_all_trig = false, history_backward_trig = false;
    bool history_forward_trig = false, history_trig = false;
    INT32 frame = 0;
    o_str url, url_cur, title, text_in, text_out;
    UINT8* pixels = nullptr;
    c_pbo* pbo = nullptr;  // owned; none is made here yet
    void* web = nullptr;  // the web interface, not owned
};

class c_bdd_dll : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_dll)
    // Calls the DLL's dealloc when its alloc succeeded, then closes it.
    ~c_bdd_dll() override;
    static constexpr INT32 ROW_NB = 56;
    // The values handed to the library: 16 flags, 16 integers, 16 floats.
    struct value_block {
        bool flags[16];
        INT32 ints[16];
        FLOAT32 reals[16];
    };
    static_assert(sizeof(value_block) == 144, "the library's value block");
    value_block block = {};
    o_str dll_path;  // dll_name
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
    void record_current() override;
    static constexpr INT32 ROW_NB = 5;
    static c_bdd_watchdog* cur;
    FLOAT32 timeout = 0, startup_delay_from = 0;
    bool verbose = false;
    INT32 value = 0;
};

// The Quandrel navigation as a module: the navigation step of the object
// "quandrel" along the "Mocap" group's take, with freeze_position,
// restart_trig and the camera target; its draw shows the camera's axes.
class c_bdd_quandrel : public c_bdd, public quandrel_nav {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_quandrel)
    static constexpr INT32 ROW_NB = 40;
    // Nothing while inactive; the lookup at the first active update of the
    // process, then one navigation step a frame.
    void update() override;
    void draw() override;
};

// Hosts one FreeFrame GL plug-in instance. Its update loads the plug-in
// file once per file name: a failure is reported once and the module stays
// inert (draws nothing) until another name is given. Destroy unloads it.
class c_bdd_ffgl : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_ffgl)
    ~c_bdd_ffgl() override;
    void update() override;
    static constexpr INT32 ROW_NB = 46;
    static constexpr INT32 PLUGIN_PARAM_NB = 16;
    o_str plugin_name, plugin_version, plugin_type, plugin_cap;
    INT32 plugin_input_min = 0, plugin_input_max = 0, frame_dst = 0;
    bool plugin_set_time = false;
    o_str param_names[PLUGIN_PARAM_NB];
    FLOAT32 param_values[PLUGIN_PARAM_NB] = {};
    c_qvk_plugin_instance plugin;
    o_str plugin_path;  // the plug-in library's file
    o_str path_tried;   // the name of the last load, kept so a failure is not retried
    bool tried = false;
};

class c_bdd_signature : public c_bdd {
public:
    // Has no parameter table: its objects hold the header parameter only.
    explicit c_bdd_signature(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
};

class c_bdd_time_watcher : public c_bdd {
public:
    BDD_CATALOGUE_MEMBERS(c_bdd_time_watcher)
    ~c_bdd_time_watcher() override;
    static constexpr INT32 ROW_NB = 25;
    // Points the "use_color" row at the holding layer's setting.
    void attach_use_color();
    INT32 channel = 0;
    FLOAT32 center[3] = {}, size_factor = 0;
    bool draw_box = false, draw_line = false, draw_point = false, draw_text = false, draw_marker = false;
    FLOAT32 marker_per_sec = 0, marker_time_offset = 0, marker_space_offset = 0, marker_space_size = 0;
    FLOAT32 marker_color[5] = {};  // red, green, blue, grey, alpha
    FLOAT32* points = nullptr;
    INT32 point_nb = 0, point_max = 0, point_cur = 0;
};

// The web module's interface; it works without the web engine, and its
// texts are empty.
class c_web_interface_wke {
public:
    C_PCHAR get_url() const { return ""; }
    C_PCHAR get_title() const { return ""; }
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
