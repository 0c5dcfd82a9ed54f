// c_layers (layers.h): the parameter table (each row naming its storage),
// the layers of the slots, the user-interface selection and the status
// text. Drawing is in layers_draw.cpp. View thread only.
#include "tree/layers.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "base/spy.h"
#include "gol/fbo/fbo_module.h"
#include "lua/lua_wrap.h"
#include "object/factory.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "render/frame_pass.h"
#include "render/render_state_helpers.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layer_factories.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"

// Keeps a group's layer slots and its helper objects in step with a parameter table built from one
// row list. Construction creates the helpers first, then the parameters; param_attach points each
// stored row at a member of the object and links rows to sub-objects. Slots start empty and are
// filled on demand, and adding, deleting or moving a layer updates the used range and the row
// links together. The selection statics are shared between groups and are changed through the
// owning module when there is one. Nested drawing brackets itself with context_push and
// context_pop, which save and restore global render state.
c_obj_link<c_layers> c_layers::cur;
c_obj_link<c_layers> c_layers::ui;
c_obj_link<c_layers> c_layers::cam_ui;
c_obj_link<c_layers> c_layers::cam_last;
// Follows the slot picked by layer_ui_set and may be null when that slot is empty. Code that
// deletes a layer resets it first if it refers to that layer.
c_obj_link<c_obj_ui> c_layers::layer_ui;
INT32 c_layers::live_count = 0;
void (*layer_ui_snapshot)() = nullptr;

namespace {

// Set on the rows that have no storage: the group headers and the two "->" rows have no value of
// their own to save.
constexpr UINT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr UINT32 OUT = PARAM_TYPE_LOCKED;
// The largest FLOAT32 below 2^31. The exact INT32 maximum 2147483647 would round up to 2147483648
// as a float, which no longer fits an INT32.
constexpr FLOAT32 INT_MAX_FLOAT = 2147483520.f;

// In these name tables the position is the stored value, so the order is part of the data: for
// example fbo_mode 2 reads as "Owner" here and is tested as 2 in make_status_text.
const char* const viewport_names[] = {"CURRENT", "left", "Left_Right", "right"};
const char* const stereo_names[] = {"field_update", "field_all", "field_not_update"};
const char* const fbo_names[] = {"CURRENT", "none", "Owner", "Once"};
const char* const camera_names[] = {"CURRENT", "Once", "Owner", "main"};
const char* const layer_names[] = {"Layer_A", "Layer_B", "Layer_C", "Layer_D", "Layer_E", "Layer_F", "Layer_G",
                                   "Layer_H", "Layer_I", "Layer_J", "Layer_K", "Layer_L", "Layer_M", "Layer_N",
                                   "Layer_O", "Layer_P", "Layer_Q", "Layer_R", "Layer_S", "Layer_T", "Layer_U",
                                   "Layer_V", "Layer_W", "Layer_X", "Layer_Y", "Layer_Z"};
const char* const empty_texts[] = {"", ""};

// The switch rows index layer_names by slot, so a slot count larger than the table would read past
// its end.
static_assert(std::size(layer_names) == c_layers::LAYER_NB);

// Each row: storage (null: a link or a group; param_attach links the
// objects), type, name, default, inactive, min, max, options.
#define LAYERS_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::Group_closed | NS, "Base...", 8, 0, 0, 0, nullptr) \
    ROW(&viewport, param_type::Symbolic, "viewport", 2, 1, 1, 3, viewport_names) \
    ROW(&stereo, param_type::Symbolic, "stereo", 0, 1, 0, 2, stereo_names) \
    ROW(&lua, param_type::Bool, "lua", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::None | NS, "Values->", 0, 0, 0, 0, nullptr) \
    ROW(&traxs_on, param_type::Bool, "Traxs", 1, 0, 0, 1, nullptr) \
    ROW(&fbo_mode, param_type::Symbolic, "FBO", 0, 1, 0, 3, fbo_names) \
    ROW(&use_camera, param_type::Symbolic, "use_camera", 1, 0, 0, 3, camera_names) \
    ROW(&transfo, param_type::Bool, "transfo", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::Group_closed | NS, "Group More...", 22, 0, 0, 0, nullptr) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0, empty_texts) \
    ROW(&comment, param_type::String, "comment", 0, 0, 0, 0, empty_texts) \
    ROW(&multiple_only, param_type::Bool, "multiple_only", 1, 0, 0, 1, nullptr) \
    ROW(&skip_trig, param_type::Bool, "skip_trig", 1, 0, 0, 1, nullptr) \
    ROW(&index_cur, param_type::Symbolic, "index_cur", 1, 0, 0, 25, layer_names) \
    ROW(&index_end, param_type::Symbolic, "index_end", 1, 0, 0, 25, layer_names) \
    ROW(nullptr, param_type::Group_closed | NS, "Camera...", 3, 0, 0, 0, nullptr) \
    ROW(&camera_index_view, param_type::Int32, "camera_index_view", 1, 0, 0, 15, nullptr) \
    ROW(&camera_index_ui, param_type::Int32, "camera_index_ui", 1, 0, 0, 15, nullptr) \
    ROW(&camera_lock_view_to_ui, param_type::Bool, "camera_lock_view_to_ui", 0, 1, 0, 1, nullptr) \
    ROW(&traxs_channel_offset, param_type::Int32, "traxs_channel_offset", 1, 0, -128, 128, nullptr) \
    ROW(&traxs_control_offset, param_type::Int32, "traxs_control_offset", 1, 0, -128, 128, nullptr) \
    ROW(&off_at_load, param_type::Bool, "off_at_load", 1, 0, 0, 1, nullptr) \
    ROW(&on_at_load, param_type::Bool, "on_at_load", 1, 0, 0, 1, nullptr) \
    ROW(&used_for_picking, param_type::Bool, "used_for_picking", 0, 1, 0, 1, nullptr) \
    ROW(nullptr, param_type::None | NS, "timing_layers->", 0, 0, 0, 0, nullptr) \
    ROW(&time_buffer_use, param_type::Bool, "time_buffer_use", 0, 1, 0, 1, nullptr) \
    ROW(&time_buffer_value, param_type::Fp32, "time_buffer_value", 0, 1, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&do_gl_finish_at_end, param_type::Bool, "do_gl_finish_at_end", 1, 0, 0, 1, nullptr) \
    ROW(&profile, param_type::Bool, "profile", 1, 0, 0, 1, nullptr) \
    ROW(&_name, param_type::String | OUT, "file_name", 0, 0, 0, 0, empty_texts) \
    ROW(&layers_id_local, param_type::Int32 | OUT, "layers_id_local", 0, 0, -2147483648.f, INT_MAX_FLOAT, nullptr)
