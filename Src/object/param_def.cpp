// Parameter types, static descriptions (c_param_def) and run-time
// descriptions (c_param_data).
#include <cstring>

#include "base/print.h"
#include "object/param.h"
#include "object/param_def_trace.h"

// ---------------------------------------------------------------------------
// Type table

const param_type_rec param_type_table[param_type::COUNT] = {
    {param_kind::None, 0, "None", "none"},
    {param_kind::Unimplemented, 1, "Int8", "int8"},
    {param_kind::Unimplemented, 1, "UInt8", "uint8"},
    {param_kind::Unimplemented, 1, "Int16", "int16"},
    {param_kind::Unimplemented, 1, "Uint16", "uint16"},
    {param_kind::Int32, 1, "Int32", "int32"},
    {param_kind::UInt32, 1, "UInt32", "uint32"},
    {param_kind::Unimplemented, 1, "Int64", "int64"},
    {param_kind::Unimplemented, 1, "UInt64", "uint64"},
    {param_kind::Bool, 1, "Bool", "bool"},
    {param_kind::Fp32, 1, "Fp32", "fp32"},
    {param_kind::Double, 1, "Double", "double"},
    {param_kind::Int32, 1, "Symbolic_negative", "symbolic_negative"},
    {param_kind::UInt32, 1, "Symbolic_zero", "symbolic_zero"},
    {param_kind::UInt32, 1, "Symbolic", "symbolic"},
    {param_kind::Str, 256, "String", "string"},
    {param_kind::Str, 256, "File_name", "file_name"},
    {param_kind::Str, 256, "Dir_name", "dir_name"},
    {param_kind::Str, 256, "Reference", "reference"},
    {param_kind::UInt32, 1, "Class_branch", "class_branch"},
    {param_kind::UInt32, 1, "Bit32", "bit32"},
    {param_kind::Fp32, 1, "TimeCode", "timeCode"},
    {param_kind::None, 0, "Group", "group"},
    {param_kind::None, 0, "Group_closed", "group_closed"},
};

namespace {

constexpr C_PCHAR UNKNOWN_TYPE = "Unknown type";

// The mask drops the other bits of the word before the lookup, so a type word may carry more than
// the type. A masked value of COUNT or above gives null, which the public lookups below turn into
// a fallback instead of reading past the table.
const param_type_rec* type_rec(UINT32 type_word)
{
    UINT32 t = type_word & PARAM_TYPE_MASK;
    return t < (UINT32)param_type::COUNT ? &param_type_table[t] : nullptr;
}

// A live counter never goes below zero.
void count_down(UINT32& live, C_PCHAR function, C_PCHAR what)
{
    // Taking one from an unsigned zero would wrap to 4294967295, so an unmatched destruction is
    // reported and the counter stays at 0.
    if (live == 0) {
        debug_break("%s() we reach a negative count of %s", function, what);
        return;
    }
    live--;
}

}  // namespace

