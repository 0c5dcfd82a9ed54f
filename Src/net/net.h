#pragma once
// The network hub: the tree object "net" that owns the 17 links, stores the
// blocks their threads receive, hands them out on the view thread (takers by
// channel, link or OSC address; the block dispatcher for the rest), gathers
// the frame's TRAX, MIDI and OSC output and keeps the network control
// matrix. Link threads use the block store; everything else is view thread.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "net/net_peer.h"
#include "object/obj_ui.h"

class c_net_blk;
class c_net_link;
struct net_osc_destination;

// The program clock as the block header carries it, in seconds.
double net_clock_seconds();
// The hub's first update at start (main thread): activates the hub when its
// `active` setting is on, which starts its links. Nothing without a hub.
void net_first_update();
// Plugs the hub's side of the remote log (base/print.h print_remote) and of
// the clock's master time (base/clock.h clock_master_time); each looks up the
// hub at every call. Done by the hub's constructor.
void net_plug_lower_services();
// A new frame for the objects' OSC receive: the packets taken last frame are
// forgotten (osc_packet_take in object/command.h). View thread, at the hub's
// update.
void net_osc_frame_start();
// The image layer's network hooks and the IMAGE receive target (net_image.cpp).
void net_image_plug();
// The 3D line blocks' receive target and sender (net_line_3d.cpp).
void net_line_3d_plug();
// The touch modules' network side (net_touch.cpp).
void net_touch_plug();
// The hub's update at every frame start (view thread); nothing without a hub.
void net_frame_update();
// The frame end: the hub's TRAX and MIDI buffers, then every OSC
// destination, leave (view thread); nothing without a hub.
void net_frame_end();

// The parts of the program above the network that received blocks reach.
// Set at start; while one is null its blocks are refused with a line.
struct net_targets {
    // The text becomes the network script wrapper's script under that name,
    // from that sender; false when refused.
    bool (*lua_set_script_from)(C_PCHAR text, C_PCHAR name, C_PCHAR sender) = nullptr;
    // Calls a script function with one text argument.
    void (*lua_call_text)(C_PCHAR path, C_PCHAR text) = nullptr;
    // Builds and runs the application event of a received EVENT block.
    void (*event_from_blk)(const void* payload, INT64 size, C_PCHAR sender) = nullptr;
    // Data grid slot 0..7: push its current row; set a cell (row 0 or less:
    // the current row) to a text or a number. False when the slot holds no
    // grid.
    bool (*datagrid_push)(INT32 slot) = nullptr;
    bool (*datagrid_set)(INT32 slot, INT32 row, INT32 col, C_PCHAR text, bool is_text) = nullptr;
    // Image and network-line receivers, when their receive switches are on.
    void (*image_receive)(const void* data, INT32 len, INT32 link_index) = nullptr;
    void (*line_3d_receive)(const void* data, INT32 len, INT32 link_index) = nullptr;
    // True while a sensor box (the toaster device) exists: its MAX/MSP
    // blocks are taken as MIDI records without midi_receive_from_net.
    bool (*toaster_exists)() = nullptr;
};
extern net_targets g_net_targets;

class c_net : public c_obj_ui {
public:
    static constexpr int LINK_NB = 17;
    static constexpr INT32 PARAM_NB = 86;
    static constexpr INT32 CONTROL_NB = 128;
    static constexpr INT32 OSC_DST_NB = 4;

    // The process-wide hub, null when networking is not set up. A hub made
    // while none exists becomes the instance; its destruction clears it.
    static c_net* instance;

    explicit c_net(c_factory_base* factory = get_factory());
    ~c_net() override;
    c_net(const c_net&) = delete;
    c_net& operator=(const c_net&) = delete;
    // Registry name "net", label "Net", extension "net".
    static c_factory_base* get_factory();

