// Traxs: the trax's parameter table, binding, header, event buffer and data
// file; the trax group's slots, update, drawing and slot files. The per-frame
// computation is in tree/trax_compute.cpp. View thread only.
#include "tree/traxs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <new>

#include "base/fname_stack.h"
#include "base/print.h"
#include "base/spy.h"
#include "draw/shapes.h"
#include "files/env/app_helpers.h"
#include "files/file.h"
#include "files/vfile.h"
#include "gol/core/gol_stack.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "tree/object_links.h"
#include "tree/trax_averager.h"
#include "tree/trax_types.h"
#include "tree/tree_state.h"

c_obj_ui* traxs_app_object = nullptr;
// The destructor of the group held here sets this back to null, so a reader has to allow for null
// at any time.
c_traxs* traxs_global = nullptr;
c_obj_link<c_obj_ui> layers_being_loaded;
c_obj_link<c_obj_ui> module_being_loaded;
c_traxs* (*layers_get_traxs)(c_obj_ui* layers) = nullptr;
c_traxs* (*module_get_traxs)(c_obj_ui* module) = nullptr;
c_obj_link<c_obj_ui> module_current;
bool traxs_focus_on_layers = false;
// Read through the pointer at each c_traxs::update(). While the pointer is null updates run;
// otherwise the bool it points to decides.
const bool* traxs_update_allowed_ref = nullptr;
const FLOAT32* trax_time_ref = nullptr;
// These two hold the offsets given to the last group that was updated, whichever group that was.
// Each group also keeps its own pair, and make_description() shows that one.
INT32 traxs_midi_channel_offset = 0;
INT32 traxs_midi_control_offset = 0;

// While this is null, param_action() still moves the focus but reports the Open action as not
// handled.
INT32 (*trax_type_menu_show)() = nullptr;

namespace {

constexpr FLOAT32 L = 3.4028235e38f;
// The position in this list is the value of Output: 0 records, 5 gives the plain function, 9 is
// the input. The labels in make_description() follow the same order, and record_end() and
// make_net_receiver() write 5, so an entry can't be moved without changing them.
const char* const trax_output_names[] = {"RECORDER_FN", "FN_THRESHOLD", "FN_TRIGGER_UP_AND_DOWN", "FN_TRIGGER_DOWN",
                                         "FN_TRIGGER_UP", "FN", "MIN", "MIDDLE", "MAX", "IN"};
const char* const trax_limit_names[] = {"No", "CLAMP", "WRAP", "BOUNCE", "ABSOLUTE", "ABSOLUTE_THEN_CLAMP",
                                        "ABSOLUTE_THEN_WRAP", "ABSOLUTE_THEN_BOUNCE"};
const char* const trax_selector_names[] = {"No", "X", "Y", "Z", "-X", "-Y", "-Z"};
// The position is the value of net_out. Entry 3 is the only one make_net_receiver() acts on, and
// net_labels in make_description() is indexed the same way.
const char* const trax_net_out_names[] = {"No", "Send", "Receive", "Master send Slave receive"};
const char* const trax_implicit_names[] = {"Implicit"};
const char* const trax_max_out_names[] = {"No", "Send"};
const char* const trax_draw_names[] = {"OFF", "FILTERED", "RAW", "ALL"};
const char* const trax_format_texts[] = {"%.2f", "%.2f"};

// The rows file is expanded twice, here for the constant table and in param_bind() for the value
// storage. This expansion drops `field`, and it swaps two columns: a row gives inactive before
// default, while c_param_def takes default first.
#define TRAX_ROW(type, name, inactive, def, min, max, options, field) \
    {static_cast<INT32>(type), name, def, inactive, min, max, nullptr, options},
#define TRAX_GROUP(name, member_count) \
    {static_cast<INT32>(param_type::Group_closed | PARAM_TYPE_NOT_SAVED), name, member_count, 0, 0, 0},
const c_param_def trax_defs[] = {
#include "tree/trax_rows.h"
};
#undef TRAX_ROW
#undef TRAX_GROUP
constexpr INT32 TRAX_DEFS_NB = static_cast<INT32>(sizeof trax_defs / sizeof trax_defs[0]);
// param_bind() and trax_row_of() rely on table positions, so a row added to or removed from the
// rows file has to be matched here on purpose.
static_assert(TRAX_DEFS_NB == 64);

// The row of the table of that name, -1 when none.
INT32 trax_row_of(C_PCHAR name)
{
    // The match is exact, case and punctuation included, and the first row of that name wins.
    for (INT32 r = 0; r < TRAX_DEFS_NB; r++)
        if (std::strcmp(trax_defs[r].name.c_str(), name) == 0)
            return r;
    return -1;
}

// The object of an id when it is still the live object of its table slot.
c_obj_ui* obj_of_id(UINT32 id)
{
    // Slots keep ids and not pointers. Once a trax is deleted, even from outside its group, its id
    // is no longer live and the slot reads as empty instead of giving a dangling pointer.
    return obj_id_is_live(id) ? obj_table_get_id(id) : nullptr;
}

}  // namespace

bool is_trax(const c_obj_ui* obj)
{
    // The table must hold this very pointer at the index taken from the id, and the id must still
    // be live. An object that is not registered there, or whose slot now belongs to another, is
    // refused before its factory is looked at.
    if (obj == nullptr || obj_table_get(obj->_id & OBJ_INDEX_MASK) != obj || !obj_id_is_live(obj->_id))
        return false;
    // Exact comparison: an object made by a factory derived from this one would not count as a
    // trax.
    return obj->_factory == c_trax::get_factory();
}