// Then one switch per layer slot, Layer_A .. Layer_Z, on its layer_on.
#define LAYERS_SWITCH_ROW(ROW, slot) \
    ROW(&layer_on[slot], param_type::Bool, layer_names[slot], 1, 0, 0, 1, nullptr)
// The same row list is expanded several ways, which keeps definitions and storage in the same
// order. This form drops the storage argument, so it can be used in a free function where the
// members are not in scope.
#define LAYERS_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
#define LAYERS_ADD(storage, type, name, def, ina, min, max, options) \
    d.emplace_back(type, name, def, ina, min, max, nullptr, options);
// Keeps just the storage address. The addresses name members, so this form and the next one need
// to be expanded inside a c_layers method.
#define LAYERS_VALUE(storage, ...) storage,
#define LAYERS_STORAGE(storage, ...) storage

// Has to equal the number of rows in LAYERS_ROWS; param_bind checks it at compile time. With 33
// fixed rows numbered 0 to 32, Layer_A is row 33, and the 26 slots bring the total to 59.
constexpr INT32 LAYERS_FIXED_ROW_NB = 33;
constexpr INT32 LAYERS_ROW_NB = LAYERS_FIXED_ROW_NB + c_layers::LAYER_NB;

// Builds the definitions on the first call and returns the same vector afterwards. It is not
// changed after that, so the data pointer given to param_init_with stays valid.
const std::vector<c_param_def>& layers_defs()
{
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> d = {LAYERS_ROWS(LAYERS_DEF)};
        for (INT32 slot = 0; slot < c_layers::LAYER_NB; slot++)
            LAYERS_SWITCH_ROW(LAYERS_ADD, slot)
        return d;
    }();
    return defs;
}