    // The hub's tree operations: parameters bound to the fields below and
    // the 17 link rows; after the file, the links' files, the sleep, the
    // host's addresses and the master choice; before a save, the links'.
    void param_bind() override;
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_before(C_PCHAR fname) override;
    // Once per frame: save_trig, activation and deactivation, the links'
    // triggers, the received blocks, the /qvk/lua OSC blocks, old OSC blocks.
    void update() override;
    // A message to "/qvk/lua": each string argument becomes the network
    // script "osc" (any other prints "OSC received message : Wrong Argument").
    void osc_process_message(const osc_message_view* message) override;
    // "OSC Process :" and the message, while verbose_osc_processed is on:
    // the trace of every message processed, the hub's or an object's.
    void trace_processed(const osc_message_view& message) const;
    // Reads the hub's file (pref.net) through load: 0, also when the file is
    // missing (the hub keeps its settings and takes the name, which its next
    // save writes); another status when it exists and can't be read (the
    // settings are then back at their initial values). After a 0, the
    // computer and workgroup names.
    INT32 load_settings(C_PCHAR fname);
    // The file of link i beside the hub's file: "pref.net" -> "pref_3.net_link".
    static o_str link_file_name(C_PCHAR hub_file, INT32 link_index);

    // `running`: the hub is active (its links started); `active` is the
    // setting that asks for it, read by the links' receive threads.
    bool running = false;
    std::atomic<bool> active{false};
    UINT32 host_id = 2;     // this instance's id in the block protocol
    // The `master` parameter: this instance leads (cleared at construction).
    bool master = false;
    // Headerless MAX/MSP blocks carry a zero word before the data when on.
    bool MaxMsp_block_with_leading_zero = false;
    c_net_link* links[LINK_NB] = {};
    // Following the master instance's time: the `time_slave` parameter, the
    // time of the last header block received (seconds) and the new-time
    // flag, both set by the links' receive threads; the flag is cleared by
    // clock_tick once used.
    bool time_slave = false;
    std::atomic<double> time_master_last{0.0};
    std::atomic<bool> time_master_new{false};
    // Parameters "remote" (send parameter changes and commands to the
    // peers), "remote_receive" (accept them) and "remote_link" (0..16: the
    // link that carries commands).
    bool remote = false;
    bool remote_receive = false;
    INT32 remote_link = 0;
    // Parameters "broadcast_keyboard" and "broadcast_mouse": the keyboard,
    // and the mouse and window events of this instance go to the peers on
    // link 0.
    bool broadcast_keyboard = false;
    bool broadcast_mouse = false;
    // The peers whose blocks and commands are taken besides loopback and the
    // links' destinations: the setting "allowed_peers" (net_peer.h).
    c_net_peers peers;

    // Settings of the hub's table (see net/net_rows.h); verbose_socket is
    // the socket layer's own (net/sock.h).
    bool verbose_out = false;
    bool verbose_osc_processed = false;
    bool verbose_osc_out = false;
    bool verbose_osc_detailed = false;
    FLOAT32 start_sleep_time = 0;
    INT32 host_id_set_master = -1;
    INT32 host_field[4] = {};
    o_str host_ip[4];
    bool use_ip_as_host_id = true;
    o_str mess_bye;
    bool save_trig = false;
    o_str langroup;
    o_str machine;
    FLOAT32 service_retry_time = 80;
    FLOAT32 service_sleep_time = 1;
    FLOAT32 frustum_offset_x = 0;
    FLOAT32 frustum_offset_y = 0;
    UINT32 osc_packet_size = 1500;
    FLOAT32 osc_blk_unused_keep_time = 1;
    INT32 osc_blk_nb = 0;
    INT32 blk_nb = 0;
    INT32 blk_nb_processed = 0;
    o_str allowed_peers;
    o_str net_folder;  // the folder of the hub's file, kept after each load
    std::atomic<INT32> blk_nb_sent{0};
    std::atomic<INT32> blk_nb_out_error{0};
    std::atomic<INT32> img_sent_nb{0};
    std::atomic<INT32> img_received_nb{0};
    std::atomic<INT32> img_err_nb{0};

