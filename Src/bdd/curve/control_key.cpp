// The control key sets of the curve editors (control_key.h): the segment
// search, the interpolations, the phase and output mappings, the loop, the
// variable-speed step, key editing and the key file. View thread only.
#include "bdd/curve/control_key.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "draw/sin_table.h"
#include "files/file.h"
#include "files/vfile.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Holds a set of keys ordered by phase and interpolates their three values at a given phase.
// get_value maps its input to a phase, folds it when looping and passes it to eval, which asks
// find_segment for the two keys around it and get_key_type for the kind of interpolation. Edits
// only mark the set dirty; the sort happens at the next segment search, selection or update.
// key_id is the 1-based place of current, and the six key rows of the parameter table follow
// current. The keys are written to and read from a file of their own after the parameters.
const char* const key_type_labels[] = {"Control", "Const", "Linear", "Sinus", "Catmull", "Catmull_test", nullptr};

// Each row: storage (null: bound apart or a group), type, name, default,
// min, max, labels, flags. Rows 15 to 20 are the current key's (bound apart).
#define KEY_ROWS(ROW) \
    ROW(&o->name, String, "Name", 0, 0, 0, nullptr, 0) \
    ROW(&o->loop, Bool, "loop", 0, 0, 1, nullptr, 0) \
    ROW(&o->phase_start, Fp32, "phase_start", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->phase_stop, Fp32, "phase_stop", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->phase_factor, Fp32, "phase_factor", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->phase_offset, Fp32, "phase_offset", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->offset, Fp32, "offset", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->factor, Fp32, "factor", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->default_value_x, Fp32, "default_value_x", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->default_value_y, Fp32, "default_value_y", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->default_value_z, Fp32, "default_value_z", 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->control_type, Symbolic, "control_type", 2, 1, 5, key_type_labels, 0) \
    ROW(&o->key_nb, Int32, "key_nb", 1, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Key...", 7, 0, 0, nullptr, KEPT) \
    ROW(&o->key_id, Int32, "key_id", 1, 1, 1024, nullptr, 0) \
    ROW(nullptr, Fp32, "key_phase", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(nullptr, Fp32, "key_u", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(nullptr, Fp32, "key_v", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(nullptr, Fp32, "key_axe", 0, -F_MAX, F_MAX, nullptr, KEPT) \
    ROW(nullptr, Symbolic, "key_after", 0, 0, 5, key_type_labels, KEPT) \
    ROW(nullptr, Bool, "key_include", 1, 0, 1, nullptr, KEPT) \
    ROW(nullptr, Group_closed, "Color...", 5, 0, 0, nullptr, KEPT) \
    ROW(&o->color_red, Fp32, "color_red", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->color_green, Fp32, "color_green", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->color_blue, Fp32, "color_blue", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->color_grey, Fp32, "color_grey", 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->draw_color[3], Fp32, "color_alpha", 1, -F_MAX, F_MAX, nullptr, 0)

// The one default of a row fills both the default and the initial value of its definition.
#define KEY_ROW_DEF(storage, type, name, def, min, max, labels, flags) \
    {param_type::type | (flags), name, def, def, min, max, nullptr, labels},
#define KEY_ROW_VALUE(storage, type, ...) bdd_rows::value_of<param_type::type>(storage),

const c_param_def key_params[] = {KEY_ROWS(KEY_ROW_DEF)};
static_assert(std::size(key_params) == c_control_key::PARAM_NB, "one row per parameter");

// Counted from 0. The five rows after it belong to the current key as well, and rebind_key_rows
// relies on the six standing together in the order of the cases in key_site.
constexpr INT32 ROW_KEY_PHASE = 15;

// The Control kind on both a key and its set, at every evaluation of such a
// segment: the print layer counts the line while it comes again.
void report_key_control()
{
    ::print_debug("%s() should not have KEY_CONTROL value ", "c_control_key::get_key_type");
}

// The print layer's report of an empty debug break: a key kind no segment
// has, a key that is not in its set.
void report_empty_break()
{
    const C_PCHAR none = nullptr;
    debug_break(none);
}

// i to 1 .. count, the modulo taken in 0 .. count - 1; 1 without keys.
INT32 wrap_index(INT64 i, INT64 count)
{
    if (count <= 0)
        return 1;
    // The remainder takes the sign of i - 1, hence the correction: with 3 keys, 0 gives -1, then
    // 2, and so key 3, while 4 gives key 1. The 64-bit index keeps i - 1 from overflowing.
    INT64 r = (i - 1) % count;
    if (r < 0)
        r += count;
    return static_cast<INT32>(r + 1);
}

// The three values of a key at one segment, by column.
FLOAT32 catmull(FLOAT32 t, FLOAT32 p0, FLOAT32 p1, FLOAT32 p2, FLOAT32 p3)
{
    // The curve passes through the two inner values: p1 at t = 0 and p2 at t = 1. The outer two
    // only shape the slope.
    const FLOAT32 t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2 * t2 - t - t3) * p0 + (3 * t3 - 5 * t2 + 2) * p1 + (-3 * t3 + 4 * t2 + t) * p2 + (t3 - t2) * p3);
}

}  // namespace

