// The parameter list display: the walk over an object's parameters that
// draws the list through the text service, and the same walk in pick mode.
// View thread only.
#include "object/param_list.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/print.h"
#include "object/connex.h"
#include "object/obj_ui.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/tree_links.h"

// Walks an object's parameters depth first, one recursive call per parameter, and either draws
// each line through the text hook or counts lines until a wanted one is reached. Both modes share
// the global walk state: the line counter, the depth, the owner and opener of each depth, and one
// line buffer whose left columns hold the branches of the enclosing levels. A walk has to start
// with the layout step, which resets the counters and fixes the visible range. Drawing a line
// formats the parameter into the buffer, leaves out what it shares with the line above, then adds
// the value word, owner texts, comment and preview.
param_list_rec param_list;
param_list_panel_rec param_list_panel;

void (*param_list_gl_push)() = nullptr;
void (*param_list_gl_pop)() = nullptr;
void (*param_list_status_header)() = nullptr;
const param_list_text_service* param_list_text = nullptr;

namespace {

// ---------------------------------------------------------------- text calls

// The text service's calls, through the hook; nothing while it is null.
void text_begin()
{
    if (param_list_text)
        param_list_text->begin(0);
}
void text_new_line()
{
    if (param_list_text)
        param_list_text->new_line();
}
void text_end()
{
    if (param_list_text)
        param_list_text->end();
}
void text_print(C_PCHAR text)
{
    if (param_list_text)
        param_list_text->print(text);
}
void text_print_n(C_PCHAR text, INT32 n)
{
    if (param_list_text)
        param_list_text->print_n(text, n);
}
void text_pen_advance(FLOAT32 width)
{
    if (param_list_text)
        param_list_text->pen_advance(width);
}
// Unlike the other wrappers this one has a result, so with no service plugged it gives a width of
// 0 and the pen stays where it is.
FLOAT32 text_skip_width(C_PCHAR position, INT32 len)
{
    return param_list_text ? param_list_text->skip_width(position, len) : 0.0f;
}
void text_scale(FLOAT32 x, FLOAT32 y)
{
    if (param_list_text)
        param_list_text->scale(x, y);
}
void text_set_color(INT32 color_class, bool focus, bool menu)
{
    if (param_list_text)
        param_list_text->set_color(color_class, focus, menu);
}
void text_check_box(bool value)
{
    if (param_list_text)
        param_list_text->check_box(value);
}
void text_slider(FLOAT32 position, INT32 range, bool min_is_bound, bool max_is_bound)
{
    if (param_list_text)
        param_list_text->slider(position, range, min_is_bound, max_is_bound);
}

// Caps the text of a detail line. Even at depth 24 the line buffer has 512 - 24 - 2 = 486 bytes
// left, so this smaller limit is the one that applies.
constexpr INT32 DETAIL_TEXT_SIZE = 256;

bool is_group(const c_param* p)
{
    const UINT32 type = p->get_type();
    return type == param_type::Group || type == param_type::Group_closed;
}

UINT32 link_count(const c_param* p)
{
    return p->more ? p->more->get_link_count() : 0;
}

// The live object that the parameter's extra block names (p is its header).
c_obj_ui* named_obj(const c_param* p)
{
    return p && p->more ? obj_table_get(p->more->obj_id) : nullptr;
}

// The parameter's `link` names an object (its extra block has an obj_id).
bool links_obj(const c_param* p)
{
    const c_param* link = p->more ? p->more->link : nullptr;
    return link && link->more && link->more->obj_id != 0;
}

// The live object that the parameter links.
c_obj_ui* linked_obj(const c_param* p)
{
    const c_param* link = p->more ? p->more->link : nullptr;
    return link ? named_obj(link) : nullptr;
}

INT32 list_size(const std::vector<c_connex*>* list)
{
    return list ? static_cast<INT32>(list->size()) : 0;
}

// The colour class of a node's line at a depth.
INT32 node_class(INT32 depth)
{
    if (depth <= 2)
        return 9;
    if (depth <= 5)
        return depth + 7;
    return 13;
}

// Float to int32 that stays defined: NaN gives 0, the ends saturate.
INT32 to_i32(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<INT32>(x);
}

// Copies a text into room bytes, cut to fit and always ended.
void copy_text(char* out, INT32 room, C_PCHAR text)
{
    if (room <= 0)
        return;
    const size_t n = strnlen(text, static_cast<size_t>(room - 1));
    std::memmove(out, text, n);
    out[n] = 0;
}

bool starts_no_case(C_PCHAR text, C_PCHAR word)
{
    return strncasecmp(text, word, std::strlen(word)) == 0;
}

// The last element of a parameter's array (null when the owner is unknown).
const c_param* array_last(const c_param* p)
{
    const c_param* header = p->get_header();
    const c_obj_ui* owner = header ? named_obj(header) : nullptr;
    if (owner == nullptr || owner->_params.data != header)
        return nullptr;
    return header + owner->_params.nb;
}

// The display names of the type bytes; beyond the table, none ("Huh?").
const char* const* type_names()
{
    static const char* names[256] = {};
    static bool made = false;
    if (!made) {
        for (INT32 i = 0; i < param_type::COUNT; i++)
            names[i] = param_type_table[i].name;
        made = true;
    }
    return names;
}

// Bytes of a parameter's storage that its first word may read.
size_t value_bytes(const c_param* p)
{
    switch (p->get_kind()) {
    case param_kind::Bool:
        return 1;
    case param_kind::Int32:
    case param_kind::UInt32:
    case param_kind::Fp32:
    case param_kind::Double:
    case param_kind::Str:
        return 4;
    default:
        return 0;
    }
}

// Detail line k of a marked parameter.
void detail_sprint(const c_param* p, INT32 k, char* out, INT32 size)
{
    const c_param_data* d = p->data;
    UINT32 u = 0;
    INT32 i = 0;
    FLOAT32 f = 0;
    switch (k) {
    case 0:
        u = p->get_type();
        c_param::sprint_ui(out, size, "is", param_type::Symbolic, &u, type_names());
        return;
    case 1:
        // The address is cut to its low 32 bits to fit the Bit32 format.
        u = static_cast<UINT32>(reinterpret_cast<std::uintptr_t>(p->storage()));
        c_param::sprint_ui(out, size, "at", param_type::Bit32, &u, nullptr);
        return;
    case 2:
        // The value's first bytes, never more than its storage holds.
        if (p->storage())
            std::memcpy(&u, p->storage(), value_bytes(p));
        c_param::sprint_ui(out, size, "value in hex", param_type::Bit32, &u, nullptr);
        return;
    case 3:
    case 4:
    case 5:
    case 6: {
        static const char* const labels[4] = {"ina", "def", "min", "max"};
        if (d)
            f = k == 3 ? d->ina : k == 4 ? d->def : k == 5 ? d->min : d->max;
        c_param::sprint_ui(out, size, labels[k - 3], param_type::Fp32, &f, nullptr);
        return;
    }
    case 7:
        u = p->flags;
        c_param::sprint_ui(out, size, "flags", param_type::Bit32, &u, nullptr);
        return;
    case 8:
        i = p->more ? list_size(p->more->outs) : 0;
        c_param::sprint_ui(out, size, "out_nb", param_type::Int32, &i, nullptr);
        return;
    case 9:
        i = p->more ? list_size(p->more->ins) : 0;
        c_param::sprint_ui(out, size, "in_nb", param_type::Int32, &i, nullptr);
        return;
    default:
        i = static_cast<INT32>(link_count(p));
        c_param::sprint_ui(out, size, "param_attached_nb", param_type::Int32, &i, nullptr);
        return;
    }
}

// The first draw of a line: leaves out the shared prefix when there is one.
void draw_first(C_PCHAR s, INT32 n)
{
    param_list_rec& l = param_list;
    if (l.skip_len <= 0) {
        text_print_n(s, n);
        return;
    }
    const INT32 from = l.skip_from < n ? l.skip_from : n;
    const INT32 to = l.skip_from + l.skip_len < n ? l.skip_from + l.skip_len : n;
    text_print_n(s, from);
    if (to > from) {
        text_pen_advance(text_skip_width(s + from, to - from));
        text_print_n(s + to, n - to);
    }
    // The span belongs to this line alone; left set, it would cut a hole in the next line that
    // shares nothing.
    l.skip_len = 0;
}

// Draws a text under a scale pair (changed only when not neutral).
void print_scaled(C_PCHAR s, const FLOAT32 pair[2], const FLOAT32 inverse[2])
{
    const bool scaled = pair[0] != 1.0f || pair[1] != 1.0f;
    if (scaled)
        text_scale(pair[0], pair[1]);
    text_print(s);
    if (scaled)
        text_scale(inverse[0], inverse[1]);
}

// The end of the value word's scan: the last blank outside double quotes,
// -1 when none.
INT32 value_word_blank(C_PCHAR line, INT32 len)
{
    for (INT32 i = len - 1; i >= 0; i--) {
        const char c = line[i];
        if (c == ' ')
            return i;
        if (c != '"')
            continue;
        if (i > 0 && line[i - 1] == '"') {
            i--;  // an empty pair of quotes is no section
            continue;
        }
        INT32 j = i - 1;
        while (j >= 0 && line[j] != '"')
            j--;
        if (j < 0)
            return -1;
        i = j;
    }
    return -1;
}

// The drawing steps of a shown line: p at depth d.
void draw_line(c_param* p, INT32 d, c_obj_ui* owner, bool node, bool focus)
{
    param_list_rec& l = param_list;
    const param_list_panel_rec& panel = param_list_panel;
    char* prefix = l.prefix;
    const bool unavailable = (p->flags & PARAM_UNAVAILABLE) != 0;

    // The colour is set before formatting because c_param::sprint() may itself draw a slider or
    // check box ahead of the text.
    text_set_color(unavailable ? 1 : node ? node_class(d) : 0, focus, false);

    // Columns up to d hold branches and the node glyph, column d + 1 the state glyph, so the text
    // starts at d + 2.
    char* text = prefix + d + 2;
    c_param::sprint(p, text, PARAM_LIST_TEXT_SIZE - d - 2);

    // Shared prefix with the line above at the same column.
    if (!(p->flags & PARAM_MARKED) && text[0] != '\n') {
        const char* stored = l.name_prev + d + 2;
        // name_prev keeps the earlier line at the same columns, so lines of one depth compare name
        // against name. Text identical to the stored one is drawn in full.
        if (std::strcmp(text, stored) != 0) {
            INT32 n = 0;
            while (text[n] && text[n] == stored[n])
                n++;
            // The shared run is cut back to a word boundary unless the stored name ended right
            // there. "speed_max" after "speed_min" shares 7 characters, but the cut goes back to
            // the "_" and leaves out 6. "size_x 2" after "size 4" leaves out "size", as the stored
            // text has a blank at that point.
            if (stored[n] != ' ') {
                INT32 k = n - 1;
                while (k >= 0 && text[k] != ' ' && text[k] != '_')
                    k--;
                n = k + 1;
            }
            if (n > 0) {
                l.skip_len = n;
                l.skip_from = d + 2;
            }
            copy_text(l.name_prev + d, PARAM_LIST_TEXT_SIZE - d, prefix + d);
        }
    }

    // For a trax owner this replaces the class chosen above, for the part of the line in front of
    // the value word.
    if (object_is_trax(owner))
        text_set_color(owner->_active ? 8 : 7, focus, false);

    // The value word, in a class of its own.
    const INT32 len = static_cast<INT32>(std::strlen(prefix));
    const INT32 blank = value_word_blank(prefix, len);
    const char* w = blank >= 0 ? prefix + blank + 1 : nullptr;
    // An empty quoted value is not split off; it is drawn together with the name in the line's
    // colour.
    if (w == nullptr || (w[0] == '"' && w[1] == '"')) {
        draw_first(prefix, len);
    } else {
        INT32 word_class;
        bool with_blank = true;
        const bool o = w[0] == 'O' || w[0] == 'o';
        if (o && w[1] == 'N')
            word_class = 8;
        else if (o && w[1] == 'F' && w[2] == 'F')
            word_class = 7;
        else if (o && (starts_no_case(w + 1, "wner") || starts_no_case(w + 1, "nce")))
            word_class = 8;
        else if ((w[0] == 'N' || w[0] == 'n') && starts_no_case(w + 1, "one"))
            word_class = 11;
        else {
            word_class = unavailable ? 3 : 2;
            with_blank = false;
        }
        draw_first(prefix, with_blank ? blank + 1 : blank);
        text_set_color(word_class, focus, false);
        text_print(w);
    }

    // Owner texts of the object the line shows or links.
    c_obj_ui* widget = named_obj(p);
    if (widget == nullptr)
        widget = linked_obj(p);
    if (widget) {
        const bool has_name = widget->_name_symbo.len > 0;
        const o_str* description = widget->get_description();
        const bool has_description = description && description->len > 0;
        if (has_name || has_description) {
            text_set_color(node ? node_class(d) : 0, focus, false);
            char* out = l.work_text;
            INT32 used = 0;
            out[0] = 0;
            if (has_name)
                used = std::snprintf(out, PARAM_LIST_TEXT_SIZE, " (%s)", widget->_name_symbo.c_str());
            // snprintf returns the length the text would have had, so a cut name could put the
            // next write past the buffer. The clamp leaves room for the ending zero alone, and the
            // description is then dropped.
            if (used < 0 || used >= PARAM_LIST_TEXT_SIZE)
                used = PARAM_LIST_TEXT_SIZE - 1;
            if (has_description) {
                // The first 31 characters of the description are left out, so a description of 31
                // characters or fewer adds just the separator.
                const char* tail = description->len > 31 && description->data ? description->data + 31 : "";
                std::snprintf(out + used, static_cast<size_t>(PARAM_LIST_TEXT_SIZE - used), "%s%s",
                              has_name ? "  " : " ", tail);
            }
            print_scaled(out, panel.scale_name, panel.scale_name_inv);
        }
    } else if (!object_is_trax(owner) && p->more) {
        c_obj_ui* other = p->more->get_obj();
        if (other && other != owner) {
            text_set_color(9, focus, false);
            std::snprintf(l.work_text, sizeof l.work_text, " %.120s %.128s", other->get_class_name(),
                          other->_name.c_str());
            print_scaled(l.work_text, panel.scale_owner, panel.scale_owner_inv);
        }
    }

    // Comment.
    C_PCHAR comment = p->get_comment();
    if (comment) {
        text_print(" ");
        INT32 comment_class = 5;
        if (p->more->link_count & PARAM_COMMENT_FLAGGED)
            comment_class = 6;
        else if (starts_no_case(comment, "off") || starts_no_case(comment, "invalid"))
            comment_class = 7;
        text_set_color(comment_class, focus, false);
        text_print(comment);
    }

    // The widget of the object the line shows.
    if (widget && widget->has_preview()) {
        const bool scaled = panel.scale_name[0] != 1.0f || panel.scale_name[1] != 1.0f;
        if (scaled)
            text_scale(panel.scale_name[0], panel.scale_name[1]);
        const FLOAT32 w_px = panel.char_width;
        const FLOAT32 h_px = panel.line_height;
        // The preview is drawn in square units: with a line height of 12 and a character width of
        // 6, x is scaled by 2 before it and by 0.5 after it. A zero width skips both steps, which
        // also avoids the division.
        const bool stretch = w_px != 0 && h_px / w_px != 1.0f;
        if (stretch)
            text_scale(h_px / w_px, 1.0f);
        widget->draw_preview();
        if (stretch)
            text_scale(w_px / h_px, 1.0f);
        text_set_color(unavailable ? 3 : 2, false, false);
        if (scaled)
            text_scale(panel.scale_name_inv[0], panel.scale_name_inv[1]);
    }
}

// One walked sub-line: true when the whole walk must end (a pick was found,
// given in `found`, or the panel is full).
bool sub_line_ends(c_param* q, UINT8 glyph, c_param*& found)
{
    param_list_rec& l = param_list;
    found = param_list_draw_params(q, glyph);
    if (found && !l.drawing)
        return true;
    found = nullptr;
    return l.line >= l.line_last;
}

}  // namespace

