// Parameter values: getters and setters by storage kind, the clamping rule,
// text to value and back, the user actions, the drag edit, the change sent
// to the network and the memory form.
//
// Numbers are read and written in the C locale: nothing here changes the
// process-wide numeric locale.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/box.h"
#include "base/fname_stack.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "base/strnum.h"
#include "base/number_text.h"
#include "object/param.h"
#include "object/obj_ui.h"
#include "object/param_focus.h"
#include "object/param_origin.h"

// Moves parameter values between their typed storage and doubles, text, a byte stream and the
// user's edits. Number stores usually pass through param_clamp or the integer limit rule, while
// text ends in put_value_str or assign_str, which check for a remote sender and call on_change
// when the text differs. A user edit stores first, then calls on_change and send_change, which
// hands a Lua command to a hook. The three pointers here are shared state and may be null; a set
// param_obj_loading turns on the warnings about values read from a file.
c_obj_ui* param_obj_loading = nullptr;
// While this is null, send_change still builds its command and then drops it.
void (*param_command_send)(c_obj_ui* obj, C_PCHAR command) = nullptr;
// While this is null, file and directory names are stored as they were given.
void (*param_fname_expand)(o_str* out, C_PCHAR name) = nullptr;

namespace {

constexpr C_PCHAR UNIMPLEMENTED = "unimplemented param type";
// A TimeCode row with a min or max of this magnitude counts as unbounded in change_value_for_ui.
constexpr FLOAT32 FLOAT_LARGEST = std::numeric_limits<FLOAT32>::max();

// Indexed by the param_action codes, so the order of the names must follow the order of the codes.
const char* const action_names[param_action::COUNT] = {
    "Inc",     "Dec",      "Inc Loop", "Dec Loop", "Mul",      "Div",  "Max",
    "Min",     "Default",  "Inactive", "Integer",  "Sign",     "Previous",
    "Next",    "Pop",      "Push",     "Open",     "New",      "Forget",
};

// Truncation toward zero that stays defined for every double: NaN gives 0,
// values beyond the 64-bit range give its ends.
INT64 trunc_i64(double x)
{
    if (std::isnan(x))
        return 0;
    // As a double this literal rounds up to 2^63, the first value an INT64 cannot hold, hence >=
    // and not >. Without the range tests the cast at the end would be undefined for such values.
    if (x >= 9223372036854775807.0)
        return std::numeric_limits<INT64>::max();
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<INT64>::min();
    return (INT64)x;
}

// Holds the value in two steps: 3e10 passes trunc_i64 unchanged and is then held at 2147483647.
// NaN comes out as 0.
INT32 trunc_i32(double x)
{
    INT64 v = trunc_i64(x);
    if (v > std::numeric_limits<INT32>::max())
        return std::numeric_limits<INT32>::max();
    if (v < std::numeric_limits<INT32>::min())
        return std::numeric_limits<INT32>::min();
    return (INT32)v;
}

// The unsigned kind: the low 32 bits of the 64-bit truncation (so negative
// values keep their two's complement bits), the top end held at 0xFFFFFFFF.
UINT32 trunc_u32(double x)
{
    INT64 v = trunc_i64(x);
    if (v > (INT64)0xFFFFFFFFu)
        return 0xFFFFFFFFu;
    // -1.0 gives 0xFFFFFFFF here. The lower end is not held, so -4294967296.0 wraps round to 0.
    return (UINT32)(UINT64)v;
}

// Integer limit rule: kept when min < n < max (compared as floats), else the
// limit it passed (min when not above min), truncated.
INT64 int_limited(INT64 n, FLOAT32 min, FLOAT32 max)
{
    // With min 0 and max 10, 5 stays 5, 12 gives 10 and -3 gives 0. A FLOAT32 has 24 significant
    // bits, so large integers are compared after rounding: 16777217 compares as 16777216.
    FLOAT32 f = (FLOAT32)n;
    if (!(f > min))
        return trunc_i64(min);
    if (!(f < max))
        return trunc_i64(max);
    return n;
}

// A kind other than Int32 is stored as unsigned, so callers must pass one of the two integer
// kinds. The step through double is exact up to 2^53; what lies outside 32 bits is left to
// trunc_i32 or trunc_u32.
void store_int_kind(c_param* p, UINT32 kind, INT64 n)
{
    if (kind == param_kind::Int32)
        *(INT32*)p->storage() = trunc_i32((double)n);
    else
        *(UINT32*)p->storage() = trunc_u32((double)n);
}

// The limit-checked store of an integer kind.
void store_int_limited(c_param* p, UINT32 kind, INT64 n)
{
    // Reads data and storage without a test, so the caller must have checked both.
    store_int_kind(p, kind, int_limited(n, p->data->min, p->data->max));
}

bool is_text_kind(UINT32 kind)
{
    return kind == param_kind::Str;
}

// A row whose value lived in an object that is gone reads its default and
// is not set again.
bool refuse_gone(const c_param* p, C_PCHAR function)
{
    if (!p->is_holder_gone())
        return false;
    print_error("%s() param %s: the object holding its value is gone, will not change it", function, p->get_name());
    return true;
}

bool refuse_locked(const c_param* p, C_PCHAR function)
{
    // A gone holder is tested first so that the message names that cause and not a lock. When this
    // function returns false, storage and data are both non-null, which is what lets the setters
    // use them without a further test.
    if (refuse_gone(p, function))
        return true;
    if (p->storage() && !(p->flags & PARAM_LOCKED) && p->data)
        return false;
    print_error("%s() param %s is locked, will not change it", function, p->get_name());
    return true;
}

C_PCHAR name_or(C_PCHAR text, C_PCHAR fallback)
{
    return text ? text : fallback;
}

// Name `index` of a value list that ends with a null entry; null when the
// index lies outside the list (a value a module wrote past its names).
C_PCHAR name_at(const char* const* names, INT64 index)
{
    if (names == nullptr || index < 0)
        return nullptr;
    // The length is known only from the null entry, so the list is walked and not indexed at once.
    // With the names A, B, null: index 1 gives B, index 2 gives the null itself, and index 5 stops
    // at entry 2.
    for (INT64 i = 0; i < index; i++)
        if (names[i] == nullptr)
            return nullptr;
    return names[index];
}

// atol rules over a 32-bit long: leading blanks, sign, digits; 0 when none;
// held at the 32-bit ends.
INT32 text_to_i32(C_PCHAR s)
{
    if (!s)
        return 0;
    // strtoll holds text beyond 64 bits at its own ends, so the tests below still see the right
    // sign. "99999999999" gives 2147483647, "-12abc" gives -12 and "abc" gives 0.
    long long v = std::strtoll(s, nullptr, 10);
    if (v > std::numeric_limits<INT32>::max())
        return std::numeric_limits<INT32>::max();
    if (v < std::numeric_limits<INT32>::min())
        return std::numeric_limits<INT32>::min();
    return (INT32)v;
}

// "%.*s"-style copy of at most n bytes of text into the buffer of room r;
// gives the bytes written (without the NUL).
INT32 put_text(char* b, INT32 room, INT32 n, C_PCHAR text)
{
    if (room <= 0)
        return 0;
    int w = std::snprintf(b, (size_t)room, "%.*s", n < 0 ? 0 : n, text ? text : "");
    if (w < 0)
        return 0;
    // snprintf returns the length the whole text needed, so w >= room means it was cut: "hello"
    // into a room of 4 stores "hel" and gives 3. Callers add the result to an offset, so it must
    // be the count really stored.
    return w < room ? w : room - 1;
}

INT32 put_format(char* b, INT32 room, C_PCHAR format, ...) QVK_PRINTF(3, 4);
INT32 put_format(char* b, INT32 room, C_PCHAR format, ...)
{
    if (room <= 0)
        return 0;
    va_list args;
    va_start(args, format);
    int w = std::vsnprintf(b, (size_t)room, format, args);
    va_end(args);
    if (w < 0)
        return 0;
    // Gives the bytes stored and not the bytes needed, as put_text does.
    return w < room ? w : room - 1;
}

// The number display: "%#g", trailing zeros removed (the point stays), the
// exponent form unchanged.
INT32 put_real(char* b, INT32 room, double v)
{
    if (std::isnan(v))
        return put_text(b, room, room, "NaN");
    INT32 w = put_format(b, room, "%#g", v);
    // Trimming applies to a text with a point and no exponent: 1.5 prints as "1.50000" and becomes
    // "1.5", 2 becomes "2.". The zeros of "1.00000e+10" belong to the exponent and must stay, and
    // "inf" has no point.
    if (std::memchr(b, 'e', (size_t)w) || !std::memchr(b, '.', (size_t)w))
        return w;
    while (w > 0 && b[w - 1] == '0')
        b[--w] = 0;
    return w;
}

}  // namespace