bool param_text_equal_no_case(C_PCHAR a, C_PCHAR b)
{
    // Null is read as an empty text: it equals null and "", and differs from anything longer.
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; a++, b++) {
        // Bytes are compared unsigned and only A to Z are folded, whatever the locale: "Fp32"
        // equals "fP32", while accented letters must match byte for byte.
        unsigned char ca = (unsigned char)*a;
        unsigned char cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

namespace {

// def_nb follows the records alive, up in count() and down in the destructor, while the created
// totals only grow. These are plain integers with no lock around them.
UINT32 def_nb = 0;
UINT32 def_nb_created = 0;
UINT32 data_nb = 0;
UINT32 data_nb_created = 0;
UINT32 data_nb_copies = 0;

}  // namespace

C_PCHAR param_type_name(UINT32 type_word)
{
    const param_type_rec* rec = type_rec(type_word);
    return rec ? rec->name : UNKNOWN_TYPE;
}

C_PCHAR param_type_name_lower(UINT32 type_word)
{
    const param_type_rec* rec = type_rec(type_word);
    return rec ? rec->name_lower : UNKNOWN_TYPE;
}

// An unknown type answers None, just as the Group entries do, so the kind alone does not tell the
// two apart.
UINT32 param_type_kind(UINT32 type_word)
{
    const param_type_rec* rec = type_rec(type_word);
    return rec ? rec->kind : (UINT32)param_kind::None;
}

UINT32 param_type_width(UINT32 type_word)
{
    const param_type_rec* rec = type_rec(type_word);
    return rec ? rec->width : 0;
}

c_param_class_branch* param_class_branch_modules = nullptr;

// ---------------------------------------------------------------------------
// c_param_def

bool (*param_activate_service)(c_param* p, INT32 code) = nullptr;

c_param_def::c_param_def(INT32 type_, C_PCHAR name_, FLOAT32 def_, FLOAT32 ina_, FLOAT32 min_,
                         FLOAT32 max_, param_on_change_fn on_change_, const void* options_)
{
    init(type_, name_, def_, ina_, min_, max_, on_change_, options_);
    count();
}

// Written out so that the copy passes through count(); a default copy would not, and its
// destructor would then take def_nb down once too often.
c_param_def::c_param_def(const c_param_def& source)
    : type(source.type), name(source.name), def(source.def), ina(source.ina), min(source.min),
      max(source.max), on_change(source.on_change), options(source.options)
{
    count();
}

void (*param_def_trace::end)(const c_param_def* record) = nullptr;

c_param_def::~c_param_def()
{
    count_down(def_nb, "c_param_def::~c_param_def", "param_def");
    if (param_def_trace::end)
        param_def_trace::end(this);
}

// Counting is left to the constructors, so filling an existing record again through init() does
// not count it twice. A null name and an empty one both end as a cleared name.
void c_param_def::init(INT32 type_, C_PCHAR name_, FLOAT32 def_, FLOAT32 ina_, FLOAT32 min_,
                       FLOAT32 max_, param_on_change_fn on_change_, const void* options_)
{
    type = type_;
    if (name_ && *name_)
        name.set(name_);
    else
        name.clear();
    def = def_;
    ina = ina_;
    min = min_;
    max = max_;
    on_change = on_change_;
    options = options_;
}

UINT32* c_param_def::get_nb_ptr()
{
    return &def_nb;
}

UINT32* c_param_def::get_nb_created_ptr()
{
    return &def_nb_created;
}

void c_param_def::count()
{
    def_nb++;
    def_nb_created++;
}

// ---------------------------------------------------------------------------
// c_param_data

c_param_data::c_param_data()
{
    count();
}

c_param_data::c_param_data(const c_param_def& source)
    : type((UINT32)source.type), def(source.def), ina(source.ina), min(source.min),
      max(source.max), on_change(source.on_change), options(source.options)
{
    name.set_str(source.name);
    count();
}

// A null source still makes a counted description, with its members as their own declarations
// leave them. count() has to run on both paths because the destructor counts down regardless.
c_param_data::c_param_data(const c_param_def* source)
{
    if (source) {
        name.set_str(source->name);
        type = (UINT32)source->type;
        def = source->def;
        ina = source->ina;
        min = source->min;
        max = source->max;
        on_change = source->on_change;
        options = source->options;
    }
    count();
}

// A copy raises the live, created and copies counters, so data_nb_copies is a part of
// data_nb_created and not an addition to it. Building from a c_param_def is not counted as a copy.
c_param_data::c_param_data(const c_param_data& source)
    : type(source.type), def(source.def), ina(source.ina), min(source.min), max(source.max),
      on_change(source.on_change), options(source.options)
{
    name.set_str(source.name);
    count();
    data_nb_copies++;
}

c_param_data::~c_param_data()
{
    count_down(data_nb, "c_param_data::~c_param_data", "param_data");
}

void c_param_data::set_numbers(FLOAT32 def_, FLOAT32 ina_, FLOAT32 min_, FLOAT32 max_)
{
    def = def_;
    ina = ina_;
    min = min_;
    max = max_;
}

// The first match wins, without case: "ON" in {"Off", "On"} gives 1. A null table, an n of 0 or
// less and a text that is not found all give -1. The table must hold at least n entries.
INT32 c_param_data::index_of_name(const char* const* names, INT32 n, C_PCHAR text)
{
    if (!names)
        return -1;
    for (INT32 i = 0; i < n; i++)
        if (param_text_equal_no_case(names[i], text))
            return i;
    return -1;
}

// The cast is unchecked, so the result means something only when options really points to a
// branch. put_value asks for it only when the type is Class_branch.
c_param_class_branch* c_param_data::get_class_branch() const
{
    // The branch is reached through the description's untyped options.
    return static_cast<c_param_class_branch*>(const_cast<void*>(options));
}

UINT32* c_param_data::get_nb_ptr()
{
    return &data_nb;
}

UINT32* c_param_data::get_nb_created_ptr()
{
    return &data_nb_created;
}

UINT32* c_param_data::get_nb_copies_ptr()
{
    return &data_nb_copies;
}

void c_param_data::count()
{
    data_nb++;
    data_nb_created++;
}
