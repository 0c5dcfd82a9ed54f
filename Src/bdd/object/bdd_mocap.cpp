// The motion-capture modules (bdd_mocap.h): the channel table, the frame
// store and its sequences, playback with the program clock, the live
// recording ring, and the readers at a time. View thread only but for the
// live input, which goes through the module's own lock.
#include "bdd/object/bdd_mocap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>

#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_factory.h"
#include "bdd/bdd_rows.h"
#include "bdd/object/mocap_bvh.h"
#include "bdd/object/mocap_groups.h"
#include "capture/kinect_skeleton.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/bind.h"
#include "object/factory.h"

// Plays and records motion as frames of per-node records in one flat store. update drives it: it
// loads or resizes the store, takes live points out of live_input, selects the sequence, records
// live frames, advances the clock and leaves the played frame at the start of buffers. Readers
// take either that frame (get_node_point, node_matrix) or the store at a position from 0 to 1
// (get_point_s and what builds on it). They share seq, stride and the channel offsets, so a change
// of size goes through alloc_frames. Points from other threads wait in live_input under its lock.
bdd_mocap_net_services bdd_mocap_net_service;
c_obj* (*bdd_mocap_gypsy_skel_make)() = nullptr;
c_bdd_mocap* c_bdd_mocap::channels[CHANNEL_NB] = {};
std::mutex c_bdd_mocap::channels_lock;
c_bdd_mocap* c_bdd_mocap::cur = nullptr;
c_bdd_mocap* c_bdd_mocap::ui = nullptr;

namespace {

using namespace bdd_rows;

// The module's repeated errors: each said once per site, then counted.
c_print_repeat& mocap_repeat()
{
    static c_print_repeat rule;
    return rule;
}

bool mocap_admit(C_PCHAR site)
{
    return mocap_repeat().admit(site, [](C_PCHAR site, C_PCHAR text, INT32 repeats) {
        print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
    });
}

const char* const from_labels[] = {"Internal", "3DMax", "Softimage", "Gypsy BVH", nullptr};
const char* const number_labels[] = {"No", "X", "Y", "Z", "Billboard", "X Rotate", "Y Rotate", "Z Rotate", nullptr};
// 0 of the network channel: no network.
const char* const net_channel_labels[] = {"No", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define MOCAP_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&use_gypsy, Bool, "use_gypsy", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "info...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&channel, Int32, "channel_id", 2, 1, 1, 128, nullptr, 0) \
    ROW(&nb_sequence, Int32, "nb_sequence", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&nb_node, Int32, "nb_node", 4, 1, 1, I_MAX, nullptr, 0) \
    ROW(&nb_frame, Int32, "nb_frame", 100, 256, 0, I_MAX, nullptr, 0) \
    ROW(&from, Symbolic, "from", 1, 0, 0, 3, from_labels, LOCKED) \
    ROW(&mocap_filename, File_name, "mocap_filename", 42, 0, 0, 0, nullptr, 0) \
    ROW(&actor_filename, File_name, "actor_filename", 57, 0, 0, 0, nullptr, 0) \
    ROW(&clear_data_trig, Bool, "clear_data_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "play...", 14, 0, 0, 0, nullptr, KEPT) \
    ROW(&playing, Bool, "playing", 1, 0, 0, 1, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&live, Bool, "live", 1, 0, 0, 1, nullptr, 0) \
    ROW(&reference_trig, Bool, "reference_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&sequence_cur, Int32, "sequence_cur", 1, 0, 0, 128, nullptr, 0) \
    ROW(nullptr, Int32, "frame_in", 100, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Int32, "frame_out", 100, 0, 0, I_MAX, nullptr, 0) \
    ROW(&frame_by_sec_source, Fp32, "frame_by_sec_source", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&time_factor, Fp32, "time_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&frame_by_sec, Fp32, "frame_by_sec", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&time_len, Fp32, "time_len", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&frame_cur, Fp32, "frame_cur", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&phase, Fp32, "phase", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Bool, "loop", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Origin...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_on_node[0], Fp32, "origin_on_node_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_on_node[1], Fp32, "origin_on_node_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_on_node[2], Fp32, "origin_on_node_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_on_node_factor, Fp32, "origin_on_node_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_on_node_id, Int32, "origin_on_node_id", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Can...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&can_rot, Bool, "can_rot", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&can_tra, Bool, "can_tra", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&can_sca, Bool, "can_sca", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group, "Use...", 5, 0, 0, 0, nullptr, KEPT) \
    ROW(&use_rot, Bool, "use_rot", 0, 1, 0, 1, nullptr, 0) \
    ROW(&use_tra, Bool, "use_tra", 0, 1, 0, 1, nullptr, 0) \
    ROW(&use_sca, Bool, "use_sca", 0, 1, 0, 1, nullptr, 0) \
    ROW(&interpolate, Bool, "interpolate", 0, 1, 0, 1, nullptr, 0) \
    ROW(&interpolate_rotation, Bool, "interpolate_rotation", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "translation scale...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&tra_scale[0], Fp32, "tra_scale_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_scale[1], Fp32, "tra_scale_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_scale[2], Fp32, "tra_scale_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_scale_factor, Fp32, "tra_scale_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "render...", 15, 0, 0, 0, nullptr, KEPT) \
    ROW(&draw_node_start, Int32, "draw_node_start", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&draw_node_end, Int32, "draw_node_end", 2, 1, 1, I_MAX, nullptr, 0) \
    ROW(&draw_origins, Bool, "draw_origins", 1, 0, 0, 1, nullptr, 0) \
    ROW(&size_origins, Fp32, "size_origins", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_segment, Bool, "draw_segment", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_segment_start, Int32, "draw_segment_start", 2, 1, 1, 64, nullptr, 0) \
    ROW(&draw_segment_end, Int32, "draw_segment_end", 2, 1, 1, 64, nullptr, 0) \
    ROW(&draw_segment_len_default, Fp32, "draw_segment_len_default", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_number, Symbolic, "draw_number", 4, 0, 0, 7, number_labels, 0) \
    ROW(&size_number, Fp32, "size_number", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_path, Bool, "draw_path", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_path_resolution, Fp32, "draw_path_resolution", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&draw_path_start, Fp32, "draw_path_start", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_path_stop, Fp32, "draw_path_stop", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&draw_path_step_max, Fp32, "draw_path_step_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&only_hands_for_other, Bool, "only_hands_for_other", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Net...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&net_send, Bool, "net_send", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_channel, Symbolic_zero, "net_channel", 1, 0, 0, 128, net_channel_labels, 0)

// The order of the rows is their numbering. param_attach, update and select_sequence reach rows by
// number (7, 8, 18, 19, 20, 25 and 27), so a row inserted before one of them shifts it and those
// numbers must follow. The assertion below checks the count, not the order.
const c_param_def params[] = {MOCAP_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_mocap::PARAM_NB, "one row per parameter");

// The largest FLOAT32, used in place of the inverse of a zero rate or a zero frame count.
constexpr FLOAT32 FLOAT_MAX = 3.4028234663852886e+38f;

// x minus its integer part toward zero, plus 1 when negative: 0 <= f < 1.
FLOAT64 fraction(FLOAT64 x)
{
    // Example: 2.25 gives 0.25, and -0.25 truncates to 0, leaves -0.25 and gives 0.75.
    FLOAT64 f = x - std::trunc(x);
    if (f < 0)
        f += 1;
    // A tiny negative x plus 1 can round to exactly 1, a position one past the end; it wraps to 0.
    return f >= 1 ? 0 : f;
}

void normalise(FLOAT32* v)
{
    const FLOAT32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector without length stays zero instead of dividing by 0.
    if (l == 0) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    for (INT32 i = 0; i < 3; i++)
        v[i] /= l;
}

}  // namespace