c_factory_base* c_control_key::get_factory()
{
    static c_factory<c_control_key> factory("control_key", c_obj_ui::get_factory(), "Control Key", "control_key",
                                            nullptr);
    return &factory;
}

c_control_key::c_control_key(c_factory_base* factory) : c_obj_ui(factory)
{
    // One key exists before the parameters are set up, because the key rows follow current and
    // rebind_key_rows does nothing without one.
    keys.push_back(std::make_unique<c_key>());
    current = keys.front().get();
    key_id = 1;
    param_init_with(key_params, PARAM_NB);
}

c_control_key::~c_control_key()
{
    current = nullptr;
    keys.clear();
}

void c_control_key::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    c_control_key* o = this;
    void* const values[] = {KEY_ROWS(KEY_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    rebind_key_rows();
}

void c_control_key::rebind_key_rows()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB || current == nullptr)
        return;
    // The rows are bound to the holder and a number instead of an address, because the current key
    // changes and can be deleted.
    for (INT32 k = 0; k < 6; k++)
        _params.get_param(ROW_KEY_PHASE + k)->bind_site(this, &key_site, k);
}

const param_site_kind c_control_key::key_site = {"control key current", [](c_obj_ui* holder, intptr_t key) -> void* {
    // Looked up from the holder on each call, so the row reads whichever key is current then, or
    // null when there is none.
    c_key* current = static_cast<c_control_key*>(holder)->current;
    if (current == nullptr)
        return nullptr;
    switch (key) {
    case 0: return &current->phase;
    case 1: return &current->pos_u;
    case 2: return &current->pos_v;
    case 3: return &current->pos_axe;
    case 4: return &current->after;
    case 5: return &current->include;
    default: return nullptr;
    }
}};

void c_control_key::reset_mapping()
{
    loop = false;
    phase_start = phase_stop = phase_factor = phase_offset = offset = factor = 0;
    param_init_to_ina();
}

void c_control_key::update()
{
    draw_color[0] = color_red * color_grey;
    draw_color[1] = color_green * color_grey;
    draw_color[2] = color_blue * color_grey;
    // Sorted before wrap_current, which picks the key by its place in the order.
    if (dirty)
        sort_keys();
    // The real count overwrites whatever was put into the key_nb parameter. key_id works the other
    // way round: a changed value selects another key in wrap_current.
    key_nb = static_cast<INT32>(keys.size());
    wrap_current();
}

void c_control_key::wrap_current()
{
    key_id = wrap_index(key_id, static_cast<INT64>(keys.size()));
    current = keys.empty() ? nullptr : keys[static_cast<size_t>(key_id - 1)].get();
}

void c_control_key::sort_keys()
{
    // Keys of equal phase may end up in either order, as std::sort doesn't keep theirs. Only the
    // owning pointers move, so a c_key pointer such as current stays valid.
    std::sort(keys.begin(), keys.end(), [](const std::unique_ptr<c_key>& a, const std::unique_ptr<c_key>& b) {
        return a->phase < b->phase;
    });
    dirty = false;
}

// ------------------------------------------------------------ segment search

