// Picking (picking.h and the c_picking operations of node_render.h): the
// selection pass around the mouse, the picked list and the pick request.
// View thread only, with the GL context current.
#include "render/picking.h"

#include <algorithm>
#include <cstring>

#include "base/print.h"
#include "bdd/bdd.h"
#include "files/pref/pref.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "gol/core/gol_settings.h"
#include "object/obj_link.h"
#include "object/obj_ui.h"
#include "object/root.h"
#include "render/frame_pass.h"
#include "render/node_render.h"

// Finds what lies under the mouse by drawing in OpenGL selection mode and decoding the hit records
// into g_picked. In a frame, update makes the node current and sizes its buffer, begin_pass enters
// selection mode, the drawing code loads and pushes names, and end_pass leaves the mode, refills
// g_picked and settles a pending request. Modules then claim their hits through picked_item_take,
// which removes what it reads. The item functions reach the node through picking_current and do
// nothing while it is null, so modules may call them outside picking.
c_picked g_picked;
// While this is null or returns false, update leaves the pick position as it was.
bool (*picking_mouse)(INT32* x, INT32* y, INT32* client_height) = nullptr;
bool (*picking_select_layer)(UINT32 id) = nullptr;

namespace {

// Selection depths are unsigned 32-bit values: 0x80000000 becomes 1 and the largest becomes about
// 2.
constexpr FLOAT32 Z_SCALE = 1.f / 2147483648.f;
// Must equal ITEM_PLACEHOLDER, which picking_items_begin pushes; otherwise a hit drawn before the
// first item is set would be listed as an item.
constexpr UINT32 PLACEHOLDER = 0xFFFFFFFFu;

// View thread only.
struct picking_state {
    // Made by picking_get_or_create; null once deleted (a script may delete
    // it under the preferences): the next call makes another.
    c_obj_link<c_picking> global;
    INT32 pass = 0;  // completed selection passes
};
picking_state g_picking;

}  // namespace

// ---------------------------------------------------------------- c_picked

void c_picked::fill_from_select_buffer(INT32 hits, const UINT32* buffer, INT32 buffer_len)
{
    // Emptied before the early return, so a pass without hits or with an overflow leaves no old
    // entries. hit_count keeps the raw result, negative on overflow.
    clear();
    hit_count = hits;
    if (hits <= 0 || buffer == nullptr)
        return;
    INT32 at = 0;
    for (INT32 h = 0; h < hits; h++) {
        // A record is a name count, two depths, then the names. Both the header and the names must
        // fit in the buffer; a record that doesn't ends the decoding and the earlier entries stay.
        if (at + 3 > buffer_len)
            break;
        const INT32 n = static_cast<INT32>(buffer[at]);
        if (n < 1 || at + 3 + n > buffer_len)
            break;
        const UINT32* names = buffer + at + 3;
        all_names.insert(all_names.end(), names, names + n);
        picked_entry e;
        e.name = names[0];
        e.z1 = static_cast<FLOAT32>(buffer[at + 1]) * Z_SCALE;
        e.z2 = static_cast<FLOAT32>(buffer[at + 2]) * Z_SCALE;
        // The last of three or more names is the priority, and those between it and the first are
        // the item path. Names 7, 5, 3, 2 give entry 7 with names 5 and 3 and priority 2.
        if (n >= 3) {
            e.count = n - 2;
            e.names.assign(names + 1, names + n - 1);
            e.priority = static_cast<INT32>(names[n - 1]);
        } else if (n == 2 && names[1] != PLACEHOLDER) {
            e.count = 1;
            e.names.push_back(names[1]);
        }
        entries.push_back(std::move(e));
        at += 3 + n;
    }
}

bool c_picked::is_picked(UINT32 name) const
{
    for (const picked_entry& e : entries)
        if (e.name == name)
            return true;
    return false;
}

void c_picked::remove(UINT32 name)
{
    // hit_count and all_names stay as the pass left them, so print still announces the original
    // number of hits.
    std::erase_if(entries, [name](const picked_entry& e) { return e.name == name; });
}

UINT32 c_picked::get_max_priority(picked_entry& out, UINT32 name) const
{
    INT32 best = -1;
    const picked_entry* found = nullptr;
    // With >=, the later of two entries of equal priority wins.
    for (const picked_entry& e : entries)
        if (e.name == name && e.priority >= best) {
            best = e.priority;
            found = &e;
        }
    // Without a match out is left untouched, so the caller must set it beforehand. out.name isn't
    // filled in either case.
    if (found) {
        out.count = found->count;
        out.z1 = found->z1;
        out.z2 = found->z2;
        out.priority = found->priority;
        out.names = found->names;
    }
    return name;
}