// ---------------------------------------------------------------- the walk

void param_list_layout_begin()
{
    param_list_rec& l = param_list;
    l.depth = 0;
    l.line = 0;
    l.line_first = l.scroll_line;
    if (l.scroll_line > l.line_count - 10) {
        const INT32 top = l.line_count - 10 > 0 ? l.line_count - 10 : 0;
        l.scroll = static_cast<FLOAT32>(top);
        l.scroll_line = static_cast<INT32>(l.scroll);
        l.line_first = l.scroll_line;
    }
    l.line_last = param_list_last_line(l.line_first);
    l.skip_len = 0;
    l.skip_from = 0;
}

// With height 480, line height 12 and first 0 this gives floor(468 / 12) - 1 = 38. The negated
// test also catches a NaN line height; the result is then `first`, and the walk stops after the
// first line it shows.
INT32 param_list_last_line(INT32 first)
{
    const param_list_panel_rec& panel = param_list_panel;
    const double h = panel.line_height;
    if (!(h > 0))
        return first;
    return to_i32(std::floor(first + (panel.height - h) / h)) - 1;
}

bool param_list_line_visible()
{
    return param_list.line >= param_list.line_first;
}

bool param_list_line_fits()
{
    return param_list.line < param_list.line_last;
}

// Drawing and picking both take their line counts from here, so a change moves both alike. A text
// with no lines still takes one, and one of 10 lines takes 3.
INT32 param_list_text_lines(c_param* p)
{
    if (p == nullptr || p->storage() == nullptr)
        return 1;
    const UINT32 type = p->get_type();
    if (type != param_type::String && type != param_type::Reference)
        return 1;
    o_str* text = p->get_value_o_str();
    const INT32 n = text ? text->get_line_count() : 0;
    if (n < 1)
        return 1;
    return n > 3 ? 3 : n;
}