C_PCHAR param_action_name(INT32 code)
{
    // An unknown code gives an empty name and not null, so the result can be printed without a
    // test.
    if (code < 0 || code >= param_action::COUNT)
        return "";
    return action_names[code];
}

double param_clamp(double x, double min, double max)
{
    // Written as a negated comparison so that NaN falls to min and is not stored. With min 0 and
    // max 1, NaN and -2 both give 0, and 3 gives 1.
    if (!(x > min))
        return min;
    return max < x ? max : x;
}

void param_time_code_sprint(char* buffer, FLOAT32 seconds)
{
    if (!buffer)
        return;
    // The parts are taken from the magnitude, because floor would move a negative time away from
    // zero. -1.5 gives 1 second and 12 frames behind a minus sign. The buffer must have room for
    // 10 bytes, the NUL included.
    FLOAT32 t = std::fabs(seconds);
    INT32 minutes = trunc_i32(std::floor(t / 60.0f));
    INT32 secs = (INT32)(trunc_i64(std::floor(t)) % 60);
    // There are 25 frames to a second: 75.5 seconds is 1887 whole frames, which leaves frame 12
    // after 1 minute and 15 seconds.
    INT32 frames = (INT32)(trunc_i64(std::floor(t * 25.0f)) % 25);
    buffer[0] = seconds < 0 ? '-' : ' ';
    strnum::make(buffer + 1, 2, minutes);
    buffer[3] = ':';
    strnum::make(buffer + 4, 2, secs);
    buffer[6] = ':';
    strnum::make(buffer + 7, 2, frames);
    buffer[9] = 0;
}

// ---------------------------------------------------------------------------
// Getters

double c_param::get_value_as_double() const
{
    void* const at = storage();
    // A row without storage or data reads as 0, which a caller cannot tell from a stored zero.
    if (!at || !data)
        return 0;
    switch (get_kind()) {
    case param_kind::Bool: return *(const UINT8*)at ? 1.0 : 0.0;
    case param_kind::Int32: return *(const INT32*)at;
    case param_kind::UInt32: return *(const UINT32*)at;
    case param_kind::Fp32: return *(const FLOAT32*)at;
    case param_kind::Double: return *(const double*)at;
    // Text rows land here too: they are reported and read as 0.
    default: report("c_param::get_value_as_double", UNIMPLEMENTED); return 0;
    }
}

// Integers above 2^24 lose their low digits on this path: 16777217 reads as 16777216.
// get_value_as_double keeps 32-bit integers exact.
FLOAT32 c_param::get_value_as_real() const
{
    void* const at = storage();
    if (!at || !data)
        return 0;
    switch (get_kind()) {
    case param_kind::Bool: return *(const UINT8*)at ? 1.0f : 0.0f;
    case param_kind::Int32: return (FLOAT32)*(const INT32*)at;
    case param_kind::UInt32: return (FLOAT32)*(const UINT32*)at;
    case param_kind::Fp32: return *(const FLOAT32*)at;
    case param_kind::Double: return (FLOAT32)*(const double*)at;
    default: report("c_param::get_value_as_real", UNIMPLEMENTED); return 0;
    }
}

bool c_param::get_value_as_bool() const
{
    void* const at = storage();
    if (!at || !data)
        return false;
    switch (get_kind()) {
    case param_kind::Bool: return *(const UINT8*)at != 0;
    case param_kind::Int32: return *(const INT32*)at != 0;
    case param_kind::UInt32: return *(const UINT32*)at != 0;
    // For the real kinds true begins at 0.5, so -1.0 reads as false while an integer -1 reads as
    // true. The negated comparison makes NaN read as true.
    case param_kind::Fp32: return !(*(const FLOAT32*)at < 0.5f);
    case param_kind::Double: return !(*(const double*)at < 0.5);
    default: report("c_param::get_value_as_bool", UNIMPLEMENTED); return false;
    }
}