INT32 c_control_key::find_segment(FLOAT32 x)
{
    // The result is the index of the segment's right key, from 1 to count - 1, so keys[s - 1] and
    // keys[s] both exist. That holds only with two keys or more, which the callers check first.
    if (dirty)
        sort_keys();
    const INT32 count = static_cast<INT32>(keys.size());
    auto ph = [this](INT32 i) { return keys[static_cast<size_t>(i)]->phase; };
    // Phases mostly come in small steps, so the last segment and the two after it are tried before
    // a full search. With phases 0, 1, 2, 3 and hint 1, x = 1.5 is past key 1 but before key 2, so
    // segment 2 is returned.
    if (hint > 0 && hint <= count - 1) {
        INT32 found = 0;
        if (x >= ph(hint)) {
            if (hint == count - 1)
                found = hint;
            else if (x < ph(hint + 1))
                found = hint + 1;
            else if (hint + 1 < count - 1 && x < ph(hint + 2))
                found = hint + 2;
        } else if (x >= ph(hint - 1)) {
            found = hint;
        }
        if (found > 0) {
            hint = found;
            return found;
        }
    }
    hint = find_segment_no_hint(x);
    return hint;
}

INT32 c_control_key::find_segment_no_hint(FLOAT32 x)
{
    if (dirty)
        sort_keys();
    INT32 lo = 0, hi = static_cast<INT32>(keys.size()) - 1;
    // Halves the range until lo and hi are neighbours. For phases 0, 1, 2, 3 and x = 2.5, lo goes
    // 0, 1, 2 and the result is 3. An x before the first key gives segment 1, one past the last
    // key gives the last segment, and a NaN fails the comparison each time and gives segment 1.
    while (hi - lo > 1) {
        const INT32 mid = (lo + hi) / 2;
        if (!(x >= keys[static_cast<size_t>(mid)]->phase))
            hi = mid;
        else
            lo = mid;
    }
    return lo + 1;
}

INT32 c_control_key::get_key_type(INT32 left)
{
    // The kind of a segment is stored in its left key. Control there hands the choice to the set's
    // control_type, and Control in both falls back to linear after a report.
    INT32 kind = keys[static_cast<size_t>(left)]->after;
    if (kind == KEY_CONTROL)
        kind = control_type;
    if (kind == KEY_CONTROL) {
        report_key_control();
        kind = KEY_LINEAR;
    }
    return kind;
}

// ------------------------------------------------------------ evaluation

FLOAT32 c_control_key::eval_segment(INT32 kind, FLOAT32 a, FLOAT32 b, FLOAT32 t)
{
    switch (kind) {
    case KEY_CONST:
        return a;
    case KEY_LINEAR:
        return a + t * (b - a);
    case KEY_SINUS: {
        // (1 - cos pi t) / 2 from the table: a quarter turn past t / 2.
        double f = static_cast<double>(t) / 2.0 + 0.25;
        // eval doesn't limit t, so f is brought back into one turn, and a NaN becomes 0 before the
        // cast to an index. For t = 0, 0.5 and 1, f is 0.25, 0.5 and 0.75; the sine there is 1, 0
        // and -1, which gives a, the middle and b.
        f -= std::floor(f);
        if (!(f >= 0.0 && f < 1.0))
            f = 0;
        const INT32 i = static_cast<INT32>(f * SIN_TABLE_SIZE) & SIN_TABLE_MASK;
        return a + (b - a) * (1.f - sin_table[i]) / 2.f;
    }
    default:
        // The Catmull kinds need four keys and are handled in eval.
        return 0;
    }
}

void c_control_key::eval_segment_2d(INT32 kind, const c_key& left, const c_key& right, FLOAT32 t, FLOAT32* u,
                                    FLOAT32* v)
{
    *u = eval_segment(kind, left.pos_u, right.pos_u, t);
    *v = eval_segment(kind, left.pos_v, right.pos_v, t);
}