// A zero scale has no inverse, so 1 is stored in its place; 0.5 gives 2. Call it after changing a
// scale pair and before drawing.
void param_list_scales_update()
{
    param_list_panel_rec& panel = param_list_panel;
    for (INT32 i = 0; i < 2; i++) {
        panel.scale_name_inv[i] = panel.scale_name[i] != 0 ? 1.0f / panel.scale_name[i] : 1.0f;
        panel.scale_owner_inv[i] = panel.scale_owner[i] != 0 ? 1.0f / panel.scale_owner[i] : 1.0f;
    }
}

// Returns p itself in pick mode when the count reaches the target, otherwise null. A null result
// covers both a finished subtree and a full panel, so callers compare `line` with `line_last` to
// tell them apart. Whichever way it returns, l.depth is back at its value on entry.
c_param* param_list_draw_params(c_param* p, UINT8 branch_glyph)
{
    param_list_rec& l = param_list;
    param_focus_rec& f = param_focus;
    if (p == nullptr)
        return nullptr;
    const INT32 d = l.depth;
    // Tested before this parameter's lines are added, so a text parameter that begins above the
    // first visible line is not drawn, even if its later lines would reach into view.
    const bool shown = l.drawing && l.line >= l.line_first;

    // Owner of the line: the object whose header p is, else the enclosing one.
    c_obj_ui* header_of = named_obj(p);
    if (header_of) {
        // Runs in pick mode too, and ahead of the flag tests below, which decide on marked, open
        // and shown sub-lines.
        header_of->param_attach();
        header_of->param_update_flags();
        l.owners[d] = header_of;
    } else {
        l.owners[d] = d > 0 ? l.owners[d - 1] : nullptr;
    }
    c_obj_ui* owner = l.owners[d];

    const INT32 lines = param_list_text_lines(p);
    const bool marked = (p->flags & PARAM_MARKED) != 0;
    if (!l.drawing) {
        // A marked parameter counts its detail lines as its own, so a pick on any of them gives
        // that parameter. With a one-line header, marked, targets up to 12 give the header.
        l.pick_count += lines + (marked ? PARAM_LIST_DETAIL_LINES : 0);
        if (l.pick_count >= l.pick_target) {
            f.pick_obj = owner;
            return p;
        }
    }

    // Sub-lines: members, then connections.
    INT32 members = 0;
    c_param* member_first = nullptr;
    const c_param* member_end = nullptr;
    const std::vector<c_connex*>* outs = nullptr;
    const std::vector<c_connex*>* ins = nullptr;
    // At the deepest level nothing is collected, so total stays 0 and the function returns before
    // it would write openers[d + 1] past the array.
    if (d < PARAM_LIST_DEPTH_MAX) {
        if (p->flags & PARAM_OPEN) {
            if (is_group(p)) {
                members = p->get_group_size();
                member_first = p + 1;
                // Never past the end of the array.
                const c_param* last = array_last(p);
                // The group size is cut to what the array still holds: with 10 parameters after
                // the header, a group at index 8 that claims 5 members gets 2.
                if (last && members > last - p)
                    members = static_cast<INT32>(last - p);
            } else if (link_count(p) != 0) {
                members = static_cast<INT32>(link_count(p));
                member_first = p->more->link;
            }
            if (members < 0 || member_first == nullptr)
                members = 0;
            member_end = member_first ? member_first + members : nullptr;
        }
        if (p->get_pos_bits() != 0 && p->more) {
            if (p->flags & PARAM_SHOW_OUTS)
                outs = p->more->outs;
            if (p->flags & PARAM_SHOW_INS)
                ins = p->more->ins;
        }
    }
    // Connections are counted before the null ones and the one leading back to the opener are left
    // out, so a node can have an open glyph with fewer lines under it.
    INT32 total = members + list_size(outs) + list_size(ins);

    const bool node = d < PARAM_LIST_DEPTH_MAX && (is_group(p) || link_count(p) != 0);
    const bool has_connex = p->more && (list_size(p->more->outs) > 0 || list_size(p->more->ins) > 0);
    const bool leaf = !node && !has_connex;
    const bool header_line = p->more && p->more->obj_id != 0;
    const bool last = (p->flags & PARAM_LEVEL_END) != 0;

    l.line += lines;
    const bool focus = p == f.focus_param && owner == f.focus_obj;
    // The lines are already added, so for a three-line text this is the count after its last line.
    if (focus)
        f.focus_line = l.line;

    // Glyph columns.
    char* prefix = l.prefix;
    // The buffer is shared by all depths, so columns not written here keep the branches of the
    // enclosing lines. At depth 3 the reference mark is in column 0, the branch in 2, the node
    // glyph in 3, the state in 4 and the text from 5.
    prefix[0] = static_cast<char>((p->flags & PARAM_REFERENCED) ? param_glyph::Script_ref : param_glyph::Blank);
    if (d >= 1)
        prefix[d - 1] = static_cast<char>(branch_glyph);
    UINT8 node_glyph;
    if (leaf)
        node_glyph = last ? param_glyph::Leaf_last : param_glyph::Leaf;
    else if (header_line)
        node_glyph = total > 0 ? param_glyph::Header_open : param_glyph::Header;
    else if (last)
        node_glyph = total > 0 ? param_glyph::Node_last_open : param_glyph::Node_last;
    else
        node_glyph = total > 0 ? param_glyph::Node_open : param_glyph::Node;
    prefix[d] = static_cast<char>(node_glyph);
    UINT8 state;
    if (p->is_locked())
        state = param_glyph::Locked;
    else if (leaf)
        state = l.state_glyph;
    else
        state = (total > 0 || links_obj(p)) ? static_cast<UINT8>(param_glyph::Opened) : l.state_glyph;
    prefix[d + 1] = static_cast<char>(state);
    // The default state glyph is good for one line: the caller sets it just before the call, and
    // it falls back here so that deeper lines do not inherit it.
    l.state_glyph = param_glyph::State;

    if (shown) {
        draw_line(p, d, owner, node, focus);
        text_new_line();
        if (l.line >= l.line_last)
            return nullptr;
    }

    // Detail lines of a marked parameter.
    if (marked) {
        // The state column becomes a branch for the detail lines, since the state belongs to the
        // parameter's own line.
        prefix[d + 1] = static_cast<char>(param_glyph::Branch);
        const INT32 room = PARAM_LIST_TEXT_SIZE - d - 2;
        for (INT32 k = 0; k < PARAM_LIST_DETAIL_LINES; k++) {
            if (l.drawing && l.line >= l.line_first) {
                detail_sprint(p, k, prefix + d + 2, room < DETAIL_TEXT_SIZE ? room : DETAIL_TEXT_SIZE);
                text_print(prefix);
                text_new_line();
            }
            l.line += 1;
            if (l.line >= l.line_last)
                return nullptr;
        }
        if (l.drawing)
            copy_text(l.name_prev, PARAM_LIST_TEXT_SIZE, prefix + 1);
    }

    if (total <= 0)
        return nullptr;

    // Sub-lines, one depth deeper.
    l.openers[d + 1] = p;
    l.depth = d + 1;
    const c_param* opener = l.openers[d];
    const bool trax_owner = object_is_trax(owner);
    c_param* found = nullptr;
    // Connections come before members, `outs` before `ins`.
    for (INT32 side = 0; side < 2; side++) {
        const std::vector<c_connex*>* list = side == 0 ? outs : ins;
        for (INT32 i = 0; i < list_size(list); i++) {
            c_connex* connex = (*list)[static_cast<size_t>(i)];
            c_param* other = connex ? (side == 0 ? connex->get_src() : connex->get_dst()) : nullptr;
            if (trax_owner)
                l.state_glyph = param_glyph::Trax;
            else
                l.state_glyph = side == 0 ? param_glyph::Locked : param_glyph::State_in;
            // Counted down even when the connection is then left out, so that the count still
            // reaches 0 at the last entry, whose branch ends there.
            total -= 1;
            // Without this test two connected parameters would open each other in turn. Longer
            // loops are not detected here; the depth limit and the last line bound them.
            if (other != opener &&
                sub_line_ends(other, total == 0 ? param_glyph::Blank : param_glyph::Branch, found)) {
                l.depth = d;
                return found;
            }
            // l.depth is already the sub-line's depth, so this clears the stored text at its text
            // column, and the next line there shares no prefix with a connection's line.
            l.name_prev[l.depth + 2] = 0;
        }
    }

    l.state_glyph = param_glyph::State;
    // The branch under p goes on only if p has a later sibling; below a header or the last of a
    // level the column is blank.
    const UINT8 b = (last || header_line) ? param_glyph::Blank : param_glyph::Branch;
    if (shown) {
        prefix[d] = static_cast<char>(b);
        l.name_prev[d] = static_cast<char>(b);
    }
    INT32 remaining = members;
    // The group size includes nested members, which the recursive call has handled or left closed,
    // so they are stepped over here. For five members A, G with two of its own, and B, the walk
    // visits A, G and B while `remaining` goes 5, 4, 3, 1, 0.
    for (c_param* q = member_first; q && q < member_end && remaining > 0 && total > 0; q++) {
        if (sub_line_ends(q, b, found)) {
            l.depth = d;
            return found;
        }
        remaining -= 1;
        total -= 1;
        if (is_group(q)) {
            const INT32 size = q->get_group_size();
            if (size > 0) {
                remaining -= size;
                q += size;
            }
        }
    }
    l.depth = d;
    return nullptr;
}