// ---------------------------------------------------------------- c_trax

c_factory_base* c_trax::get_factory()
{
    // Built at the first call, so the parent factory is ready whatever order the program's static
    // objects are initialised in.
    static c_factory<c_trax> factory("trax", c_obj_ui::get_factory(), "Trax", "trax", nullptr);
    return &factory;
}

c_trax::c_trax(c_factory_base* factory) : c_obj_ui(factory)
{
    tree_object_links_plug();
    // A new trax computes and draws nothing until it is made active.
    _active = 0;
    param_init_with(trax_defs, TRAX_DEFS_NB);
}

c_trax::~c_trax()
{
    delete[] events;
    delete flux;
    delete history;
    events = nullptr;
    flux = nullptr;
    history = nullptr;
}

void c_trax::param_bind()
{
    // With fewer rows than the table, the walk below would run past the end of the parameters, so
    // nothing is bound at all.
    if (_params.nb < TRAX_DEFS_NB)
        return;
    // k advances once per line of the rows file, group rows included, and so stays in step with
    // trax_defs. Group rows carry no value and get null. The pointers lead to this object's own
    // fields, which is what lets param_action() recognise a row by address.
    INT32 k = 0;
#define TRAX_ROW(type, name, inactive, def, min, max, options, field) _params.get_param(k++)->value = (field);
#define TRAX_GROUP(name, member_count) _params.get_param(k++)->value = nullptr;
#include "tree/trax_rows.h"
#undef TRAX_ROW
#undef TRAX_GROUP
}

void c_trax::param_attach()
{
    param_bind();
}

void c_trax::param_init_done()
{
    // Brings the working state back to its start: recording stops and both the history and the
    // flux are dropped. The event buffer is kept.
    recording = false;
    delete history;
    delete flux;
    history = nullptr;
    flux = nullptr;
    raw_last[0] = raw_last[1] = raw_last[2] = 0;
    // -1 equals no type number, so the tests for type 1 in rewind() and save_do_after() fail until
    // the cached type is set again.
    type_cached = -1;
}

void c_trax::update()
{
    if (_active)
        compute_fn_1d();
}

void c_trax::draw_cell(FLOAT32 size)
{
    // A flat square tile centred on the origin: for size 20, half is 10 and thin is 1, giving a
    // box of 20 by 2 by 20.
    const FLOAT32 half = size / 2, thin = size / 20;
    draw_box(-half, -thin, -half, half, thin, half);
}

void c_trax::draw()
{
    if (!_active || history == nullptr || draw_mode <= 0)
        return;
    history->fixed = draw_fixed;
    GOL::set_line_width(draw_line_size);
    // Scales the range Min to Max to a height of draw_factor: with Min 0, Max 4 and a factor of 2
    // the scale is 0.5. Equal limits would divide by zero, so they take a fixed scale.
    const FLOAT32 scale = Max != Min ? draw_factor / (Max - Min) : 0.9999f;
    const FLOAT32 colour[4] = {draw_red, draw_green, draw_blue, draw_alpha};
    history->draw(scale, draw_mode, colour);
}

bool c_trax::param_action(c_param* param, INT32 code)
{
    // The type row is recognised by the address of its storage, which holds only after
    // param_bind(). Every other row and action is left to the caller by returning false.
    if (code != param_action::Open || param == nullptr || param->value != &Fn)
        return false;
    param_focus_set(this, param);
    // The menu gives its root id, so a result of 0 means that nothing was shown and the action
    // counts as not handled.
    return trax_type_menu_show != nullptr && trax_type_menu_show() > 0;
}

void c_trax::set_slot(INT32 slot, C_PCHAR prefix)
{
    // Set before the header test, so the slot number is right even for a trax without a header.
    // make_net_receiver() reads it.
    index = slot;
    c_param* header = get_param_header();
    if (header == nullptr)
        return;
    // Slot 4 with prefix "ABC" gives "ABCT05  None  ": the number shown counts from 1. These 14
    // characters are the fixed part that update_param_header() rewrites, and the interface name is
    // "ABCT05".
    o_str name;
    name.clear();
    for (int k = 0; k < 3 && prefix && prefix[k]; k++)
        name.add_char(prefix[k]);
    name.add_char('T');
    name.add_digits(slot + 1, 2);
    name.add("  None  ");
    header->set_name(name.c_str());
    // The interface name is the header name's first six characters; a trax
    // placed again in the same slot (made by the group, then loaded from its
    // file) already has it.
    o_str label;
    label.set_n(name.c_str(), name.len < 6 ? name.len : 6, 1);
    if (_name_ui == nullptr || std::strcmp(_name_ui->c_str(), label.c_str()) != 0)
        set_name_ui(label.c_str());
}

