// The networked 3D lines module: its factory, its line store and the point
// pushes that grow the lines and queue points for the network (bdd_line_3d.h).
// View thread only.
#include "bdd/curve/bdd_line_3d.h"

#include "bdd/bdd_catalogue.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

BDD_CATALOGUE_FACTORY(c_bdd_line_3d, c_bdd_multiple, "bdd_line_3d", "Lines 3d", "bdd_lines_3d",
                      "sub_menu=\"Line\";")

c_bdd_line_3d::c_bdd_line_3d(c_factory_base* factory) : c_bdd_multiple(factory)
{
    send_queue.reserve(SEND_RECORD_MAX);
    param_init_with(name_rows, NAME_ROW_NB);
}

c_bdd_line_3d::~c_bdd_line_3d() = default;

void c_bdd_line_3d::param_bind()
{
    attach_name_param();
}

c_line_3d* c_bdd_line_3d::usable_line(INT32 slot) const
{
    c_line_3d* line = find_line(slot);
    return line && line->count >= 2 ? line : nullptr;
}

void c_bdd_line_3d::push_control_point_back(INT32 id, const FLOAT32* point)
{
    id = curve_id_wrap(id);
    c_line_3d* line = lines.make(id);
    line->add_point(point);
    if (!net_out)
        return;
    send_queue.push_back({point[0], point[1], point[2], id, line->count});
    if ((INT32)send_queue.size() >= send_threshold) {
        if (send)
            send(this, send_queue.data(), (INT32)send_queue.size());
        send_queue.clear();
    }
}

FLOAT64 c_bdd_line_3d::push_control_point_back_len_max(INT32 id, const FLOAT32* point, FLOAT32 len_max)
{
    push_control_point_back(id, point);
    c_line_3d* line = lines.find(curve_id_wrap(id));
    if (line == nullptr)
        return 0;
    if (len_max < 0) {
        // No length can be below a negative bound: the line is emptied.
        line->remove_first(line->count);
        return 0;
    }
    while (line->count > 0 && line->total_len > len_max)
        line->remove_first(1);
    return line->total_len;
}

void c_bdd_line_3d::clear_datasets()
{
    for (auto& line : lines.items)
        if (line)
            line->clear();
    cur_line = -1;
}
