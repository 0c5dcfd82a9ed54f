// The networked 3D lines module: its factory and parameter table, the line
// store and the point pushes, the update (channel table, send threshold,
// drawn range), the drawing, and the line blocks sent and received
// (bdd_line_3d.h). View thread only.
#include "bdd/curve/bdd_line_3d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "base/print_repeat.h"
#include "base/spy.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "bdd/curve/bdd_line_3d_master.h"
#include "draw/prim_base.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "math/rand.h"

// Stores numbered polylines, draws the part chosen by the parameters and mirrors pushed points to
// other modules as blocks of records. A push appends to a line and, with net_out on, queues a
// record. The queue leaves when it reaches the send threshold, or at the next update. On the
// receiving side receive_block checks a block, finds the module in the channel table and has it
// apply the records. update registers the module under its channel and works out the drawn range,
// which both drawings and get_random_point then read, so they show the state of the last update.
INT32 (*line_3d_net_sendto)(INT32 link_index, UINT32 channel_word, const void* data, INT32 len) = nullptr;

namespace {

using namespace bdd_rows;

// Label for the value 0 of channel_id_dst, which send_queued replaces by the module's own
// channel_id.
const char* const same_labels[] = {"Same", nullptr};

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define LINE_3D_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&o->channel_id, Int32, "channel_id", 1, 1, 1, 128, nullptr, 0) \
    ROW(&o->erase_all, Bool, "erase_all", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->dataset_id, Int32, "dataset_id", 1, 1, 1, 9999, nullptr, 0) \
    ROW(nullptr, Group, "Draw...", 8, 8, 0, 0, nullptr, KEPT) \
    ROW(&o->draw_all_curves, Bool, "draw_all_curves", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->draw_selected, Bool, "draw_selected", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->draw_dataset_begin, UInt32, "draw_dataset_begin", 1, 1, 1, 9999, nullptr, 0) \
    ROW(&o->draw_dataset_end, UInt32, "draw_dataset_end", 9999, 9999, 1, 9999, nullptr, 0) \
    ROW(&o->draw_s_begin, Fp32, "draw_s_begin", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->draw_s_end, Fp32, "draw_s_end", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->draw_point, Bool, "draw_point", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->draw_curve, Bool, "draw_curve", 1, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, Group, "Net...", 8, 8, 0, 0, nullptr, KEPT) \
    ROW(&o->net_out, Bool, "net_send", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->net_link_index, Int32, "net_link_index", 0, 0, 0, 16, nullptr, 0) \
    ROW(&o->net_channel_id, Int32, "net_channel_id", 1, 1, 1, 65535, nullptr, 0) \
    ROW(&o->channel_id_dst, Symbolic_zero, "channel_id_dst", 0, 0, 0, 128, same_labels, 0) \
    ROW(&o->send_threshold, Int32, "blk_point_max_to_send", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->blk_nb_out, Int32, "blk_nb_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->blk_nb_in, Int32, "blk_nb_in", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->memory_size, Int32, "memory_size", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, None, "Master->", 0, 0, 0, 0, nullptr, KEPT)

// The row list is expanded twice, here for the definitions and in param_bind for the storage
// addresses. One list keeps the two arrays in the same order.
const c_param_def line_3d_params[] = {LINE_3D_ROWS(BDD_ROW_DEF)};
static_assert(std::size(line_3d_params) == c_bdd_line_3d::PARAM_NB, "the line module has 25 rows");
// The "Master->" row is found by position, as the last one. A row added after it would make
// param_bind attach the master to the wrong row.
constexpr INT32 MASTER_ROW = c_bdd_line_3d::PARAM_NB - 1;

// The line channel table: entry c holds the module of channel c (1..128).
c_bdd_line_3d* channel_table[c_bdd_line_3d::CHANNEL_NB + 1] = {};

c_rand_lin line_rand;

// Cumulative lengths again from the segments: entry 0 is 0, the total the
// last entry, 0 below two points.
void lengths_again(c_line_3d& line)
{
    // With fewer than two points there is no segment to sum. The storage is tested because a line
    // may not have any yet.
    if (line.count < 2) {
        if (line.count == 1 && line.cum_len)
            line.cum_len[0] = 0;
        line.total_len = 0;
        return;
    }
    line.cum_len[0] = 0;
    // Each entry adds the segment that ends at point j, so seg_len must already be right. Segments
    // 1 and 2 give the lengths 0, 1, 3.
    for (INT32 j = 1; j < line.count; ++j)
        line.cum_len[j] = line.cum_len[j - 1] + line.seg_len[j - 1];
    line.total_len = line.cum_len[line.count - 1];
}

// The span of points drawn for s in s0..s1: the last point whose length is
// at most s0 x total, and the first past s1 x total (or the last point).
void strip_span(const c_line_3d& line, FLOAT32 s0, FLOAT32 s1, INT32& i0, INT32& i1)
{
    // Lengths are compared rather than point indexes, so s stays a fraction of the length however
    // unevenly the points are spaced.
    const FLOAT64 a = std::clamp((FLOAT64)s0, 0.0, 1.0) * line.total_len;
    const FLOAT64 b = std::clamp((FLOAT64)s1, 0.0, 1.0) * line.total_len;
    const FLOAT64* begin = line.cum_len;
    const FLOAT64* end = line.cum_len + line.count;
    // With lengths 0, 1, 3 and s0 = 0.5, a is 1.5. The first greater length is entry 2, so the
    // strip starts at point 1. The strip begins and ends on existing points, and no point is
    // interpolated at s.
    i0 = (INT32)(std::upper_bound(begin, end, a) - begin) - 1;
    if (i0 < 0)
        i0 = 0;
    const FLOAT64* past = std::upper_bound(begin, end, b);
    // At s1 = 1 no length is greater than the total, so the search reaches the end and the last
    // point is taken. With the same lengths and s1 = 0.5, i1 is 2.
    i1 = past == end ? line.count - 1 : (INT32)(past - begin);
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_line_3d, c_bdd_multiple, "bdd_line_3d", "Lines 3d", "bdd_lines_3d",
                      "sub_menu=\"Line\";")

c_bdd_line_3d::c_bdd_line_3d(c_factory_base* factory) : c_bdd_multiple(factory)
{
    c_bdd_line_3d::alloc();
    param_init_with(line_3d_params, PARAM_NB);
}

c_bdd_line_3d::~c_bdd_line_3d()
{
    // receive_block calls through this table, so an entry left behind would point to a destroyed
    // module.
    for (auto& entry : channel_table)
        if (entry == this)
            entry = nullptr;
}

c_bdd_line_3d* c_bdd_line_3d::channel_module(INT32 channel)
{
    if (channel < 1 || channel > CHANNEL_NB)
        return nullptr;
    return channel_table[channel];
}

void c_bdd_line_3d::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // The rows name their storage through o, so a variable of that name must be in scope where the
    // list is expanded.
    c_bdd_line_3d* o = this;
    void* const values[] = {LINE_3D_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    if (_params.nb > MASTER_ROW)
        _params.get_param(MASTER_ROW)->attach_obj(c_bdd_line_3d_master::instance);
}

c_line_3d* c_bdd_line_3d::usable_line(INT32 slot) const
{
    c_line_3d* line = find_line(slot);
    return line && line->count >= 2 ? line : nullptr;
}

void c_bdd_line_3d::push_control_point_back(INT32 id, const FLOAT32* point)
{
    // Wrapped before use, because the same number picks the slot and is written into the 16-bit
    // line field of the record.
    id = curve_id_wrap(id);
    c_line_3d* line = lines.make(id);
    line->add_point(point);
    if (!net_out)
        return;
    // The count is taken after the append. The receiver uses it to drop its own oldest points
    // until it holds as many as this line.
    send_queue.push_back({point[0], point[1], point[2], (UINT16)id, (UINT16)line->count});
    // The clamp makes a threshold of zero or less send at every push. It also keeps the queue
    // within the SEND_RECORD_MAX records that the block buffer in send_queued holds.
    if ((INT32)send_queue.size() >= std::clamp(send_threshold, 1, SEND_RECORD_MAX))
        send_queued();
}

FLOAT64 c_bdd_line_3d::push_control_point_back_len_max(INT32 id, const FLOAT32* point, FLOAT32 len_max)
{
    // The record is queued before any trimming below, so a receiver learns of the dropped points
    // from the count in the next record for this line.
    push_control_point_back(id, point);
    c_line_3d* line = lines.find(curve_id_wrap(id));
    if (line == nullptr)
        return 0;
    if (len_max < 0) {
        // No length can be below a negative bound: the line is emptied.
        line->remove_first(line->count);
        return 0;
    }
    // Segments 2, 2, 2 with len_max 5 total 6, so one point goes and 4 remains. The lengths are
    // rebuilt after each drop because the test reads total_len. A single point has length 0, which
    // ends the loop with the newest point kept.
    while (line->count > 0 && line->total_len > len_max) {
        line->remove_first(1);
        lengths_again(*line);
    }
    return line->total_len;
}

// No block is sent for the clearing. The next push to an emptied line carries count 1, which makes
// receivers drop their older points of that line.
void c_bdd_line_3d::clear_datasets()
{
    for (auto& line : lines.items)
        if (line)
            line->clear();
    cur_line = -1;
}

void c_bdd_line_3d::dealloc()
{
    // The send buffer stays: pushes after this still queue into it.
    clear_datasets();
    send_queue.clear();
}

FLOAT64 c_bdd_line_3d::get_line_length(INT32 id) const
{
    const c_line_3d* line = lines.find(curve_id_wrap(id));
    return line && line->count >= 2 ? line->total_len : 0;
}

INT32 c_bdd_line_3d::get_point_nb_of(INT32 id) const
{
    const c_line_3d* line = lines.find(curve_id_wrap(id));
    return line ? line->count : 0;
}

// ---------------------------------------------------------------- update

void c_bdd_line_3d::update()
{
    // The old entry goes first, so a changed channel_id moves the module instead of leaving it on
    // two channels. When two modules share a channel, the last one updated holds it.
    for (auto& entry : channel_table)
        if (entry == this)
            entry = nullptr;
    if (channel_id >= 1 && channel_id <= CHANNEL_NB)
        channel_table[channel_id] = this;
    const c_bdd_line_3d_master* master = c_bdd_line_3d_master::instance;
    const INT32 size = master ? master->net_out_blk_size_max : 32768;
    // A size of 1024 gives (1024 - 144) / 16 = 55 points. The default 32768 would give 2039 and is
    // cut to SEND_RECORD_MAX.
    send_threshold = std::min(line_3d_blk::points_for_size(size), SEND_RECORD_MAX);
    if (erase_all) {
        // The flag resets itself, so one setting erases once.
        erase_all = false;
        clear_datasets();
    } else {
        // Sends what is still below the threshold, so a slowly growing line does not wait for a
        // full block.
        send_queued();
    }
    update_range();
    // dataset_id wins at each update: a number given through set_cur_line lasts only until here
    // unless dataset_id matches it.
    if (dataset_id != cur_line)
        cur_line = curve_id_wrap(dataset_id);
}

// Turns the parameters into a first and last line with their own s ranges. draw_s_begin applies to
// the first line and draw_s_end to the last, while the lines between are drawn whole.
void c_bdd_line_3d::update_range()
{
    if (draw_all_curves) {
        range_first = 1;
        range_last = CURVE_ID_MAX;
        first_s_begin = last_s_begin = 0;
        first_s_end = last_s_end = 1;
        return;
    }
    if (draw_selected) {
        range_first = range_last = cur_line;
    } else {
        // The two bounds may be given in either order.
        range_first = (INT32)std::min(draw_dataset_begin, draw_dataset_end);
        range_last = (INT32)std::max(draw_dataset_begin, draw_dataset_end);
    }
    first_s_begin = draw_s_begin;
    last_s_end = draw_s_end;
    if (range_first == range_last) {
        // A single line is both first and last, so both pairs must hold the same s range. The
        // readers test for the first line before the last.
        first_s_end = last_s_end;
        last_s_begin = first_s_begin;
        return;
    }
    first_s_end = 1;
    last_s_begin = 0;
    if (draw_s_begin == 1) {
        ++range_first;
        first_s_begin = 0;
    }
    if (draw_s_end == 0) {
        // The same at the other end. If both cuts apply to two neighbouring lines, the first
        // passes the last and the drawing loops run zero times.
        --range_last;
        last_s_end = 1;
    }
    // The cuts may have left one line, so its two s ranges are made equal again.
    if (range_first == range_last) {
        first_s_end = last_s_end;
        last_s_begin = first_s_begin;
    }
}

// ---------------------------------------------------------------- drawing

void c_bdd_line_3d::draw_points()
{
    // Straight from each line's own points: a vertex array while the
    // drawing layer avoids vertex calls, else immediate mode.
    for (INT32 id = range_first; id <= range_last; ++id)
        if (const c_line_3d* line = find_line(id); line && line->count >= 1)
            prim_draw_array(3, GL_POINTS, line->points, (UINT32)line->count);
}

void c_bdd_line_3d::draw_single()
{
    // Unlit, untextured, no shading program: the lines in the current colour.
    GOL::c_attrib_stack::push();
    if (draw_point)
        draw_points();
    if (draw_curve) {
        for (INT32 id = range_first; id <= range_last; ++id) {
            const c_line_3d* line = find_line(id);
            if (line == nullptr || line->count < 2)
                continue;
            const FLOAT32 s0 = id == range_first ? first_s_begin : id == range_last ? last_s_begin : 0;
            const FLOAT32 s1 = id == range_first ? first_s_end : id == range_last ? last_s_end : 1;
            INT32 i0 = 0, i1 = 0;
            strip_span(*line, s0, s1, i0, i1);
            // Points are packed as three floats, hence the factor 3. Both end points belong to the
            // strip, hence the + 1.
            prim_draw_array(3, GL_LINE_STRIP, line->points + 3 * (INT64)i0, (UINT32)(i1 - i0 + 1));
        }
    }
    GOL::c_attrib_stack::pop();
}

void c_bdd_line_3d::draw_multiple()
{
    const bdd_multiple_services& s = bdd_multiple_service;
    // The node service may be unset or give no node, and then nothing is drawn.
    void* node = s.node ? s.node() : nullptr;
    if (node == nullptr)
        return;
    for (INT32 id = range_first; id <= range_last; ++id) {
        if (const c_line_3d* line = find_line(id); line && line->count > 0)
            multiple_copies_along(node, line->points, line->count, range_last);
        // Also after an absent or empty line.
        if (s.next_polyline)
            s.next_polyline(node);
    }
}

// Picks a place uniformly over the summed s ranges of the drawn lines, so a short line is as
// likely as a long one with the same s range. Gives zeros and false when no line in the range has
// two points.
bool c_bdd_line_3d::get_random_point(FLOAT32* xyz, FLOAT32)
{
    xyz[0] = xyz[1] = xyz[2] = 0;
    const INT32 first = std::max(range_first, 0), last = std::max(range_last, 0);
    std::vector<INT32> usable;
    for (INT32 id = first; id <= last; ++id)
        if (usable_line(id))
            usable.push_back(id);
    // Without this return, a range with no usable line would keep the loop below drawing numbers
    // forever.
    if (usable.empty())
        return false;
    const FLOAT64 span = (FLOAT64)(range_last - range_first) + last_s_end - first_s_begin;
    const FLOAT64 first_part = first_s_end - first_s_begin;
    const FLOAT64 rest = span - first_part;
    for (;;) {
        FLOAT64 r = (FLOAT64)line_rand.next() / 4294967295.0 * span;
        INT32 id = -1;
        FLOAT64 s = 0;
        if (r < first_part) {
            id = range_first;
            s = first_s_begin + r;
        } else {
            r -= first_part;
            if (r < std::floor(rest)) {
                const INT32 k = (INT32)std::floor(r);
                id = range_first + 1 + k;
                s = r - k;
            } else {
                id = range_last;
                s = r + last_s_begin - std::floor(rest);
            }
        }
        // A number that falls on a missing or too short line is thrown away and another is drawn.
        if (const c_line_3d* line = usable_line(id)) {
            line->get_pos(xyz, s);
            return true;
        }
    }
}

// ---------------------------------------------------------------- line blocks

void c_bdd_line_3d::send_queued()
{
    const spy_range_scope range("line_3d::send()", 0xFF40A0FFu);
    const INT32 n = (INT32)send_queue.size();
    const c_bdd_line_3d_master* master = c_bdd_line_3d_master::instance;
    // With the master's output off, the queued points are discarded, not held until it is turned
    // on again.
    if (n == 0 || (master && !master->net_out_active)) {
        send_queue.clear();
        return;
    }
    if (send) {
        // The records belong to the queue, which is emptied below, so the callback must copy what
        // it wants to keep.
        send(this, send_queue.data(), n);
    } else {
        // One process-wide buffer: sends run on the view thread only.
        static UINT8 data[line_3d_blk::HEADER_SIZE + SEND_RECORD_MAX * line_3d_blk::RECORD_SIZE];
        // Header words: 0, the destination channel, the opcode word and the record count.
        // receive_block reads them in this order and refuses a block whose first word is not 0.
        const INT32 words[4] = {0, channel_id_dst != 0 ? channel_id_dst : channel_id,
                                (INT32)line_3d_blk::OPCODE_POINTS_WORD, n};
        std::memcpy(data, words, sizeof words);
        std::memcpy(data + line_3d_blk::HEADER_SIZE, send_queue.data(), (size_t)n * sizeof(send_record));
        // Three records make 16 + 3 x 16 = 64 bytes.
        memory_size = line_3d_blk::HEADER_SIZE + n * line_3d_blk::RECORD_SIZE;
        if (line_3d_net_sendto)
            line_3d_net_sendto(net_link_index, (UINT32)net_channel_id, data, memory_size);
    }
    ++blk_nb_out;
    if (c_bdd_line_3d_master::instance)
        ++c_bdd_line_3d_master::instance->blk_nb_out;
    send_queue.clear();
}

void c_bdd_line_3d::receive_points(const UINT8* records, INT32 n)
{
    for (INT32 i = 0; i < n; ++i) {
        send_record r;
        std::memcpy(&r, records + (size_t)i * sizeof r, sizeof r);
        // Lengths are running sums, so one NaN coordinate would spoil every later length of the
        // line and the searches made on them.
        if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z))) {
            // A point that is no number is no point: the record changes no line.
            static c_print_repeat rule;
            char said[256];
            std::snprintf(said, sizeof said, "%s() a point of line %u is not a finite position: the record is dropped",
                          "c_bdd_line_3d::receive_points", (unsigned)r.line);
            if (rule.admit("c_bdd_line_3d::receive_points", [](C_PCHAR site, C_PCHAR text, INT32 repeats) {
                    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
                }, said))
                ::print_error("%s", said);
            continue;
        }
        c_line_3d* line = lines.make(curve_id_wrap(r.line));
        const FLOAT32 p[3] = {r.x, r.y, r.z};
        line->add_point(p);
        // If this line has 11 points after the append and the record says 7, the 4 oldest go. A
        // line that holds fewer points than the record says is left as it is.
        const INT32 k = line->count - r.count;
        if (k > 0)
            line->remove_first(k);
        lengths_again(*line);
    }
    ++blk_nb_in;
}