void c_picked::print() const
{
    if (entries.empty())
        return;
    print_line_prefixed("# PICKED : ", " %d objects picked", hit_count);
    for (const picked_entry& e : entries) {
        print_line_prefixed("# PICKED : ", " %u picked with z1 %g z2 %g priority %d", e.name, e.z1, e.z2, e.priority);
        for (UINT32 n : e.names)
            print_line_prefixed("# PICKED : ", " \t%u picked ", n);
    }
}

// ---------------------------------------------------------------- c_picking

void c_picking::update()
{
    if (allow && _active) {
        picking_current = this;
        // Reallocated only when max changes. A max of zero or less leaves a null buffer of length
        // 0.
        if (max != buffer_len) {
            delete[] buffer;
            buffer = max > 0 ? new UINT32[static_cast<size_t>(max)]() : nullptr;
            buffer_len = buffer ? max : 0;
        }
    } else {
        // With no current node the pass callbacks and the item functions do nothing.
        picking_current = nullptr;
    }
    INT32 mx = 0, my = 0, client_h = 0;
    const render_area_geometry& g = render_geometry;
    if (picking_mouse && picking_mouse(&mx, &my, &client_h)) {
        // Another view layout than the single view: the main view's own
        // origin.
        const INT32* view_type = render_app_service.view_type ? render_app_service.view_type() : nullptr;
        const bool other_layout = view_type != nullptr && *view_type != 0;
        const INT32 ax = static_cast<INT32>(other_layout ? g.cx : g.x);
        const INT32 ay = static_cast<INT32>(other_layout ? g.cy : g.y);
        // In 64 bits: a script may put the mouse at any 32-bit position.
        position_x = g.w > 0 ? (static_cast<FLOAT32>(static_cast<INT64>(mx) - ax)) / g.w : 0.f;
        position_y = g.h > 0 ? (static_cast<FLOAT32>(static_cast<INT64>(client_h) - ay - my)) / g.h : 0.f;
    }
}

void c_picking::begin_pass()
{
    if (show == 0) {
        // GL needs the buffer before it enters selection mode and refuses a new one while in it.
        qgl::glSelectBuffer(buffer_len, buffer);
        qgl::glRenderMode(GL_SELECT);
        selecting = true;
        qgl::glInitNames();
        if (verbose_name_set)
            print_line_prefixed("# PICKING : ", "%d : push %d name ", g_picking.pass, 0);
        // glLoadName replaces the top name and fails on an empty stack, so set_pick_ref needs this
        // first entry. end_pass pops it.
        qgl::glPushName(0);
        return;
    }
    const FLOAT32 c[4] = {show_grey * show_red, show_grey * show_green, show_grey * show_blue, show_alpha};
    GOL::color4fv_cached(c);
    // Through the layer's shadows, so that the drawing after the pass
    // switches back what it needs.
    if (GOL::alpha_test_allow) {
        GOL::set_switch(GOL::SWITCH_ALPHA_TEST, true);
        qgl::glAlphaFunc(GL_GREATER, 0.01f);
    }
    GOL::set_switch(GOL::SWITCH_BLEND, true);
    GOL::set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The shown zones pass the depth test whatever was drawn before them.
    GOL::set_depth_func(GL_ALWAYS);
}

void c_picking::end_pass()
{
    // Mirrors the test in begin_pass: show must not change between the two calls, or selection
    // mode would be left open or closed without being entered.
    if (show != 0)
        return;
    if (verbose_name_set)
        print_line_prefixed("# PICKING : ", "%d : pop ", g_picking.pass);
    qgl::glPopName();
    // Leaving selection mode returns the number of hit records, or -1 when they overflowed the
    // buffer.
    const INT32 n = qgl::glRenderMode(GL_RENDER);
    selecting = false;
    // Counted before the hits are printed, so the first pass prints its pushes and pops with 0 and
    // its hits with 1.
    g_picking.pass++;
    hits = n;
    if (n < 0)
        print_error("%s() selection buffer of %d entries too small, hits ignored", "c_picking::end_pass", buffer_len);
    g_picked.fill_from_select_buffer(n, buffer, buffer_len);
    if (verbose && n > 0)
        print_hits();
    evaluate_hits();
}