// Both refusals come before the GL push, so push and pop stay paired. The buffers are cleared
// first, because lines compare themselves with name_prev and inherit columns from prefix.
INT32 param_list_draw(c_obj_ui* obj)
{
    param_list_rec& l = param_list;
    if (obj == nullptr) {
        debug_break("%s() null obj", "param_list_draw");
        return -1;
    }
    c_param* header = obj->get_param_header();
    if (header == nullptr) {
        print_error("%s() null param_header, deleted obj_ui ?", "param_list_draw");
        return -1;
    }
    std::memset(l.name_prev, 0, sizeof l.name_prev);
    std::memset(l.prefix, ' ', sizeof l.prefix - 1);
    l.prefix[sizeof l.prefix - 1] = 0;
    if (param_list_gl_push)
        param_list_gl_push();
    l.state_glyph = object_is_trax(obj) ? param_glyph::Trax : param_glyph::State;
    l.drawing = true;
    // The layout must run before the line count is renewed below: it clamps with the count of the
    // previous draw.
    param_list_layout_begin();
    l.openers[0] = nullptr;
    param_list_draw_params(header, param_glyph::Branch);
    if (param_list_gl_pop)
        param_list_gl_pop();
    l.line_count = l.line;
    return 0;
}

// Counts from 1: the header is reached at 1, and a target of 0 gives it too. The walk ends at the
// last visible line as a draw does, so a target beyond that gives null.
c_param* param_list_pick(c_param* header, INT32 line)
{
    param_list_rec& l = param_list;
    if (header == nullptr)
        return nullptr;
    l.pick_count = 0;
    l.pick_target = line;
    l.drawing = false;
    param_list_layout_begin();
    l.openers[0] = nullptr;
    return param_list_draw_params(header, param_glyph::Branch);
}

