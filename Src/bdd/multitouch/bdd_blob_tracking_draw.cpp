// The blob-tracking module's drawing (bdd_blob_tracking.h, the drawing
// part): the history lists stacked in depth, each track's trail, or the
// current list, with outlines, bounding shapes and movement segments
// coloured by track id; and one instance of the layer's multiple node at
// each record. View thread only, with the GL context current.
#include <GL/gl.h>

#include <algorithm>

#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/point/blob_draw.h"
#include "draw/prim_base.h"
#include "gol/core/gol_stack.h"

void c_bdd_blob_tracking::record_color(const c_blob_track& record, FLOAT32 alpha)
{
    // Through the colour shadow that the attribute level records and puts back.
    FLOAT32 c[4];
    // A ghost keeps its track's colour but fades: an alpha of 0.5 is drawn at 0.2.
    color_drawer.index_color(record.id_tracking, record.ghost ? alpha * 0.4f : alpha, c);
    GOL::set_color(c[0], c[1], c[2], c[3]);
}

// Uses draw_z as the caller left it, so draw_history and draw_track set it first. An alpha of
// exactly 0 turns its part off.
void c_bdd_blob_tracking::draw_record(c_blob_track& r)
{
    if (contour_alpha != 0) {
        record_color(r, contour_alpha);
        draw_polyline_z(r.contour, contour_with_quad, draw_z);
    }
    if (bounding_alpha != 0) {
        record_color(r, bounding_alpha);
        draw_blob_box(r, bounding_size_factor, bounding_size_factor, bounding_as_ellipse, draw_z);
    }
    if (segment_alpha != 0) {
        record_color(r, segment_alpha);
        // The older end lies one draw_z_step further, at the depth those two give the preceding
        // record, so successive segments join: with a step of 0.1, a record at depth 0 starts its
        // segment at 0.1.
        const FLOAT32 line[6] = {r.x - r.dx, r.y - r.dy, draw_z + draw_z_step, r.x, r.y, draw_z};
        prim_draw_array(3, GL_LINES, line, 2);
    }
}

void c_bdd_blob_tracking::draw_blobs(std::vector<c_blob_track>& list)
{
    for (c_blob_track& r : list)
        draw_record(r);
}

void c_bdd_blob_tracking::draw_history()
{
    // With draw_frame_nb 3 and 10 lists, lists 7, 8 and 9 are drawn at draw_z_start, then one and
    // two steps lower. A count of zero or less draws nothing.
    const INT32 n = std::min(draw_frame_nb, static_cast<INT32>(history.size()));
    const size_t first = history.size() - static_cast<size_t>(n);
    for (INT32 i = 0; i < n; i++) {
        draw_z = draw_z_start - static_cast<FLOAT32>(i) * draw_z_step;
        draw_blobs(history[first + static_cast<size_t>(i)]);
    }
}

// Follows prev_index back from a position in the newest list. Empty lists are stepped over with
// the index kept, yet each uses up one of the draw_frame_nb visits.
void c_bdd_blob_tracking::draw_track(INT32 index)
{
    std::vector<c_blob_track*> trail;
    INT32 i = index;
    INT32 visited = 0;
    for (size_t h = history.size(); h > 0 && visited < draw_frame_nb; h--, visited++) {
        std::vector<c_blob_track>& list = history[h - 1];
        if (list.empty())
            continue;
        // A walk that leaves the older list ends there.
        if (i < 0 || i >= static_cast<INT32>(list.size()))
            break;
        c_blob_track& r = list[static_cast<size_t>(i)];
        trail.push_back(&r);
        i = r.prev_index;
        if (i == -1)
            break;
    }
    // Collected newest first, drawn oldest first: three records get depths of 2, 1 and 0 steps.
    for (size_t k = trail.size(); k > 0; k--) {
        draw_z = static_cast<FLOAT32>(k - 1) * draw_z_step;
        draw_record(*trail[k - 1]);
    }
}

void c_bdd_blob_tracking::draw_tracks()
{
    if (history.empty())
        return;
    // Trails start from the newest list, so a track with no record there isn't drawn.
    const INT32 n = static_cast<INT32>(history.back().size());
    for (INT32 i = 0; i < n; i++)
        draw_track(i);
}

void c_bdd_blob_tracking::draw_last()
{
    draw_blobs(blobs);
}

void c_bdd_blob_tracking::draw_single()
{
    const INT32 before = GOL::c_attrib_stack::get_level_index();
    GOL::c_attrib_stack::push();
    // A push that opened no level must not be paired with a pop, which would close the caller's
    // level.
    const bool opened = GOL::c_attrib_stack::get_level_index() > before;
    FLOAT32 rgba[4];
    if (!color_auto && bdd_layer_service.color && bdd_layer_service.color(rgba)) {
        std::copy(rgba, rgba + 4, fixed_color);
        color_drawer.set_single_color(fixed_color);
    } else {
        color_drawer.set_single_color(nullptr);
    }
    switch (draw_mode) {
    case 0: draw_history(); break;
    case 1: draw_tracks(); break;
    default: draw_last(); break;
    }
    if (opened)
        GOL::c_attrib_stack::pop();
}

void c_bdd_blob_tracking::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    const INT32 n = static_cast<INT32>(blobs.size());
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(n));
    // Selecting by tracking id keeps an instance with its touch when the record's place in the
    // list changes. A filtered x of 0.25 with model_size 1 lands at 0.5.
    for (const c_blob_track& r : blobs) {
        const FLOAT32 p[3] = {r.x_filtered * 2 * model_size[0], r.y_filtered * 2 * model_size[1], 0};
        if (m.select_instance)
            m.select_instance(node, r.id_tracking);
        if (m.draw_instance)
            m.draw_instance(node, p);
    }
}
