// The starting preferences and their parameter table; the binding of the
// rows to their settings comes through pref_start_services. View thread only.
#include "files/pref/pref_start.h"

#include <cstring>

#include "files/folders/dir_pool.h"
#include "files/pref/pref_own.h"
#include "files/pref/pref_start_rows.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Builds the start-up preference table from the shared row list and hands it to each object's
// constructor. Binding then gives the parameters their storage: a plugged binder calls row_bind
// back for the settings, otherwise the object supplies its own values. Loading and saving pass
// through optional service hooks, which keep derived settings and rows in step. The folder-pool
// link is found by name once, during static initialisation, and attached again on each flag
// update.
constexpr FLOAT32 FP32_SPAN = 3.4028235e38f;
constexpr FLOAT32 INT32_LOW = -2147483648.0f;
// The largest single-precision value below 2^31.
constexpr FLOAT32 INT32_HIGH = 2147483520.0f;

// The row list uses these short names unqualified, so they must be visible wherever it is
// expanded. Titles and links hold no value, hence the not-saved flag.
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 STR = param_type::String;
constexpr INT32 FNAME = param_type::File_name;

// Serial ports: 0 leaves the device off, n is COMn.
const char* const port_names[] = {
    "No",    "Com1",  "Com2",  "Com3",  "Com4",  "Com5",  "Com6",  "Com7",  "Com8",  "Com9",  "Com10",
    "Com11", "Com12", "Com13", "Com14", "Com15", "Com16", "Com17", "Com18", "Com19", "Com20", "Com21",
    "Com22", "Com23", "Com24", "Com25", "Com26", "Com27", "Com28", "Com29", "Com30", "Com31", "Com32",
};
// Highest index into port_names, not its length: value 32 selects "Com32", so 33 entries are
// needed.
constexpr FLOAT32 PORT_MAX = 32;
static_assert(sizeof port_names / sizeof port_names[0] == 33);

const char* const tng_names[] = {"TNG 2", "TNG 3"};
const char* const profile_names[] = {"No", "Core", "Compatibility"};
const char* const special_type_names[] = {
    "Standard", "Dome", "Stereo", "Multi Screen", "Lenticular", "Interactive Floor", "Show Control",
};
// The row stores an index, not a rate: its initial value 1 means "25", and its maximum 6 is "100".
const char* const timecode_names[] = {"24", "25", "30", "50", "60", "75", "100"};

// Columns: type, name, default, initial value, minimum, maximum. A group
// title's default is its member count.
// The rows: files/pref/pref_start_rows.h.

const c_param_def pref_start_params[] = {
#define PREF_START_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    PREF_START_PARAMS_ROWS(PREF_START_PARAMS_DEF)
#undef PREF_START_PARAMS_DEF
};
constexpr INT32 PREF_START_PARAM_NB = static_cast<INT32>(sizeof pref_start_params / sizeof pref_start_params[0]);
// Adding or removing a row in the list requires the same change to PARAM_NB in the header.
static_assert(PREF_START_PARAM_NB == c_pref_start::PARAM_NB);

}  // namespace

bool pref_start_name_is_dir_pool(C_PCHAR name)
{
    if (name == nullptr || (name[0] != 'd' && name[0] != 'D'))
        return false;
    static const char pattern[] = "irectory_pool";
    const char* n = name + 1;
    // A name that ends early fails here, since its terminator matches no pattern character, so n
    // never runs past the end.
    for (const char* p = pattern; *p; ++p, ++n) {
        const char c = *n;
        // For 'p' the upper-case form is 'p' - 'a' + 'A' = 'P', so "Directory Pool->" matches up
        // to its arrow.
        const bool same = c == *p || (*p >= 'a' && *p <= 'z' && c == *p - 'a' + 'A') || (*p == '_' && c == ' ');
        if (!same)
            return false;
    }
    // The whole tail must match: "->" passes, while "directory_pools" leaves "s" and is refused.
    return *n == 0 || std::strcmp(n, "...") == 0 || std::strcmp(n, "->") == 0;
}

INT32 pref_start_find_dir_pool_row(const c_param_def* rows, INT32 count)
{
    if (rows == nullptr)
        return -1;
    for (INT32 i = 0; i < count; ++i)
        if (pref_start_name_is_dir_pool(rows[i].name.c_str()))
            return i;
    return -1;
}

pref_start_hooks pref_start_services;

// Found once the table exists (it is built just above, in this file).
const INT32 pref_start_dir_pool_row = pref_start_find_dir_pool_row(pref_start_params, PREF_START_PARAM_NB);

c_factory_base* c_pref_start::get_factory()
{
    static c_factory<c_pref_start> factory("pref_start", c_obj_ui::get_factory(), "Starting Preferences",
                                           "pref_start", nullptr);
    return &factory;
}

c_pref_start::c_pref_start(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(pref_start_params, PREF_START_PARAM_NB);
}

// Defined here because destroying _own needs the complete pref_own_value, which the header only
// forward-declares.
c_pref_start::~c_pref_start() = default;

void c_pref_start::update() {}

void c_pref_start::param_bind()
{
    if (pref_start_services.rows_bind) {
        pref_start_services.rows_bind(*this);
        return;
    }
    // No binder plugged: each row keeps its value in the object.
    if (pref_own_value* own = pref_own_values(_own, PREF_START_PARAM_NB))
        for (INT32 i = 0; i < PREF_START_PARAM_NB; ++i)
            row_bind(i, pref_own_value_of(own[i], static_cast<UINT32>(pref_start_params[i].type)));
}

void c_pref_start::row_bind(INT32 index, void* value)
{
    // Checked against the parameters actually present, not the table's constant.
    if (index >= 0 && index < _params.nb)
        _params.get_param(index)->value = value;
}

void c_pref_start::param_update_flags()
{
    // The index is -1 when no row name matched.
    if (pref_start_dir_pool_row < 0 || pref_start_dir_pool_row >= _params.nb)
        return;
    if (c_param* link = _params.get_param(pref_start_dir_pool_row))
        link->attach_obj(c_dir_pool::instance);
}

INT32 c_pref_start::load_do_before(C_PCHAR)
{
    return 0;
}

INT32 c_pref_start::load_do_after(C_PCHAR)
{
    // Runs after the load, so derived settings see the new values.
    if (pref_start_services.load_after)
        pref_start_services.load_after();
    return 0;
}

INT32 c_pref_start::save_do_before(C_PCHAR)
{
    // Runs before writing, so the file receives the refreshed rows.
    if (pref_start_services.save_before)
        pref_start_services.save_before();
    return 0;
}