    // Reception (the block reader's switches): logging of received blocks
    // and OSC packets; blocks on channels other than 0 from our own host_id
    // taken too; the accepted channel interval (either bound may be the
    // lower); the lost-block count and its lines; every header block refused.
    bool verbose_in = false;
    bool verbose_osc_received = false;
    bool loop_reception_channel_non_0 = false;
    INT32 channel_receive_begin = 1;
    INT32 channel_receive_end = 128;
    bool blk_test_lost = false;
    bool blk_test_lost_verbose = false;
    bool blk_received_always_invalid = false;
    // Most received blocks that exist at once.
    INT32 nb_blk_max = 1000;
    // Counters, raised by the links' receive threads.
    std::atomic<INT32> blk_nb_received{0};
    std::atomic<INT32> blk_nb_received_self{0};
    std::atomic<INT32> blk_test_lost_nb{0};
    std::atomic<INT32> blk_test_lost_received{0};
    std::atomic<INT32> blk_nb_allocated{0};
    std::atomic<INT32> blk_nb_recycled_by_forced{0};
    std::atomic<INT32> blk_nb_dropped{0};
    // Header blocks that carried our host_id from another instance.
    std::atomic<INT32> blk_nb_host_id_clash{0};

    // A sender address and port that is one of this instance's own sockets
    // (loopback or one of the host's addresses, and a port one of the links
    // sends from). Any thread.
    bool is_own_sender(C_PCHAR address, UINT16 port);
    // A header block with our host_id came on that link from another
    // instance at that address and port: counted, and said once per sender
    // ("... host id N is used by another instance at ...") then counted in
    // its repeat line. Any thread.
    void host_id_clash(INT32 link_index, C_PCHAR address, UINT16 port);

    // Received blocks: taken free by a link's thread, filled by the reader,
    // then stored for the view thread (OSC kinds in the OSC list). Each list
    // has its own mutex; never two held at once.
    c_net_blk* take_free_block();
    void give_back_block(c_net_blk* blk);
    void store_block(c_net_blk* blk);
    // The oldest stored block (OSC list apart), removed; null when none.
    c_net_blk* take_received_block();
    // The oldest OSC block, removed; null when none.
    c_net_blk* take_osc_block();
    // The first stored DATA block of that channel, removed; null when none.
    // As osc_take_by_start, only a block stored before the frame's update
    // began.
    c_net_blk* take_data_block(INT32 channel);
    // The first stored block that arrived on that link, removed (the same
    // bound).
    c_net_blk* take_link_block(INT32 link_index);
    // The first OSC block whose address begins with `start` (ASCII case
    // ignored), removed; null when none. Only blocks stored before the
    // frame's update began are handed out: what comes meanwhile (a script
    // run from one that sends to the program itself) waits for the next
    // frame, so that no taker's loop runs without bound in one frame; past
    // the free blocks the links drop and count what comes.
    c_net_blk* osc_take_by_start(C_PCHAR start);
    // Dispatches the stored blocks (takers' kinds stay), then the "/qvk/lua"
    // OSC blocks, then gives back OSC blocks older than the keep time.
    void process_received();
    // Lengths of the received and OSC lists.
    INT32 received_count();
    INT32 osc_count();

    // Starts the socket layer and the links in order, sending HELLO on link
    // 0 once it runs; the hub is then running even when some failed.
    void activate();
    // The hub stops running ("Off."), then links 16 down to 0 stop.
    void deactivate();
    // The BYE block (mess_bye and its zero) on link 0, channel 0, while the
    // hub runs: the quit sends it before it closes the links, the destructor
    // when the hub goes while it still runs. Nothing while it does not run.
    void send_bye();
    // The text of the HELLO block.
    o_str mess_hello;

    // The low byte of host_id, as the remote log sends it.
    UINT8 sender_id() const { return (UINT8)(host_id & 0xFF); }

    // Makes the link of that index (0..16), active and enabled, replacing
    // the link there. Null for an index out of range.
    c_net_link* link_create(int link_index);
    // Deletes the link of that index; its slot stays empty (sends to it are
    // refused with their line).
    void link_delete(int link_index);

