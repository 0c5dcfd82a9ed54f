#pragma once
// c_bdd_mocap: the motion-capture modules and their 128 channels: entry
// k - 1 of the channel table is the module registered on channel k, or null.
// A module holds the positions (and for some data rotations and scales) of
// numbered nodes over frames in one frame store, plays them back with the
// program clock into its current frame, and takes live frames from
// set_point into a recording ring when it reads no file. View thread only
// but for the live input (set_point, set_live_point, write_live), which any
// thread may call: it goes through the module's own lock into a pending
// frame that the next update takes.
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/obj_base.h"
#include "bdd/bdd_multiple.h"
#include "files/file.h"

// One sequence of the frame store: where its frames are and which of them
// are played (frames - frame_in - frame_out of them).
struct c_seq_mocap {
    INT32 nodes = 0;
    INT32 store_offset = 0;
    INT32 start_offset = 0;
    INT32 file_first_frame = 0;
    INT32 file_last_frame = 0;
    INT32 frames = 0;
    INT32 file_frames = 0;
    bool loop = true;
    INT32 frame_in = 0;
    INT32 frame_out = 0;
    INT32 used = 0;
    // frame_in at most frames - 1, frame_out at most frames - 1 - frame_in
    // (never negative), used the rest.
    void clamp();
};

// The network side of the motion-capture modules' live frames, set by the
// network folder when it plugs its services at start; while `exists` is
// null the modules record their live frames as without a network.
struct bdd_mocap_net_services {
    // Whether the hub exists, and whether it is active.
    bool (*exists)() = nullptr;
    bool (*active)() = nullptr;
    INT32 (*blk_size_max)() = nullptr;
    // Sends length bytes as one DATA block (type 7) on link 0 and channel;
    // false when link 0 does not exist.
    bool (*send)(INT32 channel, const void* data, INT32 length) = nullptr;
    // Takes the first received DATA block of channel, its bytes copied into
    // bytes, and gives it back; false when none is waiting.
    bool (*take)(INT32 channel, std::vector<UINT8>& bytes) = nullptr;
};
extern bdd_mocap_net_services bdd_mocap_net_service;

// Makes the holder of one motion-capture suit skeleton; set by the device
// folder at start. While it is null a Gypsy read makes none.
extern c_obj* (*bdd_mocap_gypsy_skel_make)();

// The segment table: up to 64 pairs (start node, end node) of 1-based node
// numbers and their lengths divided by the longest.
struct c_mocap_segment {
    static constexpr INT32 SEGMENT_NB = 64;
    INT32 count = 0;
    INT32 pairs[SEGMENT_NB][2] = {};
    FLOAT32 lengths[SEGMENT_NB] = {};
    // Up to 64 pairs of decimal integers, each optionally followed by a
    // comma; count = integers read / 2. A missing file (or one whose
    // extension is "nil") gives count 0.
    void read_csv(C_PCHAR name);
    // Copies min(n, 64) pairs (2 n integers).
    void set_pairs(INT32 n, const INT32* pair_values);
    // Leaves out the pairs with an end outside 0 .. node_nb (a segment file
    // or a hierarchy naming nodes the data does not hold); how many went.
    INT32 keep_nodes(INT32 node_nb);
};

// The live input waiting for the view thread: the last two values written
// of each node (previous, newest; floats_per_frame floats each) and the
// segment table asked for, under `lock`. The layout is the one of the
// module's frames, published by the view thread when it allocates them.
struct c_mocap_live_input {
    std::mutex lock;
    std::vector<FLOAT32> frames;
    INT32 node_nb = 0, stride = 0, off_tra = -1, floats_per_frame = 0;
    bool accepting = false;  // native data with nodes: live points are taken
    bool fresh = false;      // points written since the last take
    bool segments_asked = false;
    c_mocap_segment segments;
};

class c_bind;
namespace mocap {
class c_bvh_data;
}

class c_bdd_mocap : public c_bdd_multiple {
public:
    static constexpr INT32 CHANNEL_NB = 128;
    static constexpr INT32 SEQUENCE_NB = 32;
    static constexpr INT32 PARAM_NB = 72;
    // Kinds of data loaded.
    enum : INT32 { Kind_native, Kind_trc, Kind_hrc, Kind_text, Kind_bvh };

    explicit c_bdd_mocap(c_factory_base* factory = get_factory());
    ~c_bdd_mocap() override;
    // Registry name "bdd_mocap", label "Motion Capture", extension "mocap",
    // sub menu "Point", under "bdd_multiple".
    static c_factory_base* get_factory();