void c_trax::update_param_header()
{
    c_param* header = get_param_header();
    if (header == nullptr) {
        ::print_error("%s() get_param_header() return nullptr, should not happen", "c_trax::update_param_header");
        return;
    }
    // The names read backwards here: `ins` lists the connections through which this trax drives a
    // parameter, `outs` those that feed it. get_input() and unplug_all() use them in the same
    // sense.
    const std::vector<c_connex*>* drives = header->more ? header->more->ins : nullptr;
    const std::vector<c_connex*>* feeds = header->more ? header->more->outs : nullptr;
    const INT32 n_out = drives ? static_cast<INT32>(drives->size()) : 0;
    const INT32 n_in = feeds ? static_cast<INT32>(feeds->size()) : 0;
    // The header mirrors the first driven parameter: its value storage and,
    // in a private copy of the header's description, its type and numbers.
    // The storage is the driven row's at each use (that row's own field or
    // what its holder gives now), found through the row's object.
    c_connex* first = n_out ? drives->front() : nullptr;
    const c_param* first_param = first ? first->param : nullptr;
    c_obj_ui* first_obj = first_param ? first_param->get_obj() : nullptr;
    // Checks that the header is still tied to the right row: same kind of link, same object, same
    // row id. An unchanged first connection is not enough, since the binding itself can have been
    // lost or replaced meanwhile.
    const bool bound_there = first_param && header->get_site_kind() == &param_site_row &&
                             header->get_value_holder() == first_obj && header->get_site_key() == first_param->get_id();
    // Rebinding happens only on a change, as this runs at each refresh. When the last driven
    // parameter goes, `first` turns null, differs from first_driven, and the header is emptied
    // below.
    if (first != first_driven || (first_param && !bound_there)) {
        first_driven = first;
        const c_param* driven = first_param;
        if (driven && driven->data) {
            // With a known owner the row is linked by object and id, so its storage is looked up
            // at each use. Without one, only the present storage pointer can be taken.
            if (first_obj)
                header->bind_row_of(first_obj, driven->get_id());
            else
                header->value = driven->value;
            // The header needs its own description before the type, numbers and options are
            // written into it. Otherwise the change would reach whatever else uses the same
            // description.
            header->set_data_owner();
            header->set_type(driven->get_type());
            header->set_def_ina_min_max(driven->data->def, driven->data->ina, driven->data->min, driven->data->max);
            if (header->data)
                header->data->options = driven->data->options;
        } else {
            // Nothing is driven, or the driven row has no description: the header loses its
            // storage and its type, and refuse_place_holder() then treats it as a row without
            // data.
            header->bind_value_in(nullptr, nullptr);
            header->set_type(param_type::None);
            if (header->data && (header->flags & PARAM_OWN_DATA))
                header->data->options = nullptr;
        }
    }
    C_PCHAR current = header->get_name();
    o_str name;
    name.clear();
    // The header name has fixed columns: 0 to 6 the slot name and a space, 7 to 9 the feeding
    // count, 10 to 12 the driven count, 13 one character kept from the old name, then the
    // description. With two feeds and one driven parameter "ABCT05" becomes "ABCT05 i02o01 " plus
    // the description. A count of zero leaves three spaces, so the columns don't move.
    for (int k = 0; k < 7 && current[k]; k++)
        name.add_char(current[k]);
    while (name.len < 7)
        name.add_char(' ');
    if (n_in) {
        name.add_char('i');
        name.add_digits(n_in, 2);
    } else {
        name.add("   ");
    }
    if (n_out) {
        name.add_char('o');
        name.add_digits(n_out, 2);
    } else {
        name.add("   ");
    }
    // Carried over from the present name, and a space when that name is too short to have this
    // column.
    name.add_char(current[0] && std::strlen(current) > 13 ? current[13] : ' ');
    o_str description;
    make_description(description);
    name.add(description.c_str());
    header->set_name(name.c_str());
}

void c_trax::param_update_flags()
{
    update_param_header();
    // The What... row shows the description, control characters dropped.
    static const INT32 what = trax_row_of("What...");
    if (c_param* p = what >= 0 && what < _params.nb ? _params.get_param(what) : nullptr) {
        o_str description;
        make_description(description);
        if (description.data)
            tree_drop_controls(description.data);
        p->set_comment(description.c_str());
    }
}