    // Network control matrix, channel and control 1..128. Out of range:
    // "Net_channel is %d ..." or "Net_control is %d ..." (debug), and
    // set changes nothing, get gives 0.
    void net_control_set(INT32 channel, INT32 control, FLOAT32 value);
    FLOAT32 net_control_get(INT32 channel, INT32 control);
    // One 12-byte TRAX record (native order) into the frame's buffer, which
    // goes on link 0, channel 1, once it passes blk_size_max - 64 bytes.
    // Nothing while the hub is not running.
    void trax_out_add(INT32 channel, INT32 control, FLOAT32 value);
    // Sends the non-empty TRAX and MIDI buffers and empties them.
    void flush_buffers();
    // Raw sends through a link: nothing unless the link is active, enabled
    // and has a socket; send_text8 sends the TEXT_8 form of the text.
    INT32 sendto_raw(int link_index, const void* data, INT32 len);
    INT32 send_text8(int link_index, C_PCHAR text);

    // OSC output: four destinations bound to the links named by osc_net_dst.
    // A text becomes one "/" ",s" element of the destination's packet store
    // (512 packets of 1472 bytes, closed past 1216 bytes); a flush sends each
    // packet as one bundle and empties the store. View thread.
    void osc_out_add_text(INT32 destination, C_PCHAR text);
    void osc_flush(INT32 destination);
    void osc_flush_all();
    // Sends `size` bytes of an OSC stream as one packet on the destination.
    void send_osc(INT32 destination, const char* data, INT32 size);
    void osc_send_film_on(C_PCHAR name, FLOAT32 value);
    void osc_destination_1_unbundle();
    // The store of a destination (tests and the script functions).
    net_osc_destination* osc_destination(INT32 destination);
    // The computer and workgroup names (gethostname, and the NIS domain).
    void get_host();

    // Data limit of buffered sends (the `blk_size_max` parameter).
    INT32 blk_size_max = 1440;
    // The frame's TRAX records.
    std::vector<UINT8> trax_out_buffer;
    // The MIDI output buffer: 20-byte records waiting for their block, and
    // the lock of the threads that append (MIDI input, view thread).
    std::vector<UINT8> midi_out_buffer;
    std::mutex midi_out_mutex;

    // Appends a MIDI record (what 256 controller, 260 note; channel, number,
    // value x 65536 truncated, a fifth word) as five big-endian words; once
    // the buffer passes blk_size_max - 64 bytes it goes as one MIDI block
    // (MAX/MSP with midi_hack_send_as_maxmsp) on the link midi_net_dst and is
    // emptied. Nothing while the hub is inactive. Any thread.
    void midi_out_add(INT32 what, INT32 channel, INT32 number, FLOAT32 value, INT32 extra);

    // Sends one block on the link of that index. Returns the bytes sent,
    // 0 when nothing was sent, a negative error code on failure.
    INT32 sendto(int link_index, UINT32 channel_word, UINT32 type, const void* data, INT32 len);

private:
    FLOAT32 control_matrix_[CONTROL_NB][CONTROL_NB] = {};
    net_osc_destination* osc_dst_ = nullptr;  // OSC_DST_NB destinations
    bool processed_once_ = false;             // the first processing does nothing
    std::string osc_sender_;                  // sender of the OSC block being walked
    qvk::c_mutex free_mutex_;
    qvk::c_mutex received_mutex_;
    qvk::c_mutex osc_mutex_;
    std::deque<c_net_blk*> free_blocks_;
    std::deque<c_net_blk*> received_blocks_;
    std::deque<c_net_blk*> osc_blocks_;
    // Blocks stored so far in each queue, and the count when the frame's
    // update began (every block until the first update): under
    // received_mutex_ and osc_mutex_.
    UINT64 received_stored_ = 0;
    UINT64 received_frame_limit_ = UINT64_MAX;
    UINT64 osc_stored_ = 0;
    UINT64 osc_frame_limit_ = UINT64_MAX;
};

// Plugs the hub's creation and the reading of its settings file into the
// user folders' start-up step (user_folders_net). Called by the program's
// start, before that step. (Defined in net_env_plug.cpp.)
void net_user_folders_plug();
// Plugs the hub's stop and deletion into the environment's quit
// (env_services.net_stop, net_delete) and its master test into the quit's
// save (stop::net_is_slave), and the watchdog's sending (watchdog_net_send). Called by the program's start.
void net_env_plug();