INT32 c_bdd_line_3d::receive_block(const void* data, INT32 len, INT32)
{
    c_bdd_line_3d_master* master = c_bdd_line_3d_master::instance;
    const bool verbose = master && master->verbose_receive_incoherent;
    // Counts each block that arrives, also those refused below. blk_nb_in_processed counts the
    // applied ones.
    if (master)
        ++master->blk_nb_in;
    INT32 words[4] = {0, 0, 0, 0};
    if (data == nullptr || len < line_3d_blk::HEADER_SIZE) {
        // Too short to hold its own header: nothing of it is read.
        if (verbose)
            ::print_error("BLK_LINE_3D with a too short len : %d", len);
        return ERR_DATA_INCOHERENT;
    }
    // Copied out rather than read in place, since the incoming data may not be aligned for INT32.
    std::memcpy(words, data, sizeof words);
    if (words[0] != 0) {
        if (verbose) {
            if (words[0] < 0)
                ::print_error("BLK_LINE_3D got a negative len : %d", len);
            else
                ::print_error("BLK_LINE_3D with a too big len : %d", len);
        }
        return ERR_DATA_INCOHERENT;
    }
    // The channel is checked before the opcode, so a block for an unregistered channel is skipped
    // whatever its opcode.
    c_bdd_line_3d* module = channel_module(words[1]);
    if (module == nullptr) {
        if (verbose)
            ::print_error("BLK_LINE_3D with a non existing bdd_line_3d channel  : %d", words[1]);
        return ERR_DATA_SKIPPED;
    }
    INT32 opcode = 0, low = 0;
    // A word without the marker bytes gives opcode 0, which the next test refuses as well.
    line_3d_blk::opcode_split((UINT32)words[2], opcode, low);
    if (opcode != 1) {
        ::print_error("Unknown opcode for BLK_LINE_3D : %d", opcode);
        return ERR_DATA_INCOHERENT;
    }
    const INT32 n = words[3];
    // A block of 64 bytes has room for (64 - 16) / 16 = 3 records. Dividing the length, instead of
    // multiplying n, keeps a huge count from overflowing.
    if (n < 0 || n > SEND_RECORD_MAX || n > (len - line_3d_blk::HEADER_SIZE) / line_3d_blk::RECORD_SIZE) {
        // Never read a record past the block.
        if (verbose)
            ::print_error("BLK_LINE_3D with an incoherent point count : %d", n);
        return ERR_DATA_INCOHERENT;
    }
    module->receive_points(static_cast<const UINT8*>(data) + line_3d_blk::HEADER_SIZE, n);
    if (master)
        ++master->blk_nb_in_processed;
    return 0;
}