void c_trax::make_description(o_str& out) const
{
    static const char* const net_labels[] = {"", "S ", "R ", "MS "};
    static const char* const output_labels[] = {"RECORDER ", "THRESHOLD ", "TRIG_UP_DOWN ", "TRIG_DOWN ", "TRIG_UP ",
                                                "",          "MIN ",       "MIDDLE ",       "MAX ",       "IN "};
    // The text is built left to right: network label, output label, then the type name with just
    // the settings that type uses. With net_out 1, Output 6, a type 48 and Freq 2.5 it reads "S
    // MIN name(2.5)". Output 5 adds no label, being the plain case.
    out.clear();
    if (net_out >= 1 && net_out <= 3)
        out.add(net_labels[net_out]);
    if (Output > 9)
        out.add("Bad output_type ask Wux ");
    else if (Output >= 0)
        out.add(output_labels[Output]);
    // A type number outside the table gives an empty name, never null, so the formats below can
    // use it directly.
    C_PCHAR n = trax_type_name(Fn);
    const INT32 f = Fn;
    auto in = [f](std::initializer_list<INT32> list) {
        for (INT32 x : list)
            if (x == f)
                return true;
        return false;
    };
    auto range = [f](INT32 a, INT32 b) { return f >= a && f <= b; };
    char text[512];
    // The first branch that matches wins, and a type in no list shows its bare name, so a new type
    // with settings needs an entry here. Some branches convert the number: 91, 97, 212 and 213
    // show it counted from 0, and 103 to 105 show a letter, where 1 + 64 is 'A' and 26 + 64 is
    // 'Z'. Name is cut at 256 characters to leave room for the rest.
    if (f == 21 || range(48, 53) || in({58, 59}) || range(149, 154) || range(165, 170))
        std::snprintf(text, sizeof text, "%s(%g)", n, Freq);
    else if (range(54, 57) || range(129, 133) || range(137, 141) || in({171, 172}))
        std::snprintf(text, sizeof text, "%s(%g,%g)", n, Freq, Phase);
    else if (in({41, 76, 77, 78, 107, 144, 145, 146, 197, 199, 225, 226}))
        std::snprintf(text, sizeof text, "%s(%d)", n, Control_id);
    else if (in({212, 213}))
        std::snprintf(text, sizeof text, "%s(%d)", n, Control_id - 1);
    else if (in({79, 80, 81, 116}))
        std::snprintf(text, sizeof text, "%s(%d)", n, Channel);
    else if (in({91, 97}))
        std::snprintf(text, sizeof text, "%s(%d)", n, Channel - 1);
    else if (range(82, 84))
        std::snprintf(text, sizeof text, "%s(%d,%d)", n, Control_id, Control_id_bis);
    else if (range(85, 90))
        std::snprintf(text, sizeof text, "%s(%d,%d,%g)", n, Control_id, Control_id_bis, Freq);
    else if (in({63, 64, 117, 118, 193, 194}))
        std::snprintf(text, sizeof text, "%s(%d,%d,%d)", n, Channel, Control_id, Control_id_bis);
    else if (f == 119)
        std::snprintf(text, sizeof text, "%s(%d,%d,%d,%g)", n, Channel, Control_id, Control_id_bis, Freq);
    else if (f == 183)
        std::snprintf(text, sizeof text, "%s(%d,%d,%d,%d)", n, Channel, Control_id, Channel_bis, Control_id_bis);
    else if (in({67, 93, 96, 147, 195, 196}) || range(69, 75) || range(200, 209) || range(216, 222))
        std::snprintf(text, sizeof text, "%s( mocap=%d, node=%d )", n, Channel, Control_id);
    else if (f == 68)
        std::snprintf(text, sizeof text, "%s( %d, %.256s )", n, Channel, Name.c_str());
    else if (in({65, 66, 180}))
        std::snprintf(text, sizeof text, "%s \"%.256s\"", n, Name.c_str());
    else if (in({157, 158}))
        std::snprintf(text, sizeof text, "%s(%.256s)", n, Name.c_str());
    else if (f == 105)
        std::snprintf(text, sizeof text, "%s(%c)", n, static_cast<char>(Control_id + 64));
    else if (in({103, 104}))
        std::snprintf(text, sizeof text, "%s(%c-%c)", n, static_cast<char>(Control_id + 64),
                      static_cast<char>(Control_id_bis + 64));
    else if (in({92, 94, 95})) {
        char a[32], b[32];
        // The offsets are the ones the group received at its last update. They are shown apart
        // from the trax's own numbers: offset 16 and Channel 3 read "16+3", while a zero offset,
        // or no group, leaves just "3".
        const INT32 co = group ? group->midi_channel_offset : 0, ko = group ? group->midi_control_offset : 0;
        if (co)
            std::snprintf(a, sizeof a, "%d+%d", co, Channel);
        else
            std::snprintf(a, sizeof a, "%d", Channel);
        if (ko)
            std::snprintf(b, sizeof b, "%d+%d", ko, Control_id);
        else
            std::snprintf(b, sizeof b, "%d", Control_id);
        std::snprintf(text, sizeof text, "%s(%s,%s)", n, a, b);
    } else {
        std::snprintf(text, sizeof text, "%s", n);
    }
    out.add(text);
}

c_param* c_trax::get_input(INT32 k) const
{
    // Gives the k-th feed that takes part, counting from 0, and null past the last one, which is
    // how get_input_nb() finds the end.
    c_param* header = get_param_header();
    const std::vector<c_connex*>* list = header && header->more ? header->more->outs : nullptr;
    if (list == nullptr)
        return nullptr;
    INT32 entry = 0;
    for (c_connex* c : *list) {
        // in_active is indexed by position in the connection list and not by k, so `entry`
        // advances for skipped feeds too. With three feeds and in_active[1] off, k = 1 gives the
        // third feed and k = 2 gives null. Feeds from the ninth on have no switch and always take
        // part.
        const bool takes_part = entry >= 8 || in_active[entry];
        entry++;
        if (!takes_part || c == nullptr)
            continue;
        c_param* p = nullptr;
        // Two kinds of connection can feed a trax. With to_param 0 a parameter feeds it, and that
        // parameter is the source. With to_param 1 another trax drives this one's header, and the
        // source is that other trax's header.
        if (c->to_param == 0 && c->trax == this)
            p = c->param;
        else if (c->to_param == 1 && c->param == header && c->trax)
            p = c->trax->get_param_header();
        if (p == nullptr)
            continue;
        if (k-- == 0)
            return p;
    }
    return nullptr;
}

INT32 c_trax::get_input_nb() const
{
    // Each step scans the list again from its start, and feeds that are switched off are not
    // counted.
    INT32 n = 0;
    while (get_input(n))
        n++;
    return n;
}

void c_trax::make_midi_controller(INT32 channel, INT32 control)
{
    Fn = 92;
    Channel = channel;
    Control_id = control;
    set_active(true);
}

void c_trax::make_net_receiver()
{
    // Only a trax set to "Master send Slave receive" is turned into a receiver; any other keeps
    // its settings.
    if (net_out != 3)
        return;
    Fn = 98;
    Min = 0;
    Max = 1;
    Output = 5;
    // A trax with its own network id uses it for both numbers. The others share channel 128 and
    // are told apart by slot, so slot index 4 receives (128, 5). `index` must therefore be set
    // first, as load_do_after() does through set_slot().
    if (net_channel_id >= 1) {
        Channel = Control_id = net_channel_id;
    } else {
        Channel = 128;
        Control_id = index + 1;
    }
}

