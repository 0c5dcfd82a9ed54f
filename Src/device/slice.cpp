// The MIDI slices: the class with its factory and parameter table, the set
// of 64 with its node, and the set's save and load under a base name.
// View thread only.
#include "device/slice.h"

#include <cstdio>
#include <string>

#include "base/print.h"
#include "device/tracker.h"
#include "net/midi.h"
#include "object/factory.h"
#include "object/obj_link.h"
#include "object/param.h"
#include "object/root.h"

namespace {

const char* const empty_text[] = {"", ""};

// Each row starts with the member its value is bound to.
#define SLICE_PARAMS_ROWS(ROW) \
    ROW(&name, param_type::String, "name", 0, 0, 0, 0, nullptr, empty_text) \
    ROW(&fader_info, param_type::String, "fader_info", 0, 0, 0, 0, nullptr, empty_text) \
    ROW(&fader_bis_nb, param_type::Int32, "fader_bis_nb", 1, 0, 0, 9) \
    ROW(&fader_info_bis, param_type::String, "fader_info_bis", 0, 0, 0, 0, nullptr, empty_text) \
    ROW(&vpot_info, param_type::String, "vpot_info", 0, 0, 0, 0, nullptr, empty_text) \
    ROW(&vpot_bis_nb, param_type::Int32, "vpot_bis_nb", 1, 0, 0, 8) \
    ROW(&vpot_info_bis, param_type::String, "vpot_info_bis", 0, 0, 0, 0, nullptr, empty_text) \
    ROW(&but_exclusive[0], param_type::Bool, "but_exclusive_a", 1, 0, 0, 1) \
    ROW(&but_exclusive[1], param_type::Bool, "but_exclusive_b", 1, 0, 0, 1) \
    ROW(&but_exclusive[2], param_type::Bool, "but_exclusive_c", 1, 0, 0, 1) \
    ROW(&but_exclusive[3], param_type::Bool, "but_exclusive_d", 1, 0, 0, 1)

const c_param_def slice_params[] = {
#define SLICE_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    SLICE_PARAMS_ROWS(SLICE_PARAMS_DEF)
#undef SLICE_PARAMS_DEF
};
static_assert(sizeof(slice_params) / sizeof(slice_params[0]) == c_slice::PARAM_NB, "a slice has 11 rows");

// The set (a slice deleted on its own reads null) and its node (with the
// node's id, to tell a node deleted since).
c_obj_link<c_slice> slices[SLICE_NB];
bool slices_made = false;
c_node_ui* node = nullptr;
UINT32 node_id = 0;

bool node_alive()
{
    return node && obj_table_get(node_id & OBJ_INDEX_MASK) == node && node->_id == node_id;
}

c_obj_ui* slice_as_obj(INT32 k)
{
    return slice_get(k);
}

// The working name B + "_NN" for slice n (1..64).
std::string slice_name(C_PCHAR base, INT32 n)
{
    char digits[16];  // room for any int
    std::snprintf(digits, sizeof digits, "_%02d", n);
    return std::string(base ? base : "") + digits;
}

}  // namespace

// ---------------------------------------------------------------- class

c_factory_base* c_slice::get_factory()
{
    static c_factory<c_slice> factory("slice", c_obj_ui::get_factory(), "Slice", "slice", nullptr);
    return &factory;
}

c_slice::c_slice(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(slice_params, PARAM_NB);
    c_node_ui* parent = slice_node();
    if (parent)
        set_root(parent);
}

c_slice::~c_slice() = default;

void c_slice::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define SLICE_PARAMS_VALUE(storage, ...) storage,
        SLICE_PARAMS_ROWS(SLICE_PARAMS_VALUE)
#undef SLICE_PARAMS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

// ---------------------------------------------------------------- set

c_node_ui* slice_node()
{
    if (node_alive())
        return node;
    node = c_obj_ui::obj_new<c_node_ui>(c_root::root);
    node_id = node ? node->_id : 0;
    if (node == nullptr)
        return nullptr;
    node->set_name_ui("NODE_MIDI_SLICE");
    c_obj_ui* parent = trackers_node ? static_cast<c_obj_ui*>(trackers_node) : c_root::root;
    if (parent && node->_root != parent)
        node->set_root(parent);
    return node;
}

void slices_create()
{
    midi_slice_service.get = &slice_as_obj;
    midi_slice_service.load = &slices_load;
    midi_slice_service.save = &slices_save;
    if (slices_made)
        return;
    for (INT32 k = 0; k < SLICE_NB; k++)
        slices[k] = c_obj_ui::obj_new<c_slice>(slice_node());
    slices_made = true;
}

void slices_destroy()
{
    for (c_obj_link<c_slice>& slice : slices) {
        c_slice* obj = slice;
        slice = nullptr;
        delete obj;
    }
    slices_made = false;
    // The node goes with the set. Once forgotten, it is never taken for
    // alive again: object ids start again at 1 with a new object model, and
    // an object of that model may have the old node's address and id.
    if (node_alive() && node->get_nb_branch() == 0)
        delete node;
    node = nullptr;
    node_id = 0;
}

c_slice* slice_get(INT32 k)
{
    if (!slices_made || k < 0 || k >= SLICE_NB)
        return nullptr;
    return slices[k];
}

void slices_save(C_PCHAR base)
{
    if (!slices_made)
        return;
    for (INT32 n = 1; n <= SLICE_NB; n++) {
        c_slice* slice = slices[n - 1];
        if (slice)
            c_obj_ui::save_to_file(slice, slice_name(base, n).c_str(), slice->get_file_ext());
    }
}

void slices_load(C_PCHAR base)
{
    if (!slices_made)
        return;
    for (INT32 n = 1; n <= SLICE_NB; n++) {
        c_slice* slice = slices[n - 1];
        if (slice)
            c_obj_ui::load_from_file(slice, slice_name(base, n).c_str());
    }
}
