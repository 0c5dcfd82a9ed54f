// The three-component trax types that read the rest of the system, and the
// table of the other subsystems' operations they read through
// (trax_compute3.h). View thread only.
#include "tree/trax_compute3.h"

#include "object/obj_ref.h"
#include "object/obj_value.h"
#include "object/param_focus.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"

// Turns a trax whose Fn names an outside source into a raw three-component point:
// trax_point_of_type switches on Fn and asks one hook of g_trax_point_sources, the free values or
// the object in focus. Most cases let the hook fill a local point and copy it to v only on
// success, so a null hook or an empty address leaves v as the caller passed it. Storing is a
// separate later step, trax_point_store, which acts on the finished point. The hooks are shared by
// all traxs and may be null, hence the test before each call.
trax_point_sources g_trax_point_sources;
c_obj_value* (*trax_values_of)(INT32 kind) = nullptr;
void (*trax_layers_break)() = nullptr;

// A parameter read as a point (tree/trax_compute.cpp).
void read_point_of(c_param* p, FLOAT32 out[3]);

namespace {

// The grid of a data-grid type: (Channel - 1) modulo 8, made non-negative.
INT32 grid_of(const c_trax& t)
{
    // The remainder keeps the sign of the dividend: Channel 0 gives -1, which becomes grid 7, and
    // Channel 9 gives grid 0.
    const INT32 g = (t.Channel - 1) % 8;
    return g < 0 ? g + 8 : g;
}

// Values k, k + 1, k + 2 (modulo 128) of a free-value object.
void read_values(const c_obj_value* values, INT32 k, FLOAT32 v[3])
{
    if (values == nullptr)
        return;
    for (INT32 c = 0; c < 3; c++) {
        // Each index wraps by itself, so k = 127 reads values 127, 0 and 1, and k = -1 reads 127,
        // 0 and 1 as well.
        INT32 i = (k + c) % c_obj_value::VALUE_NB;
        if (i < 0)
            i += c_obj_value::VALUE_NB;
        v[c] = values->values[i];
    }
}

// Copies a point the source gave; the point stays (0, 0, 0) otherwise.
void take(bool got, const FLOAT32 from[3], FLOAT32 v[3])
{
    // Callers run the hook inside the argument list; the copy is still right because from is a
    // pointer and the hook has finished before this body starts.
    if (got)
        for (INT32 c = 0; c < 3; c++)
            v[c] = from[c];
}

}  // namespace

