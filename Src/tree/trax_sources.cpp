// The trax types that read (or store into) other parts of the system: the
// multiple node, data grids, the real-name table, curve editors, free
// values, devices, network, sound, keyboard and mouse, images, video, the
// text bank, screens, Lua, focus, motion capture and camera. View thread only.
#include "tree/trax_sources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "files/ui_settings.h"
#include "image/img_2d.h"
#include "base/o_str.h"
#include "files/env/app_helpers.h"
#include "object/bind.h"
#include "object/connex.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "tree/trax_compute3.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"

// Computes the single value, or the text, of a trax that reads another part of the system, in two
// steps. trax_source_value picks the source from Fn, with the trax's Channel, Control_id, Freq,
// Phase and Name acting as its address, and trax_source_store later writes the final value for the
// few types that store. Other subsystems are reached through hooks in trax_source_service, shared
// by all traxs; a null hook reads as an absent source and normally yields 0. The named reals are
// kept here, in a table that outlives the traxs using it.
trax_source_services trax_source_service;

// A parameter read as a point (with the three-component types).
void read_point_of(c_param* p, FLOAT32 out[3]);

namespace {

// Filled by type 65 and read by type 66. Names are copied into the keys and entries are not
// removed here, so a value stays readable after the trax that wrote it is gone.
std::map<std::string, double> name_reals;

// The one-character text of FILE_LETTER, overwritten by the next trax.
char letter_text[2];

// Expects m above 0. It turns -1 modulo 8 into 7, where the plain remainder would be a negative
// index.
INT32 mod_positive(INT32 a, INT32 m)
{
    const INT32 r = a % m;
    return r < 0 ? r + m : r;
}

// Same mapping as the three-component types, so a Channel means the same grid in both: 1 is grid
// 0, 0 is grid 7, 9 is grid 0 again.
INT32 grid_of(const c_trax* t)
{
    return mod_positive(t->Channel - 1, 8);
}

// Values object of kind 0 layers, 1 module, 2 global; prints the missing
// group or module.
c_obj_value* values_of(c_trax* t, INT32 kind)
{
    // A missing kind 2 gives null without a message, so callers still have to test the result.
    c_obj_value* values = trax_values_of ? trax_values_of(kind) : nullptr;
    if (values == nullptr && kind == 0)
        t->print_error("no current layers here");
    else if (values == nullptr && kind == 1)
        t->print_error("no current module here");
    return values;
}

double first_input(c_trax* t)
{
    c_param* p = t->get_input(0);
    // An unconnected input counts as 0.
    return p ? p->get_value_as_double() : 0;
}

// The number of floats a parameter's value storage holds.
INT32 floats_held(const c_param* p)
{
    if (p == nullptr || p->storage() == nullptr)
        return 0;
    // Counted in 4-byte units for the MEMMOVE type: a double fills two of them. Other kinds hold
    // 0, which makes the copy skip them.
    switch (p->get_kind()) {
    case param_kind::Int32:
    case param_kind::UInt32:
    case param_kind::Fp32: return 1;
    case param_kind::Double: return 2;
    default: return 0;
    }
}

// The comparison is one-sided: an upper-case letter in the first text matches its lower-case form
// in the second, not the reverse. "ABC" equals "abc", but "abc" does not equal "ABC".
bool text_equal_up(C_PCHAR upper_ok, C_PCHAR name)
{
    if (upper_ok == nullptr || name == nullptr)
        return false;
    for (; *upper_ok && *name; upper_ok++, name++) {
        const char a = *upper_ok, b = *name;
        if (a != b && !(a >= 'A' && a <= 'Z' && b == a - 'A' + 'a'))
            return false;
    }
    // Both texts must end together, so "PC" and "PC1" differ.
    return *upper_ok == *name;
}

// A grid cell as CONTROL / FILE read it.
void grid_cell(c_trax* t, double& v, bool& is_number, C_PCHAR& text)
{
    const trax_source_services& s = trax_source_service;
    const INT32 g = grid_of(t);
    // v is written only for a number cell and text is non-null only for the others, so callers
    // must test is_number first.
    is_number = s.grid_is_number && s.grid_is_number(g, t->Control_id, t->Control_id_bis);
    text = nullptr;
    if (is_number) {
        v = s.grid_get_number ? s.grid_get_number(g, t->Control_id, t->Control_id_bis) : 0;
        return;
    }
    text = s.grid_get_text ? s.grid_get_text(g, t->Control_id, t->Control_id_bis) : nullptr;
    // Lets callers take the length of the text without a null test.
    if (text == nullptr)
        text = "";
}

}  // namespace