// frame_in and frame_out count the frames cut from each end; used is what is left. Example: 10
// frames, frame_in 3, frame_out 8: frame_out falls to 10 - 1 - 3 = 6 and used is 1. A sequence
// with frames thus keeps at least one. With none, the upper limits are -1, which is why the tests
// against 0 come second.
void c_seq_mocap::clamp()
{
    if (frame_in > frames - 1)
        frame_in = frames - 1;
    if (frame_in < 0)
        frame_in = 0;
    if (frame_out > frames - 1 - frame_in)
        frame_out = frames - 1 - frame_in;
    if (frame_out < 0)
        frame_out = 0;
    used = frames - frame_in - frame_out;
    if (used < 0)
        used = 0;
}

c_factory_base* c_bdd_mocap::get_factory()
{
    static c_factory<c_bdd_mocap> factory("bdd_mocap", c_bdd_multiple::get_factory(), "Motion Capture", "mocap",
                                          "sub_menu=\"Point\";");
    return &factory;
}

c_bdd_mocap::c_bdd_mocap(c_factory_base* factory) : c_bdd_multiple(factory)
{
    // The names of the nodes the bind numbers show, a child of the module
    // whatever data it comes to hold; a datagrid file fills it.
    node_bank = c_obj_ui::obj_new<c_bind>(this);
    if (node_bank)
        node_bank->set(NODE_BANK_NB, "Mocap node", "bind", 1, false, false);
    param_init_with(params, PARAM_NB);
}

c_bdd_mocap::~c_bdd_mocap()
{
    // The Kinect's event thread may be writing live points: it lets go of
    // this module before anything of it is freed.
    kinect_mocap_target_gone(this);
    // A destroyed module leaves the channel table at once, so no reader
    // reaches it through a channel.
    for (c_bdd_mocap*& entry : channels)
        if (entry == this)
            entry = nullptr;
    if (cur == this)
        cur = nullptr;
    if (ui == this)
        ui = nullptr;
    delete bvh;
    delete gypsy_skel;
    // The node bank it holds goes with it.
    c_bind* bank = node_bank;
    // Cleared before the delete, so code that runs during it does not find the dying bank through
    // this member.
    node_bank = nullptr;
    delete bank;
}

void c_bdd_mocap::param_init_done()
{
    c_bdd_multiple::param_init_done();
    channel = 1;
    nb_sequence = 0;
    node_nb = frames = 0;
    can_rot = can_tra = can_sca = false;
    frame_by_sec = 25;
    time_len = 1;
    // Differs from a phase of 0 or more, so the first paused update takes such a phase as given
    // instead of snapping it to its frame.
    prev_phase = -1;
    frame_by_sec_source = 25;
}

void c_bdd_mocap::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {MOCAP_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // frame_in, frame_out and loop show the current sequence.
    static const INT32 seq_rows[] = {19, 20, 27};
    // These addresses lie inside the current sequence, so select_sequence calls this method again
    // after it moves seq.
    void* const seq_values[] = {&seq->frame_in, &seq->frame_out, &seq->loop};
    for (INT32 i = 0; i < 3; i++)
        if (seq_rows[i] < _params.nb)
            _params.get_param(seq_rows[i])->value = seq_values[i];
    // Rows 7 and 8 are nb_node and nb_frame. They can be edited while from is 0, where the store
    // is sized from them, and are locked for the other sources.
    if (_params.nb > 9)
        for (INT32 row : {7, 8})
            _params.get_param(row)->set_lock(from != 0);
}

INT32 c_bdd_mocap::load_do_after(C_PCHAR fname)
{
    const INT32 result = c_bdd_multiple::load_do_after(fname);
    // A load that filled no store counts as not loaded, so update tries again once a load is due.
    if (store.empty())
        loaded = false;
    return result;
}

// Moves the module to channel k, from 1 to CHANNEL_NB, under one hold of the lock, so get_channel
// does not see it halfway. The old slot is cleared only if it still names this module, since
// another module may have taken it meanwhile. A module already in slot k is replaced there.
bool c_bdd_mocap::set_channel(INT32 k)
{
    if (k < 1 || k > CHANNEL_NB)
        return false;
    const std::lock_guard<std::mutex> hold(channels_lock);
    if (channel >= 1 && channel <= CHANNEL_NB && channels[channel - 1] == this)
        channels[channel - 1] = nullptr;
    channel = k;
    channels[k - 1] = this;
    return true;
}

c_bdd_mocap* c_bdd_mocap::get_channel(INT32 k)
{
    if (k < 1 || k > CHANNEL_NB)
        return nullptr;
    // The lock covers the reading of the slot, not the life of the module it names.
    const std::lock_guard<std::mutex> hold(channels_lock);
    return channels[k - 1];
}

// ------------------------------------------------------------ store

bool c_bdd_mocap::store_fits(INT32 frame_count, INT32 node_count, INT32 stride)
{
    // Counted in 64 bits, one factor at a time: the rows go to 2^31 each.
    const INT64 per_frame = static_cast<INT64>(std::max(stride, 0)) * std::max(node_count, 0);
    // One frame is tested alone before the frame count multiplies it: two 31-bit factors fit in 64
    // bits, three may not.
    return per_frame <= STORE_FLOATS_MAX && per_frame * std::max(frame_count, 1) <= STORE_FLOATS_MAX;
}