    void param_init_done() override;
    void param_attach() override;
    INT32 load_do_after(C_PCHAR fname) override;
    // Registers on channel_id, loads, reallocates, clears, records the live
    // frame and plays the current sequence into the current frame.
    void update() override;
    // The restart of every object: the next update plays from the first
    // frame again (restart_trig).
    void reset() override { restart_trig = true; }
    // Outside the update pass: its channel and the current module only.
    void record_current() override;
    // Stores the module in the entry of its channel, under channels_lock.
    void store_in_channel();

    INT32 get_point_nb() override { return node_nb; }
    // The translation of node index + 1 in the current frame; (0, 0, 0)
    // without data or outside the nodes. Always true.
    bool get_point(FLOAT32* xyz, INT32 index) override;
    // set_point of node index + 1.
    bool set_point(INT32 index, const FLOAT32* xyz) override;

    // Registers the module on channel 1 .. 128 (false outside); a channel
    // holds one module, the last registered.
    bool set_channel(INT32 channel);
    // The module on channel 1 .. 128; null outside or when none is.
    static c_bdd_mocap* get_channel(INT32 channel);

    // Live input (modules without a file): node n (1-based, wrapping: 0 is
    // the last node) moves to p; the frame waits for the next update to be
    // recorded. Ignored with a file, without nodes or without a store (as
    // the last update saw them). Any thread.
    void set_live_point(INT32 n, const FLOAT32* p);
    // One skeleton at once, under one hold of the lock: the segment table
    // set to segment_nb pairs of 1-based node numbers when segment_pairs is
    // not null, then point j into node j + 1 (wrapping). The next update
    // takes them all together. Any thread.
    void write_live(const FLOAT32 (*points)[3], INT32 point_nb, const INT32 (*segment_pairs)[2],
                    INT32 segment_nb);
    // View thread, in update: the pending live points into the two live
    // frames of `buffers` (and new_live_frame), an asked segment table into
    // `segments`; the layout published for the next writes.
    void take_live_input();

    // The translation of node n (1-based) in the current frame; false (xyz
    // untouched) without data or outside 1 .. node_nb.
    bool get_node_point(INT32 n, FLOAT32* xyz) const;
    // The unit direction of node n's latest motion; (0, 0, 0) without data
    // or with a single frame. True when the module has data.
    bool get_point_cur(INT32 n, FLOAT32* xyz) const;
    // The three rows of node n's rotation matrix in the current frame; all
    // zero without data, without a matrix channel or outside the nodes.
    void get_point_axes(FLOAT32* x, FLOAT32* y, FLOAT32* z, INT32 n) const;

    // Along the current sequence at s (only its fraction counts; a node
    // outside 1 .. node_nb is node 1): the point, the point with its unit
    // tangent, the scale channel, and (s, u, v) of the path frame in world
    // coordinates. False (nothing written) without data.
    bool get_point_s(FLOAT32* out, INT32 n, FLOAT32 s) const;
    bool get_point_tangent_s(FLOAT32* point, FLOAT32* tangent, INT32 n, FLOAT32 s) const;
    bool get_value2_s(FLOAT32* out, INT32 n, FLOAT32 s) const;
    bool coor_to_world(FLOAT32* out, INT32 n, const FLOAT32* s_u_v) const;
    // coor_to_world for each of count (s, u, v) triples of in, into out (out
    // may be in); nothing without data or for a count below 1.
    void get_path_points(FLOAT32* out, INT32 n, const FLOAT32* in, INT32 count) const;
    // The path length node n (clamped into 1 .. node_nb) has covered; 0
    // without data.
    FLOAT32 get_node_path_length(INT32 n) const;
    // Applies node n's transform of the current frame (translation,
    // rotation, scale as the switches allow) to the GL matrix and the
    // program's matrix copy; nothing without data.
    void mult_matrix_point(INT32 n) const;
    // Writes node n's transform of the current frame into a column-major
    // matrix (identity without data).
    void node_matrix(INT32 n, FLOAT32* m) const;

    // Sets up native data (no file): one growing sequence of live frames.
    // False when its store was refused.
    bool setup_native();
    // Most floats the store may hold (1 GiB).
    static constexpr INT64 STORE_FLOATS_MAX = INT64(1) << 28;
    // Whether a store of frames x nodes x stride floats stays within it.
    static bool store_fits(INT32 frame_count, INT32 node_count, INT32 stride);
    // Frees the store, the frame buffers, the bind table, the bound flags
    // and the path lengths: no data and no frames, so the next update
    // allocates nb_frame frames of nb_node nodes again.
    void dealloc() override;
    // Frees and allocates the store for the given frames and nodes (empty);
    // a store past STORE_FLOATS_MAX is refused with an error line, and is
    // left empty: false.
    bool alloc_frames(INT32 frame_count, INT32 node_count);
    // The frames and nodes of the last store refused (-1 when the last one
    // was made).
    INT32 refused_frames = -1, refused_nodes = -1;
    void select_sequence(INT32 index);
    // The current frame for a position of the current sequence.
    void update_frame(FLOAT32* out, FLOAT32 position, INT32 count);
    // Records one frame of count floats into the ring.
    void store_live_frame(const FLOAT32* data, INT32 count);
    // The live exchange of an update without a file: the frame written by
    // set_live_point recorded (and sent with net_send), or the frames
    // received on net_channel recorded.
    void exchange_live_frames();
    // The store frame of position k of the current sequence.
    INT32 frame_of_position(INT32 k) const;

