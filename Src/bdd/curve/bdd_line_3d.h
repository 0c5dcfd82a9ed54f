#pragma once
// c_bdd_line_3d: the networked 3D lines module ("bdd_line_3d", "Lines 3d",
// sub menu "Line"): up to 9999 numbered polylines grown point by point at
// their end, with the current line, the drawn range and the outgoing point
// queue. Pushed points can be mirrored to peers as line blocks; received
// blocks reach the module registered under their destination channel.
// View thread only.
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/curve/curve_modules.h"
#include "draw/line_3d.h"

// The network side of the line blocks, set by the network folder at start:
// sends a block's data through link `link_index` with that channel word;
// 0 sent, 1 when the hub is not active (nothing sent, nothing printed),
// -1 when the link is out of range or missing (already printed).
extern INT32 (*line_3d_net_sendto)(INT32 link_index, UINT32 channel_word, const void* data, INT32 len);

namespace line_3d_blk {
constexpr UINT32 OPCODE_POINTS_WORD = 0x01014201u;
constexpr INT32 HEADER_SIZE = 16;
constexpr INT32 RECORD_SIZE = 16;
// Points that fit a block of that size: (size - 144) / 16.
inline INT32 points_for_size(INT32 size) { return (size - 144) / 16; }
// The opcode of a word, and its byte 0; both 0 when the marker bytes differ.
inline void opcode_split(UINT32 word, INT32& opcode, INT32& low)
{
    if ((word & 0xFF00FF00u) != 0x01004200u) {
        opcode = low = 0;
        return;
    }
    opcode = (INT32)((word >> 16) & 0xFF);
    low = (INT32)(word & 0xFF);
}
}  // namespace line_3d_blk

class c_bdd_line_3d : public c_bdd_multiple {
public:
    static constexpr INT32 SEND_RECORD_MAX = 84;  // point records a send buffer holds
    static constexpr INT32 PARAM_NB = 25;
    static constexpr INT32 CHANNEL_NB = 128;
    // Answers of receive_block.
    static constexpr INT32 ERR_DATA_INCOHERENT = -7;
    static constexpr INT32 ERR_DATA_SKIPPED = -8;

    explicit c_bdd_line_3d(c_factory_base* factory = get_factory());
    ~c_bdd_line_3d() override;
    // Registry name "bdd_line_3d", label "Lines 3d", extension
    // "bdd_lines_3d", under "bdd_multiple".
    static c_factory_base* get_factory();
    void param_bind() override;
    void update() override;
    void draw_single() override;
    // The multiple node's copies at every point of each line of the drawn
    // range, whatever its s range.
    void draw_multiple() override;
    void dealloc() override;
    bool get_random_point(FLOAT32* xyz, FLOAT32 time) override;

    c_vector_server<c_line_3d> lines;
    INT32 cur_line = 1;  // the current line's number; -1 when none

    // Parameters.
    INT32 channel_id = 1;
    bool erase_all = false;
    INT32 dataset_id = 1;
    bool draw_all_curves = false;
    bool draw_selected = false;
    UINT32 draw_dataset_begin = 1;
    UINT32 draw_dataset_end = 9999;
    FLOAT32 draw_s_begin = 0;
    FLOAT32 draw_s_end = 1;
    bool draw_point = true;
    bool draw_curve = true;
    bool net_out = false;  // the "net_send" row
    INT32 net_link_index = 0;
    INT32 net_channel_id = 1;
    INT32 channel_id_dst = 0;  // 0: "Same", this module's channel_id
    INT32 send_threshold = SEND_RECORD_MAX;  // the "blk_point_max_to_send" row
    INT32 blk_nb_out = 0;
    INT32 blk_nb_in = 0;
    INT32 memory_size = 0;

    // The drawn range of the last update: first and last line and their s
    // ranges (fractions of the line's length).
    INT32 range_first = 1, range_last = 1;
    FLOAT32 first_s_begin = 0, first_s_end = 1, last_s_begin = 0, last_s_end = 1;

    // Outgoing points, in the line block's record layout (16 bytes).
    struct send_record {
        FLOAT32 x, y, z;
        UINT16 line, count;
    };
    static_assert(sizeof(send_record) == 16);
    std::vector<send_record> send_queue;
    // When set, the queued records leave through it instead of a line block
    // (an object's own callback).
    void (*send)(c_bdd_line_3d* module, const send_record* records, INT32 n) = nullptr;

    // The module registered under a channel 1..128 by its last update; null
    // otherwise. A destroyed module leaves the table.
    static c_bdd_line_3d* channel_module(INT32 channel);

    // The line of a slot (negative as 0), null when missing; the usable one
    // has at least two points.
    c_line_3d* find_line(INT32 slot) const { return lines.find(slot < 0 ? 0 : slot); }
    c_line_3d* usable_line(INT32 slot) const;
    // Appends the point to line id (wrapped; created when missing) and
    // queues it when the network output is on.
    void push_control_point_back(INT32 id, const FLOAT32* point);
    // The same, then drops first points while the length passes len_max;
    // gives the final length. A negative len_max empties the line (0).
    FLOAT64 push_control_point_back_len_max(INT32 id, const FLOAT32* point, FLOAT32 len_max);
    // Every line emptied (storage and slots kept); no current line.
    void clear_datasets();
    void clear_all() { clear_datasets(); }
    FLOAT64 get_line_length(INT32 id) const;
    INT32 get_point_nb_of(INT32 id) const;
    void set_cur_line(INT32 id) { cur_line = curve_id_wrap(id); }

    // Line accessors (bdd_line_3d_access.cpp). Each wraps the line number
    // first; an absent line does nothing, or gives zeros or null.
    // Position and unit direction at s (0..1 of the length); zeros below
    // two points.
    void get_pos(INT32 id, FLOAT64 s, FLOAT32* out) const;
    void get_dir(INT32 id, FLOAT64 s, FLOAT32* out) const;
    void get_pos_dir(INT32 id, FLOAT64 s, FLOAT32* position, FLOAT32* direction) const;
    // The point count becomes 0 / point 0 goes and the lengths follow.
    void clear_line(INT32 id);
    void remove_first_point(INT32 id);
    // Point i of the current (or given) line; null after "%s() no control
    // points" or "%s() control points index %d don't exist" (with
    // "c_line_3d::get_control_point") for an empty line or an index outside
    // it. The set forms overwrite it (the same checks); lengths are kept.
    FLOAT32* get_control_point(INT32 i);
    FLOAT32* get_control_point_of(INT32 id, INT32 i);
    void set_control_point(INT32 i, const FLOAT32* point);
    void set_control_point_of(INT32 id, INT32 i, const FLOAT32* point);
    // The points of the lines of the drawn range (the first step of the
    // single drawing).
    void draw_points();
    // The send buffer of SEND_RECORD_MAX records when missing; the queue,
    // the block counters and memory_size to 0, the threshold to
    // SEND_RECORD_MAX.
    void alloc() override;
    // Sends the queued records as one block and empties the queue.
    void send_queued();
    // Applies n received records (16 bytes each).
    void receive_points(const UINT8* records, INT32 n);
    // A received line block's data: 0 applied, ERR_DATA_INCOHERENT refused
    // (also an unknown opcode), ERR_DATA_SKIPPED no module at its channel.
    static INT32 receive_block(const void* data, INT32 len, INT32 link_index);

private:
    void update_range();
};