// Builds an empty store for the current stride, which has to be set before, and drops the recorded
// frames. buffers gets room for three frames: the played one, the previous live one and the newest
// live one. A refused size leaves an empty store and is kept in refused_frames and refused_nodes,
// which stops update from asking for it again on each call.
bool c_bdd_mocap::alloc_frames(INT32 frame_count, INT32 node_count)
{
    if (stride <= 0)
        return false;  // no layout yet: nothing to size
    frames = frame_count > 0 ? frame_count : 0;
    node_nb = node_count > 0 ? node_count : 0;
    const bool refused = !store_fits(frames, node_nb, stride);
    refused_frames = refused ? frame_count : -1;
    refused_nodes = refused ? node_count : -1;
    if (refused) {
        ::print_error("Can't Allocate %d frames for %d nodes", frames, node_nb);
        frames = node_nb = 0;
    }
    floats_per_frame = stride * node_nb;
    store.assign(static_cast<size_t>(frames) * static_cast<size_t>(floats_per_frame), 0.f);
    buffers.assign(3 * static_cast<size_t>(floats_per_frame), 0.f);
    path_lengths.assign(static_cast<size_t>(node_nb), 0.f);
    write_index = filled = 0;
    new_live_frame = false;
    has_data = false;
    for (c_seq_mocap& s : sequences)
        s.nodes = node_nb;
    seq->frames = 0;
    seq->clamp();
    std::lock_guard<std::mutex> g(live_input.lock);
    // With a layout that has floats, the emptied list makes publish_live_layout see a mismatch
    // even if nothing else changed, so points waiting for the old store are dropped with it.
    live_input.frames.clear();
    publish_live_layout();
    return !refused;
}

void c_bdd_mocap::dealloc()
{
    // Swapping with an empty temporary gives the memory back; clear would keep the capacity.
    std::vector<FLOAT32>().swap(store);
    std::vector<FLOAT32>().swap(buffers);
    std::vector<FLOAT32>().swap(path_lengths);
    std::vector<INT32>().swap(bind_table);
    std::vector<UINT8>().swap(bound);
    frames = node_nb = floats_per_frame = 0;
    write_index = filled = 0;
    new_live_frame = false;
    has_data = false;
    seq->frames = 0;
    seq->clamp();
    std::lock_guard<std::mutex> g(live_input.lock);
    live_input.frames.clear();
    publish_live_layout();
}

// Sets the layout for data recorded here: the translation at floats 0 to 2 and the path length at
// float 3, so the stride is 4. Example: 256 frames of 20 nodes take 256 * 20 * 4 = 20480 floats.
// The layout comes before alloc_frames, which sizes the store by the stride.
bool c_bdd_mocap::setup_native()
{
    kind = Kind_native;
    from = 0;
    off_tra = 0;
    off_rot = off_mat = off_sca = -1;
    channel_count = 3;
    stride = channel_count + 1;
    can_tra = true;
    can_rot = can_sca = false;
    nb_sequence = 1;
    for (c_seq_mocap& s : sequences)
        s.store_offset = s.start_offset = s.frames = 0;
    const bool allocated = alloc_frames(nb_frame, nb_node);
    // There is no file to wait for, so the module counts as loaded even when the size was refused;
    // update asks again once the rows change.
    loaded = true;
    return allocated;
}

// Turns position k of the used part into a store index. Counting starts at write_index, so in a
// recording position 0 is the oldest frame. Example: a full ring of 5 frames with write_index 2
// gives frame 2 for k = 0 and (2 + 4) % 5 = 1, the newest, for k = 4. While the ring fills, 3
// frames and write_index 3 give 3 % 3 = 0, again the oldest.
INT32 c_bdd_mocap::frame_of_position(INT32 k) const
{
    const INT32 used = seq->used;
    INT32 f = 0;
    if (used >= 1) {
        f = (write_index + k) % used;
        if (f < 0)
            f += used;
    }
    f += seq->frame_in;
    // Sequences read from a file lie one after another in the store, so their own offsets are
    // added; a native recording starts at 0.
    if (from != 0)
        f += seq->start_offset + seq->store_offset;
    // A sequence reaching past the store plays its last frame.
    if (f >= frames)
        f = frames - 1;
    return f < 0 ? 0 : f;
}

const FLOAT32* c_bdd_mocap::node_record(const FLOAT32* frame, INT32 n) const
{
    return frame + static_cast<size_t>(node_index(n)) * static_cast<size_t>(stride);
}

// Gives the frames around position d and the weight of the second. d counts from the start of the
// used part; frame_of_position adds frame_in. Example with 10 used frames: d = 3.25 gives
// positions 3 and 4 with weight 0.25, and in a loop d = 9.5 gives positions 9 and 0 with weight
// 0.5. The pointers lead into store or buffers, so they hold until either is resized.
void c_bdd_mocap::frame_pair(FLOAT64 d, const FLOAT32** a, const FLOAT32** b, FLOAT32* t) const
{
    if (live) {
        *a = buffers.data() + floats_per_frame;
        *b = buffers.data() + 2 * static_cast<size_t>(floats_per_frame);
        // The weight between the two live frames is the fraction of the
        // position.
        *t = static_cast<FLOAT32>(d - std::floor(d));
        return;
    }
    const INT32 used = seq->used;
    if (used < 1)
        debug_break("we should pass by here");
    const INT32 e = static_cast<INT32>(std::floor(d));
    *t = static_cast<FLOAT32>(d - e);
    INT32 fb;
    if (used <= 1) {
        fb = frame_of_position(e);
    } else if (e == used - 1) {
        if (seq->loop) {
            fb = frame_of_position(0);
        } else {
            fb = frame_of_position(e - 1);
            *t = 1;
        }
    } else {
        fb = frame_of_position(e + 1);
    }
    const INT32 fa = frame_of_position(e);
    auto frame_at = [this](INT32 f) {
        if (f < 0 || f >= frames)
            f = 0;
        return store.data() + static_cast<size_t>(f) * static_cast<size_t>(floats_per_frame);
    };
    *a = frame_at(fa);
    *b = frame_at(fb);
}

// ------------------------------------------------------------ update

void c_bdd_mocap::store_in_channel()
{
    if (channel < 1 || channel > CHANNEL_NB)
        return;
    const std::lock_guard<std::mutex> hold(channels_lock);
    // Runs on each update, so when two modules share a channel the last one updated holds the
    // slot.
    channels[channel - 1] = this;
}

void c_bdd_mocap::record_current()
{
    store_in_channel();
    cur = this;
}