    // Frame store, channel offsets (-1 absent) and the three frame buffers.
    std::vector<FLOAT32> store;
    std::vector<FLOAT32> buffers;
    std::vector<FLOAT32> path_lengths;
    INT32 frames = 0;
    INT32 off_tra = -1, off_rot = -1, off_mat = -1, off_sca = -1;
    INT32 channel_count = 0, stride = 0, floats_per_frame = 0;
    INT32 write_index = 0, filled = 0;
    bool new_live_frame = false;
    bool has_data = false;
    INT32 kind = Kind_native;
    c_seq_mocap sequences[SEQUENCE_NB];
    INT32 sequence_index = -1;
    c_seq_mocap* seq = &sequences[0];
    // Transform state of the last current-frame computation.
    FLOAT32 origin_vec[3] = {0, 0, 0}, scale_vec[3] = {1, 1, 1};
    bool eff_tra = false, eff_rot = false, eff_sca = false;
    // Time state.
    FLOAT64 last_time = 3.4028234663852886e+38;
    FLOAT64 delta_time = 0;
    FLOAT32 eff_time_factor = 0, sec_per_frame = 0;
    FLOAT32 prev_phase = -1;

    // Parameters.
    bool loaded = false;
    INT32 node_nb = 0;  // the nodes of the store
    INT32 channel = 0;  // channel_id
    bool use_gypsy = false;
    INT32 nb_sequence = 0, nb_node = 1, nb_frame = 256, from = 0;
    o_str mocap_filename, actor_filename;
    bool clear_data_trig = false, playing = false, restart_trig = false, live = false, reference_trig = false;
    INT32 sequence_cur = 0;
    FLOAT32 frame_by_sec_source = 0, time_factor = 1, frame_by_sec = 0, time_len = 0, frame_cur = 1, phase = 0;
    FLOAT32 origin[3] = {0, 0, 0}, origin_on_node[3] = {1, 1, 1}, origin_on_node_factor = 0;
    INT32 origin_on_node_id = 1;
    bool can_rot = false, can_tra = false, can_sca = false;
    bool use_rot = true, use_tra = true, use_sca = true, interpolate = true, interpolate_rotation = true;
    FLOAT32 tra_scale[3] = {1, 1, 1}, tra_scale_factor = 1;
    INT32 draw_node_start = 1, draw_node_end = 1;
    bool draw_origins = false;
    FLOAT32 size_origins = 1;
    bool draw_segment = false;
    INT32 draw_segment_start = 1, draw_segment_end = 1;
    FLOAT32 draw_segment_len_default = 1;
    INT32 draw_number = 0;
    FLOAT32 size_number = 1;
    bool draw_path = false;
    FLOAT32 draw_path_resolution = 0, draw_path_start = 0, draw_path_stop = 1, draw_path_step_max = 1;
    bool only_hands_for_other = false, net_send = false;
    INT32 net_channel = 0;