// ---------------------------------------------------------------- events and data file

bool c_trax::events_alloc()
{
    // The buffer is allocated once, at full size, and kept with its contents at later calls. When
    // memory runs out the result is false and no exception is thrown.
    if (events == nullptr) {
        events = new (std::nothrow) trax_event[EVENTS_NB];
        events_cursor = 0;
        events_nb = 0;
    }
    return events != nullptr;
}

void c_trax::record_start()
{
    recording = true;
    // Drops what was recorded before by resetting the count; the buffer itself stays.
    events_nb = 0;
}

void c_trax::rewind(bool start)
{
    // Only a recorder, or a trax whose cached type is 1 and so plays recorded events, has anything
    // to rewind.
    if (Output != 0 && type_cached != 1)
        return;
    events_cursor = 0;
    // The output takes the first event's value at once. This has to come before record_start(),
    // which sets the count to zero.
    if (events && events_nb > 0)
        out_0 = events[0].value;
    if (start && Output == 0)
        record_start();
}

void c_trax::record_end()
{
    // Closes the recording with one more event that holds the last value for 10000 time units:
    // after {12, 0.5} comes {10012, 0.5}. This needs a recorded event to copy and a free entry to
    // put it in. The trax then leaves recorder mode and plays what it recorded.
    if (Output == 0 && recording && events && events_nb > 0 && events_nb < EVENTS_NB) {
        const trax_event last = events[events_nb - 1];
        events[events_nb] = {last.time + 10000.f, last.value};
        events_nb++;
        Output = 5;
        type_cached = 1;
    }
    recording = false;
}

void c_trax::record_stop()
{
    record_end();
    // Playing starts again from the first event.
    events_cursor = 0;
}

namespace {

// Reads number pairs from the text into the pairs, at most max, as the
// file reader's "%lf %lf\n" does; gives how many were read. Stops at the
// first pair that does not give two numbers.
INT32 read_pairs(C_PCHAR text, trax_event* pairs, INT32 max)
{
    // The text must end with a zero. strtod skips line ends like spaces, so pairs need not be one
    // to a line. "0 1 2 3 4" gives two pairs, and the lone 4 is dropped.
    INT32 nb = 0;
    while (nb < max) {
        char* end = nullptr;
        const double t = std::strtod(text, &end);
        if (end == text)
            break;
        text = end;
        const double v = std::strtod(text, &end);
        if (end == text)
            break;
        text = end;
        pairs[nb++] = {static_cast<FLOAT32>(t), static_cast<FLOAT32>(v)};
    }
    return nb;
}

}  // namespace

INT32 c_trax::load_data(C_PCHAR fname)
{
    // Comes before the name is pushed, so this early return has nothing to pop.
    if (!events_alloc()) {
        print_error("No data allocated to load from file %s", fname);
        return -1;
    }
    // Borrowed from the name stack: each path from here on has to reach the single pop at the end,
    // so failures set `result` and don't return.
    o_str* name = fname_stack_push(fname);
    name->add(".data");
    INT32 result = 0;
    // In a bundle the file is its entry; on disk a ".nil" name is none.
    if (vfile_on) {
        const vfile_entry* entry = c_file::vfile_find(name->c_str());
        // An entry without data leaves the events as they were and is no error, the same as a file
        // that is absent from disk.
        if (entry->data) {
            events_nb = read_pairs(entry->data, events, EVENTS_NB);
            events_cursor = 0;
        }
    } else if (c_file::is_exist(name->c_str())) {
        FILE* file = c_file::FOPEN(*name, "rt");
        if (file == nullptr) {
            print_error("Can't open file %s", name->c_str());
            // A file that exists but can't be opened empties the events, so that old ones are not
            // played in its place.
            events_nb = 0;
            result = -1;
        } else {
            events_nb = 0;
            double t = 0, v = 0;
            // The room is tested before reading, so the buffer can't overflow and further pairs
            // are ignored. Reading ends at the first pair that is not two numbers.
            while (events_nb < EVENTS_NB && std::fscanf(file, "%lf %lf\n", &t, &v) == 2)
                events[events_nb++] = {static_cast<FLOAT32>(t), static_cast<FLOAT32>(v)};
            c_file::FCLOSE(file);
            events_cursor = 0;
        }
    }
    fname_stack_pop();
    return result;
}

INT32 c_trax::save_data(C_PCHAR fname)
{
    if (events == nullptr) {
        print_error("No data allocated to save to file %s", fname);
        return -1;
    }
    o_str* name = fname_stack_push(fname);
    name->add(".data");
    INT32 result = 0;
    // Into the bundle being written when there is one.
    FILE* file = c_file::FOPEN(*name, "wt");
    if (file == nullptr) {
        print_error("Can't open file %s", name->c_str());
        result = -1;
    } else {
        // "%f" writes six decimals, so a value such as 0.0000004 comes back as 0.
        for (INT32 i = 0; i < events_nb; i++)
            std::fprintf(file, "%f %f\n", static_cast<double>(events[i].time), static_cast<double>(events[i].value));
        // The status of the close counts as well: a save is good only if the file also closes
        // properly.
        if (c_file::FCLOSE(file) != QVK_OK)
            result = -1;
    }
    fname_stack_pop();
    return result;
}