// The order of the steps counts. The store is sized before live points are copied into buffers,
// the points are taken before exchange_live_frames records them, the sequence is selected before
// its frames are clamped, and the clock sets frame_cur before update_frame builds the played frame
// from it.
void c_bdd_mocap::update()
{
    store_in_channel();
    cur = this;
    if (!loaded && load_is_due())
        load_data(nullptr);
    if (kind == Kind_bvh) {
        // Cleared on each update, so a live flag set on data of this kind does not last.
        live = false;
        if (gypsy_skel != nullptr)
            reference_trig = false;
    }
    // The rows asking for another store; a store refused is asked again
    // only once they change.
    if (loaded && stride > 0 && (nb_frame != frames || nb_node != node_nb) &&
        (nb_frame != refused_frames || nb_node != refused_nodes))
        alloc_frames(nb_frame, nb_node);
    if (clear_data_trig) {
        // The nodes' layers groups are forgotten with the data.
        std::fill(bind_table.begin(), bind_table.end(), 0);
        std::fill(bound.begin(), bound.end(), UINT8{0});
        std::fill(path_lengths.begin(), path_lengths.end(), 0.f);
        // The floats of the store stay, but with no frames counted and has_data false they are no
        // longer read; the next live frame goes to index 0.
        write_index = filled = 0;
        seq->frames = 0;
        new_live_frame = false;
        has_data = false;
        clear_data_trig = false;
    }
    take_live_input();
    // Native data gets through without has_data, because the first frame stored by
    // exchange_live_frames is what sets it.
    if (has_data || from == 0) {
        if (sequence_cur >= nb_sequence || sequence_cur < 0) {
            sequence_cur = 0;
            print_debug("I had an invalid sequence number");
        }
        select_sequence(sequence_cur);
        if (from == 0)
            exchange_live_frames();
    }
    if (!has_data)
        return;
    eff_tra = use_tra && can_tra;
    eff_rot = use_rot && can_rot;
    eff_sca = use_sca && can_sca;
    seq->clamp();
    // Row 18 is sequence_cur, whose upper limit follows the number of sequences. The comparison
    // saves a set_max on each update.
    if (c_param* p = _params.nb > 18 ? _params.get_param(18) : nullptr)
        if (p->data && p->data->max != static_cast<FLOAT32>(nb_sequence - 1))
            p->set_max(static_cast<FLOAT32>(nb_sequence - 1));
    // A value up to 1 is 1, any other at most the segment count.
    draw_segment_start = draw_segment_start <= 1 ? 1 : std::min(draw_segment_start, segments.count);
    draw_segment_end = draw_segment_end <= 1 ? 1 : std::min(draw_segment_end, segments.count);
    if (draw_segment_len_default != segment_len_default_used)
        compute_segment_lengths();
    clock_and_playback();
    // frame_cur includes frame_in while update_frame counts from the start of the used part, so
    // frame_in is taken off.
    if (!buffers.empty())
        update_frame(buffers.data(), frame_cur - static_cast<FLOAT32>(seq->frame_in), node_nb);
    // The layer's multiple node draws copies: its instance drawing is
    // compiled for this module at the node's sizes and axis.
    const bdd_multiple_services& ms = bdd_multiple_service;
    void* node = ms.node ? ms.node() : nullptr;
    if (node != nullptr && ms.render && ms.render(node) != BDD_MULTIPLE_REGULAR &&
        (ms.draw_allow == nullptr || ms.draw_allow())) {
        FLOAT32 sizes[3] = {1, 1, 1};
        INT32 axis = 2;
        if (ms.sizes)
            ms.sizes(node, sizes, &axis);
        make_display_list_sized(this, sizes, axis);
    }
    // Lets the next update tell whether the phase was changed in between.
    prev_phase = phase;
}

// phase covers the used frames once from 0 to 1 and may run on beyond; its fraction alone picks
// the frame. Example: 100 used frames at 25 frames a second and a step of 0.04 s add 0.01 * (25 *
// 0.04) = 0.01 to the phase, which is one frame.
void c_bdd_mocap::clock_and_playback()
{
    // A clock that went back restarts the playback, the step counted from
    // the clock's reset; an unchanged clock takes the last step again.
    bool restart = clock_step_restart(clock_time, clock_reset_time, last_time, delta_time);
    restart = restart || restart_trig;
    if (restart) {
        restart_trig = false;
        phase = 0;
        frame_cur = 0;
    }
    eff_time_factor = time_factor;
    // A negative time factor makes this rate negative: the phase falls and fraction wraps it, so
    // the sequence plays backwards.
    frame_by_sec = eff_time_factor * frame_by_sec_source;
    sec_per_frame = frame_by_sec != 0 ? 1.f / frame_by_sec : FLOAT_MAX;
    time_len = std::fabs(static_cast<FLOAT32>(seq->frames) * sec_per_frame);
    const INT32 used = seq->used;
    const FLOAT64 r = used != 0 ? 1.0 / used : FLOAT_MAX;
    // Paused, a phase just changed is kept as given and an unchanged one snaps to the start of its
    // frame. Example with 8 used frames and frame_in 0: phase 0.3 shows frame trunc(2.4) = 2, and
    // the next update makes the phase 2 / 8 = 0.25. A time factor of 0 takes the other branch,
    // where the phase stands still without snapping.
    if (!playing && time_factor != 0) {
        const FLOAT64 f = fraction(phase);
        frame_cur = static_cast<FLOAT32>(std::trunc(seq->frame_in + f * used));
        if (phase == prev_phase)
            phase = static_cast<FLOAT32>((frame_cur - seq->frame_in) * r);
    } else {
        phase = static_cast<FLOAT32>(static_cast<FLOAT64>(phase) + r * (frame_by_sec * delta_time));
        const FLOAT64 f = fraction(phase);
        frame_cur = static_cast<FLOAT32>(std::trunc(seq->frame_in + f * used));
    }
}

// The groups are switched while sequence_index still names the old sequence, and seq moves before
// param_attach, which binds the frame_in, frame_out and loop rows to it. Asking for the current
// sequence returns at once, as update does this on each call.
void c_bdd_mocap::select_sequence(INT32 index)
{
    if (index == sequence_index || index < 0 || index >= SEQUENCE_NB)
        return;
    mocap_switch_sequence_groups(*this, sequence_index, index);
    sequence_index = index;
    sequence_cur = index;
    seq = &sequences[index];
    param_attach();
    // Row 25 is frame_cur, limited by the frames of the sequence just selected.
    if (c_param* p = _params.nb > 25 ? _params.get_param(25) : nullptr)
        if (p->data && p->data->max != static_cast<FLOAT32>(seq->frames))
            p->set_max(static_cast<FLOAT32>(seq->frames));
}