bool trax_name_real_get(C_PCHAR name, double& out)
{
    // A null name is looked up as the empty one, matching trax_name_real_set. On a miss out is
    // left untouched.
    const auto it = name_reals.find(name ? name : "");
    if (it == name_reals.end())
        return false;
    out = it->second;
    return true;
}

void trax_name_real_set(C_PCHAR name, double value)
{
    // Creates the entry or replaces the earlier value; traxs using the same name share it.
    name_reals[name ? name : ""] = value;
}

// Returns true when Fn is a type handled here, even if its source is absent and v stays 0; false
// means another part must compute it. Text types put their result in text_result instead of v.
bool trax_source_value(c_trax* t, double phase, double& v)
{
    const trax_source_services& s = trax_source_service;
    const INT32 fn = t->Fn;
    v = 0;
    if (fn >= 29 && fn <= 41) {
        const trax_multiple_node* m = s.multiple_current ? s.multiple_current() : nullptr;
        if (m == nullptr)
            return true;
        double r = 0;
        switch (fn) {
        case 29: r = m->index; break;
        // The cast keeps the fraction, so index 3 of count 4 gives 0.75; the tests avoid dividing
        // by a zero count.
        case 30: r = m->index != 0 && m->count != 0 ? static_cast<double>(m->index) / m->count : 0; break;
        case 31: r = m->count; break;
        case 32: r = m->index_u; break;
        case 33: r = m->index_u != 0 ? m->index_u * m->step_u : 0; break;
        case 34: r = m->nb_u; break;
        case 35: r = m->index_v; break;
        case 36: r = m->index_v != 0 ? m->index_v * m->step_v : 0; break;
        case 37: r = m->nb_v; break;
        case 38: r = m->index_w; break;
        case 39: r = m->index_w != 0 ? m->index_w * m->step_w : 0; break;
        case 40: r = m->nb_w; break;
        // The sixteen parameters are numbered from 1 and wrap: Control_id 1 and 17 both read
        // params[0].
        default: r = m->params[mod_positive(t->Control_id - 1, 16)]; break;
        }
        // Freq is a multiplier for the whole multiple-node family, so a Freq of 0 hides the
        // reading.
        v = r * t->Freq;
        return true;
    }
    if (fn >= 76 && fn <= 90) {
        const INT32 k = mod_positive(t->Control_id, c_obj_value::VALUE_NB);
        if (fn <= 81) {
            // Types 79 to 81 only pass their input through here; trax_source_store does the write
            // once the final value is known.
            if (fn >= 79) {
                // Without the values it writes (no current group or
                // module): the message, and 0 is what the trax writes.
                v = values_of(t, fn - 79) ? first_input(t) : 0;
                return true;
            }
            c_obj_value* values = values_of(t, fn - 76);
            v = values ? values->values[k] : 0;
            return true;
        }
        if (fn == 83) {
            t->print_error("This trax type unimplemented : %s", trax_type_name(fn));
            return true;
        }
        if (fn == 82 || fn == 84) {
            c_obj_value* values = values_of(t, fn == 82 ? 0 : 2);
            const double x = first_input(t);
            INT32 i = t->Control_id;
            // Counts how many values in a row lie below x and stops at the first that does not.
            // With ids 10 to 13 holding 1, 3, 5, 7 and x = 4, i stops at 12 and the result is 2; x
            // = 9 gives 4. The ids wrap modulo 128.
            while (values && i <= t->Control_id_bis && x > values->values[mod_positive(i, 128)])
                i++;
            // A reversed id range gives 0, as do missing values.
            v = t->Control_id_bis < t->Control_id || values == nullptr ? 0 : i - t->Control_id;
            return true;
        }
        // The order of types is not regular: 85 and 86 are low and high for layers, but 87 and 88
        // are low for module and global, and 89 and 90 high for the same two.
        const bool from_min = fn == 85 || fn == 87 || fn == 88;
        const INT32 kind = (fn == 85 || fn == 86) ? 0 : (fn == 87 || fn == 89) ? 1 : 2;
        c_obj_value* values = values_of(t, kind);
        if (values == nullptr)
            return true;
        // Ids are limited to 0..127 here, not wrapped as in the types above, and may come in
        // either order.
        const INT32 lo = std::clamp(std::min(t->Control_id, t->Control_id_bis), 0, 127);
        const INT32 hi = std::clamp(std::max(t->Control_id, t->Control_id_bis), 0, 127);
        // Freq is the rank, limited before the cast so a huge value cannot overflow the integer.
        // Ids 20 and 16 with Freq 9.7 give lo 16, hi 20 and rank 4, the last of five values.
        const INT32 r = static_cast<INT32>(std::clamp(std::trunc(t->Freq), 0.0, static_cast<double>(hi - lo)));
        v = from_min ? c_obj_value::rank_from_low(values, lo, hi, r) : c_obj_value::rank_from_high(values, lo, hi, r);
        return true;
    }
    switch (fn) {
    case 63:
    // These two are the writing types of the grid and the named reals; the value shown is the
    // input, and trax_source_store saves it.
    case 65: v = first_input(t); return true;
    case 64:
    case 117: {
        bool number;
        C_PCHAR text;
        grid_cell(t, v, number, text);
        // A text cell leaves v at 0 and answers through text_result; a number cell leaves
        // text_result alone.
        if (!number)
            t->text_result = text;
        return true;
    }
    case 66:
        if (!trax_name_real_get(t->Name.c_str(), v)) {
            t->print_error("No NAME_REAL %s", t->Name.c_str());
            v = 0;
        }
        return true;
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75: {
        if (s.curve_editor_exists == nullptr || !s.curve_editor_exists(t->Channel))
            return true;
        FLOAT32 r = 0;
        bool got = false;
        if (fn == 68) {
            got = s.curve_key_value_by_name && s.curve_key_value_by_name(t->Channel, t->Name.c_str(), r);
        } else {
            // -1 asks for no particular column. 70 to 72 give columns 0 to 2 and 73 to 75 give
            // them again at the phase, so 74 is column 1.
            const INT32 column = (fn == 67 || fn == 69) ? -1 : (fn - 70) % 3;
            const bool at_phase = fn == 69 || fn >= 73;
            got = s.curve_key_value && s.curve_key_value(t->Channel, t->Control_id, column, at_phase, phase, r);
            // Only type 67 has a fallback: without a value for its key it takes the editor's
            // current one.
            if (!got && fn == 67 && s.curve_key_cur_value) {
                r = s.curve_key_cur_value(t->Channel);
                got = true;
            }
        }
        v = got ? r : 0;
        return true;
    }
    case 95: {
        // The offsets are added before limiting, so Channel 1 with an offset of 20 reads channel
        // 16.
        const INT32 ch = std::clamp(t->Channel + traxs_midi_channel_offset, 1, 16);
        const INT32 note = std::clamp(t->Control_id + traxs_midi_control_offset, 1, 512);
        v = s.midi_velocity ? s.midi_velocity(ch, note) : 0;
        return true;
    }
    case 96:
        v = s.neat_get_value ? s.neat_get_value(t->Channel, t->Control_id) : 0;
        return true;
    case 97: {
        FLOAT32 r = 0;
        v = s.toaster_value && s.toaster_value(t->Control_id, r) ? r : 0;
        return true;
    }
    case 98:
        // Tested before the ranges, so a wrong channel or control prints nothing while the network
        // is stopped.
        if (s.net_running == nullptr || !s.net_running())
            return true;
        if (t->Channel < 1 || t->Channel > 128) {
            t->print_error("Net_channel is %d and should be between 1 and %d", t->Channel, 128);
            return true;
        }
        if (t->Control_id < 1 || t->Control_id > 128) {
            t->print_error("Net_control is %d and should be between 1 and %d", t->Control_id, 128);
            return true;
        }
        v = s.net_trax_value ? s.net_trax_value(t->Channel, t->Control_id) : 0;
        return true;
    case 99:
    case 100: {
        // Phase and Freq are the two edges of the band, limited to 0..1 and sorted below, so
        // either may be the lower one.
        const FLOAT32 a = std::clamp(static_cast<FLOAT32>(t->Phase), 0.f, 1.f);
        const FLOAT32 b = std::clamp(static_cast<FLOAT32>(t->Freq), 0.f, 1.f);
        FLOAT32 level = 0;
        INT32 result = 0;
        if (s.sound_band && s.sound_band(t->Channel, std::min(a, b), std::max(a, b), level, result)) {
            // A result of 0 counts as an error too; the level is used only for a positive result.
            if (result <= 0)
                t->print_error("got Error %d from get_spectrum_band()", result);
            else
                v = level;
        }
        return true;
    }
    case 101: {
        FLOAT32 beat = 0;
        // Phase shifts the beat before Freq scales it: beat 3, Phase 0.5 and Freq 2 give 7.
        if (s.sound_beat && s.sound_beat(t->Channel, beat))
            v = (beat + t->Phase) * t->Freq;
        return true;
    }
    case 102:
        // slide_index is shared, so a restart on one trax resets it for every reader.
        if (t->Restart_trig)
            slide_index = 0;
        v = slide_index;
        return true;
    case 103:
        v = keyboard_alphabet_out >= t->Control_id && keyboard_alphabet_out <= t->Control_id_bis
                ? keyboard_alphabet_out : 0;
        return true;
    case 104:
        // This type holds its last key: with range 65 to 90, code 70 stays at 70 until another
        // code in range arrives. A restart uses up its flag and gives 0 for this one evaluation.
        if (t->Restart_trig) {
            t->Restart_trig = false;
            v = 0;
        } else if (keyboard_alphabet_out >= t->Control_id && keyboard_alphabet_out <= t->Control_id_bis) {
            v = keyboard_alphabet_out;
        } else {
            v = t->raw_last[0];
        }
        return true;
    case 105: v = keyboard_alphabet_out == t->Control_id ? 1 : 0; return true;
    case 106: v = keyboard_ascii_out; return true;
    case 107: v = keyboard_ascii_out == t->Control_id ? 1 : 0; return true;
    case 108:
    case 109: {
        double u = 0, w = 0;
        pointer_in_view(mouse_x, mouse_y, u, w);
        v = fn == 108 ? u : w;
        return true;
    }
    case 110: v = mouse_button_left ? 1 : 0; return true;
    case 111: v = mouse_button_middle ? 1 : 0; return true;
    case 112: v = mouse_button_right ? 1 : 0; return true;
    case 116: v = s.grid_is_changed && s.grid_is_changed(grid_of(t)) ? 1 : 0; return true;
    case 118: {
        bool number;
        C_PCHAR text;
        grid_cell(t, v, number, text);
        // A number cell has no text, so its length is 0.
        v = number ? 0 : static_cast<double>(std::strlen(text));
        return true;
    }
    case 119: {
        bool number;
        C_PCHAR text;
        double n = 0;
        grid_cell(t, n, number, text);
        letter_text[0] = 0;
        if (number) {
            // A number is taken as a character code: 65 gives "A".
            letter_text[0] = static_cast<char>(static_cast<INT32>(n));
        } else {
            const INT32 len = static_cast<INT32>(std::strlen(text));
            INT32 at = static_cast<INT32>(std::trunc(t->Freq));
            // Negative positions count from the end: in "CAT", -1 becomes 2 and gives "T", while
            // -4 becomes -1 and leaves the letter empty.
            if (at < 0)
                at += len;
            if (at >= 0 && at < len)
                letter_text[0] = text[at];
        }
        letter_text[1] = 0;
        t->text_result = letter_text;
        return true;
    }
    case 129: case 130: case 131: case 132: case 133: case 134: case 135: case 136: {
        c_img_2d* img = s.image_loaded ? s.image_loaded(t->Control_id - 1) : nullptr;
        // An image that is absent, has no pixels or fails its own check reads as 0.
        if (img == nullptr || img->data == nullptr || !img->is_valid("c_img_base::is_valid"))
            return true;
        if (fn <= 133) {
            v = img->get_valid_value_from_uv(static_cast<FLOAT32>(t->Freq), static_cast<FLOAT32>(t->Phase), false,
                                             static_cast<img_component>(fn - 129), true);
        } else if (fn <= 135) {
            v = fn == 134 ? img->width : img->height;
        } else if (s.image_value == nullptr || !s.image_value(t->Control_id - 1, 7, 0, 0, v)) {
            v = 0;
        }
        return true;
    }
    case 137: case 138: case 139: case 140: case 141: case 142: case 143:
        // The hook receives v by reference, so a failed call is followed by a reset to 0 in case
        // it wrote something.
        if (s.video_value && !s.video_value(t->Channel, fn - 137, static_cast<FLOAT32>(t->Freq),
                                            static_cast<FLOAT32>(t->Phase), v))
            v = 0;
        return true;
    case 144:
    case 145:
    case 146: {
        c_bind* bank = text_bank_live();
        o_str* text = nullptr;
        // The bank must not be empty before the clamp below, whose upper bound would otherwise be
        // -1. Ids past the end then read the last text.
        if (bank && !bank->items.empty()) {
            const INT32 k = std::clamp(t->Control_id, 0, static_cast<INT32>(bank->items.size()) - 1);
            text = &bank->items[static_cast<size_t>(k)];
        }
        if (fn == 144) {
            t->text_result = text ? text->c_str() : "";
        } else if (fn == 145) {
            v = text ? static_cast<double>(std::strlen(text->c_str())) : 0;
        } else if (text == nullptr || text->data == nullptr) {
            v = 0;  // a text never set has no line
        } else {
            // An empty text is one line; the text keeps its count until it changes.
            v = text->len ? text->get_line_count() : 1;
        }
        return true;
    }
    case 147: {
        C_PCHAR name = s.object_member_name ? s.object_member_name(t->Channel, t->Control_id) : nullptr;
        if (name)
            t->text_result = name;
        return true;
    }
    case 148: case 149: case 150: case 151: case 152: case 153: case 154: {
        UINT32 h = 0;
        if (s.net_host_id == nullptr || !s.net_host_id(h))
            return true;
        // A double holds any 32-bit id exactly, so the equality tests against Freq are exact.
        const double f = t->Freq, x = h;
        // The order must follow the type numbers, since 149 to 154 index this array directly.
        const bool tests[6] = {x == f, x != f, x > f, x >= f, x < f, x <= f};
        v = fn == 148 ? x : (tests[fn - 149] ? 1 : 0);
        return true;
    }
    case 155:
    case 156:
    case 157:
    case 158: {
        // 155 and 157 use the machine name, 156 and 158 the group; the first pair of numbers
        // returns the text and the second compares it with Name.
        C_PCHAR name = fn == 155 || fn == 157 ? (s.net_machine ? s.net_machine() : nullptr)
                                              : (s.net_group ? s.net_group() : nullptr);
        if (name == nullptr)
            return true;
        if (fn <= 156)
            t->text_result = name;
        else
            v = text_equal_up(name, t->Name.c_str()) ? 1 : 0;
        return true;
    }
    case 173: case 174: case 175: case 176: case 177: case 178: {
        const multi_screen_services& m = multi_screen_service;
        c_obj_ui* screen = m.current ? m.current() : nullptr;
        INT32 columns = 1, rows = 1;
        // Falls back to a 1 by 1 grid whenever the size is unknown or below 1, which keeps the
        // divisions by columns valid.
        if (screen == nullptr || m.cells == nullptr || !m.cells(screen, columns, rows) || columns < 1 || rows < 1) {
            columns = 1;
            rows = 1;
        }
        INT32 index = screen && m.cell_index ? m.cell_index(screen) : 0;
        if (index < 0)
            index = 0;
        // With index 5 on 3 columns and 2 rows this is 5, column 2, row 1, 6 cells, 3 and 2.
        const INT32 values[6] = {index, index % columns, index / columns, columns * rows, columns, rows};
        v = values[fn - 173];
        return true;
    }
    case 179: {
        const INT32 n = static_cast<INT32>(std::floor(t->Freq));
        c_param* in = t->get_input(0);
        c_param* header = t->get_param_header();
        if (in == nullptr || n < 1 || header == nullptr || header->more == nullptr || header->more->ins == nullptr)
            return true;
        for (c_connex* c : *header->more->ins) {
            // Keeps only the connections through which this trax drives a parameter; those are the
            // destinations of the copy.
            if (c == nullptr || c->to_param != 1 || c->trax != t || c->param == nullptr)
                continue;
            if (in->storage() == nullptr || c->param->storage() == nullptr) {
                t->print_error("MEMMOVE() can't deal with a Null src or dst");
                continue;
            }
            if (c->param->is_locked())
                continue;
            // The smallest of the three keeps the copy inside both storages: asking for 4 floats
            // from a double into an Fp32 copies 1. The bits are moved as they are, without
            // conversion between kinds.
            const INT32 count = std::min({n, floats_held(in), floats_held(c->param)});
            if (count > 0)
                std::memmove(c->param->storage(), in->storage(), static_cast<size_t>(count) * sizeof(FLOAT32));
        }
        return true;
    }
    case 180:
        // Without a name the script is not called and v stays 0.
        if (t->Name.len)
            v = s.lua_trax ? s.lua_trax(t, t->Name.c_str()) : 0;
        return true;
    case 181:
        if (const c_obj_ui* focus = param_focus_get_obj())
            v = focus->_cell.size;
        return true;
    case 183: {
        // Both channels must exist, otherwise the distance is 0. An element that cannot be read
        // counts as the origin, so the distance is then measured from (0, 0, 0).
        if (s.mocap_channel_exists == nullptr || s.mocap_point == nullptr ||
            !s.mocap_channel_exists(t->Channel) || !s.mocap_channel_exists(t->Channel_bis))
            return true;
        FLOAT32 p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
        if (!s.mocap_point(t->Channel, t->Control_id, p))
            p[0] = p[1] = p[2] = 0;
        if (!s.mocap_point(t->Channel_bis, t->Control_id_bis, q))
            q[0] = q[1] = q[2] = 0;
        v = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
        return true;
    }
    case 184: {
        FLOAT32 cam[3] = {0, 0, 0}, p[3] = {0, 0, 0};
        if (s.camera_position == nullptr || !s.camera_position(cam))
            return true;
        // With no input connected, p stays at the origin and the result is the camera's distance
        // from it.
        if (c_param* in = t->get_input(0))
            read_point_of(in, p);
        v = std::sqrt((cam[0] - p[0]) * (cam[0] - p[0]) + (cam[1] - p[1]) * (cam[1] - p[1]) +
                      (cam[2] - p[2]) * (cam[2] - p[2]));
        return true;
    }
    default: return false;
    }
}

// Second step of the writing types, to be called after trax_source_value with the final value w;
// other types do nothing. It must use the same addressing as the readers, so that type 76 finds
// what 79 stored under the same Control_id.
void trax_source_store(c_trax* t, FLOAT32 w)
{
    switch (t->Fn) {
    case 63:
        if (trax_source_service.grid_set_number)
            trax_source_service.grid_set_number(grid_of(t), t->Control_id, t->Control_id_bis, w);
        break;
    case 65: trax_name_real_set(t->Name.c_str(), w); break;
    case 79:
    case 80:
    case 81: {
        // Said by the source step already when they are missing.
        c_obj_value* values = trax_values_of ? trax_values_of(t->Fn - 79) : nullptr;
        // The missing group or module was reported earlier, so the write is just skipped here.
        if (values)
            values->values[mod_positive(t->Control_id, c_obj_value::VALUE_NB)] = w;
        break;
    }
    default: break;
    }
}
