#pragma once
// c_bdd_line_3d: the networked 3D lines module ("bdd_line_3d", "Lines 3d",
// sub menu "Line"): up to 9999 numbered polylines grown point by point at
// their end, with the current line and the outgoing point queue. Its
// drawing and its network parameters come with the module's own code.
// View thread only.
#include <vector>

#include "bdd/bdd_multiple.h"
#include "bdd/curve/curve_modules.h"
#include "draw/line_3d.h"

class c_bdd_line_3d : public c_bdd_multiple {
public:
    static constexpr INT32 SEND_RECORD_MAX = 84;  // point records a send buffer holds

    explicit c_bdd_line_3d(c_factory_base* factory = get_factory());
    ~c_bdd_line_3d() override;
    // Registry name "bdd_line_3d", label "Lines 3d", extension
    // "bdd_lines_3d", under "bdd_multiple".
    static c_factory_base* get_factory();
    void param_bind() override;
    // The drawing of the lines comes with the module's own code.
    void update() override {}
    void draw_single() override {}

    c_vector_server<c_line_3d> lines;
    INT32 cur_line = 1;  // the current line's number; -1 when none

    // Outgoing points: (x, y, z, line, point count) records while net_out
    // is on; the buffer leaves through `send` (when set) once it holds
    // send_threshold records.
    struct send_record {
        FLOAT32 x, y, z;
        INT32 line, count;
    };
    bool net_out = false;
    INT32 send_threshold = SEND_RECORD_MAX;
    std::vector<send_record> send_queue;
    void (*send)(c_bdd_line_3d* module, const send_record* records, INT32 n) = nullptr;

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
};