FLOAT32 c_control_key::eval(FLOAT32 x, INT32 column)
{
    // A single key is a constant, and an empty set reads as 0; find_segment needs two keys.
    if (keys.size() < 2)
        return keys.empty() ? 0.f : keys.front()->value(column);
    const INT32 s = find_segment(x);
    const c_key* l = keys[static_cast<size_t>(s - 1)].get();
    const c_key* r = keys[static_cast<size_t>(s)].get();
    const INT32 kind = get_key_type(s - 1);
    if (kind == KEY_CONST)
        return l->value(column);
    // Two keys at the same phase give t = 0 instead of a division by zero. Between phases 2 and 6,
    // x = 3 gives 0.25. An x beyond the end keys gives a t outside 0 to 1, so the end segments are
    // extended.
    const FLOAT32 t = r->phase == l->phase ? 0.f : (x - l->phase) / (r->phase - l->phase);
    if (kind == KEY_LINEAR || kind == KEY_SINUS)
        return eval_segment(kind, l->value(column), r->value(column), t);
    if (kind == KEY_CATMULL || kind == KEY_CATMULL_TEST) {
        // An end segment has no neighbour on one side, so its own end key is used twice.
        const c_key* p0 = s == 1 ? l : keys[static_cast<size_t>(s - 2)].get();
        const c_key* p3 = s + 1 >= static_cast<INT32>(keys.size()) ? r : keys[static_cast<size_t>(s + 1)].get();
        return catmull(t, p0->value(column), l->value(column), r->value(column), p3->value(column));
    }
    report_empty_break();
    return 0;
}

void c_control_key::eval_2d(FLOAT32 x, FLOAT32* u, FLOAT32* v)
{
    *u = eval(x, 0);
    *v = eval(x, 1);
}

FLOAT32 c_control_key::get_value(FLOAT32 x, INT32 column)
{
    column = std::clamp(column, 0, 2);
    if (keys.empty())
        return 0;
    const FLOAT32 y = x + phase_offset;
    // A phase_factor of 0 counts as 1. With x = 3, phase_offset 1 and phase_factor 2, m is 2.
    FLOAT32 m = phase_factor != 0 ? y / phase_factor : y;
    // Written with a negated comparison so that a NaN is caught here too. The key's value is
    // returned as it is, without offset and factor.
    if (keys.size() < 2 || !(m >= keys.front()->phase) || m > keys.back()->phase)
        return keys.front()->value(column);
    if (loop)
        m = wrap_phase(m);
    return offset + factor * eval(m, column);
}

void c_control_key::get_value_2d(FLOAT32 x, FLOAT32* u, FLOAT32* v)
{
    // The phase is mapped as in get_value, but there is no range test and the results aren't
    // scaled by offset and factor.
    const FLOAT32 y = x + phase_offset;
    FLOAT32 m = phase_factor != 0 ? y / phase_factor : y;
    if (loop)
        m = wrap_phase(m);
    eval_2d(m, u, v);
}

bool c_control_key::is_in_range(FLOAT32 x) const
{
    if (keys.empty())
        return false;
    const FLOAT32 y = x + phase_offset;
    const FLOAT32 m = phase_factor != 0 ? y / phase_factor : y;
    // The same bounds as in get_value, both ends included, on the phase before any folding.
    return keys.size() >= 2 && m >= keys.front()->phase && !(m > keys.back()->phase);
}

FLOAT32 c_control_key::wrap_phase(FLOAT32 x) const
{
    if (!loop)
        return x;
    const FLOAT32 a = phase_start, len = phase_stop - phase_start;
    // An empty loop range has nothing to fold into and would divide by zero.
    if (len == 0)
        return x;
    FLOAT32 d = x - a;
    const FLOAT32 q = d / len;
    // Truncated toward zero to a 32-bit integer; out of range stays unfolded.
    if (!(std::fabs(q) < 2147483520.f))
        return x;
    // Takes off the whole turns. For a loop from 1 to 5, x = 12 gives d = 11 and q = 2.75, so d
    // becomes 3 and the result is 4.
    d = d - len * static_cast<FLOAT32>(static_cast<INT32>(q));
    FLOAT32 r = a + d;
    // Truncation leaves a negative rest for an x before the start: in the same loop, x = 0 gives d
    // = -1, and adding the length 4 makes it 4.
    if (d < 0)
        r += len;
    return r;
}