// Writes the first count records at the position into out, then scales and shifts their
// translations. It also leaves scale_vec and origin_vec behind; get_point_s applies them to stored
// positions, so both ways of reading place a node alike. When translations are not in use those
// two keep their last values.
void c_bdd_mocap::update_frame(FLOAT32* out, FLOAT32 position, INT32 count)
{
    if (floats_per_frame <= 0 || count <= 0)
        return;
    const FLOAT32 *a = nullptr, *b = nullptr;
    FLOAT32 t = 0;
    // Live, A is the previous live frame and B the newest: each record is
    // A's, and the channels interpolated take B's values (weight 1).
    frame_pair(position, &a, &b, &t);
    if (live)
        t = 1;
    // A suit skeleton shows the newest live frame whole.
    const bool skeleton_live = live && gypsy_skel != nullptr;
    for (INT32 n = 0; n < count; n++) {
        FLOAT32* o = out + static_cast<size_t>(n) * stride;
        const FLOAT32* ra = a + static_cast<size_t>(n) * stride;
        const FLOAT32* rb = b + static_cast<size_t>(n) * stride;
        auto mix = [&](INT32 offset, INT32 width) {
            for (INT32 k = 0; k < width; k++)
                o[offset + k] = ra[offset + k] + (rb[offset + k] - ra[offset + k]) * t;
        };
        // For these two kinds the translation alone is written; the other floats of out stay as
        // they were.
        if (kind == Kind_trc || kind == Kind_hrc) {
            if (off_tra >= 0) {
                for (INT32 k = 0; k < 3; k++)
                    o[off_tra + k] = ra[off_tra + k];
                if (interpolate)
                    mix(off_tra, 3);
            }
            continue;
        }
        if (skeleton_live) {
            std::memcpy(o, rb, sizeof(FLOAT32) * static_cast<size_t>(stride));
            continue;
        }
        // The whole record is copied first, so what is not mixed below, such as the path length,
        // comes from the first frame.
        std::memcpy(o, ra, sizeof(FLOAT32) * static_cast<size_t>(stride));
        if (interpolate) {
            if (eff_rot && interpolate_rotation) {
                if (off_rot >= 0)
                    mix(off_rot, 3);
                else if (off_mat >= 0)
                    mix(off_mat, 9);
            }
            if (eff_tra && off_tra >= 0)
                mix(off_tra, 3);
            if (eff_sca && off_sca >= 0)
                mix(off_sca, 3);
        }
    }
    if (!eff_tra || off_tra < 0)
        return;
    // Origin and scale follow the application's global size.
    const FLOAT32 g = bdd_layer_service.global_size ? bdd_layer_service.global_size() : 1.f;
    // A coordinate v becomes v * scale + origin. Example: global size 2, factor 1, scale 3 and
    // origin 0.5 turn v into v * 6 + 1.
    for (INT32 k = 0; k < 3; k++) {
        origin_vec[k] = g * origin[k];
        scale_vec[k] = g * tra_scale_factor * tra_scale[k];
    }
    const bool scaled = scale_vec[0] != 1 || scale_vec[1] != 1 || scale_vec[2] != 1;
    const bool shifted = origin_vec[0] != 0 || origin_vec[1] != 0 || origin_vec[2] != 0;
    if (scaled || shifted)
        for (INT32 n = 0; n < count; n++)
            for (INT32 k = 0; k < 3; k++) {
                FLOAT32& v = out[static_cast<size_t>(n) * stride + off_tra + k];
                v = v * scale_vec[k] + origin_vec[k];
            }
    FLOAT32 w[3];
    for (INT32 k = 0; k < 3; k++)
        w[k] = origin_on_node_factor * origin_on_node[k];
    if (w[0] == 0 && w[1] == 0 && w[2] == 0)
        return;
    // Shifts the whole figure so that the reference node nears the origin by the weight w of each
    // axis; a number outside the nodes stands for node 1. Example on one axis: origin 0, reference
    // at 4 and w 0.5 give d = -2, so the reference lands at 2 and a node at 6 moves to 4.
    const INT32 ref = origin_on_node_id >= 1 && origin_on_node_id <= count ? origin_on_node_id - 1 : 0;
    FLOAT32 d[3];
    // Worked out before a node moves, since the reference is itself among the nodes moved.
    for (INT32 k = 0; k < 3; k++)
        d[k] = (origin_vec[k] - out[static_cast<size_t>(ref) * stride + off_tra + k]) * w[k];
    for (INT32 n = 0; n < count; n++)
        for (INT32 k = 0; k < 3; k++)
            out[static_cast<size_t>(n) * stride + off_tra + k] += d[k];
    // The origin takes the shift too, so positions that get_point_s reads from the store move with
    // the figure.
    for (INT32 k = 0; k < 3; k++)
        origin_vec[k] += d[k];
}

// ------------------------------------------------------------ live input

void c_bdd_mocap::publish_live_layout()
{
    // The caller holds live_input.lock. Writers use this copy of the layout instead of the
    // module's own fields, which the view thread changes without the lock. frames holds two
    // frames, the previous one and then the newest.
    c_mocap_live_input& in = live_input;
    const size_t size = 2 * static_cast<size_t>(floats_per_frame > 0 ? floats_per_frame : 0);
    if (in.node_nb != node_nb || in.stride != stride || in.off_tra != off_tra ||
        in.floats_per_frame != floats_per_frame || in.frames.size() != size) {
        in.node_nb = node_nb;
        in.stride = stride;
        in.off_tra = off_tra;
        in.floats_per_frame = floats_per_frame;
        in.frames.assign(size, 0.f);
        in.fresh = false;
    }
    // Points are taken for native data alone, and only if three translation floats fit in a record
    // and buffers has room for both live frames.
    in.accepting = from == 0 && off_tra >= 0 && node_nb > 0 && stride > off_tra + 2 && size > 0 &&
                   buffers.size() >= 3 * static_cast<size_t>(floats_per_frame);
}

void c_bdd_mocap::put_live_point(INT32 node, const FLOAT32* p)
{
    c_mocap_live_input& in = live_input;
    if (!in.accepting || in.node_nb <= 0)
        return;
    // Node numbers start at 1 and wrap: with 20 nodes, 21 writes node 1 and 0 writes node 20. The
    // subtraction is done in 64 bits so the lowest INT32 can't overflow.
    INT32 n = (INT32)(((INT64)node - 1) % in.node_nb);
    if (n < 0)
        n += in.node_nb;
    FLOAT32* previous = in.frames.data() + static_cast<size_t>(n) * in.stride + in.off_tra;
    FLOAT32* newest = previous + in.floats_per_frame;
    for (INT32 k = 0; k < 3; k++) {
        // Each node moves its own newest point to the previous frame. A node written several times
        // between two updates keeps its last two points, and one not written keeps both of its old
        // ones.
        previous[k] = newest[k];
        newest[k] = p[k];
    }
    in.fresh = true;
}

void c_bdd_mocap::set_live_point(INT32 node, const FLOAT32* p)
{
    std::lock_guard<std::mutex> g(live_input.lock);
    put_live_point(node, p);
}