INT32 c_param::get_value_as_int32() const
{
    void* const at = storage();
    if (!at || !data)
        return 0;
    // A time code is a FLOAT32 in seconds, and truncation would drop its frames: 1.96 would read
    // as 1. The call is told through debug_break and gives 0.
    if (get_type() == param_type::TimeCode) {
        debug_break("%s() unsupported type %d", "c_param::get_value_as_int32", param_type::TimeCode);
        return 0;
    }
    switch (get_kind()) {
    case param_kind::Bool: return *(const UINT8*)at ? 1 : 0;
    case param_kind::Int32: return *(const INT32*)at;
    // The bits are kept, so 0xFFFFFFFF reads as -1.
    case param_kind::UInt32: return (INT32)*(const UINT32*)at;
    case param_kind::Fp32: return trunc_i32(*(const FLOAT32*)at);
    case param_kind::Double: return trunc_i32(*(const double*)at);
    default: report("c_param::get_value_as_int32", UNIMPLEMENTED); return 0;
    }
}

UINT32 c_param::get_value_as_uint32() const
{
    void* const at = storage();
    if (!at || !data)
        return 0;
    if (get_type() == param_type::TimeCode) {
        debug_break("%s() unsupported type %d", "c_param::get_value_as_uint32", param_type::TimeCode);
        return 0;
    }
    switch (get_kind()) {
    case param_kind::Bool: return *(const UINT8*)at ? 1u : 0u;
    case param_kind::Int32: return (UINT32)*(const INT32*)at;
    case param_kind::UInt32: return *(const UINT32*)at;
    // A negative real keeps its two's complement bits after truncation: -1.5 reads as 0xFFFFFFFF.
    case param_kind::Fp32: return trunc_u32(*(const FLOAT32*)at);
    case param_kind::Double: return trunc_u32(*(const double*)at);
    default: report("c_param::get_value_as_uint32", UNIMPLEMENTED); return 0;
    }
}

// Hands out the stored string itself, not a copy. Writing through it goes past the lock, the
// secret mask and on_change, which put_value_str, assign_str and their callers look after. A
// number row gives null.
o_str* c_param::get_value_o_str() const
{
    void* const at = storage();
    if (!at || !data || !is_text_kind(get_kind()))
        return nullptr;
    return (o_str*)at;
}

void c_param::get_value_as_str(o_str& out) const
{
    void* const at = storage();
    if (!at || !data) {
        out.clear();
        return;
    }
    UINT32 t = get_type();
    if (t == param_type::None || t == param_type::Group || t == param_type::Group_closed) {
        report("c_param::get_value_as_str", "this should not happen for this type");
        out.clear();
        return;
    }
    if (is_text_kind(get_kind())) {
        const o_str* text = (const o_str*)at;
        // A filled secret leaves as its mask, while an empty one stays empty, so a reader can
        // still tell that none is set. The test against &out skips copying the row's own string
        // onto itself.
        if (is_secret())
            out.set(text->len > 0 ? PARAM_SECRET_MASK : "");
        else if (text != &out)
            out.set_str(text);
        return;
    }
    char buffer[256];
    // The null name leaves the label out, so the text is the value alone in its display form: a
    // Symbolic row gives its name and not its number.
    sprint_ui(buffer, (INT32)sizeof buffer, nullptr, data->type, at, data->options);
    out.set(buffer);
}

// ---------------------------------------------------------------------------
// Numeric setters

namespace {

// A value some parameters share with other threads (settings bound to
// process-wide atomics that a thread of the platform reads, say): stored as
// one relaxed atomic write, which costs what a plain store does.
template <class V>
void store_value(void* at, V v)
{
    // The width written follows the type of v, so callers must convert to the row's exact kind
    // first: a bool writes one byte, an INT32 four.
    __atomic_store_n(static_cast<V*>(at), v, __ATOMIC_RELAXED);
}
// The floating kinds need overloads of their own, because __atomic_store_n takes integers and
// pointers only. __atomic_store takes the value by address.
void store_value(void* at, double v)
{
    __atomic_store(static_cast<double*>(at), &v, __ATOMIC_RELAXED);
}
void store_value(void* at, FLOAT32 v)
{
    __atomic_store(static_cast<FLOAT32*>(at), &v, __ATOMIC_RELAXED);
}

}  // namespace

// Gives QVK_OK even when the clamp changed the value. It neither calls on_change nor sends the
// change; a caller such as do_action does both afterwards.
INT32 c_param::set_value_num_from_double(double x)
{
    void* const at = storage();
    if (refuse_locked(this, "c_param::set_value_num_from_double"))
        return ERR_LOCKED;
    UINT32 kind = get_kind();
    switch (kind) {
    case param_kind::Bool: store_value(at, x > 0.5); return QVK_OK;
    case param_kind::Int32:
        // The clamp comes before the truncation, so the limits see the fraction: with min 0 and
        // max 10, 12.9 gives 10 and 3.9 gives 3.
        store_value(at, trunc_i32(param_clamp(x, data->min, data->max)));
        return QVK_OK;
    case param_kind::UInt32:
        store_value(at, trunc_u32(param_clamp(x, data->min, data->max)));
        return QVK_OK;
    case param_kind::Fp32:
        store_value(at, (FLOAT32)param_clamp(x, data->min, data->max));
        return QVK_OK;
    case param_kind::Double:
        store_value(at, param_clamp(x, data->min, data->max));
        return QVK_OK;
    default: report("c_param::set_value_num_from_double", UNIMPLEMENTED); return ERR_TYPE_UNUSED;
    }
}

// As with the setter from a double, on_change and the send are left to the caller.
INT32 c_param::set_value_num_from_bool(bool b)
{
    void* const at = storage();
    if (refuse_locked(this, "c_param::set_value_num_from_bool"))
        return ERR_LOCKED;
    switch (get_kind()) {
    case param_kind::Bool: store_value(at, b); return QVK_OK;
    case param_kind::Int32: store_value(at, (INT32)(b ? 1 : 0)); return QVK_OK;
    case param_kind::UInt32: *(UINT32*)at = b ? 1u : 0u; return QVK_OK;
    case param_kind::Fp32:
        *(FLOAT32*)at = (FLOAT32)int_limited(b ? 1 : 0, data->min, data->max);
        return QVK_OK;
    case param_kind::Double:
        *(double*)at = (double)int_limited(b ? 1 : 0, data->min, data->max);
        return QVK_OK;
    default: report("c_param::set_value_num_from_bool", UNIMPLEMENTED); return ERR_TYPE_UNUSED;
    }
}

// ---------------------------------------------------------------------------
// Text to value