bool c_control_key::step_variable(FLOAT32& phase, FLOAT32 step) const
{
    const c_key* a = nullptr;
    const c_key* b = nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        const c_key* pa = keys[i == 0 ? 0 : i - 1].get();
        const c_key* pb = keys[i].get();
        // A phase lying on a key belongs to the segment ahead in the direction of the step, or the
        // phase could never leave the key. The first key is also paired with itself, but that pair
        // fails the last test. The keys have to be sorted already, as this const method can't do
        // it.
        if (pa->phase <= phase && phase <= pb->phase && (step >= 0 ? phase != pb->phase : phase != pa->phase)) {
            a = pa;
            b = pb;
            break;
        }
    }
    // No segment lies ahead, so the phase stays where it is and true tells that the step has
    // ended.
    if (a == nullptr)
        return true;
    // Without a length or a duration there is no rate to compute, so the phase jumps to an end of
    // the segment.
    if (b->phase == a->phase || std::fabs(b->pos_u) == 0) {
        phase = step > 0 ? b->phase : a->phase;
        return true;
    }
    // The right key's pos_u is the time the whole segment takes. Phases 0 to 10 with pos_u 5 give
    // a rate of 2, so a step of 1 with factor 1 moves the phase by 2.
    const double rate = (static_cast<double>(b->phase) - a->phase) / std::fabs(static_cast<double>(b->pos_u));
    const double s = static_cast<double>(step) * factor;
    if (step >= 0) {
        // A step that would pass the key stops on it, and the rest is dropped. In that example,
        // from phase 9 only 0.5 is left, so a step of 1 ends at 10 and returns true.
        if (s >= (static_cast<double>(b->phase) - phase) / rate) {
            phase = b->phase;
            return true;
        }
    } else if (s <= (static_cast<double>(a->phase) - phase) / rate) {
        phase = a->phase;
        return true;
    }
    phase = static_cast<FLOAT32>(phase + rate * s);
    return false;
}

FLOAT32 c_control_key::key_phase_before(FLOAT32 x)
{
    if (keys.size() < 2)
        return keys.empty() ? 0.f : keys.front()->phase;
    const INT32 s = find_segment(x);
    FLOAT32 p = keys[static_cast<size_t>(s - 1)]->phase;
    // An x exactly on a key lies in the segment to its right, so one key further back is needed:
    // with phases 0, 1, 2, x = 1 gives 0. On the first key it stays there.
    if (x <= p && s > 1)
        p = keys[static_cast<size_t>(s - 2)]->phase;
    return p;
}

FLOAT32 c_control_key::key_phase_after(FLOAT32 x)
{
    if (keys.size() < 2)
        return keys.empty() ? 0.f : keys.front()->phase;
    // An x on a key already falls in the segment to its right, so with phases 0, 1, 2, x = 1 gives
    // 2.
    const INT32 s = find_segment(x);
    const INT32 count = static_cast<INT32>(keys.size());
    FLOAT32 p = keys[static_cast<size_t>(s)]->phase;
    if (x >= p && s < count - 1)
        p = keys[static_cast<size_t>(s + 1)]->phase;
    return p;
}

// ------------------------------------------------------------ keys

c_key* c_control_key::new_default_key() const
{
    // The caller owns the returned key and has to put it into keys.
    auto* k = new c_key();
    k->pos_u = default_value_x;
    k->pos_v = default_value_y;
    k->pos_axe = default_value_z;
    return k;
}

c_key* c_control_key::insert_key(FLOAT32 x)
{
    c_key* k = new_default_key();
    k->phase = x;
    // The new key continues the interpolation and include setting of the key that was current.
    if (current) {
        k->after = current->after;
        k->include = current->include;
    }
    keys.emplace_back(k);
    dirty = true;
    key_nb = static_cast<INT32>(keys.size());
    // The loop range grows to take in the new key: with a range of 0 to 4, a key at 6 moves
    // phase_stop to 6.
    if (x > phase_stop)
        phase_stop = x;
    if (!(x >= phase_start))
        phase_start = x;
    // Sorts the set first, so key_id is the new key's final place.
    set_current_key(k);
    ::print_debug("insert_key %d", key_id);
    return k;
}

c_key* c_control_key::push_key()
{
    c_key* k = new_default_key();
    keys.emplace_back(k);
    // The current key and the phase range stay as they are. The caller can still set the phase,
    // since the key finds its place at the next sort.
    dirty = true;
    key_nb = static_cast<INT32>(keys.size());
    return k;
}

void c_control_key::delete_current_key()
{
    // The last key is never deleted. key_nb is tested as well as the real size because it is also
    // a parameter and can differ until the next update.
    if (key_nb <= 1 || keys.size() <= 1 || current == nullptr)
        return;
    const INT32 at = index_of_key(current);
    if (at < 1)
        return;
    keys.erase(keys.begin() + (at - 1));
    dirty = false;
    key_nb = static_cast<INT32>(keys.size());
    hint = 0;
    // The following key moves into the freed place and becomes current. Of 4 keys, deleting key 2
    // leaves key_id at 2, while deleting key 4 gives wrap_index(4, 3), which is key 1.
    key_id = wrap_index(at, key_nb);
    current = keys[static_cast<size_t>(key_id - 1)].get();
    if (key_id == key_nb)
        phase_stop = current->phase;
    if (key_id == 1)
        phase_start = current->phase;
    rebind_key_rows();
}