INT32 c_trax::load_do_after(C_PCHAR fname)
{
    // Only type 1 has an event file, named after the trax's file with ".data" added. For the other
    // types there is nothing to load, which counts as success.
    if (Fn == 1)
        return load_data(fname);
    return 0;
}

INT32 c_trax::save_do_after(C_PCHAR fname)
{
    // A trax without events writes no file, and that is not an error.
    if (type_cached == 1 && events && events_nb > 0)
        return save_data(fname);
    return 0;
}

// ---------------------------------------------------------------- c_traxs

c_factory_base* c_traxs::get_factory()
{
    static c_factory<c_traxs> factory("traxs", c_obj_ui::get_factory(), "Traxs", "traxs", nullptr);
    return &factory;
}

c_traxs::c_traxs(C_PCHAR name, INT32 count, c_factory_base* factory) : c_obj_ui(factory)
{
    // The objects see the traxs from the first group on.
    tree_object_links_plug();
    set_name_ui(name ? name : "");
    // A group made without a count gets its slots and rows by set_nb.
    set_nb(count > 0 ? count : 0);
}

void c_traxs::set_nb(INT32 n)
{
    if (n == get_nb() || n < 0)
        return;
    // One row per slot, "T01" ..., of no type, neither saved nor reset; the
    // table grows to the largest count asked so far.
    static std::vector<c_param_def> rows;
    // The row table is shared by all groups and only ever grows: with 3 rows and n = 5, "T04" and
    // "T05" are added. It is extended before the group is touched, so running out of memory leaves
    // the slots as they were.
    try {
        while (static_cast<INT32>(rows.size()) < n) {
            o_str row_name;
            row_name.set("T");
            row_name.add_digits(static_cast<INT32>(rows.size()) + 1, 2);
            rows.emplace_back(static_cast<INT32>(param_type::None | PARAM_TYPE_NOT_SAVED), row_name.c_str(), 0, 0, 0,
                              0);
        }
    } catch (const std::bad_alloc&) {
        box_error("Can't allocate params for c_traxs");
        return;
    }
    // Id 0 marks an empty slot. No trax is made here; get() makes each one when it is first asked
    // for.
    if (_trax_ids.empty())
        _trax_ids.assign(static_cast<size_t>(n), 0);
    else
        ::print_error("%s() set_nb should not be called this way for now", "c_obj_ui_array_pt<class c_trax>::set_nb");
    param_init_with(n > 0 ? rows.data() : nullptr, n);
}

c_traxs::~c_traxs()
{
    if (traxs_global == this)
        traxs_global = nullptr;
    for (UINT32& id : _trax_ids) {
        // The slot is emptied before the delete, so code run by the trax's destruction can't find
        // the dying object through this group.
        c_obj_ui* trax = obj_of_id(id);
        id = 0;
        if (trax == nullptr)
            continue;
        // The trax leaves the branch table itself while detaching is on.
        delete trax;
    }
}

void c_traxs::make_trax_name(o_str& out, INT32 i) const
{
    // A label starting with "LAY" gives "LAYT01  None  " for i = 0. With a three-letter prefix the
    // digits sit at positions 4 and 5, where swap() rewrites them.
    C_PCHAR group = get_label();
    out.clear();
    for (int k = 0; k < 3 && group[k]; k++)
        out.add_char(group[k]);
    out.add_char('T');
    out.add_digits(i + 1, 2);
    out.add("  None  ");
}

c_trax* c_traxs::find(INT32 i) const
{
    if (i < 0 || i >= get_nb()) {
        ::print_error("Index out of range, can't get trax %d", i);
        return nullptr;
    }
    // Unlike get(), this never makes a trax: null means an empty slot as well as a bad index.
    return static_cast<c_trax*>(obj_of_id(_trax_ids[static_cast<size_t>(i)]));
}

c_trax* c_traxs::get(INT32 i)
{
    if (i < 0 || i >= get_nb()) {
        box_error("Index out of range, can't get trax %d", i);
        return nullptr;
    }
    // Returns the slot's live trax, or makes one. A slot whose trax was deleted elsewhere counts
    // as empty and is filled again.
    c_trax* trax = static_cast<c_trax*>(obj_of_id(_trax_ids[static_cast<size_t>(i)]));
    if (trax)
        return trax;
    trax = obj_new<c_trax>(this);
    if (trax == nullptr)
        return nullptr;
    _trax_ids[static_cast<size_t>(i)] = trax->_id;
    trax->group = this;
    o_str name;
    make_trax_name(name, i);
    // Keeps just the three-letter prefix, as set_slot() adds the "T", the digits and the rest
    // itself. The end mark is needed because c_str() readers don't look at len.
    name.len = name.len > 3 ? 3 : name.len;
    name.data[name.len] = 0;
    trax->set_slot(i, name.c_str());
    return trax;
}

void c_traxs::unplug_all()
{
    // Only what the traxs drive is disconnected; what feeds them stays plugged. delete_all() takes
    // care of the feeds.
    for (INT32 i = 0; i < get_nb(); i++) {
        c_trax* trax = find(i);
        if (trax == nullptr)
            continue;
        // The connections leaving a trax's header are those it drives.
        trax->unplug_all_ins();
    }
}