bool c_param_data::value_of_name(C_PCHAR s, INT32& value) const
{
    const char* const* names = get_names();
    // Stays -1 for a type without names, which then gives false and leaves value untouched. For
    // the named types value is written even on a miss, so it counts only when the result is true.
    INT32 i = -1;
    switch (type & PARAM_TYPE_MASK) {
    case param_type::Symbolic_negative:
        // The names cover -1 down to min. With min -3 there are 3 names: index 0 stands for -1 and
        // index 2 for -3.
        i = index_of_name(names, trunc_i32(-(double)min), s);
        value = -i - 1;
        break;
    case param_type::Symbolic_zero:
        // This list begins at zero and so has one name more: with min -3 there are 4, index 0
        // standing for 0 and index 3 for -3.
        i = index_of_name(names, trunc_i32(-(double)min) + 1, s);
        value = -i;
        break;
    case param_type::Symbolic: {
        // The values 0 to max need max + 1 names. A row with two names per value has the second
        // set behind the first: with max 2, k is 3 and six names are searched, and a match at
        // index 4 is the second name of value 1.
        INT32 k = trunc_i32((double)max) + 1;
        bool two = (type & PARAM_TYPE_TWO_NAMES) != 0;
        i = index_of_name(names, two ? 2 * k : k, s);
        value = (two && i >= k) ? i - k : i;
        break;
    }
    case param_type::Class_branch: {
        c_param_class_branch* branch = get_class_branch();
        i = branch ? branch->find_index(s ? s : "") : -1;
        value = i;
        break;
    }
    default: break;
    }
    return i >= 0;
}

namespace {

// One box per row name and text refused (the line itself is counted by the
// print layer): a show loaded again, a peer sending the same set or many
// objects of one class met in a load show it once, not at every set.
c_print_repeat& name_box_rule()
{
    static c_print_repeat rule;
    return rule;
}

// Repeats of a box are not told to the user, so the callback that admit takes is empty.
void name_box_count_told(C_PCHAR, C_PCHAR, INT32) {}

}  // namespace

void param_name_boxes_reset()
{
    name_box_rule().reset();
}

// Tries the names first and falls back to the number in the text. Symbolic and Class_branch rows
// complain before that fallback, and text without digits then gives 0. The result is not yet held
// to min and max; set_value_from_str does that when it stores.
INT32 c_param_data::value_of_text(C_PCHAR s) const
{
    C_PCHAR form = nullptr;
    INT32 value = 0;
    switch (type & PARAM_TYPE_MASK) {
    case param_type::Symbolic_negative:
    // These rows have plain numbers beyond their named values, so a text that is no name is
    // ordinary here: "12" gives 12 without a message.
    case param_type::Symbolic_zero: return value_of_name(s, value) ? value : text_to_i32(s);
    case param_type::Symbolic:
        if (value_of_name(s, value))
            return value;
        form = "Param symbolic \"%.128s\" don't recognize %.128s as value";
        break;
    case param_type::Class_branch:
        if (value_of_name(s, value))
            return value;
        form = "Param Class Branch \"%.128s\" don't recognize %.128s as value";
        break;
    default: debug_break("nothing to do here"); return 0;
    }
    char message[1024];
    INT32 n = 0;
    if (param_obj_loading)
        n = put_format(message, (INT32)sizeof message, "In Object %.256s\n",
                       param_obj_loading->_filename.c_str());
    // Goes on behind the object line, n being its length or 0. The precisions in the formats keep
    // both parts within the 1024 bytes.
    put_format(message + n, (INT32)sizeof message - n, form, name.c_str(), s ? s : "");
    print_error("%s", message);
    if (name_box_rule().admit(std::string(name.c_str()) + '\n' + (s ? s : ""), name_box_count_told))
        print_error_box("%s", message);
    return text_to_i32(s);
}

namespace {

// The whole text is one number (blanks around it allowed).
bool text_is_number(C_PCHAR s, double& number)
{
    number = 0.0;
    if (s == nullptr)
        return false;
    char* end = nullptr;
    number = std::strtod(s, &end);
    // strtod leaves end at the start when it read no number. It skips leading blanks itself and
    // the loop below skips trailing ones, so " 12 " passes while "12px" and an empty text do not.
    if (end == s)
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    return *end == 0;
}

// A value read from a file that is not of the row's kind or that its range
// changed: one warning naming the row, the text read and the value used.
void report_file_value(const c_param* p, C_PCHAR s, C_PCHAR used)
{
    // Outside the loading of an object there is no file to name, so text set at other times gives
    // no warning.
    if (param_obj_loading == nullptr)
        return;
    const o_str& file = param_obj_loading->_filename;
    print_bad_news("%s() row \"%s\" of %s: read \"%s\", used %s", "c_param::set_value_from_str", p->get_name(),
                   file.len > 0 ? file.c_str() : param_obj_loading->get_label(), s ? s : "", used);
}

}  // namespace