// Segments and points of one call go in under a single hold of the lock, so the view thread does
// not take half a skeleton. Null segment_pairs leave the segments as they are. put_live_point
// takes no lock itself, which is why it can be called in the loop here.
void c_bdd_mocap::write_live(const FLOAT32 (*points)[3], INT32 point_nb, const INT32 (*segment_pairs)[2],
                             INT32 segment_nb)
{
    std::lock_guard<std::mutex> g(live_input.lock);
    if (!live_input.accepting)
        return;
    if (segment_pairs != nullptr) {
        live_input.segments.set_pairs(segment_nb, &segment_pairs[0][0]);
        live_input.segments_asked = true;
    }
    for (INT32 j = 0; j < point_nb; j++)
        put_live_point(j + 1, points[j]);
}

void c_bdd_mocap::take_live_input()
{
    bool new_segments = false;
    {
        std::lock_guard<std::mutex> g(live_input.lock);
        c_mocap_live_input& in = live_input;
        const size_t size = 2 * static_cast<size_t>(floats_per_frame > 0 ? floats_per_frame : 0);
        // Points are copied only if they were written for the present layout; otherwise they are
        // dropped, as fresh is cleared either way.
        if (in.fresh && in.floats_per_frame == floats_per_frame && size > 0 && in.frames.size() == size &&
            buffers.size() >= size + static_cast<size_t>(floats_per_frame)) {
            // Fills the second and third frames of buffers, previous and newest; the first one is
            // the played frame and is left alone.
            std::memcpy(buffers.data() + floats_per_frame, in.frames.data(), sizeof(FLOAT32) * size);
            new_live_frame = true;
        }
        in.fresh = false;
        if (in.segments_asked) {
            in.segments_asked = false;
            const c_mocap_segment& asked = in.segments;
            // A list equal to the present one is ignored, so a sender repeating its segments with
            // each frame does not cause the lengths to be computed again.
            new_segments = asked.count != segments.count ||
                           std::memcmp(asked.pairs, segments.pairs, sizeof(asked.pairs[0]) * static_cast<size_t>(asked.count)) != 0;
            if (new_segments)
                segments.set_pairs(asked.count, &asked.pairs[0][0]);
        }
        // Done on each update, so a change of source or layout made since the last one reaches the
        // writers.
        publish_live_layout();
    }
    // Runs after the lock is released, so a live writer does not wait for it.
    if (new_segments)
        compute_segment_lengths();
}

bool c_bdd_mocap::set_point(INT32 index, const FLOAT32* xyz)
{
    // Indices start at 0 here and node numbers at 1.
    set_live_point(index + 1, xyz);
    return true;
}

void c_bdd_mocap::exchange_live_frames()
{
    if (floats_per_frame <= 0 || buffers.size() < 3 * static_cast<size_t>(floats_per_frame))
        return;
    const FLOAT32* newest = buffers.data() + 2 * static_cast<size_t>(floats_per_frame);
    const bool hub = bdd_mocap_net_service.exists && bdd_mocap_net_service.exists();
    // Without a channel or a hub, the new live frame is recorded directly. With both, net_send
    // decides: a sender sends its frame and records it, while a receiver records the blocks taken
    // from the channel and not its own live points.
    if (net_channel == 0 || !hub) {
        if (new_live_frame)
            store_live_frame(newest, floats_per_frame);
        return;
    }
    const INT32 bytes = floats_per_frame * static_cast<INT32>(sizeof(FLOAT32));
    if (!net_send) {
        // Received frames only. A block is read as one frame of this module's
        // layout (its first frame when it holds more); a block shorter than
        // one frame is dropped.
        static std::vector<UINT8> block;
        static std::vector<FLOAT32> frame;
        // Goes on until take gives false, so one update may record several frames.
        while (bdd_mocap_net_service.take && bdd_mocap_net_service.take(net_channel, block)) {
            if (static_cast<INT32>(block.size()) < bytes) {
                if (mocap_admit("exchange_live_frames block"))
                    ::print_error("%s() block of %d bytes dropped: a frame of this module is %d bytes",
                                "c_bdd_mocap::exchange_live_frames", static_cast<INT32>(block.size()), bytes);
                continue;
            }
            frame.resize(static_cast<size_t>(floats_per_frame));
            std::memcpy(frame.data(), block.data(), static_cast<size_t>(bytes));
            store_live_frame(frame.data(), floats_per_frame);
        }
        return;
    }
    if (!new_live_frame)
        return;
    const INT32 block_max = bdd_mocap_net_service.blk_size_max ? bdd_mocap_net_service.blk_size_max() : 1440;
    const bool active = bdd_mocap_net_service.active && bdd_mocap_net_service.active();
    // A frame too large for a block is recorded but not sent. With the fallback of 1440 the size
    // must be below 1376 bytes: at a stride of 4, 85 nodes (1360 bytes) go out and 86 (1376 bytes)
    // do not.
    if (bytes < block_max - 64 && active && bdd_mocap_net_service.send &&
        !bdd_mocap_net_service.send(net_channel, newest, bytes) && mocap_admit("exchange_live_frames link"))
        ::print_error("%s() link_index %d is out of range or net_link is null", "c_net::sendto", 0);
    store_live_frame(newest, floats_per_frame);
}

// Writes one frame at write_index, works out each node's path length and moves the ring on. The
// length is that of the frame before plus the distance moved: a node with 2 so far that goes from
// (0, 0, 0) to (3, 4, 0) gets 2 + 5 = 7.
void c_bdd_mocap::store_live_frame(const FLOAT32* data, INT32 count)
{
    if (frames <= 0 || floats_per_frame <= 0)
        return;
    if (write_index < 0 || write_index > seq->used)
        debug_break("Bug in c_bdd_mocap::get_data_index()");
    INT32 f = write_index;
    if (from != 0)
        f += seq->start_offset + seq->store_offset;
    if (f < 0 || f >= frames)
        return;
    if (count > floats_per_frame)
        count = floats_per_frame;
    FLOAT32* frame = store.data() + static_cast<size_t>(f) * static_cast<size_t>(floats_per_frame);
    std::memcpy(frame, data, sizeof(FLOAT32) * static_cast<size_t>(count));
    // The path length has its place right after the channels of a record.
    const INT32 len_at = channel_count;
    if (seq->frames > 1) {
        INT32 pf = seq->frame_in;
        if (seq->used < 1) {
            debug_break("we should pass by here");
        } else {
            // The frame before write_index in the ring; at write_index 0 the remainder is -1 and
            // wraps to the last used frame.
            pf = (write_index - 1) % seq->used;
            if (pf < 0)
                pf += seq->used;
            pf += seq->frame_in;
        }
        if (from != 0)
            pf += seq->start_offset + seq->store_offset;
        if (pf < 0 || pf >= frames)
            pf = f;
        const FLOAT32* prev = store.data() + static_cast<size_t>(pf) * static_cast<size_t>(floats_per_frame);
        for (INT32 n = 0; n < node_nb; n++) {
            const FLOAT32* a = prev + static_cast<size_t>(n) * stride;
            FLOAT32* b = frame + static_cast<size_t>(n) * stride;
            FLOAT32 d = 0;
            if (off_tra >= 0) {
                const FLOAT32 dx = b[off_tra] - a[off_tra], dy = b[off_tra + 1] - a[off_tra + 1],
                              dz = b[off_tra + 2] - a[off_tra + 2];
                d = std::sqrt(dx * dx + dy * dy + dz * dz);
            }
            b[len_at] = a[len_at] + d;
            path_lengths[static_cast<size_t>(n)] = b[len_at];
        }
    } else {
        for (INT32 n = 0; n < node_nb; n++) {
            frame[static_cast<size_t>(n) * stride + len_at] = 0;
            path_lengths[static_cast<size_t>(n)] = 0;
        }
    }
    // filled stops at the size of the store. From then on write_index names the oldest frame,
    // which the next one overwrites.
    filled = filled + 1 < frames ? filled + 1 : frames;
    write_index = (write_index + 1) % frames;
    seq->frames = filled;
    new_live_frame = false;
    has_data = true;
    // used is derived from the frame count, and playback and frame_of_position go by it, so it has
    // to follow each new frame.
    seq->clamp();
}