void c_control_key::clear_keys()
{
    // Dropped before the keys are destroyed, as it points at one of them. The key rows then
    // resolve to null until a current key is set again.
    current = nullptr;
    keys.clear();
    key_nb = 0;
    hint = 0;
}

void c_control_key::set_current_index(INT32 i)
{
    key_id = wrap_index(i, static_cast<INT64>(keys.size()));
    current = keys.empty() ? nullptr : keys[static_cast<size_t>(key_id - 1)].get();
    rebind_key_rows();
}

void c_control_key::next_key()
{
    // The modulo turns the last place into the first: at key 3 of 3, 3 % 3 + 1 is 1.
    set_current_index(static_cast<INT32>(keys.empty() ? 1 : (key_id % static_cast<INT32>(keys.size())) + 1));
}

void c_control_key::previous_key()
{
    // From key 1 this passes 0, which set_current_index wraps to the last key.
    set_current_index(key_id - 1);
}

void c_control_key::set_current_key(c_key* k)
{
    // The index taken below is a place in the sorted order, so the sort can't wait.
    if (dirty)
        sort_keys();
    current = k;
    key_id = index_of_key(k);
    if (key_id == 0)
        report_empty_break();
    rebind_key_rows();
}

INT32 c_control_key::index_of_key(const c_key* k) const
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].get() == k)
            return static_cast<INT32>(i + 1);
    // Places count from 1, which leaves 0 free to mean that the key isn't in the set.
    return 0;
}

c_key* c_control_key::key_at(INT32 i) const
{
    if (keys.empty())
        return nullptr;
    const INT32 n = static_cast<INT32>(keys.size());
    // Limited to the ends, not wrapped as in set_current_index: with 3 keys, 0 gives the first and
    // 9 the third.
    return keys[static_cast<size_t>(std::clamp(i, 1, n) - 1)].get();
}

FLOAT32 c_control_key::key_phase_at(INT32 i) const
{
    const c_key* k = key_at(i);
    return k ? k->phase : 0.f;
}

FLOAT32 c_control_key::get_current_value(INT32 column) const
{
    return current ? current->value(column) : 0.f;
}

void c_control_key::set_current_value(FLOAT32 value, INT32 column)
{
    if (current == nullptr)
        return;
    (column <= 0 ? current->pos_u : column == 1 ? current->pos_v : current->pos_axe) = value;
}

void c_control_key::set_current_phase(FLOAT32 x)
{
    if (current == nullptr)
        return;
    current->phase = x;
    dirty = true;
    // The new phase may carry the key past its neighbours. Selecting it again sorts the set and
    // finds its new place, so the same key stays current.
    set_current_key(current);
}

void c_control_key::get_current_uv(FLOAT32* u, FLOAT32* v) const
{
    *u = current ? current->pos_u : 0.f;
    *v = current ? current->pos_v : 0.f;
}

bool c_control_key::do_key(INT32 key, bool special, INT32 flags)
{
    // A key pressed with any flag is left alone; true means that the key was used here.
    if (flags != 0)
        return false;
    if (special) {
        switch (key) {
        case 274:
            previous_key();
            return true;
        case 275:
            next_key();
            return true;
        case 276:
            insert_key_at_cursor();
            return true;
        default:
            return false;
        }
    }
    if (key == 127) {
        delete_current_key();
        return true;
    }
    return false;
}

// ------------------------------------------------------------ key file

std::string c_control_key::key_file_name(C_PCHAR fname)
{
    std::string n = fname ? fname : "";
    // The last "." that is not a leading "." or "..", nor in a folder name.
    size_t start = 0;
    // The leading folder steps are passed over so that their dots aren't taken for an extension.
    while (n.compare(start, 3, "../") == 0)
        start += 3;
    while (n.compare(start, 2, "./") == 0)
        start += 2;
    const size_t slash = n.find_last_of('/');
    size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    leaf = std::max(leaf, start);
    const size_t dot = n.find_last_of('.');
    // "../a.b/curve.txt" loses ".txt", but "a.b/curve" keeps its dot, which stands before the
    // leaf. A dot that opens the leaf stays too.
    if (dot != std::string::npos && dot > leaf)
        n.resize(dot);
    n += ".control_key_data";
    // The name's buffer holds 272 characters with its terminator.
    if (n.size() > 271)
        return std::string();
    return n;
}

