// The curve editor module (bdd_curve_edit.h): its parameters, the sets and
// the phase set, the phase clock, the channel table and the published
// phase, the accessors of traxs and scripts, the key commands, the mouse
// editing and the set files. View thread only.
#include "bdd/curve/bdd_curve_edit.h"

#include <cmath>
#include <iterator>

#include "base/box.h"
#include "base/print.h"
#include "base/strnum.h"
#include "bdd/bdd_rows.h"
#include "object/factory.h"

// Set by update() and record_current(), so the latest editor to run either one wins. Not owned;
// the destructor clears it when it names the dying editor.
c_bdd_curve_edit* c_bdd_curve_edit::cur = nullptr;
// The channel between editors: one with phase_control on writes it at the end of
// run_phase_clock(), one with it off copies it in update(). A follower updated before the
// controlling editor therefore works with the value of the previous pass.
FLOAT32 c_bdd_curve_edit::published_phase = 0;
c_obj_link<c_control_key> c_bdd_curve_edit::published_phase_set;
FLOAT32 c_bdd_curve_edit::marker_size[4] = {0.1f, 0.1f, 0.05f, 0.05f};

namespace {

using namespace bdd_rows;

// Entry channel_id - 1 names the editor on that channel. The pointers are not owned, so
// leave_channel() has to run before an editor dies.
c_bdd_curve_edit* channel_table[c_bdd_curve_edit::NUMBER_NB] = {};

const char* const visu_type_labels[] = {"1D", "2D", "3D", nullptr};
const char* const visu_axe_labels[] = {"X", "Y", "Z", nullptr};
const char* const key_type_labels[] = {"Control", "Const", "Linear", "Sinus", "Catmull", "Catmull_test", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define EDIT_BOOL(ROW, field, def) ROW(&o->field, Bool, #field, def, def, 0, 1, nullptr, 0)
#define EDIT_FP(ROW, field, def) ROW(&o->field, Fp32, #field, def, def, -F_MAX, F_MAX, nullptr, 0)
#define EDIT_INT(ROW, field, def, min, max) ROW(&o->field, Int32, #field, def, def, min, max, nullptr, 0)
// n travels in the default column and is the number of rows under the title, nested titles
// included: "ui..." has 9, four switches, the "Grid Lock..." title and its four rows.
#define EDIT_GROUP(ROW, title, n) ROW(nullptr, Group_closed, title, n, 0, 0, 0, nullptr, KEPT)
// The list is expanded twice, once for the definitions in edit_params and once for the storage
// addresses in param_attach(), so both share one order and a row is added here alone.
#define EDIT_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    EDIT_INT(ROW, channel_id, 1, 1, 128) \
    EDIT_GROUP(ROW, "visu...", 2) \
    ROW(&o->visu_type, Symbolic, "visu_type", 0, 0, 0, 2, visu_type_labels, 0) \
    ROW(&o->visu_axe, Symbolic, "visu_axe", 0, 0, 0, 2, visu_axe_labels, 0) \
    ROW(nullptr, Group, "phase stuff...", 13, 0, 0, 0, nullptr, KEPT) \
    EDIT_BOOL(ROW, phase_control, 1) EDIT_BOOL(ROW, phase_variable, 0) EDIT_BOOL(ROW, play, 0) EDIT_BOOL(ROW, stop_on_phase, 1) \
    EDIT_BOOL(ROW, loop, 1) EDIT_BOOL(ROW, forward, 1) EDIT_BOOL(ROW, restart_trig, 0) EDIT_BOOL(ROW, play_trig, 0) \
    EDIT_BOOL(ROW, stop_trig, 0) EDIT_BOOL(ROW, previous_trig, 0) EDIT_BOOL(ROW, next_trig, 0) \
    EDIT_BOOL(ROW, previous_step_trig, 0) EDIT_BOOL(ROW, next_step_trig, 0) \
    EDIT_FP(ROW, phase, 0) \
    EDIT_GROUP(ROW, "controls...", 4) \
    ROW(&o->default_type, Symbolic, "default_type", 0, 0, 0, 5, key_type_labels, 0) \
    EDIT_INT(ROW, control_nb, 1, 1, 1024) EDIT_INT(ROW, control_id, 1, 1, 1024) \
    ROW(nullptr, None, "control->", 0, 0, 0, 0, nullptr, KEPT) \
    EDIT_GROUP(ROW, "draw...", 41) \
    EDIT_FP(ROW, draw_u_min, 0) EDIT_FP(ROW, draw_u_max, 1) EDIT_FP(ROW, draw_v_min, 0) EDIT_FP(ROW, draw_v_max, 1) \
    EDIT_BOOL(ROW, ui_draw, 0) EDIT_BOOL(ROW, ui_draw_axe, 0) EDIT_BOOL(ROW, ui_draw_phase_cur, 0) EDIT_BOOL(ROW, ui_draw_curve, 1) \
    EDIT_BOOL(ROW, ui_draw_curve_current_only, 0) EDIT_BOOL(ROW, ui_draw_last, 0) EDIT_INT(ROW, draw_last_nb, 10, 0, I_MAX) \
    EDIT_BOOL(ROW, ui_draw_point, 1) EDIT_BOOL(ROW, ui_draw_phase, 1) EDIT_BOOL(ROW, ui_color_auto, 0) \
    EDIT_INT(ROW, color_loop_max, 8, 1, 8) EDIT_BOOL(ROW, ui_draw_follow_phase, 0) EDIT_BOOL(ROW, crosshair_draw, 0) \
    EDIT_FP(ROW, crosshair_u, 0) EDIT_FP(ROW, crosshair_v, 0) \
    EDIT_GROUP(ROW, "Grid...", 9) \
    EDIT_BOOL(ROW, grid_draw, 0) EDIT_FP(ROW, grid_left, 0) EDIT_FP(ROW, grid_right, 1) EDIT_FP(ROW, grid_bottom, 0) \
    EDIT_FP(ROW, grid_top, 1) EDIT_INT(ROW, grid_nb_u, 0, 0, I_MAX) EDIT_INT(ROW, grid_nb_u_sub, 1, 1, I_MAX) \
    EDIT_INT(ROW, grid_nb_v, 0, 0, I_MAX) EDIT_INT(ROW, grid_nb_v_sub, 1, 1, I_MAX) \
    EDIT_FP(ROW, ui_marker_size_u, 1) EDIT_FP(ROW, ui_marker_size_v, 1) EDIT_FP(ROW, ui_marker_size_factor, 1) \
    EDIT_FP(ROW, center_x, 0) EDIT_FP(ROW, center_y, 0) EDIT_FP(ROW, center_z, 0) \
    EDIT_GROUP(ROW, "Text...", 5) \
    EDIT_FP(ROW, text_line_width, 1) EDIT_FP(ROW, text_offset_u, 0) EDIT_FP(ROW, text_offset_v, 0) EDIT_FP(ROW, text_scale_u, 1) \
    EDIT_FP(ROW, text_scale_v, 1) \
    EDIT_GROUP(ROW, "ui...", 9) \
    EDIT_BOOL(ROW, ui_intercept, 0) EDIT_BOOL(ROW, ui_lock_u, 0) EDIT_BOOL(ROW, ui_lock_v, 0) EDIT_BOOL(ROW, ui_phase, 0) \
    EDIT_GROUP(ROW, "Grid Lock...", 4) \
    EDIT_BOOL(ROW, ui_grid_lock_u, 0) ROW(&o->ui_grid_lock_u_size, Fp32, "ui_grid_lock_u_size", 0, 0, 0, F_MAX, nullptr, 0) \
    EDIT_BOOL(ROW, ui_grid_lock_v, 0) ROW(&o->ui_grid_lock_v_size, Fp32, "ui_grid_lock_v_size", 0, 0, 0, F_MAX, nullptr, 0) \
    EDIT_GROUP(ROW, "editor...", 1) \
    EDIT_BOOL(ROW, clear_trig, 0)

const c_param_def edit_params[] = {EDIT_ROWS(BDD_ROW_DEF)};
// This checks the number of rows, not their order. A row added or moved ahead of "control->" also
// needs a new CONTROL_ROW, which this line cannot detect.
static_assert(std::size(edit_params) == c_bdd_curve_edit::PARAM_NB, "one row per parameter");

// The row that links to the current set's parameters.
constexpr INT32 CONTROL_ROW = 26;

// Wraps a number counted from 1 into 1..count: with count 5, 6 gives 1 and 0 gives 5. The 64-bit
// argument lets callers pass an INT32 plus or minus one without overflow.
INT32 wrap_count(INT64 i, INT64 count)
{
    if (count <= 0)
        return 1;
    INT64 r = (i - 1) % count;
    // The remainder of a negative number is zero or negative in C++: for i = 0 and count = 5, r is
    // -1 and becomes 4, so the result is 5.
    if (r < 0)
        r += count;
    return static_cast<INT32>(r + 1);
}

// Case of the ASCII letters A to Z only; a null text matches an empty name.
bool same_name(C_PCHAR a, C_PCHAR b)
{
    if (a == nullptr)
        a = "";
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // The loop ends when either text does; the names match if both ended, so "ab" and "abc" differ
    // here by 0 against 'c'.
    return *a == *b;
}

FLOAT64 snap(FLOAT64 x, bool on, FLOAT32 size)
{
    if (!on || size == 0)
        return x;
    return std::floor(x / size) * static_cast<FLOAT64>(size);
}

}  // namespace

c_factory_base* c_bdd_curve_edit::get_factory()
{
    static c_factory<c_bdd_curve_edit> factory("bdd_curve_edit", c_bdd_multiple::get_factory(), "Curve Edit",
                                               "bdd_curve_edit", "sub_menu=\"UI\";");
    return &factory;
}

c_bdd_curve_edit::c_bdd_curve_edit(c_factory_base* factory) : c_bdd_multiple(factory)
{
    // Makes the first entry of sets, so the editor has a curve to show before its first update.
    current_set = new_control_key();
    make_phase_set();
    reset_view();
}

// The view holds the lower u, lower v, upper u and upper v, in that order. The parameter table is
// built when there is none yet, so a later call leaves existing rows and their values alone.
void c_bdd_curve_edit::reset_view()
{
    view[0] = view[1] = 0;
    view[2] = view[3] = 1;
    control_id = 1;
    if (_params.data == nullptr)
        param_init_with(edit_params, PARAM_NB);
}

c_bdd_curve_edit::~c_bdd_curve_edit()
{
    // The channel table, cur and the published phase set are static and outlive this editor, so
    // every reference to it or its sets is dropped before anything is freed.
    leave_channel();
    if (cur == this)
        cur = nullptr;
    for (auto& s : sets)
        forget(s.get());
    forget(phase_set.get());
    if (tearing_down || !detach_on_delete) {
        // The teardown frees every object itself, the sets among them.
        for (auto& s : sets)
            (void)s.release();
        (void)phase_set.release();
    }
    // After the releases above the pointers are null and nothing is deleted here; otherwise this
    // is where the sets are destroyed.
    sets.clear();
    phase_set.reset();
}

// Binds each row to its field. The row macros name their storage through a variable called o,
// which is why the local below is needed although it equals this.
void c_bdd_curve_edit::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    c_bdd_curve_edit* o = this;
    void* const values[] = {EDIT_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    _params.get_param(CONTROL_ROW)->attach_obj(current_set.get());
}

// Keeps the "control->" row on the set being edited. It compares first, so the row is attached
// again only when the current set really changed.
void c_bdd_curve_edit::follow_current_set()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    c_param* row = _params.get_param(CONTROL_ROW);
    c_obj_ui* shown = row->more ? row->more->get_attached_obj() : nullptr;
    if (shown != current_set.get())
        row->attach_obj(current_set.get());
}

void c_bdd_curve_edit::make_phase_set()
{
    phase_set = std::make_unique<c_control_key>();
    phase_set->set_root(this);
    hold(phase_set.get());
    phase_set->set_name_ui("The Phase");
}

// Drops the plain references to a set and must run before the set is destroyed. Each one is
// compared first, so a phase set published by another editor stays published.
void c_bdd_curve_edit::forget(const c_control_key* set)
{
    if (set == nullptr)
        return;
    if (published_phase_set == set)
        published_phase_set = nullptr;
    if (phase_set_in_use == set)
        phase_set_in_use = nullptr;
    if (current_set == set)
        current_set = nullptr;
}

// Scans the whole table because channel_id may already hold the new number. Entries taken over by
// another editor are left alone, and -1 records that this editor holds no channel.
void c_bdd_curve_edit::leave_channel()
{
    for (c_bdd_curve_edit*& entry : channel_table)
        if (entry == this)
            entry = nullptr;
    channel_written = -1;
}

// The editor stays usable afterwards: the next update() finds sets empty and makes a new one.
void c_bdd_curve_edit::dealloc()
{
    for (auto& s : sets)
        forget(s.get());
    forget(phase_set.get());
    sets.clear();
    phase_set.reset();
    c_bdd_multiple::dealloc();
}

// Channels count from 1. The result is null for a number out of range and for a channel no editor
// has taken.
c_bdd_curve_edit* c_bdd_curve_edit::get(INT32 n)
{
    return (n >= 1 && n <= NUMBER_NB) ? channel_table[n - 1] : nullptr;
}

FLOAT32 c_bdd_curve_edit::get_key_cur_value(INT32 n)
{
    c_bdd_curve_edit* e = get(n);
    return e ? e->get_key_cur_value_of(1) : 0;
}

// ------------------------------------------------------------ update

void c_bdd_curve_edit::record_current()
{
    cur = this;
}

void c_bdd_curve_edit::update()
{
    // Until this is set, save_do_after() writes no files.
    alive = true;
    // The old entry goes before the new one is written, otherwise the editor would answer on two
    // channels. When two editors share a number, the one updated last holds it.
    if (channel_written != channel_id)
        leave_channel();
    if (channel_id >= 1 && channel_id <= NUMBER_NB) {
        channel_table[channel_id - 1] = this;
        channel_written = channel_id;
    }
    cur = this;
    if (ui_intercept)
        register_ui_edit(this);
    // The sizes are static, so the editor updated last sets them for all. With the three settings
    // at 1 they come to 0.1, 0.1, 0.05 and 0.05, the same as the initial values.
    marker_size[0] = ui_marker_size_factor * ui_marker_size_u * 0.1f;
    marker_size[1] = ui_marker_size_factor * ui_marker_size_v * 0.1f;
    marker_size[2] = marker_size[0] / 2;
    marker_size[3] = marker_size[1] / 2;
    if (clear_trig) {
        if (box_warning_ok_cancel("Confirmation", "Are you sure you want to remove all curves / points ?")) {
            delete_all_sets();
            // Reset before add_set(), which starts the new set at the current phase.
            phase = 0;
            add_set();
        }
        // Cleared on cancel too, or the question would come back at each update.
        clear_trig = false;
    }
    // Assigned afresh on each pass, so the phase subtracted further down for ui_draw_follow_phase
    // does not add up from one update to the next.
    translation[0] = center_x, translation[1] = center_y, translation[2] = center_z;
    if (sets.empty())
        new_control_key();
    // The limits may be entered in either order: 0.8 and 0.2 still give a view from 0.2 to 0.8. If
    // one is NaN, fmin and fmax both return the other.
    view[0] = std::fmin(draw_u_min, draw_u_max), view[2] = std::fmax(draw_u_min, draw_u_max);
    view[1] = std::fmin(draw_v_min, draw_v_max), view[3] = std::fmax(draw_v_min, draw_v_max);
    // A following editor takes phase and phase set from the shared values and does not run its own
    // clock.
    if (!phase_control) {
        phase = published_phase;
        phase_set_in_use = published_phase_set;
    } else {
        // After dealloc the editor makes its phase set again.
        if (!phase_set)
            make_phase_set();
        run_phase_clock();
    }
    // The set under a drag stays the current one until the release.
    if (!dragging)
        choose_current_set();
    if (ui_draw_follow_phase)
        translation[0] -= phase;
    for (auto& s : sets) {
        // The cursor is handed over before the set's own update, so that update already works at
        // the phase of this pass.
        s->cursor = phase;
        s->update();
    }
    // Camera number 0 stands for no camera; ui_mouse_down() and ui_mouse_move() do nothing while
    // it is 0.
    if (bdd_edit_service.view_camera == nullptr || !bdd_edit_service.view_camera(&camera_id))
        camera_id = 0;
    // While a module is dragged (this one or another) the sets are not
    // renumbered.
    if (dragging || (bdd_edit_service.module_drag && bdd_edit_service.module_drag()))
        return;
    // The number of sets is the truth here: a control_nb typed by the user is overwritten. With 3
    // sets, a control_id of 4 wraps to 1, so the current set is chosen again before the row
    // follows it.
    control_nb = static_cast<INT32>(sets.size());
    control_id = wrap_count(control_id, control_nb);
    choose_current_set();
    follow_current_set();
}

// With ui_phase on, the keys of the phase set are edited in place of a curve; without a phase set
// the choice falls back to control_id.
void c_bdd_curve_edit::choose_current_set()
{
    if (ui_phase && phase_set_in_use)
        current_set = phase_set_in_use;
    else
        current_set = set_at(control_id);
}

// Advances the phase by one pass: restart, then direction and play toggles, then stop and play
// triggers, then a step or the running time. Each trigger is cleared when it is consumed, so one
// press acts once.
void c_bdd_curve_edit::run_phase_clock()
{
    if (timer_delta_restart(timer))
        restart_trig = true;
    phase_set->update();
    phase_set_in_use = phase_set.get();
    published_phase_set = phase_set.get();
    // A restart ends the pass. Other triggers stay set and act at the next update, and play keeps
    // its state.
    if (restart_trig) {
        restart_trig = false;
        phase = 0;
        published_phase = phase;
        return;
    }
    // The trigger toggles play as well as turning the direction: pressed while stopped it starts
    // running backward, pressed while running it stops.
    if (key_backward_trig || previous_trig) {
        forward = false;
        key_backward_trig = previous_trig = false;
        play = !play;
    }
    if (next_trig) {
        forward = true;
        next_trig = false;
        play = !play;
    }
    // The trigger that does not fit the state is dropped, so a play request made while running
    // cannot restart the clock after a later stop.
    if (play) {
        play_trig = false;
        if (stop_trig) {
            stop_trig = false;
            play = false;
        }
    } else {
        stop_trig = false;
        if (play_trig) {
            play_trig = false;
            play = true;
        }
    }
    // Stepping to a key phase also halts play, or the running time would carry the phase off the
    // key at the next update.
    if (key_previous_step_trig || previous_step_trig) {
        phase = phase_set->key_phase_before(phase);
        play = false;
        key_previous_step_trig = previous_step_trig = false;
    }
    if (key_next_step_trig || next_step_trig) {
        phase = phase_set_in_use->key_phase_after(phase);
        play = false;
        key_next_step_trig = next_step_trig = false;
    } else if (play) {
        FLOAT32 step = static_cast<FLOAT32>(timer.delta);
        if (!forward)
            step = -step;
        if (phase_variable) {
            // A true result ends play only with stop_on_phase on; otherwise the phase runs on.
            if (phase_set_in_use->step_variable(phase, step) && stop_on_phase)
                play = false;
        } else {
            phase += step;
        }
        // Wrapping belongs to running time, with fixed or variable speed; a manual step to a key
        // is not wrapped.
        if (loop)
            phase = phase_set->wrap_phase(phase);
    }
    // Published last, so followers see the phase after steps and wrapping.
    published_phase = phase;
}

// ------------------------------------------------------------ accessors

c_control_key* c_bdd_curve_edit::set_at(INT32 a)
{
    if (sets.empty())
        new_control_key();
    const INT32 n = static_cast<INT32>(sets.size());
    // Numbers out of range are clamped, not wrapped: with 3 sets, 0 gives the first and 9 the
    // third.
    a = a < 1 ? 1 : a > n ? n : a;
    return sets[static_cast<size_t>(a - 1)].get();
}

FLOAT32 c_bdd_curve_edit::get_key_value(INT32 a, INT32 column)
{
    return set_at(a)->get_value(phase, column);
}

FLOAT32 c_bdd_curve_edit::get_key_value_at(INT32 a, FLOAT32 x, INT32 column)
{
    return set_at(a)->get_value(x, column);
}

// The first match in set order wins, so a later set with the same name is not reached. A null name
// finds the first unnamed set.
c_control_key* c_bdd_curve_edit::find_set(C_PCHAR name)
{
    for (auto& s : sets)
        if (same_name(name, s->name.c_str()))
            return s.get();
    return nullptr;
}

FLOAT32 c_bdd_curve_edit::get_key_value_by_name(C_PCHAR name)
{
    c_control_key* s = find_set(name);
    // An unknown name gives 0, which a caller cannot tell from a curve whose value is 0.
    return s ? s->get_value(phase, 0) : 0.f;
}

FLOAT32 c_bdd_curve_edit::get_named_value_at(C_PCHAR name, FLOAT32 x)
{
    c_control_key* s = find_set(name);
    return s ? s->get_value(x, 0) : 0.f;
}

// ------------------------------------------------------------ sets

c_control_key* c_bdd_curve_edit::new_control_key()
{
    auto* s = new (std::nothrow) c_control_key();
    if (s == nullptr) {
        ::print_error("%s() can't allocate object", "c_obj_ui::obj_new");
        return nullptr;
    }
    s->set_root(this);
    hold(s);
    // From here sets owns the object. The vector holds owning pointers, so its growth does not
    // move the sets and current_set stays valid.
    sets.emplace_back(s);
    return s;
}

c_control_key* c_bdd_curve_edit::add_set()
{
    c_control_key* s = new_control_key();
    if (s == nullptr)
        return nullptr;
    s->control_type = default_type;
    // The new set begins with a range of zero length at the current phase.
    s->phase_start = s->phase_stop = phase;
    current_set = s;
    // Pointing control_id at the new last set makes the next update() choose it again instead of
    // returning to the old one.
    control_id = static_cast<INT32>(sets.size());
    return s;
}

void c_bdd_curve_edit::remove_current_set()
{
    // The last remaining set is never removed. When current_set is the phase set, the search below
    // finds no match and nothing is deleted.
    if (sets.size() < 2 || current_set == nullptr)
        return;
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i].get() == current_set) {
            // Must come before erase, which destroys the set while current_set and perhaps other
            // references still name it.
            forget(current_set);
            sets.erase(sets.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    current_set = nullptr;
    // control_nb still holds the old count until update() refreshes it. After removing the last of
    // 3 sets, control_id stays 3 here and then wraps over 2 to 1.
    control_id = wrap_count(control_id, control_nb);
}

// Leaves the editor without any set, so callers add sets or call update() afterwards.
void c_bdd_curve_edit::delete_all_sets()
{
    for (auto& s : sets)
        forget(s.get());
    sets.clear();
}

// Wraps at the start: with 4 sets, 1 becomes 0 and then 4. The returned set is not made current
// here.
c_control_key* c_bdd_curve_edit::previous_set()
{
    control_id = control_nb <= 0 ? 1 : wrap_count(static_cast<INT64>(control_id) - 1, control_nb);
    return set_at(control_id);
}

c_control_key* c_bdd_curve_edit::next_set()
{
    control_id = control_nb <= 0 ? 1 : wrap_count(static_cast<INT64>(control_id) + 1, control_nb);
    return set_at(control_id);
}

// ------------------------------------------------------------ keys and mouse

bool c_bdd_curve_edit::do_key(INT32 key, UINT8 special, INT32 flags, INT32, INT32)
{
    if (!ui_intercept)
        return false;
    // remove_current_set() leaves no current set until the next update, and a key may arrive in
    // between.
    if (current_set == nullptr)
        choose_current_set();
    // The set gets the key first. If it takes it, the editor's phase follows the cursor the set
    // may have moved.
    if (current_set->do_key(key, special != 0, flags)) {
        phase = current_set->cursor;
        return true;
    }
    const bool ctrl = (flags & 1) != 0, shift = (flags & 2) != 0, alt = (flags & 4) != 0;
    if (special) {
        if (key == 276 && ctrl) {
            add_set();
            return true;
        }
        if (key == 272 && !ctrl) {
            previous_set();  // made current at the next update
            return true;
        }
        if (key == 273 && !ctrl) {
            next_set();  // made current at the next update
            return true;
        }
        return false;
    }
    if (key == 127 && (ctrl || alt)) {
        remove_current_set();
        return true;
    }
    if (key == ' ') {
        if (alt && !ctrl) {
            (shift ? key_previous_step_trig : key_next_step_trig) = true;
            return true;
        }
        if (shift && !ctrl && !alt) {
            key_backward_trig = true;
            return true;
        }
        return false;
    }
    // The letter commands need a press without modifiers; any flag bit passes the key on to
    // others.
    if (flags != 0)
        return false;
    switch (key) {
    case 'C':
    case 'c':
        ui_phase = false;
        return true;
    case 'P':
    case 'p':
        ui_phase = true;
        return true;
    case 'F':
    case 'f':
        ui_lock_u = ui_lock_v = false;
        return true;
    case 'U':
    case 'u':
        // U frees u by locking v, so a drag moves the key along u alone; V does the reverse.
        ui_lock_u = false, ui_lock_v = true;
        return true;
    case 'V':
    case 'v':
        ui_lock_u = true, ui_lock_v = false;
        return true;
    case 'G':
    case 'g':
        ui_grid_lock_u = !ui_grid_lock_u;
        // The v lock copies the new u state instead of toggling, so with u on and v off one press
        // turns both off.
        ui_grid_lock_v = ui_grid_lock_u;
        return true;
    case 'r':
        restart_trig = true;
        return true;
    default:
        return false;
    }
}

// Gives the edited coordinates of the current key: its 2D position when visu_type is 1, otherwise
// its phase and its value on visu_axe. Without a current key it returns false and leaves u and v
// untouched.
bool c_bdd_curve_edit::get_ui_pos(FLOAT64& u, FLOAT64& v)
{
    if (current_set == nullptr)
        choose_current_set();
    const c_key* k = current_set->current;
    if (k == nullptr)
        return false;
    if (visu_type == 1) {
        u = k->pos_u, v = k->pos_v;
    } else {
        u = k->phase, v = k->value(visu_axe);
    }
    return true;
}

// The counterpart of get_ui_pos(): each coordinate is snapped to its grid and then written unless
// its axis is locked.
void c_bdd_curve_edit::set_ui_pos(FLOAT64 u, FLOAT64 v)
{
    if (current_set == nullptr)
        choose_current_set();
    c_key* k = current_set->current;
    if (k == nullptr)
        return;
    u = snap(u, ui_grid_lock_u, ui_grid_lock_u_size);
    if (visu_type == 1) {
        if (!ui_lock_u)
            k->pos_u = static_cast<FLOAT32>(u);
        v = snap(v, ui_grid_lock_v, ui_grid_lock_v_size);
        if (!ui_lock_v)
            k->pos_v = static_cast<FLOAT32>(v);
        return;
    }
    if (!ui_lock_u)
        current_set->set_current_phase(static_cast<FLOAT32>(u));
    v = snap(v, ui_grid_lock_v, ui_grid_lock_v_size);
    if (!ui_lock_v)
        current_set->set_current_value(static_cast<FLOAT32>(v), visu_axe);
}

bool c_bdd_curve_edit::ui_mouse_down(FLOAT64& x, FLOAT64& y)
{
    // Cleared first, so a press that fails any test below leaves no earlier drag running.
    dragging = false;
    if (!ui_intercept || camera_id == 0 || bdd_edit_service.mouse_to_world == nullptr || !get_ui_pos(x, y))
        return false;
    // Where the key is drawn: the 1D view places a key's phase through its
    // set's phase mapping, and the view is moved by the draw translation.
    FLOAT64 drawn_u = x;
    if (visu_type != 1)
        drawn_u = current_set->phase_factor * x + current_set->phase_offset;
    grab_uv[0] = x, grab_uv[1] = y;
    grab_world[0] = static_cast<FLOAT32>(drawn_u) + translation[0];
    grab_world[1] = static_cast<FLOAT32>(y) + translation[1];
    grab_world[2] = translation[2];
    if (!bdd_edit_service.mouse_to_world(camera_id, grab_world, grab_mouse))
        return false;
    dragging = true;
    return true;
}

void c_bdd_curve_edit::ui_mouse_move()
{
    FLOAT32 m[3];
    if (!dragging || camera_id == 0 || bdd_edit_service.mouse_to_world == nullptr ||
        !bdd_edit_service.mouse_to_world(camera_id, grab_world, m))
        return;
    // Adds the whole mouse travel since the press to the grabbed position, not the last movement.
    // Grabbed at u = 0.5, a mouse going from 1.25 to 1.5 gives 0.75; with snapping on, small
    // movements still add up to the next grid line.
    set_ui_pos(grab_uv[0] + (m[0] - grab_mouse[0]), grab_uv[1] + (m[1] - grab_mouse[1]));
}

void c_bdd_curve_edit::ui_mouse_up(FLOAT64, FLOAT64)
{
    if (!dragging)
        return;
    dragging = false;
    end_ui_pos();
}

// Sorting waits for the release, and the current index is refreshed afterwards because sorting can
// change the key's place.
void c_bdd_curve_edit::end_ui_pos()
{
    if (current_set == nullptr)
        return;
    if (current_set->dirty)
        current_set->sort_keys();
    current_set->update_current_index();
}

// ------------------------------------------------------------ set files

std::string c_bdd_curve_edit::set_file_name(C_PCHAR fname, INT32 number)
{
    std::string n = fname ? fname : "";
    const size_t slash = n.find_last_of("/\\");
    const size_t dot = n.find_last_of('.');
    // Cuts an extension only: "dir/a.txt" loses ".txt", while "dir.x/a" and "dir/.a" stay whole,
    // as the dot lies in the folder part or opens the name.
    if (dot != std::string::npos && dot != 0 && (slash == std::string::npos || dot > slash + 1))
        n.resize(dot);
    // Three digits; sets 1000 to 9999 get four, so that their names do not
    // collide. From 10000 on the digits report the number as too big.
    char digits[8] = {};
    const INT32 count = number >= 1000 && number < 10000 ? 4 : 3;
    strnum::make(digits, count, number < 0 ? 0 : number);
    // For "dir/a.txt" and number 3 the result is "dir/a.003.control_key".
    return n + "." + digits + ".control_key";
}

INT32 c_bdd_curve_edit::save_do_after(C_PCHAR fname)
{
    if (!alive)
        return 0;
    if (!phase_set)
        make_phase_set();
    phase_set->update();
    // Number 0 is the phase set's file; the curves follow from 1 in set order, and load_do_after()
    // relies on the same numbering.
    phase_set->save_to_this_file(set_file_name(fname, 0).c_str());
    for (size_t i = 0; i < sets.size(); ++i)
        sets[i]->save_to_this_file(set_file_name(fname, static_cast<INT32>(i + 1)).c_str());
    return 0;
}

INT32 c_bdd_curve_edit::load_do_after(C_PCHAR fname)
{
    if (!phase_set)
        make_phase_set();
    phase_set->load(set_file_name(fname, 0).c_str());
    delete_all_sets();
    // The number of files to read comes from control_nb, so that parameter must hold the saved
    // count before this runs. Anything below 1 still reads one set.
    const INT32 count = control_nb < 1 ? 1 : control_nb;
    for (INT32 i = 1; i <= count; ++i) {
        c_control_key* s = new_control_key();
        if (s == nullptr)
            break;
        s->load(set_file_name(fname, i).c_str());
    }
    if (channel_id >= 1 && channel_id <= NUMBER_NB) {
        channel_table[channel_id - 1] = this;
        channel_written = channel_id;
    }
    // delete_all_sets() dropped the old current set; this pass chooses a new one and brings
    // control_nb in line with the sets made.
    update();
    return 0;
}