void c_traxs::update(INT32 channel_offset, INT32 control_offset)
{
    // When updates are held, the offsets keep their earlier values too.
    if (traxs_update_allowed_ref && !*traxs_update_allowed_ref)
        return;
    const spy_range_scope range("traxs::update", 0xFF40A0FFu);
    // Stored before the loop so that the traxs updated below see the offsets of this call.
    midi_channel_offset = channel_offset;
    midi_control_offset = control_offset;
    traxs_midi_channel_offset = channel_offset;
    traxs_midi_control_offset = control_offset;
    for (UINT32 id : _trax_ids)
        if (c_obj_ui* trax = obj_of_id(id))
            trax->update();
}

void c_traxs::draw()
{
    for (UINT32 id : _trax_ids)
        if (c_obj_ui* trax = obj_of_id(id))
            trax->draw();
}

void c_traxs::draw_cell(FLOAT32 size)
{
    draw_cube(size);
}

void c_traxs::param_update_flags()
{
    for (INT32 s = 0; s < get_nb() && s < _params.nb; s++) {
        c_trax* trax = static_cast<c_trax*>(obj_of_id(_trax_ids[static_cast<size_t>(s)]));
        c_param* row = _params.get_param(s);
        // The trax refreshes its header first, since the row below copies the header's name and
        // type. In the other order the row would lag one refresh behind.
        if (trax)
            trax->param_update_flags();
        if (row == nullptr)
            continue;
        // The row shows the trax: the header's name and type in a private
        // description, its connection lists and its value storage, all
        // through links that give the row its own back when the trax goes.
        const c_param* header = trax ? trax->get_param_header() : nullptr;
        if (header) {
            row->set_name(header->get_name());
            row->set_type(header->get_type());
            // The type's names go with it, as on the header.
            if (row->data && header->data && (row->flags & PARAM_OWN_DATA))
                row->data->options = header->data->options;
            row->show_connex_of(trax);
            // The header's storage at each use, whatever it mirrors then.
            row->bind_row_of(trax, 0);
        } else {
            // An empty slot gets back its bare name, such as "T03" for s = 2, with no type,
            // connections or storage.
            o_str name("T");
            name.add_digits(s + 1, 2);
            row->set_name(name.c_str());
            row->set_type(param_type::None);
            if (row->data && (row->flags & PARAM_OWN_DATA))
                row->data->options = nullptr;
            row->show_connex_of(nullptr);
            row->bind_value_in(nullptr, nullptr);
        }
        // The rows only mirror the traxs, which are saved to their own slot files by
        // save_do_after().
        row->set_saved(false);
        row->attach_obj(trax);
    }
}

void c_traxs::make_slot_fname(o_str& out, C_PCHAR group_fname, INT32 s) const
{
    out.set(group_fname ? group_fname : "");
    // "show/main.traxs" with s = 0 gives "show/main.01.trax". The search runs from the end and
    // stops at a folder separator, so the dot in "show.v2/main" is not taken for an extension.
    INT32 dot = -1;
    for (INT32 i = out.len - 1; i > 0; i--) {
        const char c = out.data[i];
        if (c == '/' || c == '\\')
            break;
        if (c == '.') {
            dot = i;
            break;
        }
    }
    // A dot that starts the file name is part of the name: "show/.main" gives
    // "show/.main.01.trax".
    if (dot > 0 && out.data[dot - 1] != '/' && out.data[dot - 1] != '\\') {
        out.data[dot] = 0;
        out.len = dot;
        out.line_count = -1;
    }
    out.add_char('.');
    out.add_digits(s + 1, 2);
    out.add(".trax");
}

INT32 c_traxs::load_do_before(C_PCHAR)
{
    return 0;
}

INT32 c_traxs::save_do_before(C_PCHAR)
{
    return 0;
}

INT32 c_traxs::load_do_after(C_PCHAR fname)
{
    o_str name;
    o_str prefix;
    // The prefix is the same for every slot, so it is cut once from the name of slot 0.
    make_trax_name(prefix, 0);
    prefix.len = prefix.len > 3 ? 3 : prefix.len;
    prefix.data[prefix.len] = 0;
    for (INT32 s = 0; s < get_nb(); s++) {
        make_slot_fname(name, fname, s);
        // Tested before get(), so slots without a file get no trax, and a trax already in such a
        // slot is left alone.
        if (!c_file::is_exist(name.c_str()))
            continue;
        // Has to be read before get(), which fills the slot and would hide that it was empty.
        const bool made = obj_of_id(_trax_ids[static_cast<size_t>(s)]) == nullptr;
        c_trax* trax = get(s);
        if (trax == nullptr)
            continue;
        // A trax that fails to load is removed, even one that was in the slot beforehand. Its slot
        // is emptied first, and loading goes on with the next slot.
        if (trax->load_from_existing_file(name.c_str()) < 0) {
            ::print_error("Error loading %s, deleting object", name.c_str());
            _trax_ids[static_cast<size_t>(s)] = 0;
            delete trax;
            continue;
        }
        // A trax made by the load is located by its file's pure name alone.
        if (made && name.len > 0) {
            const o_str folder;
            o_str pure;
            pure.set_fname_pure(name);
            obj_set_file(trax, &folder, &pure);
        }
        // Sets the index and the header name again after the load, so they match this slot
        // whatever the file held. It must precede make_net_receiver(), which derives its number
        // from the index.
        trax->set_slot(s, prefix.c_str());
        // A trax loaded on a machine that follows the master receives what
        // the master's trax of the same slot sends (the slot may already
        // hold the trax, made by a reference read before the group's files).
        if (trax_net_exists && trax_net_exists() && !(trax_net_is_master && trax_net_is_master()))
            trax->make_net_receiver();
    }
    return 0;
}