// The multiple context table: records 1 .. 7 hold what a push saved; the
// depth counts every push, also those past the table.
// Links: a group, lights or camera deleted inside the nested draw is not
// made current again.
struct group_context {
    c_obj_link<c_layers> group;
    c_obj_link<c_obj_ui> lights;
    c_obj_link<c_obj_ui> camera;
    bool primary = false;
};
// Indexed by the depth after the increment, so entry 0 is not used by a push.
group_context contexts[c_layers::CONTEXT_NB];
INT32 context_depth = 0;

// Maps an index onto 0 .. m-1 for a positive m. The remainder takes the sign of n in C++, so
// wrap(-1, 26) first gives -1 and then 25, while wrap(26, 26) gives 0.
INT32 wrap(INT32 n, INT32 m)
{
    INT32 r = n % m;
    return r < 0 ? r + m : r;
}

// Accepts the -1 of a failed find_row and rows that are not there yet, giving null for both.
// Paired with attach, which ignores a null parameter, it lets callers link rows without checking
// first.
c_param* row_param(c_obj_ui* obj, INT32 row)
{
    if (row < 0 || row >= obj->_params.nb)
        return nullptr;
    return obj->_params.get_param(row);
}

void attach(c_param* p, c_obj_ui* obj)
{
    if (p)
        p->attach_obj(obj);
}

}  // namespace

// ---------------------------------------------------------------- rows

INT32 c_layers::find_row(C_PCHAR name)
{
    const std::vector<c_param_def>& defs = layers_defs();
    for (size_t r = 0; r < defs.size(); r++) {
        C_PCHAR t = defs[r].name.c_str();
        C_PCHAR s = name;
        bool match = true;
        for (size_t i = 0; s[i]; i++) {
            const char a = s[i];
            const char b = t[i];
            // The row's name ended before the searched one. Stopping here also keeps the later t +
            // strlen(name) inside the string.
            if (b == 0) {
                match = false;
                break;
            }
            bool ok = a == b;
            if (i == 0)
                ok = std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            else if (std::islower(static_cast<unsigned char>(a)) && b == std::toupper(static_cast<unsigned char>(a)))
                ok = true;
            else if (a == '_' && b == ' ')
                ok = true;
            if (!ok) {
                match = false;
                break;
            }
        }
        if (!match)
            continue;
        // Only an exact end or a "..." or "->" decoration may follow. This is why "Values" finds
        // "Values->" but "Camera" does not stop at a row such as "camera_index_view".
        C_PCHAR rest = t + std::strlen(name);
        if (*rest == 0 || std::strcmp(rest, "...") == 0 || std::strcmp(rest, "->") == 0)
            return static_cast<INT32>(r);
    }
    return -1;
}

// Looks the rows up by name once and shares the result between all groups, since they use the same
// definitions. The initializer is positional, so its order must follow the members of rows.
const c_layers::rows& c_layers::row()
{
    static const rows r = {find_row("Layer_A"),        find_row("lua"),        find_row("Values"),
                           find_row("Traxs"),          find_row("FBO"),        find_row("use_camera"),
                           find_row("Camera"),         find_row("transfo"),    find_row("camera_index_view"),
                           find_row("camera_index_ui"), find_row("timing_layers"), find_row("Base"),
                           find_row("Group_More")};
    return r;
}

// ---------------------------------------------------------------- life

c_factory_base* c_layers::get_factory()
{
    static c_factory<c_layers> factory("layers", c_obj_ui::get_factory(), "Group(Layers)", "layers_param", nullptr);
    return &factory;
}

c_layers::c_layers(c_factory_base* factory) : c_obj_ui(factory)
{
    live_count++;
    // The depth is shared by every group. It may be reset only when no other group is alive,
    // because a reset during a nested draw would lose the pushes still waiting for their pop.
    if (live_count == 1)
        context_depth = 0;
    _depth_own = true;
    // Runs before the parameters exist, so it works on the members directly and not through rows.
    init();
    const std::vector<c_param_def>& defs = layers_defs();
    param_init_with(defs.data(), static_cast<INT32>(defs.size()));
}