void c_picking::print_hits() const
{
    if (hits <= 0 || buffer == nullptr)
        return;
    print_line_prefixed("# PICKING : ", "%d : %d objects selected", g_picking.pass, hits);
    // Each record: its name count, zmin, zmax, then its names; read no
    // further than the buffer holds.
    INT32 at = 0;
    for (INT32 h = 0; h < hits && at + 3 <= buffer_len; h++) {
        const INT32 n = static_cast<INT32>(buffer[at]);
        if (n < 1 || at + 3 + n > buffer_len)
            break;
        const UINT32* names = buffer + at + 3;
        print_line_prefixed("# PICKING : ", "%d : %d selected with z1 %g z2 %g", g_picking.pass,
                            static_cast<INT32>(names[0]), buffer[at + 1] * (1.0 / 2147483648.0),
                            buffer[at + 2] * (1.0 / 2147483648.0));
        for (INT32 k = 1; k < n; k++)
            print_line_prefixed("# PICKING : ", "%d : \t%d selected ", g_picking.pass, static_cast<INT32>(names[k]));
        at += 3 + n;
    }
}

void c_picking::evaluate_hits()
{
    hit_max = 0;
    auto stop_request = [this] {
        _active = false;
        by_id = false;
        pending = false;
    };
    if (hits <= 0) {
        // No hit, or a selection buffer too small: nothing is selected.
        hit_min = 0;
        // With stop_when_no_hit off, a request that hits nothing stays pending for the next pass.
        // An overflow ends it in any case.
        if (pending && (stop_when_no_hit || hits < 0))
            stop_request();
        return;
    }
    hit_min = 0xFFFFFFFFu;
    // Runs over all the names of the decoded records, not only the first name of each.
    for (UINT32 v : g_picked.all_names) {
        hit_min = std::min(hit_min, v);
        hit_max = std::max(hit_max, v);
    }
    if (!pending)
        return;
    const UINT32 id = choose == 1 ? hit_max : hit_min;
    // The range is checked before the table lookup, so larger names, such as the placeholder, are
    // refused with an error.
    if (id <= 0xFFFFFu && obj_table_get(id) != nullptr) {
        if (picking_select_layer)
            picking_select_layer(id);
        print_line_prefixed("# PICKING : ", "%d : %u picked ", g_picking.pass, id);
    } else {
        print_error("%s%d :%u picked but can't select layer", "# PICKING : ", g_picking.pass, id);
    }
    // The request is used up whether or not a layer was found. Clearing _active also makes the
    // next update drop the node as current.
    stop_request();
}

void c_picking::request_pick()
{
    if (!allow)
        return;
    // update makes only an active node current, so without this the request would wait for a pass
    // that never runs.
    if (!_active) {
        _active = true;
        // Said for a request made between frames only (a double click).
        if (!is_in_frame())
            print_switch(get_label(), "%s", "On.");
    }
    by_id = true;
    pending = true;
}

void c_picking::set_pick_ref(UINT32 name)
{
    if (name == 0)
        debug_break("%s() zero is a bad pick ref", "c_picking::set_pick_ref");
    if (verbose_name_set)
        print_line_prefixed("# PICKING : ", "%d : set %u name ", g_picking.pass, name);
    qgl::glLoadName(name);
}

void c_picking::push_name(UINT32 name)
{
    if (verbose_name_set)
        print_line_prefixed("# PICKING : ", "%d : push %d name ", g_picking.pass, static_cast<INT32>(name));
    qgl::glPushName(name);
}

void c_picking::pop_name()
{
    if (verbose_name_set)
        print_line_prefixed("# PICKING : ", "%d : pop ", g_picking.pass);
    qgl::glPopName();
}

void c_picking::apply_pick_matrix()
{
    // A zero or negative size would break the divisions below.
    if (show == 1 || size_x_pixel <= 0 || size_y_pixel <= 0)
        return;
    GLint vp[4] = {0, 0, 0, 0};
    qgl::glGetIntegerv(GL_VIEWPORT, vp);
    // Viewport 0, 0, 800, 600, position 0.25, 0.5 and a 4 pixel window: cx is 200, the translation
    // 100, 0 and the scale 200, 150. Pixel 200 is -0.5 in clip space and lands on -0.5 * 200 + 100
    // = 0, the centre.
    const double cx = vp[0] + vp[2] * static_cast<double>(position_x);
    const double cy = vp[1] + vp[3] * static_cast<double>(position_y);
    // The utility library's pick matrix: translate then scale.
    qgl::glTranslatef(static_cast<FLOAT32>((vp[2] - 2 * (cx - vp[0])) / size_x_pixel),
                      static_cast<FLOAT32>((vp[3] - 2 * (cy - vp[1])) / size_y_pixel), 0);
    qgl::glScalef(static_cast<FLOAT32>(vp[2] / static_cast<double>(size_x_pixel)),
                  static_cast<FLOAT32>(vp[3] / static_cast<double>(size_y_pixel)), 1.f);
}