INT32 c_traxs::save_do_after(C_PCHAR fname)
{
    // The file of a slot that holds no trax is removed (outside a bundle,
    // which is written whole), so that a deleted trax does not come back.
    o_str name;
    for (INT32 s = 0; s < get_nb(); s++) {
        make_slot_fname(name, fname, s);
        if (c_trax* trax = static_cast<c_trax*>(obj_of_id(_trax_ids[static_cast<size_t>(s)])))
            trax->save_to_this_file(name.c_str());
        else if (!vfile_on && c_file::is_exist_low(name.c_str()))
            std::remove(name.c_str());
    }
    return 0;
}

// ---------------------------------------------------------------- plugging

namespace {

bool refuse_place_holder(c_traxs* group, c_param* p)
{
    // A null parameter counts as having no type, so it is refused here with the same message.
    const UINT32 type = p ? p->get_type() : static_cast<UINT32>(param_type::None);
    if (type == param_type::None || type == param_type::Group || type == param_type::Group_closed) {
        group->box_error("This is a place holder, not a real param.\nCan't plug in or out here, there is no data.");
        return true;
    }
    return false;
}

bool refuse_locked(c_traxs* group, c_param* p)
{
    // p must not be null, so refuse_place_holder() has to be asked first.
    if (!p->is_locked())
        return false;
    group->box_error("Param %.128s is locked so a trax can't change it, Quorvel will not plug Out a trax here.",
                     p->get_name());
    return true;
}

}  // namespace

c_trax* c_traxs::plug_out_free(c_obj_ui* owner, c_param* p)
{
    // Takes the lowest slot that holds no live trax. A trax with no connections still occupies its
    // slot. The trax itself is made by plug_out().
    INT32 slot = -1;
    for (INT32 s = 0; s < get_nb() && slot < 0; s++)
        if (obj_of_id(_trax_ids[static_cast<size_t>(s)]) == nullptr)
            slot = s;
    if (slot < 0) {
        box_error("can't find a free trax.");
        return nullptr;
    }
    return plug_out(slot, owner, p);
}

c_trax* c_traxs::plug_out(INT32 i, c_obj_ui* owner, c_param* p)
{
    // The order matters: the first test refuses a null p, which the second would read. Both come
    // before get(), so a refused plug leaves no new trax in the slot.
    if (refuse_place_holder(this, p) || refuse_locked(this, p))
        return nullptr;
    c_trax* trax = get(i);
    // The driven side is given first and the driving side second; the null parameter stands for
    // the trax's header.
    if (trax)
        c_connex::connect(owner, p, trax, nullptr);
    return trax;
}

c_trax* c_traxs::plug_in(INT32 i, c_obj_ui* owner, c_param* p)
{
    // A locked parameter is accepted, because here the trax only reads it.
    if (refuse_place_holder(this, p))
        return nullptr;
    c_trax* trax = get(i);
    // The two sides are reversed compared with plug_out(): the trax is driven and the parameter is
    // its source.
    if (trax)
        c_connex::connect(trax, nullptr, owner, p);
    return trax;
}

bool c_traxs::swap(INT32 a, INT32 b)
{
    // Slots count from 1 here, unlike in get() and find().
    if (a < 1 || b < 1 || a > get_nb() || b > get_nb())
        return false;
    std::swap(_trax_ids[static_cast<size_t>(a - 1)], _trax_ids[static_cast<size_t>(b - 1)]);
    // The rows' positions count from 1 (0 is the header), as the slots here.
    if (_params.nb >= get_nb())
        _params.swap_param(a, b);
    o_str prefix;
    make_trax_name(prefix, 0);
    prefix.len = prefix.len > 3 ? 3 : prefix.len;
    prefix.data[prefix.len] = 0;
    for (INT32 s : {a - 1, b - 1}) {
        c_trax* trax = static_cast<c_trax*>(obj_of_id(_trax_ids[static_cast<size_t>(s)]));
        if (trax == nullptr)
            continue;
        trax->index = s;
        // Only the two digits of the header name change.
        c_param* header = trax->get_param_header();
        // The length test keeps the writes at positions 4 and 5 inside the name. For s = 11 the
        // number is 12: 12 / 10 gives '1' and 12 % 10 gives '2'. The counts and the description
        // after them are kept.
        if (header && std::strlen(header->get_name()) >= 6) {
            o_str name(header->get_name());
            name.data[4] = static_cast<char>('0' + (s + 1) / 10 % 10);
            name.data[5] = static_cast<char>('0' + (s + 1) % 10);
            header->set_name(name.c_str());
        }
    }
    return true;
}

INT32 c_traxs::delete_all()
{
    // Everything the traxs drive is released first, while all of them still exist.
    unplug_all();
    // Then what feeds them too, highest slot first.
    for (INT32 i = get_nb() - 1; i >= 0; i--) {
        c_trax* trax = find(i);
        if (trax == nullptr)
            continue;
        trax->unplug_all_outs();
        trax->unplug_all_ins();
    }
    for (UINT32& id : _trax_ids) {
        c_obj_ui* trax = obj_of_id(id);
        // Emptied before the delete, as in the destructor. An empty slot gives null, which delete
        // ignores. The slots themselves remain, and get() can fill them again.
        id = 0;
        delete trax;
    }
    // The number of slots plus one, not the number of traxs deleted: a group of 20 slots gives 21
    // even when it was empty.
    return get_nb() + 1;
}