// Chooses by type first, for names and file names, then by storage kind. Bad text still stores a
// replacement value and gives QVK_OK, so the result does not tell whether the text was understood.
// Number rows do not call on_change here; text rows do so through put_value_str or assign_str.
INT32 c_param::set_value_from_str(c_param* p, C_PCHAR s)
{
    if (!p)
        return ERR_OBJ_NULL;
    if (refuse_locked(p, "c_param::set_value_from_str"))
        return ERR_LOCKED;
    // The mask a secret is shown as, given back (an edit accepted as it was
    // shown), leaves the secret as it is.
    if (p->is_secret() && s && std::strcmp(s, PARAM_SECRET_MASK) == 0)
        return QVK_OK;
    // "1.5" is one and a half whatever locale a script set.
    c_locale_scope c_numbers;
    c_param_data* d = p->data;
    UINT32 type = p->get_type();
    UINT32 kind = p->get_kind();
    switch (type) {
    case param_type::Symbolic_negative:
    case param_type::Symbolic_zero:
    case param_type::Symbolic:
    case param_type::Class_branch:
        // The value found is still held to the row's range: with max 3, the text "9" stores 3.
        store_int_limited(p, kind, d->value_of_text(s));
        return QVK_OK;
    case param_type::File_name:
    case param_type::Dir_name: {
        // The name is expanded in a borrowed string, and the row is not touched until that is
        // done. Push and pop must stay paired, so do not return between them.
        o_str* name = fname_stack_push_empty();
        if (param_fname_expand)
            param_fname_expand(name, s ? s : "");
        else
            name->set(s ? s : "");
        p->assign_str(*name);
        fname_stack_pop();
        return QVK_OK;
    }
    default: break;
    }
    double read = 0.0;
    const bool number = text_is_number(s, read);
    char used[64];
    switch (kind) {
    case param_kind::Bool:
        *(bool*)p->storage() = s && param_text_equal_no_case(s, "on");
        // A text other than "on" has switched the row off, so a warning is due when it was not
        // "off" either.
        if (!s || (!param_text_equal_no_case(s, "on") && !param_text_equal_no_case(s, "off")))
            report_file_value(p, s, "Off");
        break;
    case param_kind::Int32:
        store_int_limited(p, kind, text_to_i32(s));
        // Comparing the number read with the value stored catches both a lost fraction and a
        // limit: with max 10, "3.5" stores 3 and "12" stores 10, and both are reported.
        if (!number || read != (double)*(INT32*)p->storage()) {
            std::snprintf(used, sizeof used, "%d", *(INT32*)p->storage());
            report_file_value(p, s, used);
        }
        break;
    case param_kind::UInt32: {
        UINT64 n;
        // This prefix is the one sprint_ui writes for a Bit32 row, so text from the display can be
        // read back.
        const bool hex = type == param_type::Bit32 && s && s[0] == '0' && s[1] == 'x';
        if (hex)
            n = std::strtoull(s + 2, nullptr, 16);
        else
            n = s ? (UINT64)std::strtoll(s, nullptr, 10) : 0;
        // The low 32 bits are taken without a sign before the limits apply, so "-1" arrives at the
        // limit rule as 4294967295 and not as a value below min.
        store_int_limited(p, kind, (INT64)(UINT32)n);
        if (!hex && (!number || read != (double)*(UINT32*)p->storage())) {
            std::snprintf(used, sizeof used, "%u", *(UINT32*)p->storage());
            report_file_value(p, s, used);
        }
        break;
    }
    case param_kind::Fp32:
        *(FLOAT32*)p->storage() = (FLOAT32)param_clamp(s ? std::strtod(s, nullptr) : 0.0, d->min, d->max);
        // The comparison is made in FLOAT32. "0.1" read as a double differs from the nearest
        // float, so without the cast a correct value would be reported.
        if (!number || (FLOAT32)read != *(FLOAT32*)p->storage()) {
            std::snprintf(used, sizeof used, "%g", (double)*(FLOAT32*)p->storage());
            report_file_value(p, s, used);
        }
        break;
    case param_kind::Double:
        *(double*)p->storage() = param_clamp(s ? std::strtod(s, nullptr) : 0.0, d->min, d->max);
        if (!number || read != *(double*)p->storage()) {
            std::snprintf(used, sizeof used, "%g", *(double*)p->storage());
            report_file_value(p, s, used);
        }
        break;
    case param_kind::Str: p->put_value_str(s); break;
    default: p->report("c_param::set_value_from_str", UNIMPLEMENTED); break;
    }
    return QVK_OK;
}

// ---------------------------------------------------------------------------
// Text setters

INT32 c_param::set_value_str(C_PCHAR text)
{
    void* const at = storage();
    if (refuse_gone(this, "c_param::set_value_str"))
        return ERR_LOCKED;
    // put_value_str does not test PARAM_LOCKED, so the test belongs here, and another caller of
    // put_value_str must make it as well.
    if (!at || !data || (flags & PARAM_LOCKED)) {
        debug_break("%s() param is locked", "c_param::set_value_str");
        return ERR_LOCKED;
    }
    return put_value_str(text);
}

INT32 c_param::set_value_o_str(const o_str& text)
{
    void* const at = storage();
    if (refuse_gone(this, "c_param::set_value_o_str"))
        return ERR_LOCKED;
    if (!at || !data || (flags & PARAM_LOCKED)) {
        debug_break("%s() param is locked", "c_param::set_value_str");
        return ERR_LOCKED;
    }
    return assign_str(text);
}

INT32 c_param::put_value_str(C_PCHAR text)
{
    void* const at = storage();
    if (refuse_gone(this, "c_param::put_value_str"))
        return ERR_LOCKED;
    // The check sits in the inner store, so set_value_str, set_value_str_num and the text rows of
    // set_value_from_str share it. assign_str has its own for the other paths.
    if (param_remote_change_refused(this, "c_param::put_value_str"))
        return ERR_LOCKED;
    if (is_secret() && text && std::strcmp(text, PARAM_SECRET_MASK) == 0)
        return QVK_OK;  // the mask given back: the secret stays
    o_str* v = get_value_o_str();
    if (!v) {
        if (at && data)
            report("c_param::put_value_str", UNIMPLEMENTED);
        else
            print_error("%s() param %s has no at", "c_param::put_value_str", get_name());
        // Tells the two failures apart: storage that holds no text gives ERR_TYPE_UNUSED, no
        // storage gives ERR_OBJ_NULL.
        return at ? ERR_TYPE_UNUSED : ERR_OBJ_NULL;
    }
    if (data->on_change) {
        // Equal text ends here, so the callback runs on a real change, and a callback that sets
        // the same text again does not call itself without end. The text is stored before the
        // call, so the callback reads the new value.
        if (std::strcmp(v->c_str(), text ? text : "") == 0)
            return QVK_OK;
        v->set(text ? text : "");
        data->on_change(this);
        return QVK_OK;
    }
    v->set(text ? text : "");
    return QVK_OK;
}

INT32 c_param::assign_str(const o_str& text)
{
    void* const at = storage();
    if (refuse_gone(this, "c_param::assign_str"))
        return ERR_LOCKED;
    if (param_remote_change_refused(this, "c_param::assign_str"))
        return ERR_LOCKED;
    if (is_secret() && std::strcmp(text.c_str(), PARAM_SECRET_MASK) == 0)
        return QVK_OK;  // the mask given back: the secret stays
    o_str* v = get_value_o_str();
    if (!v) {
        if (at && data)
            report("c_param::assign_str", UNIMPLEMENTED);
        else
            print_error("%s() param %s has no at", "c_param::assign_str", get_name());
        return at ? ERR_TYPE_UNUSED : ERR_OBJ_NULL;
    }
    // The caller may pass the very string that get_value_o_str handed out. Nothing is copied then
    // and on_change is not called.
    if (v == &text)
        return QVK_OK;
    bool equal = std::strcmp(v->c_str(), text.c_str()) == 0;
    if (data->on_change && equal)
        return QVK_OK;
    if (text.len <= 0)
        v->clear();
    else
        v->set_str(text);
    if (data->on_change)
        data->on_change(this);
    return QVK_OK;
}

// The format must hold one conversion that takes a double; it is known only at run time, so the
// compiler's check is switched off around the call. The buffer is static, so calls from two
// threads must not overlap, and text beyond 8191 bytes is cut.
void c_param::set_value_str_num(C_PCHAR format, double x)
{
    void* const at = storage();
    static char buffer[8192];
    if (!at || !data || (flags & PARAM_LOCKED) || !format)
        return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    {
        // The inner block ends the C locale before put_value_str, so an on_change callback runs in
        // the caller's locale.
        c_locale_scope c_numbers;
        std::snprintf(buffer, sizeof buffer, format, x);
    }
#pragma GCC diagnostic pop
    put_value_str(buffer);
}