// The caller must pass v already zeroed, since nothing here clears it before the switch. Only
// types 196, 200 and 202 call phase, so the others do not advance it.
void trax_point_of_type(c_trax& t, FLOAT32 v[3], const std::function<double(bool)>& phase)
{
    const trax_point_sources& s = g_trax_point_sources;
    FLOAT32 got[3] = {0, 0, 0};
    FLOAT32 a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    const INT32 n_in = t.get_input_nb();
    switch (t.Fn) {
    case 193:
        // The three axes are neighbouring columns of one row: with Control_id 2 and Control_id_bis
        // 4, cells (2, 4), (2, 5) and (2, 6). A text or missing cell zeroes its own axis only.
        if (s.grid_get_number)
            for (INT32 c = 0; c < 3; c++) {
                double number = 0;
                v[c] = s.grid_get_number(grid_of(t), t.Control_id, t.Control_id_bis + c, &number)
                           ? static_cast<FLOAT32>(number)
                           : 0.f;
            }
        break;
    case 195:
        take(s.curve_key_value && s.curve_key_value(t.Channel, t.Control_id, got), got, v);
        break;
    case 196: {
        // Called before the hook is tested, so the trax's phase advances even while the source is
        // absent.
        const double p = phase(true);
        take(s.curve_key_value_at && s.curve_key_value_at(t.Channel, t.Control_id, p, got), got, v);
        break;
    }
    case 197:
    case 198:
    case 199: {
        const c_obj_value* values = trax_values_of ? trax_values_of(t.Fn - 197) : nullptr;
        // 197, 198 and 199 ask for kinds 0, 1 and 2; a missing kind 2 stays silent.
        if (values)
            read_values(values, t.Control_id, v);
        else if (t.Fn != 199)
            t.print_error(t.Fn == 197 ? "no current layers here" : "no current module here");
        break;
    }
    case 200:
    case 202: {
        const double p = phase(true);
        auto op = t.Fn == 200 ? s.mocap_point_s : s.mocap_value2_s;
        take(op && op(t.Channel, t.Control_id, p, got), got, v);
        break;
    }
    case 201:
        if (n_in > 0) {
            read_point_of(t.get_input(0), a);
            take(s.mocap_to_world && s.mocap_to_world(t.Channel, t.Control_id, a, got), got, v);
        }
        break;
    case 203: case 204: case 205: case 206: case 208: {
        // 203 to 206 map to 0 to 3; 208 needs its own case because 207 reads another hook.
        const INT32 what = t.Fn == 208 ? 4 : t.Fn - 203;
        take(s.mocap_node && s.mocap_node(t.Channel, t.Control_id, what, got), got, v);
        break;
    }
    case 207:
        take(s.mocap_point_cur && s.mocap_point_cur(t.Channel, t.Control_id, got), got, v);
        break;
    case 209:
        if (n_in > 0) {
            // The input goes straight into v, so the trax shows that point even when no hook takes
            // it.
            read_point_of(t.get_input(0), v);
            if (s.mocap_set_point)
                s.mocap_set_point(t.Channel, t.Control_id, v);
        }
        break;
    case 212:
    case 213: {
        // Freq and Phase serve as the image coordinates. Control_id counts from 1, so 0 becomes
        // -1, the bank's current image.
        const FLOAT32 u = static_cast<FLOAT32>(t.Freq), w = static_cast<FLOAT32>(t.Phase);
        take(s.image_color && s.image_color(t.Control_id - 1, u, w, t.Fn == 213, got), got, v);
        break;
    }
    case 214:
    case 215: {
        const FLOAT32 u = static_cast<FLOAT32>(t.Freq), w = static_cast<FLOAT32>(t.Phase);
        take(s.video_color && s.video_color(t.Channel, u, w, t.Fn == 215, got), got, v);
        break;
    }
    case 216:
    case 217:
        take(s.tri_member && s.tri_member(t.Channel, t.Control_id, t.Fn - 216, got), got, v);
        break;
    case 218: case 219: case 220: case 221: case 222: {
        // centre, half-size, offset and scale of the member
        FLOAT32 centre[3], half[3], offset[3], scale[3];
        // All five types need both reads to succeed, even those using one of them. With centre 5
        // and half-size 2, 218 gives 3, 219 gives 7 and 220 gives 4; a scale of 1.5 makes 222 give
        // 6.
        if (s.tri_member == nullptr || !s.tri_member(t.Channel, t.Control_id, 0, centre) ||
            !s.tri_member(t.Channel, t.Control_id, 2, half))
            break;
        // offset and scale start uninitialised and are filled only for the one type that uses
        // each.
        if (t.Fn == 221 && !s.tri_member(t.Channel, t.Control_id, 3, offset))
            break;
        if (t.Fn == 222 && !s.tri_member(t.Channel, t.Control_id, 4, scale))
            break;
        for (INT32 c = 0; c < 3; c++) {
            switch (t.Fn) {
            case 218: v[c] = centre[c] - half[c]; break;
            case 219: v[c] = centre[c] + half[c]; break;
            case 220: v[c] = 2 * half[c]; break;
            case 221: v[c] = centre[c] + offset[c]; break;
            default: v[c] = 2 * half[c] * scale[c]; break;
            }
        }
        break;
    }
    case 223:
    case 224:
        take(s.multiple_point && s.multiple_point(t.Fn - 223, got), got, v);
        break;
    case 225:
    case 226:
        take(s.dot_pos && s.dot_pos(t.Control_id - 1, t.Fn == 225, got), got, v);
        break;
    case 227:
        if (t.Name.len && n_in >= 2) {
            c_obj_ui* module = find_bdd_by_name(&t, t.Name.c_str());
            if (module == nullptr || s.intersect == nullptr)
                break;
            read_point_of(t.get_input(0), a);
            read_point_of(t.get_input(1), b);
            take(s.intersect(module, a, b, got), got, v);
        }
        break;
    case 229:
        if (const c_obj_ui* focus = param_focus_get_obj())
            for (INT32 c = 0; c < 3; c++)
                v[c] = focus->_cell.pos[c];
        break;
    default:
        t.print_error("This trax type unimplemented : %s", trax_type_name(t.Fn));
        break;
    }
}

// Uses the same cell addressing as type 193, so a 193 trax with equal Channel and ids reads back
// what is stored here.
void trax_point_store(c_trax& t, const FLOAT32 point[3])
{
    if (t.Fn != 194 || g_trax_point_sources.grid_set_number == nullptr)
        return;
    for (INT32 c = 0; c < 3; c++)
        g_trax_point_sources.grid_set_number(grid_of(t), t.Control_id, t.Control_id_bis + c, point[c]);
}