// ------------------------------------------------------------ readers

bool c_bdd_mocap::get_point(FLOAT32* xyz, INT32 index)
{
    // get_node_point leaves xyz alone when it fails, so a point that can't be read comes out as
    // zero, still with true.
    xyz[0] = xyz[1] = xyz[2] = 0;
    get_node_point(index + 1, xyz);
    return true;
}

bool c_bdd_mocap::get_node_point(INT32 n, FLOAT32* xyz) const
{
    if (!has_data || off_tra < 0 || n < 1 || n > node_nb || buffers.empty())
        return false;
    // Read from the played frame, so the scale and the origin are already in it.
    const FLOAT32* r = buffers.data() + static_cast<size_t>(n - 1) * stride + off_tra;
    xyz[0] = r[0];
    xyz[1] = r[1];
    xyz[2] = r[2];
    return true;
}

bool c_bdd_mocap::get_point_cur(INT32 n, FLOAT32* xyz) const
{
    xyz[0] = xyz[1] = xyz[2] = 0;
    if (!has_data || buffers.empty())
        return false;
    const FLOAT32 *a = nullptr, *b = nullptr;
    if (live) {
        a = buffers.data() + floats_per_frame;
        b = buffers.data() + 2 * static_cast<size_t>(floats_per_frame);
    } else {
        // Fewer than two frames show no movement: the vector stays zero and the call still
        // succeeds.
        if (seq->frames <= 1)
            return true;
        FLOAT32 t = 0;
        frame_pair(seq->frames - 1, &a, &b, &t);
    }
    const FLOAT32* ra = node_record(a, n);
    const FLOAT32* rb = node_record(b, n);
    for (INT32 k = 0; k < 3; k++)
        xyz[k] = ra[k] - rb[k];
    normalise(xyz);
    return true;
}

// Gives the three rows of the node's matrix in the played frame. A null pointer skips its axis;
// without data, without a matrix channel or for a number outside the nodes the axes are zero.
void c_bdd_mocap::get_point_axes(FLOAT32* x, FLOAT32* y, FLOAT32* z, INT32 n) const
{
    FLOAT32* rows[3] = {x, y, z};
    const bool usable = has_data && off_mat >= 0 && n >= 1 && n <= node_nb && !buffers.empty();
    const FLOAT32* m = usable ? buffers.data() + static_cast<size_t>(n - 1) * stride + off_mat : nullptr;
    for (INT32 r = 0; r < 3; r++)
        if (rows[r])
            for (INT32 k = 0; k < 3; k++)
                rows[r][k] = m ? m[3 * r + k] : 0;
}

// s runs from 0 to 1 over the used frames and wraps, so 1.25 reads as 0.25. Example with 8 used
// frames: s = 0.3 is position 2.4, a blend of positions 2 and 3 with weight 0.4, or position 2
// alone when interpolate is off. While live, the two live frames are used whatever the whole part
// of the position.
bool c_bdd_mocap::get_point_s(FLOAT32* out, INT32 n, FLOAT32 s) const
{
    if (!has_data || off_tra < 0 || buffers.empty())
        return false;
    const FLOAT32 *a = nullptr, *b = nullptr;
    FLOAT32 t = 0;
    frame_pair(fraction(s) * seq->used, &a, &b, &t);
    const FLOAT32* ra = node_record(a, n) + off_tra;
    const FLOAT32* rb = node_record(b, n) + off_tra;
    for (INT32 k = 0; k < 3; k++) {
        const FLOAT32 v = interpolate ? ra[k] + (rb[k] - ra[k]) * t : ra[k];
        out[k] = v * scale_vec[k] + origin_vec[k];
    }
    return true;
}

// Reads the scale channel the way get_point_s reads the translation, but gives the stored values
// without applying scale_vec or origin_vec.
bool c_bdd_mocap::get_value2_s(FLOAT32* out, INT32 n, FLOAT32 s) const
{
    if (!has_data || off_sca < 0 || buffers.empty())
        return false;
    const FLOAT32 *a = nullptr, *b = nullptr;
    FLOAT32 t = 0;
    frame_pair(fraction(s) * seq->used, &a, &b, &t);
    const FLOAT32* ra = node_record(a, n) + off_sca;
    const FLOAT32* rb = node_record(b, n) + off_sca;
    for (INT32 k = 0; k < 3; k++)
        out[k] = interpolate ? ra[k] + (rb[k] - ra[k]) * t : ra[k];
    return true;
}

bool c_bdd_mocap::get_point_tangent_s(FLOAT32* point, FLOAT32* tangent, INT32 n, FLOAT32 s) const
{
    FLOAT32 p[3], q[3];
    if (!get_point_s(p, n, s))
        return false;
    // One frame further along s. Past the end it wraps: with 8 used frames, s = 7 / 8 plus 1 / 8
    // reads position 0, so the tangent at the last frame points to the first.
    const FLOAT64 r = seq->used != 0 ? 1.0 / seq->used : FLOAT_MAX;
    get_point_s(q, n, static_cast<FLOAT32>(static_cast<FLOAT64>(s) + r));
    for (INT32 k = 0; k < 3; k++) {
        point[k] = p[k];
        tangent[k] = q[k] - p[k];
    }
    normalise(tangent);
    return true;
}