namespace {

// Shared by set_to_ina and set_to_def: a number row takes the number, a text row takes the entry
// text_index of its options. A text row calls on_change when its text differs, while a number row
// leaves that to the caller.
void reset_to(c_param* p, FLOAT32 number, INT32 text_index)
{
    if (!p->storage() || !p->data || (p->flags & PARAM_LOCKED) || p->is_holder_gone())
        return;
    // A type width of 256 or more marks a text row here.
    if (param_type_width(p->data->type) < 256) {
        p->set_value_num_from_double(number);
        return;
    }
    // For a text row the options are a list of texts, with the inactive text at 0 and the default
    // at 1. A null list or a null entry gives an empty text.
    const char* const* texts = static_cast<const char* const*>(p->data->options);
    C_PCHAR text = texts ? texts[text_index] : nullptr;
    o_str* v = p->get_value_o_str();
    if (!v)
        return;
    if (p->data->on_change) {
        if (std::strcmp(v->c_str(), text ? text : "") == 0)
            return;
        v->set(text ? text : "");
        p->data->on_change(p);
        return;
    }
    v->set(text ? text : "");
}

}  // namespace

void c_param::set_to_ina()
{
    // The 0.0f only avoids reading through a null data; reset_to returns in that case before it
    // uses the number.
    reset_to(this, data ? data->ina : 0.0f, 0);
}

void c_param::set_to_def()
{
    reset_to(this, data ? data->def : 0.0f, 1);
}

// The storage kinds must match, though the types may differ. Numbers are held to the limits of
// this row and not of the source: 8 copied into a row with max 5 gives 5. on_change is called for
// text alone, through assign_str.
void c_param::cpy_value_from_param_type_same(const c_param* q)
{
    void* const at = storage();
    if (!at || !data || (flags & PARAM_LOCKED) || is_holder_gone())
        return;
    UINT32 kind = get_kind();
    if (!q || !q->storage() || !q->data || q->get_kind() != kind) {
        report("c_param::cpy_value_from_param_type_same", "source of another type or without at");
        return;
    }
    switch (kind) {
    case param_kind::Bool: *(UINT8*)at = *(const UINT8*)q->storage(); break;
    case param_kind::Int32: store_int_limited(this, kind, *(const INT32*)q->storage()); break;
    case param_kind::UInt32: store_int_limited(this, kind, *(const UINT32*)q->storage()); break;
    case param_kind::Fp32:
        *(FLOAT32*)at = (FLOAT32)param_clamp(*(const FLOAT32*)q->storage(), data->min, data->max);
        break;
    case param_kind::Double:
        *(double*)at = param_clamp(*(const double*)q->storage(), data->min, data->max);
        break;
    case param_kind::Str: {
        o_str* text = fname_stack_push_empty();
        // get_value_as_str gives the mask for a filled secret, so the secret itself does not
        // travel by a copy: a plain row receives the mask, and a secret row ignores it in
        // assign_str and keeps its own text.
        q->get_value_as_str(*text);
        assign_str(*text);
        fname_stack_pop();
        break;
    }
    default: report("c_param::cpy_value_from_param_type_same", UNIMPLEMENTED); break;
    }
}

// ---------------------------------------------------------------------------
// User edits

bool c_param::do_action(c_param* p, INT32 code)
{
    if (!p || !p->storage() || !p->data || (p->flags & PARAM_LOCKED))
        return false;
    UINT32 type = p->get_type();
    UINT32 kind = p->get_kind();
    // These rows know Default and Inactive. Another code gives true but changes nothing, shows no
    // status and sends nothing.
    if (type == param_type::String || type == param_type::Reference) {
        if (code == param_action::Default)
            p->set_to_def();
        else if (code == param_action::Inactive)
            p->set_to_ina();
        else
            return true;
    } else {
        // a is the step added and m the factor, and one of them is always neutral. Integers step
        // by 1, time codes by 0.04 seconds, which is one frame, and reals by 5 percent: Inc takes
        // 2.0 to 2.1 and Dec takes it back.
        double a, m;
        if (type == param_type::TimeCode) {
            a = 0.04;
            m = 1.0;
        } else if (kind == param_kind::Bool || kind == param_kind::Int32 || kind == param_kind::UInt32) {
            a = 1.0;
            m = 1.0;
        } else if (kind == param_kind::Fp32 || kind == param_kind::Double) {
            a = 0.0;
            m = 1.05;
        } else {
            p->report_debug("c_param::do_action", UNIMPLEMENTED);
            return false;
        }
        double v = p->get_value_as_double();
        const c_param_data* d = p->data;
        switch (code) {
        case param_action::Inc:
            // A real at zero would stay there under a factor, so it starts at 0.001.
            p->set_value_num_from_double(v == 0 && a == 0 ? 0.001 : (v + a) * m);
            break;
        case param_action::Dec: p->set_value_num_from_double((v - a) / m); break;
        case param_action::Inc_loop: {
            double r = v == 0 && a == 0 ? 0.001 : (v + a) * m;
            // The wrap must be decided before the store, since the clamp would hold r at max. With
            // limits 0 to 3, Inc_loop at 3 makes 4 and stores 0; Dec_loop at 0 makes -1 and stores
            // 3.
            p->set_value_num_from_double(r > d->max ? d->min : r);
            break;
        }
        case param_action::Dec_loop: {
            double r = (v - a) / m;
            p->set_value_num_from_double(r < d->min ? d->max : r);
            break;
        }
        case param_action::Mul: p->set_value_num_from_double(v == 0 ? 0.001 : 2 * v); break;
        case param_action::Div: p->set_value_num_from_double(v / 2); break;
        case param_action::Max: p->set_value_num_from_double(d->max); break;
        case param_action::Min: p->set_value_num_from_double(d->min); break;
        case param_action::Default: p->set_value_num_from_double(d->def); break;
        case param_action::Inactive: p->set_value_num_from_double(d->ina); break;
        case param_action::Integer: p->set_value_num_from_double(std::trunc(v)); break;
        case param_action::Sign:
            // A Bool has no negative: -1 would be stored as off whatever the row held, so 1 - v
            // switches it over.
            p->set_value_num_from_double(kind == param_kind::Bool ? 1 - v : -v);
            break;
        default: break;
        }
    }
    // send_change reads the storage afresh, so if the callback alters the value, the altered one
    // is sent.
    if (p->data->on_change)
        p->data->on_change(p);
    param_focus_status(param_action_name(code));
    p->send_change();
    return true;
}

