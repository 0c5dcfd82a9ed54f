// The line accessors of c_bdd_line_3d (bdd/curve/bdd_line_3d.h, "Line
// accessors"): positions and directions along a line, its points read and
// written, a line emptied or shortened, and the send buffer made ready.
// View thread only.
#include "bdd/curve/bdd_line_3d.h"

// Reads and edits the stored lines by id, and resets the module's outgoing queue and counters. An
// id goes through curve_id_wrap before each lookup. The position and direction readers zero their
// outputs first, so an id without a usable line reads as zeros, while the editing calls look in
// lines directly and do nothing when no line is found. The control point calls without an id act
// on cur_line.
void c_bdd_line_3d::get_pos(INT32 id, FLOAT64 s, FLOAT32* out) const
{
    out[0] = out[1] = out[2] = 0;
    if (const c_line_3d* line = usable_line(curve_id_wrap(id)))
        line->get_pos(out, s);
}

void c_bdd_line_3d::get_dir(INT32 id, FLOAT64 s, FLOAT32* out) const
{
    out[0] = out[1] = out[2] = 0;
    if (const c_line_3d* line = usable_line(curve_id_wrap(id)))
        line->get_dir(out, s);
}

void c_bdd_line_3d::get_pos_dir(INT32 id, FLOAT64 s, FLOAT32* position, FLOAT32* direction) const
{
    for (INT32 k = 0; k < 3; ++k)
        position[k] = direction[k] = 0;
    if (const c_line_3d* line = usable_line(curve_id_wrap(id)))
        line->get_pos_dir(position, direction, s);
}

void c_bdd_line_3d::clear_line(INT32 id)
{
    if (c_line_3d* line = lines.find(curve_id_wrap(id)))
        line->clear();
}

void c_bdd_line_3d::remove_first_point(INT32 id)
{
    if (c_line_3d* line = lines.find(curve_id_wrap(id)))
        line->remove_first(1);
}

FLOAT32* c_bdd_line_3d::get_control_point(INT32 i)
{
    return get_control_point_of(cur_line, i);
}

FLOAT32* c_bdd_line_3d::get_control_point_of(INT32 id, INT32 i)
{
    c_line_3d* line = lines.find(curve_id_wrap(id));
    return line ? line->get_control_point(i) : nullptr;
}

void c_bdd_line_3d::set_control_point(INT32 i, const FLOAT32* point)
{
    set_control_point_of(cur_line, i, point);
}

void c_bdd_line_3d::set_control_point_of(INT32 id, INT32 i, const FLOAT32* point)
{
    if (point == nullptr)
        return;
    if (c_line_3d* line = lines.find(curve_id_wrap(id)))
        line->set_control_point(i, point);
}

void c_bdd_line_3d::alloc()
{
    // Emptied first, then given room for SEND_RECORD_MAX up front; send_threshold starts at that
    // same size, so the queue can fill to the threshold without growing.
    send_queue.clear();
    send_queue.reserve(SEND_RECORD_MAX);
    blk_nb_out = 0;
    blk_nb_in = 0;
    memory_size = 0;
    send_threshold = SEND_RECORD_MAX;
}