INT32 c_control_key::save_do_after(C_PCHAR fname)
{
    const std::string name = key_file_name(fname);
    if (name.empty())
        return 0;
    // Has to be paired with vfile_pop on each way out, here and in load_do_after.
    c_file::vfile_push_off();
    FILE* f = c_file::FOPEN(o_str(name.c_str()), "wt");
    if (f) {
        std::fprintf(f, "key version(0)\n");
        for (const auto& k : keys) {
            std::fprintf(f, "{\n");
            // %g writes six significant digits, so 1.2345678 comes back as 1.23457. The file holds
            // no key count; loading takes it from the key_nb parameter.
            std::fprintf(f, "\tphase = %g ;\n", static_cast<double>(k->phase));
            std::fprintf(f, "\tpos_u = %g ;\n", static_cast<double>(k->pos_u));
            std::fprintf(f, "\tpos_v = %g ;\n", static_cast<double>(k->pos_v));
            std::fprintf(f, "\tpos_axe = %g ;\n", static_cast<double>(k->pos_axe));
            std::fprintf(f, "\tafter = %d ;\n", k->after);
            std::fprintf(f, "\tinclude = %s ;\n", k->include ? "TRUE" : "FALSE");
            std::fprintf(f, "}\n");
        }
        c_file::FCLOSE(f);
    }
    c_file::vfile_pop();
    return 0;
}

INT32 c_control_key::load_do_after(C_PCHAR fname)
{
    if (key_nb < 1)
        return 0;
    const std::string name = key_file_name(fname);
    c_file::vfile_push_off();
    FILE* f = name.empty() ? nullptr : c_file::FOPEN(o_str(name.c_str()), "rt");
    INT32 result = 0;
    if (f == nullptr) {
        result = ERR_KEY_OPEN;
    } else {
        INT32 version = 0;
        // A file without this header leaves the keys as they were and returns 0, with no message.
        if (std::fscanf(f, "key version(%d)", &version) != 1) {
            c_file::FCLOSE(f);
            c_file::vfile_pop();
            return 0;
        }
        // Another version is only reported; reading goes on in the same format.
        if (version != 0)
            box_error("c_control_key keys not version 0");
        // Copied first, because clear_keys sets key_nb to 0.
        const INT32 count = key_nb;
        clear_keys();
        for (INT32 i = 0; i < count && result == 0; ++i) {
            c_key* k = new_default_key();
            // Stored before it is read, so the set owns the key even when reading fails halfway.
            keys.emplace_back(k);
            dirty = true;
            char word[1025] = {};
            // The fields have to come in the order save_do_after writes them. %s stops at white
            // space, so the blank before the last semicolon is needed, or the semicolon would
            // become part of the word. The buffer holds the 1024 characters allowed plus the
            // terminator.
            if (std::fscanf(f, " { phase = %g ;", &k->phase) != 1 || std::fscanf(f, " pos_u = %g ;", &k->pos_u) != 1 ||
                std::fscanf(f, " pos_v = %g ;", &k->pos_v) != 1 || std::fscanf(f, " pos_axe = %g ;", &k->pos_axe) != 1 ||
                std::fscanf(f, " after = %d ;", &k->after) != 1 || std::fscanf(f, " include = %1024s ; }", word) != 1) {
                // The key keeps what was read of it; an unread include stays true.
                result = ERR_KEY_READ;
            } else {
                k->include = std::strcmp(word, "TRUE") == 0;
            }
        }
        key_nb = static_cast<INT32>(keys.size());
        // clear_keys left no current key, so one is picked again from key_id before the key rows
        // are bound.
        wrap_current();
        rebind_key_rows();
        c_file::FCLOSE(f);
    }
    c_file::vfile_pop();
    if (result == ERR_KEY_OPEN || result == ERR_KEY_READ)
        box_error("%s()\nerror reading \"%s\"", "c_control_key::load_do_after", name.c_str());
    return result;
}