// Works out a value to start an edit from and stores nothing in the row.
double c_param::update_start_value() const
{
    void* const at = storage();
    if (!data)
        return 0;
    UINT32 kind = get_kind();
    if (kind == param_kind::None || kind == param_kind::Str) {
        report_debug("c_param::update_start_value", "have no sense for this param type");
        return 0;
    }
    if (kind == param_kind::Unimplemented) {
        report("c_param::update_start_value", UNIMPLEMENTED);
        return 0;
    }
    if (!at)
        return 0;
    double v = get_value_as_double();
    // A drag that scales with its start could not leave zero, so a real at zero gets a hundredth
    // of the way from inactive to default: with ina 0 and def 1 it is 0.01. When the two are equal
    // it stays 0.
    if ((kind == param_kind::Fp32 || kind == param_kind::Double) && v == 0)
        v = ((double)data->def - (double)data->ina) * 0.01;
    return param_clamp(v, data->min, data->max);
}

// Except for a Bool, x is an offset from param_focus.start_value and not from the last call. Each
// call works from the same start, so rounding does not add up during a drag.
void c_param::change_value_for_ui(c_param* p, double x)
{
    if (!p) {
        print_debug("%s() called with a null pointer, returning", "c_param::change_value_for_ui");
        return;
    }
    if (refuse_locked(p, "c_param::change_value_for_ui"))
        return;
    const c_param_data* d = p->data;
    double start = param_focus.start_value;
    UINT32 kind = p->get_kind();
    if (p->get_type() == param_type::TimeCode) {
        // With both limits set, 256 units of x span the whole range: from 0 to 10 seconds, x = 128
        // adds 5 seconds. Otherwise the distance between inactive and default takes the place of
        // the range.
        bool bounded = std::fabs(d->min) != FLOAT_LARGEST && std::fabs(d->max) != FLOAT_LARGEST;
        if (bounded)
            *(FLOAT32*)p->storage() = (FLOAT32)(start + ((double)d->max - d->min) * x / 256);
        else
            p->set_value_num_from_double(start + std::fabs((double)d->def - d->ina) * x / 256);
    } else {
        switch (kind) {
        case param_kind::Bool: p->set_value_num_from_bool(x >= 0.5); break;
        case param_kind::Int32:
        case param_kind::UInt32:
            // It takes 16 units of x to move by one: start 5 and x = 40 give 7.5, which is stored
            // as 7.
            store_int_limited(p, kind, trunc_i64(std::floor(start) + x / 16));
            break;
        case param_kind::Fp32:
        case param_kind::Double: p->set_value_num_from_double(start + param_focus.step * x); break;
        case param_kind::None: p->report_debug("c_param::change_value_for_ui", "should not change"); return;
        default: p->report("c_param::change_value_for_ui", UNIMPLEMENTED); return;
        }
    }
    // Here the send comes before on_change, unlike in do_action, so the value sent is the dragged
    // one and not what the callback makes of it.
    p->send_change();
    if (d->on_change)
        d->on_change(p);
    param_focus_status("change");
}

// The object is taken from the focus and not from the row, so the focus must be on the object that
// owns this row when an edit ends here.
void c_param::send_change()
{
    void* const at = storage();
    c_obj_ui* o = param_focus.focus_obj;
    if (!o) {
        print_error("%s() no obj_ui for param : %s ", "c_param::send_change", get_name());
        return;
    }
    C_PCHAR cid = o->get_class_name();
    if (std::strcmp(cid, "net") == 0 || std::strcmp(cid, "net_link") == 0)
        return;
    // Both buffers are kept per thread and written again by the next call, so a hook that needs
    // the command later must copy it.
    thread_local char text[64];
    thread_local char command[4096];
    // The buffer still holds the last call's text, and an empty text is the sign, tested below,
    // that there is nothing to send.
    text[0] = 0;
    // The command is Lua text: a decimal comma would split the number.
    c_locale_scope c_numbers;
    if (at && data) {
        switch (get_kind()) {
        case param_kind::Bool: put_text(text, (INT32)sizeof text, 1, *(const UINT8*)at ? "1" : "0"); break;
        case param_kind::Int32: put_format(text, (INT32)sizeof text, "%d", *(const INT32*)at); break;
        case param_kind::UInt32: put_format(text, (INT32)sizeof text, "%u", *(const UINT32*)at); break;
        // "%g" keeps six significant digits, so 0.1234567 is sent as 0.123457.
        case param_kind::Fp32: put_format(text, (INT32)sizeof text, "%g", (double)*(const FLOAT32*)at); break;
        case param_kind::Double: put_format(text, (INT32)sizeof text, "%g", *(const double*)at); break;
        case param_kind::None: report_debug("c_param::send_change", "should not change"); break;
        default: report("c_param::send_change", UNIMPLEMENTED); break;
        }
    }
    // Rows without storage and text rows arrive here with an empty text and are not sent.
    if (!text[0])
        return;
    put_format(command, (INT32)sizeof command, "set_param( \"%s\", %s)", get_name(), text);
    if (param_command_send)
        param_command_send(o, command);
}

// ---------------------------------------------------------------------------
// Display