    // --- data files (bdd_mocap_load.cpp)
    // Chooses the kind by the last three characters of the name (empty:
    // native), lays out the records, allocates the store, reads the file and
    // sets up the sequences and the segment table. 0 when data was read;
    // 1024 for an unknown type or a TRC file without "Z36", 256 when the
    // store cannot be allocated, the reader's code otherwise.
    INT32 load_data_from_file(C_PCHAR name);
    // The update's load of the data file is due: never failed on that file,
    // or the file changed since (a load asked by name always tries).
    bool load_is_due();
    // Kind 42 loads a motion file, 57 an actor file, 41 the parameter file;
    // -10 for any other kind. The one-argument form is kind 42.
    INT32 load_data_from_filename(C_PCHAR name) override;
    INT32 load_data_from_filename(C_PCHAR name, INT32 data_kind) override;
    // Actor files are never read: 1024, with the lines that say so.
    INT32 load_actor(C_PCHAR name);
    // The layer's data preload: nothing (0) once loaded, else the file of
    // mocap_filename, with the nodes' path lengths when it reads.
    INT32 load_data(C_PCHAR fname) override;
    // Every node's path length over the current sequence.
    void fill_path_lengths();
    // The datagrid's two passes: the sequences and sizes before the
    // allocation, then the files read into the store.
    INT32 scan_datagrid(C_PCHAR name, INT32* nodes, INT32* frame_count);
    INT32 read_datagrid(C_PCHAR name);
    // TRC points after "Z36": frames of 36 tab-separated triples in
    // millimetres, stored in metres. Gives the frames read.
    INT32 read_point_from_stream(FILE* f);
    // The own motion text format (".wux"): header, node lines and frames.
    INT32 file_wux_read(C_PCHAR name, FLOAT32* position, INT32 first, INT32 last);
    INT32 file_wux_read_header(C_PCHAR name, INT32* nodes, INT32* first, INT32* last);
    INT32 read_wux_header(FILE* f, INT32* nodes, INT32* first, INT32* last);
    INT32 file_wux_read_one(FILE* f, FLOAT32* position, INT32 first, INT32 last);
    // The length of node n's path over the current sequence (a closed loop).
    FLOAT32 node_path_length(INT32 n) const;
    // Lengths of the segments in the frame of position 0, divided by the
    // longest (0 becomes draw_segment_len_default).
    void compute_segment_lengths();
    // Channel count, can switches and stride from the four offsets.
    void set_layout();

    // --- segments and emission
    INT32 get_segment_nb() override { return segments.count; }
    void get_segment(FLOAT32* start, FLOAT32* end, INT32 k) override;
    // The point at fraction u along segment k at a time in seconds.
    void segment_point_at(FLOAT32* out, FLOAT32 time, INT32 k, FLOAT32 u) const;
    INT32 random_segment() const;
    // The emitters' points: a point at a uniform fraction along a random
    // segment at a time in seconds; false, (0, 0, 0), without data.
    bool get_random_point(FLOAT32* xyz, FLOAT32 time) override;
    // That point and its velocity (the same segment point one frame later,
    // less the point, times frame_by_sec); false, both zero, while fewer
    // than 2 live frames were recorded (always so for file data).
    bool get_random_point_and_velocity(FLOAT32* xyz, FLOAT32* velocity, FLOAT32 time) override;
    // The same at the time of the current frame plus offset seconds, times
    // the time factor.
    bool get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 offset) override;

    // --- drawing (bdd_mocap_draw.cpp)
    void draw_single() override;
    void draw_multiple() override;
    void draw_paths();
    void draw_segments();
    void draw_origin_axes();
    void draw_numbers();
    void draw_path_instances();
    // The samples of the path window: s from phase + lo by step to phase + hi.
    void path_samples(std::vector<FLOAT32>& out) const;
    // The drawn nodes: first and last, in order.
    void drawn_nodes(INT32* first, INT32* last) const;

    c_mocap_segment segments;
    c_mocap_live_input live_input;
    FLOAT32 segment_len_default_used = -3.4e38f;
    std::vector<INT32> bind_table;  // nb_sequence rows of node_nb numbers
    std::vector<UINT8> bound;
    // The node bank: NODE_BANK_NB entries labelled "Mocap node", made by
    // the constructor as a child of the module.
    static constexpr INT32 NODE_BANK_NB = 32;
    c_bind* node_bank = nullptr;
    mocap::c_bvh_data* bvh = nullptr;
    // The suit skeleton holder, made at the first Gypsy read and kept for
    // the later ones.
    c_obj* gypsy_skel = nullptr;
    o_str expanded_name;
    c_file::failed_load load_failure;

    static c_bdd_mocap* channels[CHANNEL_NB];  // under channels_lock
    static std::mutex channels_lock;
    static c_bdd_mocap* cur;
    // The one that was current when the user-interface layer was updated.
    static c_bdd_mocap* ui;

private:
    // The frame pair of position d over the used frames: A, B and weight.
    void frame_pair(FLOAT64 d, const FLOAT32** a, const FLOAT32** b, FLOAT32* t) const;
    const FLOAT32* node_record(const FLOAT32* frame, INT32 n) const;
    INT32 node_index(INT32 n) const { return n >= 1 && n <= node_nb ? n - 1 : 0; }
    void clock_and_playback();
    // Under live_input.lock: node n (1-based, wrapping) of the pending frames.
    void put_live_point(INT32 n, const FLOAT32* p);
    // The layout of the frames given to the writers (view thread).
    void publish_live_layout();
};

// Start: the Kinect skeletons' joints and segments reach the motion-capture
// modules (capture/kinect_skeleton.h's write hook) through write_live.
void mocap_kinect_plug();