// ---------------------------------------------------------------- the global node

c_picking* picking_get_or_create()
{
    if (g_picking.global == nullptr) {
        // A failed allocation is said by obj_new itself.
        g_picking.global = c_obj_ui::obj_new<c_picking>(c_root::root);
        pref_links.picking = g_picking.global;
    }
    // Current at once, whatever allow and _active say; the next update applies them.
    picking_current = g_picking.global;
    return g_picking.global;
}

void picking_release()
{
    // Compared before the delete, because the global link becomes null with its node. A preference
    // link to another node is kept.
    if (pref_links.picking == g_picking.global)
        pref_links.picking = nullptr;
    delete g_picking.global.get();
    g_picking.global = nullptr;
}

void picking_plug()
{
    // Updates the global node even when it isn't current, which lets it become current again. The
    // pass callbacks use picking_current, so update has to run before them.
    render_service.picking_update = [] {
        if (g_picking.global)
            g_picking.global->update();
    };
    render_service.picking_begin_pass = [] {
        if (auto* p = dynamic_cast<c_picking*>(picking_current))
            p->begin_pass();
    };
    render_service.picking_end_pass = [] {
        if (auto* p = dynamic_cast<c_picking*>(picking_current))
            p->end_pass();
    };
    bdd_pick_services& b = bdd_pick_service;
    b.in_pass = [] {
        const auto* p = dynamic_cast<c_picking*>(picking_current);
        // False while the zones are only shown, since begin_pass then doesn't enter selection
        // mode.
        return p != nullptr && p->selecting;
    };
    b.items_begin = picking_items_begin;
    b.item_set = picking_item_set;
    b.sub_item_begin = picking_sub_item_begin;
    b.sub_item_end = picking_sub_item_end;
    b.items_end = picking_items_end;
    b.take = picked_item_take;
}

// ---------------------------------------------------------------- items of modules

namespace {

c_picking* pass_node()
{
    return dynamic_cast<c_picking*>(picking_current);
}

constexpr UINT32 ITEM_PLACEHOLDER = 0xFFFFFFFFu;

}  // namespace

void picking_items_begin()
{
    // Makes a slot above the layer's name for picking_item_set to overwrite; without it the item
    // would replace the layer's name.
    if (c_picking* p = pass_node())
        p->push_name(ITEM_PLACEHOLDER);
}

void picking_item_set(INT32 item)
{
    if (c_picking* p = pass_node())
        p->set_pick_ref(static_cast<UINT32>(item));
}

void picking_sub_item_begin(INT32 sub_item, INT32 priority)
{
    if (c_picking* p = pass_node()) {
        // The priority goes on top because the decoder reads the last name as the priority.
        // picking_sub_item_end pops both, so the calls must be paired.
        p->push_name(static_cast<UINT32>(sub_item));
        p->push_name(static_cast<UINT32>(priority));
    }
}

void picking_sub_item_end()
{
    if (c_picking* p = pass_node()) {
        p->pop_name();
        p->pop_name();
    }
}

void picking_items_end()
{
    if (c_picking* p = pass_node())
        p->pop_name();
}

bool picked_item_take(UINT32 layer_id, bool need_priority, INT32* item, INT32* sub_item)
{
    if (g_picked.hit_count <= 0 || g_picked.entries.empty())
        return false;
    g_picked.print();
    bool taken = false;
    if (g_picked.is_picked(layer_id)) {
        picked_entry best;
        best.priority = -1;
        g_picked.get_max_priority(best, layer_id);
        // Two names mean an item and a sub item; an item alone isn't taken. Items are read back
        // minus one: names 5 and 3 with priority 2 give item 4 and sub item 2.
        if (best.names.size() == 2 && (!need_priority || best.priority == 2)) {
            if (item)
                *item = static_cast<INT32>(best.names[0]) - 1;
            if (sub_item)
                *sub_item = static_cast<INT32>(best.names[1]) - 1;
            taken = true;
        }
        // Removed even when not taken, so a second call for this layer finds nothing until the
        // next pass.
        g_picked.remove(layer_id);
    }
    // What the other layers' modules still find.
    g_picked.print();
    return taken;
}