// The inverse scales are renewed before anything is drawn. The new line after the status header is
// sent even when no header hook is set.
void param_list_draw_text(c_obj_ui* obj)
{
    param_list_scales_update();
    text_begin();
    if (param_list_status_header)
        param_list_status_header();
    text_new_line();
    param_list_draw(obj);
    text_end();
}

c_param* param_list_param_at_line(INT32 line)
{
    if (line < 0)
        return nullptr;
    return param_list_pick(param_focus.list_header, line);
}

// ---------------------------------------------------------------- parameter text

INT32 param_sprint_text(c_param* p, char* buffer, INT32 size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    if (p == nullptr) {
        buffer[0] = 0;
        return 0;
    }
    const c_param_data* d = p->data;
    INT32 n = c_param::sprint_ui(buffer, size, p->get_name(), d ? d->type : 0, p->storage(), d ? d->options : nullptr);
    if (n < 0)
        n = 0;
    if (n >= size)
        n = size - 1;
    buffer[n] = 0;
    return n;
}

// Besides filling the buffer this may draw a slider or check box at the pen, so it has to be
// called where that control belongs. True means a check box was drawn, or, when no control is
// tried, that the type is Bool or Symbolic.
bool c_param::sprint(c_param* p, char* buffer, INT32 size)
{
    if (p == nullptr || buffer == nullptr || size <= 0) {
        print_null_pointer("c_param::sprint");
        return false;
    }
    bool result = false;
    const c_param_data* d = p->data;
    if (param_list_panel.sliders && p->storage() && d && !p->is_locked()) {
        switch (p->get_kind()) {
        case param_kind::Bool:
            text_check_box(*static_cast<const UINT8*>(p->storage()) != 0);
            result = true;
            break;
        case param_kind::Int32: {
            const FLOAT32 v = static_cast<FLOAT32>(*static_cast<const INT32*>(p->storage()));
            // The position is the value's share of the range: 5 between 0 and 20 gives 0.25, with
            // range 20. An end counts as a bound if it differs from the type's own limit;
            // 2147483520 is the largest float below 2^31.
            text_slider((v - d->min) / (d->max - d->min), to_i32(d->max - d->min), d->min != -2147483648.0f,
                        d->max != 2147483520.0f);
            break;
        }
        case param_kind::UInt32: {
            const FLOAT32 v = static_cast<FLOAT32>(*static_cast<const UINT32*>(p->storage()));
            text_slider((v - d->min) / (d->max - d->min), to_i32(d->max - d->min), d->min != 0.0f,
                        d->max != 4294967296.0f);
            break;
        }
        case param_kind::Fp32:
        case param_kind::Double: {
            const double v = p->get_value_as_double();
            // A NaN has no position, so the slider is left out, but the text is still written
            // below.
            if (std::isnan(v))
                break;
            // The span is taken in double because FLT_MAX - (-FLT_MAX) would overflow to infinity
            // in float; with those ends a value of 0 gives 0.5.
            const double position = (v - d->min) / (static_cast<double>(d->max) - d->min);
            text_slider(static_cast<FLOAT32>(position), 0, d->min != -FLT_MAX, d->max != FLT_MAX);
            break;
        }
        default:
            print_debug("%s() param %s(%s) %s ", "c_param::sprint", p->get_name(), param_type_name(d->type),
                        "have no slider");
            break;
        }
    } else {
        const UINT32 type = p->get_type();
        result = type == param_type::Bool || type == param_type::Symbolic;
    }
    param_sprint_text(p, buffer, size);
    return result;
}