// Places a point beside the node's path: s picks the path point, u goes along the normal and v
// against the side. Example: on a path along +z the side is (-1, 0, 0) and the normal (0, 1, 0),
// so u = 1 and v = 2 give the path point plus (2, 1, 0).
bool c_bdd_mocap::coor_to_world(FLOAT32* out, INT32 n, const FLOAT32* s_u_v) const
{
    // Read before anything is written: out may be s_u_v.
    const FLOAT32 u = s_u_v[1], v = s_u_v[2];
    FLOAT32 p[3], t[3];
    if (!get_point_tangent_s(p, t, n, s_u_v[0]))
        return false;
    FLOAT32 side[3], normal[3];
    if (t[0] != 0 || t[2] != 0) {
        // side = T x Y, normal = side x T.
        side[0] = -t[2];
        side[1] = 0;
        side[2] = t[0];
        normalise(side);
        normal[0] = side[1] * t[2] - side[2] * t[1];
        normal[1] = side[2] * t[0] - side[0] * t[2];
        normal[2] = side[0] * t[1] - side[1] * t[0];
        normalise(normal);
    } else {
        // A tangent along y, or of no length, makes T x Y zero, so fixed axes stand in.
        side[0] = 1, side[1] = 0, side[2] = 0;
        normal[0] = 0, normal[1] = 0, normal[2] = 1;
    }
    for (INT32 k = 0; k < 3; k++)
        out[k] = p[k] - v * side[k] + u * normal[k];
    return true;
}

void c_bdd_mocap::get_path_points(FLOAT32* out, INT32 n, const FLOAT32* in, INT32 count) const
{
    if (!has_data || count < 1)
        return;
    for (INT32 i = 0; i < count; i++) {
        const size_t at = 3 * static_cast<size_t>(i);
        // Read whole before the position is written: out may be in.
        const FLOAT32 s_u_v[3] = {in[at], in[at + 1], in[at + 2]};
        // When the position can't be read, this triple of out keeps what it held.
        coor_to_world(out + at, n, s_u_v);
    }
}

FLOAT32 c_bdd_mocap::get_node_path_length(INT32 n) const
{
    if (!has_data || path_lengths.empty())
        return 0;
    // Numbers below 1 read the first node and those above the last read the last.
    return path_lengths[static_cast<size_t>(node_index(n < 1 ? 1 : n > node_nb ? node_nb : n))];
}

// ------------------------------------------------------------ node transform

void c_bdd_mocap::node_matrix(INT32 n, FLOAT32* m) const
{
    // Starting from the identity, a node without data or outside the range changes nothing where
    // the matrix is applied. The products below build translation * rotation * scale, so a point
    // is scaled first, then turned, then moved.
    static const FLOAT32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof identity);
    if (!has_data || n < 1 || n > node_nb || buffers.empty())
        return;
    const FLOAT32* r = buffers.data() + static_cast<size_t>(n - 1) * stride;
    // Sets m to m * b, both stored by columns (element at 4 * column + row). The product goes to
    // out first because each element still needs the old m.
    auto mult = [m](const FLOAT32* b) {
        FLOAT32 out[16];
        for (INT32 c = 0; c < 4; c++)
            for (INT32 row = 0; row < 4; row++) {
                FLOAT32 v = 0;
                for (INT32 k = 0; k < 4; k++)
                    v += m[4 * k + row] * b[4 * c + k];
                out[4 * c + row] = v;
            }
        std::memcpy(m, out, sizeof out);
    };
    if (eff_tra && off_tra >= 0) {
        const FLOAT32 t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, r[off_tra], r[off_tra + 1], r[off_tra + 2], 1};
        mult(t);
    }
    if (eff_rot) {
        if (off_mat >= 0) {
            // The node's orientation: its three matrix rows, taken as the
            // columns of the GL matrix.
            FLOAT32 x[3], y[3], z[3];
            get_point_axes(x, y, z, n);
            const FLOAT32 rot[16] = {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, 0, 0, 0, 1};
            mult(rot);
        } else if (off_rot >= 0 && (from == 1 || from == 2)) {
            // Angles are in turns, so 0.25 is a quarter turn. i and j are the two axes that follow
            // the given one in a cycle: axis 2 gives i = 0 and j = 1, the usual rotation about z.
            auto rotate = [&mult](FLOAT32 turns, INT32 axis) {
                if (turns == 0)
                    return;
                const FLOAT64 a = turns * 2 * 3.14159265358979323846;
                const FLOAT32 c = static_cast<FLOAT32>(std::cos(a)), s = static_cast<FLOAT32>(std::sin(a));
                FLOAT32 rm[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                const INT32 i = (axis + 1) % 3, j = (axis + 2) % 3;
                rm[4 * i + i] = c;
                rm[4 * i + j] = s;
                rm[4 * j + i] = -s;
                rm[4 * j + j] = c;
                mult(rm);
            };
            const FLOAT32* e = r + off_rot;
            // Each source has its own order and signs. As each product is added on the right, the
            // last call acts on a point first: x, then y, then z when from is 2, and y, then z,
            // then x, with x and z negated, when it is 1.
            if (from == 2) {
                rotate(e[2], 2);
                rotate(e[1], 1);
                rotate(e[0], 0);
            } else {
                rotate(-e[0], 0);
                rotate(-e[2], 2);
                rotate(e[1], 1);
            }
        }
    }
    if (eff_sca && off_sca >= 0) {
        const FLOAT32 s[16] = {r[off_sca], 0, 0, 0, 0, r[off_sca + 1], 0, 0, 0, 0, r[off_sca + 2], 0, 0, 0, 0, 1};
        mult(s);
    }
}

void c_bdd_mocap::mult_matrix_point(INT32 n) const
{
    if (!has_data)
        return;
    // A node number outside the nodes stands for node 1.
    FLOAT32 m[16];
    node_matrix(n < 1 || n > node_nb ? 1 : n, m);
    qgl::glMultMatrixf(m);
    // GOL's current matrix, when there is one, takes the same product and so stays in step with
    // the GL matrix.
    if (GOL::matrix_cur)
        GOL::matrix_mult_right(GOL::matrix_cur, m);
}

void mocap_kinect_plug()
{
    kinect_mocap_service.write = [](c_obj_ui* target, const FLOAT32 (*points)[3], INT32 point_nb,
                                    const INT32 (*segment_pairs)[2], INT32 segment_nb) {
        // The target arrives as a plain c_obj_ui; one that is null or of another class fails the
        // cast and its points are dropped.
        if (c_bdd_mocap* m = dynamic_cast<c_bdd_mocap*>(target))
            m->write_live(points, point_nb, segment_pairs, segment_nb);
    };
}