c_layers::~c_layers()
{
    live_count--;
    // The links would read null once it is gone; they leave it now, before
    // its layers go.
    for (c_obj_link<c_layers>* p : {&cur, &ui, &cam_ui, &cam_last})
        if (p->get() == this)
            *p = nullptr;
    clear();
}

// Reuses an existing camera set: it is emptied, and the count is set only if none are left. On
// allocation failure cameras stays null, which camera_at handles.
void c_layers::init_cameras()
{
    if (cameras == nullptr) {
        cameras = c_obj_ui::obj_new<c_cameras>(this);
        if (cameras == nullptr) {
            box_error("can't allocate cameras for c_layers");
            return;
        }
    }
    cameras->clear();
    if (cameras->get_nb() == 0)
        cameras->set_nb(CAMERA_NB);
    cameras->set_name_ui("Local Cameras");
}

// Can run again on a living group: helpers that exist are kept, the cameras are emptied and the
// meter is replaced. The two pushed ranges need their two pops, so an early return added in
// between would leave them open.
void c_layers::init()
{
    PUSH_RANGE_DIRECT("layers::init()", 0xFF8080FF);
    PUSH_RANGE_DIRECT(_name.c_str(), 0xFF8080FF);
    init_cameras();
    camera_index_view = 0;
    camera_index_ui = 0;
    if (values == nullptr)
        values = c_obj_ui::obj_new<c_obj_value>(this);
    fbo_mark = false;
    index_end = 0;
    // Has to exist before meter_new, which hands it the new meter.
    if (meter_ui == nullptr)
        meter_ui = c_obj_ui::obj_new<c_speed_ui>(this);
    meter_new();
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

void c_layers::clear()
{
    tree_delete(traxs);
    tree_delete(lua_wrap);
    tree_delete(cameras);
    tree_delete(trs);
    tree_delete(values);
    tree_delete(fbo);
    for (INT32 i = LAYER_NB - 1; i >= 0; i--) {
        c_obj_ui* layer = layers[i];
        // The slot and layer_ui are emptied before the delete, so code running in the layer's
        // destructor cannot reach it through them.
        layers[i] = nullptr;
        if (layer_ui == layer && layer)
            layer_ui = nullptr;
        delete layer;
    }
    // Marks an empty range: with 26 slots lowest becomes 27, above highest at 0, so a loop from
    // lowest to highest does nothing. The first layer created then lowers it to its own slot.
    lowest = LAYER_NB + 1;
    highest = 0;
    if (meter_ui)
        meter_ui->speed = nullptr;
    tree_delete(meter_ui);
    meter.reset();
}

void c_layers::meter_new()
{
    // The interface object lets go of the old meter before it goes.
    if (meter_ui)
        meter_ui->speed = nullptr;
    meter = std::make_unique<c_speed>(true, 2, nullptr, "total", this);
    // A pointer to a static switch, so every group's meter refers to the same setting.
    meter->master_switch = &c_speed_master::print_group;
    if (meter_ui)
        meter_ui->speed = meter.get();
}

// Calls retire on the sub-objects and layers but deletes nothing and leaves the pointers set;
// clear does the deleting. The casts give the list one common element type.
void c_layers::retire_content()
{
    for (c_obj_ui* sub : {static_cast<c_obj_ui*>(traxs), static_cast<c_obj_ui*>(lua_wrap),
                          static_cast<c_obj_ui*>(cameras), static_cast<c_obj_ui*>(trs),
                          static_cast<c_obj_ui*>(values), static_cast<c_obj_ui*>(fbo),
                          static_cast<c_obj_ui*>(meter_ui)})
        if (sub)
            sub->retire();
    for (c_obj_ui* layer : layers)
        if (layer)
            layer->retire();
}

void c_layers::set_active(bool value)
{
    // The earlier value is put back instead of false, so a caller that had already silenced the
    // printing keeps it silent.
    const bool silent = c_obj_ui::switch_print_silent;
    if (is_in_frame())
        c_obj_ui::switch_print_silent = true;
    c_obj_ui::set_active(value);
    c_obj_ui::switch_print_silent = silent;
}

// The number is one-based: layer_ui_set and become_ui subtract 1 to get the module's index. The
// header name is rebuilt only once parameters exist, so the number can be set earlier.
void c_layers::set_id_local(INT32 n)
{
    layers_id_local = n;
    char label[32];
    std::snprintf(label, sizeof label, "Group_%d", n);
    set_name_ui(label);
    if (_params.data)
        make_param_header_name();
}

// Points each parameter at the member that stores its value. Rows are matched by position, so
// Layer_C, slot 2, is parameter 35. Rows with null storage are left alone, and nothing is bound
// while the table has fewer than 59 parameters.
void c_layers::param_bind()
{
    if (_params.nb < LAYERS_ROW_NB)
        return;
    // This local array hides the member values inside this method.
    void* const values[] = {LAYERS_ROWS(LAYERS_VALUE)};
    static_assert(sizeof values / sizeof values[0] == LAYERS_FIXED_ROW_NB, "one row per fixed parameter");
    for (INT32 i = 0; i < LAYERS_FIXED_ROW_NB; i++)
        if (values[i])
            _params.get_param(i)->value = values[i];
    for (INT32 slot = 0; slot < LAYER_NB; slot++)
        _params.get_param(LAYERS_FIXED_ROW_NB + slot)->value = LAYERS_SWITCH_ROW(LAYERS_STORAGE, slot);
    _params.set_param_nb(LAYERS_ROW_NB);
}

c_obj_ui* c_layers::camera_at(INT32 index)
{
    return cameras ? cameras->get(index) : nullptr;
}

// Binds the values first, then links the sub-objects to their rows. It needs to run again when a
// sub-object is replaced without its row being updated; a null sub-object clears the link.
void c_layers::param_attach()
{
    param_bind();
    if (_params.nb < LAYERS_ROW_NB)
        return;
    const rows& r = row();
    attach(row_param(this, r.lua), lua_wrap);
    attach(row_param(this, r.values), values);
    attach(row_param(this, r.traxs), traxs);
    attach(row_param(this, r.fbo), fbo);
    // With the lock on, the view uses the camera picked in the interface, so the row links to that
    // one; otherwise to the view's own.
    attach(row_param(this, r.use_camera),
           camera_at(camera_lock_view_to_ui ? camera_index_ui : camera_index_view));
    attach(row_param(this, r.transfo), trs);
    attach(row_param(this, r.camera_index_view), camera_at(camera_index_view));
    attach(row_param(this, r.camera_index_ui), camera_at(camera_index_ui));
    attach(row_param(this, r.timing_layers), meter_ui);
    for (INT32 i = 0; i < LAYER_NB; i++)
        attach(row_param(this, r.layer_a + i), layers[i]);
}

// ---------------------------------------------------------------- layers

c_obj_ui* c_layers::layer_get_from_index(INT32 i) const
{
    return i >= 0 && i < LAYER_NB ? layers[i] : nullptr;
}

// Returns the layer of a slot, creating it when the slot is empty. Null means the index is out of
// range, there is no factory or the creation failed. The group owns the new layer and deletes it
// in delete_layer or clear.
c_obj_ui* c_layers::layer_get_always_from_index(INT32 i)
{
    if (i < 0 || i >= LAYER_NB)
        return nullptr;
    if (layers[i] == nullptr) {
        c_factory_base* factory = layer_factory();
        if (factory == nullptr)
            return nullptr;
        c_obj_ui* layer = factory->create_obj();
        if (layer == nullptr) {
            ::print_error("%s() can't allocate object", "c_obj_ui::obj_new");
            return nullptr;
        }
        layer->place_under(this);
        // Layer numbers are one-based, so slot 0 gets 1. Objects of another class are accepted in
        // a slot but get no number.
        if (c_layer* own = dynamic_cast<c_layer*>(layer))
            own->set_layer_id(i + 1);
        layers[i] = layer;
        if (i < lowest)
            lowest = i;
        if (i > highest)
            highest = i;
        attach(row_param(this, row().layer_a + i), layer);
    }
    return layers[i];
}

// Unlike layer_get_always_from_index, treats an occupied slot as an error and returns null, so the
// caller never receives an older layer as a new one.
c_obj_ui* c_layers::new_layer(INT32 i)
{
    if (layer_get_from_index(i)) {
        box_error("The current layer already exist");
        return nullptr;
    }
    return layer_get_always_from_index(i);
}

// Needed after a removal or a move, since the range can shrink: with layers in slots 2 and 5 it is
// 2 to 5, and after slot 5 is emptied it is 2 to 2. Without layers it keeps the empty marks.
void c_layers::used_range_recompute()
{
    lowest = LAYER_NB + 1;
    highest = 0;
    for (INT32 i = 0; i < LAYER_NB; i++)
        if (layers[i]) {
            lowest = i;
            break;
        }
    if (lowest > LAYER_NB)
        return;
    for (INT32 i = LAYER_NB - 1; i >= 0; i--)
        if (layers[i]) {
            highest = i;
            break;
        }
}

// An empty slot is harmless here, since deleting null does nothing. The range is recomputed after
// the slot is emptied, and the row is unlinked so that it no longer refers to the removed layer.
void c_layers::delete_layer(INT32 i)
{
    if (i < 0 || i >= LAYER_NB)
        return;
    c_obj_ui* layer = layers[i];
    layers[i] = nullptr;
    if (layer && layer_ui == layer)
        layer_ui = nullptr;
    delete layer;
    used_range_recompute();
    attach(row_param(this, row().layer_a + i), nullptr);
}

// Parameter ids are one-based while rows are zero-based, hence the extra 1: Layer_A is row 33 with
// id 34, giving 0. A fixed row gives a negative result, such as -29 for "lua" with id 5, so
// callers must check the range.
INT32 c_layers::layer_index_of_param(const c_param* p) const
{
    return p ? p->get_id() - row().layer_a - 1 : -1;
}

// Swaps a layer with the slot step places away and returns false, changing nothing, when either
// end is outside the slots. Moving Layer_C by 1 swaps slots 2 and 3. The target may be empty,
// which is why the used range is recomputed.
bool c_layers::layer_move(c_param* p, INT32 step)
{
    const INT32 i = layer_index_of_param(p);
    const INT32 j = i + step;
    if (i < 0 || i >= LAYER_NB || j < 0 || j >= LAYER_NB)
        return false;
    std::swap(layers[i], layers[j]);
    used_range_recompute();
    // The rows stay bound to their slots, so the switch values and the expand states have to
    // travel with the layers.
    std::swap(layer_on[i], layer_on[j]);
    _params.swap_param_expand(row().layer_a + i + 1, row().layer_a + j + 1);
    // Each layer takes the number (and the label) of the slot it now holds.
    for (const INT32 slot : {j, i})
        if (c_layer* own = dynamic_cast<c_layer*>(layers[slot]))
            own->set_layer_id(slot + 1);
    attach(row_param(this, row().layer_a + i), layers[i]);
    attach(row_param(this, row().layer_a + j), layers[j]);
    return true;
}

// ---------------------------------------------------------------- user interface

void c_layers::layer_ui_set(c_layers* group, INT32 n)
{
    if (group == nullptr) {
        print_null_pointer("c_layers::layer_ui_set");
        return;
    }
    // Stepping past either end wraps around, so -1 selects slot 25, Layer_Z.
    group->index_cur = wrap(n, LAYER_NB);
    layer_ui = group->layers[group->index_cur];
    // The group is already selected, so the module need not change; the parameter focus is just
    // brought to the new layer.
    if (ui == group) {
        param_focus_follow_ui();
        return;
    }
    c_module* module = module_of(group->_root);
    if (module) {
        // The module's list is refreshed before the index is used, so the selection works on the
        // current set of groups. A group without a module is selected directly.
        c_module::layers_ui_refresh(module);
        c_module::layers_ui_set(module, group->layers_id_local - 1);
    } else {
        ui = group;
    }
}

void c_layers::become_ui()
{
    become_ui(this);
}

void c_layers::become_ui(c_layers* group)
{
    if (group == nullptr) {
        print_null_pointer("c_layers::become_ui");
        return;
    }
    c_module* module = module_of(group->_root);
    if (module) {
        c_module::layers_ui_refresh(module);
        c_module::layers_ui_set(module, group->layers_id_local - 1);
    } else {
        ui = group;
    }
}

// Wraps the index, so the next and previous calls cycle through the cameras without a range check.
// The index is stored even when the group has no cameras, and the result is then null.
c_obj_ui* c_layers::set_camera_ui(c_layers* group, INT32 n)
{
    if (group == nullptr) {
        print_null_pointer("c_layers::set_camera_ui");
        return nullptr;
    }
    group->camera_index_ui = wrap(n, CAMERA_NB);
    return group->camera_at(group->camera_index_ui);
}

c_obj_ui* c_layers::camera_ui_next(c_layers* group)
{
    if (group == nullptr) {
        print_null_pointer("c_layers::camera_ui_next");
        return nullptr;
    }
    return set_camera_ui(group, group->camera_index_ui + 1);
}

c_obj_ui* c_layers::camera_ui_prev(c_layers* group)
{
    if (group == nullptr) {
        print_null_pointer("c_layers::camera_ui_prev");
        return nullptr;
    }
    return set_camera_ui(group, group->camera_index_ui - 1);
}

void c_layers::traxs_set_focus(c_layers* group)
{
    if (group == nullptr) {
        print_null_pointer("c_layers::traxs_set_focus");
        return;
    }
    // Focusing does not create the object as get_traxs would; a group without one prints a message
    // and leaves the focus unchanged.
    if (group->traxs == nullptr) {
        print_null_pointer("c_obj_ui::set_focus");
        return;
    }
    param_focus_set(group->traxs, nullptr);
    traxs_focus_on_layers = true;
}

// Creates the object on first use and keeps it under this group until clear. The non-throwing new
// reports failure as null, so callers have to check the result.
c_traxs* c_layers::get_traxs()
{
    if (traxs == nullptr) {
        traxs = new (std::nothrow) c_traxs("Local Traxs", 32);
        if (traxs == nullptr) {
            box_error("can't allocate traxs for c_layers");
            return nullptr;
        }
        traxs->place_under(this);
    }
    return traxs;
}

// ---------------------------------------------------------------- status

C_PCHAR c_layers::make_status_text()
{
    static o_str text;
    o_str base;
    if (traxs_on)
        base.add("TRAX ");
    if (lua && lua_wrap) {
        base.add(lua_wrap->filename.c_str());
        base.add(" ");
    }
    switch (fbo_mode) {
    case 0: base.add("fbo "); break;
    case 2:
    case 3:
        base.add(fbo_mode == 2 ? "FBO" : "Fbo");
        if (fbo && fbo->_active) {
            const INT32 slot = fbo->attachments[0].bind_2d_used;
            // A negative value has no number to show and is written as "xx". When fbo is missing
            // or inactive, the word stands alone.
            if (slot < 0)
                base.add("xx");
            else
                base.add_int(slot);
        }
        base.add(" ");
        break;
    default: break;
    }
    switch (use_camera) {
    case 0: base.add("cam "); break;
    case 1:
    case 2:
        base.add(use_camera == 1 ? "Cam_" : "CAM_");
        base.add_int(camera_index_ui);
        base.add(" ");
        break;
    case 3: base.add("ModuleCam "); break;
    default: break;
    }
    if (transfo)
        base.add("TRS ");
    status_base_.set(base.c_str());
    text.set(multiple_only ? "MO " : "");
    text.add(base.c_str());
    // Limits the letters both to the slots up to index_end and to those in use. For an empty group
    // the loop starts at 27 and ends at 0, so no letter is added.
    const INT32 last = std::min(index_end, highest);
    for (INT32 i = std::max(lowest, 0); i <= last; i++) {
        if (layers[i] == nullptr)
            continue;
        // A capital needs both the group's switch and the layer's own active flag. Slot 2 shows
        // 'C' when both are on and 'c' when either is off; an empty slot shows nothing.
        const bool up = layer_on[i] && layers[i]->_active;
        const char letter[2] = {static_cast<char>((up ? 'A' : 'a') + i), 0};
        text.add(letter);
    }
    return text.c_str();
}

// Rewrites the row comments from the current state, so it has to run again after a change for the
// rows to show it. It does nothing until the full table exists.
void c_layers::param_update_ui()
{
    if (_params.nb < LAYERS_ROW_NB)
        return;
    const rows& r = row();
    // Called for its side effect: it refreshes status_base_, which the Base row shows next.
    make_status_text();
    if (c_param* p = row_param(this, r.base))
        p->set_comment(status_base_.c_str());
    if (lua_wrap)
        if (c_param* p = row_param(this, r.lua))
            p->set_comment(lua_wrap->filename.c_str());
    attach(row_param(this, r.values), values);
    attach(row_param(this, r.traxs), traxs);
    if (c_param* p = row_param(this, r.fbo)) {
        // Stays empty in the other modes, and setting it anyway clears a description left from an
        // earlier mode.
        o_str description;
        if ((fbo_mode == 2 || fbo_mode == 3) && fbo)
            fbo->describe(description);
        p->set_comment(description.c_str());
    }
    o_str camera_text;
    if (use_camera == 1 || use_camera == 2) {
        camera_text.set(use_camera == 1 ? "Cam_" : "CAM_");
        camera_text.add_int(camera_index_ui);
    } else if (use_camera == 3) {
        camera_text.set("ModuleCam");
    }
    if (c_param* p = row_param(this, r.use_camera))
        p->set_comment(camera_text.c_str());
    if (c_param* p = row_param(this, r.group_more)) {
        o_str more;
        if (multiple_only) {
            more.set("MO ");
        } else {
            more.set(comment.c_str());
            more.add(" ");
            more.add(_name_symbo.c_str());
            more.add(" ");
        }
        // The string may have no buffer at all, so the pointer is tested before the text is edited
        // in place.
        if (more.data)
            tree_drop_controls(more.data);
        p->set_comment(more.c_str());
    }
    if (c_param* p = row_param(this, r.camera))
        p->set_comment(camera_text.c_str());
    if (c_param* p = row_param(this, r.timing_layers)) {
        o_str meter_text;
        if (meter)
            meter->get_ui_text(meter_text, true, false);
        p->set_comment(meter_text.c_str());
        if (meter_ui)
            meter_ui->update();
    }
    // Each Layer row shows its layer's summary (what it uses and which
    // module it draws), control characters dropped.
    for (INT32 i = 0; i < LAYER_NB; i++)
        if (c_param* p = row_param(this, r.layer_a + i)) {
            o_str summary;
            // The cast gives null for an empty slot, so the summary stays empty and the comment of
            // a removed layer disappears.
            if (const c_layer* own = dynamic_cast<const c_layer*>(layers[i]))
                own->get_summary_text(summary);
            if (summary.data)
                tree_drop_controls(summary.data);
            p->set_comment(summary.c_str());
        }
    // Counts the fixed rows plus the slots up to index_end: index_end 2 gives 33 + 3 = 36, ending
    // at Layer_C. The minimum keeps the count inside the table.
    _params.set_param_nb(r.layer_a + std::min(index_end + 1, LAYER_NB));
}

// ---------------------------------------------------------------- context stack

bool c_layers::context_push()
{
    context_depth++;
    if (context_depth >= CONTEXT_NB) {
        ::print_error("LayerS attribute stack full, too much multiple with layer");
        return false;
    }
    // Comes after the depth check, so the attribute stack holds one entry for each saved record,
    // matching the condition under which context_pop removes one.
    layer_attrib_push();
    contexts[context_depth] = {cur, render_node_ptrs(render_node_kind::lights).current,
                               camera_service.current ? camera_service.current() : nullptr, draw_primary_pass};
    return true;
}

// Restores the record of the current depth before lowering it. With 8 records, the pop of a push
// at depth 8 just counts down and returns false, and the next one restores record 7. At depth 0 it
// does nothing.
bool c_layers::context_pop()
{
    bool restored = false;
    if (context_depth > 0 && context_depth < CONTEXT_NB) {
        layer_attrib_pop();
        const group_context& c = contexts[context_depth];
        render_node_ptrs(render_node_kind::lights).current = c.lights;
        if (camera_service.set_current)
            camera_service.set_current(c.camera);
        draw_primary_pass = c.primary;
        cur = c.group;
        restored = true;
    }
    if (context_depth > 0)
        context_depth--;
    return restored;
}

INT32 c_layers::context_depth_get()
{
    return context_depth;
}