INT32 c_param::sprint_ui(char* b, INT32 n, C_PCHAR name, UINT32 type, const void* v, const void* options)
{
    if (!b) {
        debug_break("no buffer to write");
        return 0;
    }
    if (n < 5) {
        print_error("%s() no buffer left to write", "c_param::sprint_ui");
        if (n > 0)
            b[0] = 0;
        return 0;
    }
    // Counts the bytes written so far without the NUL. It is part of the result, so a caller can
    // go on writing behind it; the failures that empty the buffer give 0.
    INT32 w = 0;
    if (name) {
        // Two blanks part the name from the value. A name of n - 2 bytes or more leaves no room
        // for the NUL and ends in the error below with an empty buffer.
        int r = std::snprintf(b, (size_t)n, "%.*s  ", n - 2, name);
        if (r < 0 || r >= n) {
            print_error("%s() sprintf() could not write", "c_param::sprint_ui");
            b[0] = 0;
            return 0;
        }
        w = r;
    } else {
        b[0] = 0;
    }
    INT32 r = n - w;
    // The number and time code forms below count on this room, and limit stays above 16 because of
    // it. With less, the buffer keeps the name alone.
    if (r <= 32) {
        print_error("%s() no enough buffer left to write", "c_param::sprint_ui");
        return w;
    }
    // A null value asks for the name alone.
    if (!v)
        return w;
    char* out = b + w;
    INT32 limit = r - 16;
    const char* const* names = static_cast<const char* const*>(options);
    UINT32 t = type & PARAM_TYPE_MASK;
    switch (t) {
    case param_type::Symbolic_negative: {
        INT32 x = *(const INT32*)v;
        // The reverse of value_of_name: -1 has the name at index 0 and -3 the one at index 2,
        // while zero and above are shown as numbers.
        if (x >= 0)
            return w + put_format(out, r, "%d", x);
        // x is widened before the negation, because the smallest INT32 has no positive counterpart
        // in 32 bits.
        return w + put_text(out, r, limit, name_or(name_at(names, -(INT64)x - 1), "Huh?"));
    }
    case param_type::Symbolic_zero: {
        INT32 x = *(const INT32*)v;
        // Zero has a name here: 0 takes index 0 and -3 takes index 3.
        if (x > 0)
            return w + put_format(out, r, "%d", x);
        return w + put_text(out, r, limit, name_or(name_at(names, -(INT64)x), "Huh?"));
    }
    case param_type::Symbolic: {
        // Read as unsigned, a negative value becomes a huge index. name_at then stops at the end
        // of the list, and "Huh?" is shown.
        UINT32 x = *(const UINT32*)v;
        return w + put_text(out, r, limit, name_or(name_at(names, x), "Huh?"));
    }
    case param_type::Class_branch: {
        const c_param_class_branch* branch = static_cast<const c_param_class_branch*>(options);
        C_PCHAR text = branch ? branch->get_label(*(const INT32*)v) : nullptr;
        return w + put_text(out, r, limit, name_or(text, "Huh?"));
    }
    case param_type::Bit32: return w + put_format(out, r, "0x%08X", *(const UINT32*)v);
    case param_type::TimeCode: {
        // Just the ten bytes that param_time_code_sprint fills, its NUL included.
        char code[10];
        param_time_code_sprint(code, *(const FLOAT32*)v);
        return w + put_text(out, r, limit, code);
    }
    default: break;
    }
    switch (param_type_kind(type)) {
    case param_kind::Bool: {
        bool on = *(const UINT8*)v != 0;
        // A names list gives the off text at 0 and the on text at 1; a null entry shows as empty.
        C_PCHAR text = names ? name_or(names[on ? 1 : 0], "") : (on ? "ON" : "OFF");
        return w + put_text(out, r, limit, text);
    }
    case param_kind::Int32: return w + put_format(out, r, "%d", *(const INT32*)v);
    case param_kind::UInt32: return w + put_format(out, r, "%u", *(const UINT32*)v);
    case param_kind::Fp32: return w + put_real(out, r, *(const FLOAT32*)v);
    case param_kind::Double: return w + put_real(out, r, *(const double*)v);
    case param_kind::Str: {
        const o_str* text = (const o_str*)v;
        // An empty secret falls through and is shown as a pair of quotes.
        if ((type & PARAM_TYPE_SECRET) && text->len > 0)
            return w + put_format(out, r, "\"%s\"", PARAM_SECRET_MASK);
        INT32 k = 0;
        out[k++] = '"';
        // Leaves room for both quotes and the NUL. r is above 32 here, so at least 16 bytes of the
        // text can be shown.
        INT32 most = r - 17;
        INT32 feeds = 0;
        C_PCHAR s = text->c_str();
        for (INT32 i = 0; i < most && s[i]; i++) {
            // At most three lines are shown: the third line feed ends the copy and is not written
            // itself.
            if (s[i] == '\n' && ++feeds == 3)
                break;
            out[k++] = s[i];
        }
        out[k++] = '"';
        out[k] = 0;
        return w + k;
    }
    case param_kind::None: return w;
    default:
        debug_break("%s() param %s(%s) unimplemented param type", "c_param::sprint_ui", name ? name : "",
                    param_type_name(type));
        b[0] = 0;
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Memory form

const UINT8* c_param::read_from_mem(const UINT8* cursor)
{
    void* const at = storage();
    // The cursor comes back unmoved when the row has no storage, so writer and reader must agree
    // on which rows have one, or the later values are read from the wrong bytes.
    if (!at || !data || !cursor)
        return cursor;
    UINT32 kind = get_kind();
    switch (kind) {
    case param_kind::Bool: {
        INT32 word;
        // A Bool takes four bytes in this form, and a word other than 1 reads as false. memcpy is
        // used because the cursor need not be aligned.
        std::memcpy(&word, cursor, 4);
        *(bool*)at = word == 1;
        return cursor + 4;
    }
    case param_kind::Int32: {
        INT32 x;
        std::memcpy(&x, cursor, 4);
        // The limits apply to values from memory too, so a word out of range is stored as the
        // limit it passed.
        store_int_limited(this, kind, x);
        return cursor + 4;
    }
    case param_kind::UInt32: {
        UINT32 x;
        std::memcpy(&x, cursor, 4);
        store_int_limited(this, kind, x);
        return cursor + 4;
    }
    case param_kind::Fp32: {
        FLOAT32 x;
        std::memcpy(&x, cursor, 4);
        *(FLOAT32*)at = (FLOAT32)param_clamp(x, data->min, data->max);
        return cursor + 4;
    }
    case param_kind::Double: {
        double x;
        std::memcpy(&x, cursor, 8);
        *(double*)at = param_clamp(x, data->min, data->max);
        return cursor + 8;
    }
    // Text has no memory form: it is reported and the cursor stays where it was.
    default: report("c_param::read_from_mem", UNIMPLEMENTED); return cursor;
    }
}

// Uses the sizes read_from_mem expects, in the byte order of the machine. The room is not checked,
// so the caller must provide 8 bytes for a Double and 4 for the other number kinds.
UINT8* c_param::write_to_mem(UINT8* cursor) const
{
    void* const at = storage();
    if (!at || !data || !cursor)
        return cursor;
    switch (get_kind()) {
    case param_kind::Bool: {
        // A nonzero byte is brought to exactly 1, the one word that read_from_mem takes as true.
        INT32 word = *(const UINT8*)at ? 1 : 0;
        std::memcpy(cursor, &word, 4);
        return cursor + 4;
    }
    case param_kind::Int32:
    case param_kind::UInt32:
    case param_kind::Fp32: std::memcpy(cursor, at, 4); return cursor + 4;
    case param_kind::Double: std::memcpy(cursor, at, 8); return cursor + 8;
    default: report("c_param::write_to_mem", UNIMPLEMENTED); return cursor;
    }
}
