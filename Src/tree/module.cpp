// c_module (module.h): parameter table (each row naming its storage), group
// slots, traxs, update and draw, user-interface selection. View thread only.
#include "tree/module.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "base/box.h"
#include "base/print.h"
#include "files/env/data_dialogs.h"
#include "object/connex.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/tbuf.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/cameras.h"
#include "tree/layers.h"
#include "tree/modules.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"
#include "tree/update_settings.h"
#include "tree/viewport.h"

// Drives one module through a frame: runs its script, updates its traxs, materials and lights,
// then draws its groups slot by slot, once or once per multi-screen cell. A group is known in
// three places that must agree: its slot, which owns it, its path in the bank, and its folder name
// in name_map. The parameter table mirrors the slots, so a change of slot or bank ends in
// layers_param_update. The user-interface functions keep a separate selection, apart from the
// module being updated. Loading, actions and multi-screen work go through function pointers that
// are tested before each call.
c_module* c_module::cur = nullptr;
c_module* c_module::ui = nullptr;
void (*module_load_from_dir)(c_module* module) = nullptr;

bool (*module_action_run)(INT32 action) = nullptr;

namespace {

constexpr UINT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr UINT32 OUT = PARAM_TYPE_LOCKED;
// The largest float below 2^31: 2147483648 - 128. INT32's own maximum, 2147483647, has no float
// form and would round up to 2^31, which no longer fits an INT32.
constexpr FLOAT32 INT_MAX_FLOAT = 2147483520.f;
const char* const empty_texts[] = {"", ""};

// Each row: storage (null: a link or a group; param_attach links the
// objects), type, name, default, inactive, min, max, options.
#define MODULE_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::Group_closed | NS, "Module Params...", 28, 0, 0, 0, nullptr) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0, empty_texts) \
    ROW(&comment, param_type::String, "comment", 0, 0, 0, 0, empty_texts) \
    ROW(&multiple_only, param_type::Bool, "multiple_only", 1, 0, 0, 1, nullptr) \
    ROW(&module_render_multiple, param_type::Bool, "module_render_multiple", 1, 0, 0, 1, nullptr) \
    ROW(&module_lua, param_type::Bool, "module_lua", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::None | NS, "module_values->", 0, 0, 0, 0, nullptr) \
    ROW(&module_traxs, param_type::Bool, "module_traxs", 0, 1, 0, 1, nullptr) \
    ROW(&module_materials, param_type::Bool, "module_materials", 1, 0, 0, 1, nullptr) \
    ROW(&module_lights, param_type::Bool, "module_lights", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::None | NS, "module_camera->", 0, 0, 0, 0, nullptr) \
    ROW(nullptr, param_type::Group_closed | NS, "module_camera Stuff...", 6, 0, 0, 0, nullptr) \
    ROW(&camera_global_scale_x, param_type::Fp32, "camera_global_scale_x", 0, 1, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&camera_global_scale_y, param_type::Fp32, "camera_global_scale_y", 0, 1, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&camera_global_scale_z, param_type::Fp32, "camera_global_scale_z", 0, 1, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&camera_global_yaw, param_type::Fp32, "camera_global_yaw", 1, 0, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&camera_global_pitch, param_type::Fp32, "camera_global_pitch", 1, 0, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&camera_global_roll, param_type::Fp32, "camera_global_roll", 1, 0, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&picking_use, param_type::Bool, "picking_use", 0, 1, 0, 1, nullptr) \
    ROW(nullptr, param_type::None | NS, "Timing->", 0, 0, 0, 0, nullptr) \
    ROW(&time_buffer_use, param_type::Bool, "time_buffer_use", 0, 1, 0, 1, nullptr) \
    ROW(&time_buffer_value, param_type::Fp32, "time_buffer_value", 0, 1, -FLT_MAX, FLT_MAX, nullptr) \
    ROW(&do_gl_flush_at_end, param_type::Bool, "do_gl_flush_at_end", 1, 0, 0, 1, nullptr) \
    ROW(&do_gl_finish_at_end, param_type::Bool, "do_gl_finish_at_end", 1, 0, 0, 1, nullptr) \
    ROW(&layers_index_cur, param_type::Int32, "layers_index_cur", 1, 0, 0, 95, nullptr) \
    ROW(&layers_index_end, param_type::Int32, "layers_index_end", 1, 95, 0, 95, nullptr) \
    ROW(&module_id_local, param_type::Int32 | OUT, "module_id_local", 0, 0, -2147483648.f, INT_MAX_FLOAT, nullptr) \
    ROW(&load_all, param_type::Bool, "load_all", 0, 1, 0, 1, nullptr) \
    ROW(&loaded, param_type::Bool | OUT, "loaded", 0, 0, 0, 1, nullptr)
// The same rows are expanded twice. This form drops the storage, because the definitions are
// shared by all modules; MODULE_VALUE keeps only the storage, whose addresses differ per module
// and are taken inside param_bind.
#define MODULE_DEF(storage, type, name, def, ina, min, max, options) {type, name, def, ina, min, max, nullptr, options},
#define MODULE_VALUE(storage, ...) storage,

// The fixed rows, then one row per group slot (named and linked by
// layers_param_update; no storage).
const std::vector<c_param_def>& module_defs()
{
    // Built on the first call and kept for the rest of the program, so the pointer the constructor
    // hands to param_init_with stays valid.
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> d = {MODULE_ROWS(MODULE_DEF)};
        for (INT32 i = 0; i < c_module::LAYERS_NB; i++)
            d.emplace_back(param_type::None | NS, "", 0.f, 0.f, 0.f, 0.f);
        return d;
    }();
    return defs;
}

// Brings any n into 0 to m - 1, for m above zero. C++ gives a remainder the sign of n, hence the
// correction: wrap(-1, 96) computes -1, then 95, and wrap(96, 96) gives 0.
INT32 wrap(INT32 n, INT32 m)
{
    INT32 r = n % m;
    return r < 0 ? r + m : r;
}

void attach(c_param* p, c_obj_ui* obj)
{
    if (p)
        p->attach_obj(obj);
}

}  // namespace

// Matches the exact factory, which makes the static_cast valid; an object made by a factory
// derived from this one gives null. It relies on get_factory returning the same address each time.
c_module* module_of(c_obj_ui* obj)
{
    return obj && obj->_factory == c_module::get_factory() ? static_cast<c_module*>(obj) : nullptr;
}

c_factory_base* c_module::get_factory()
{
    static c_factory<c_module> factory("module", c_obj_ui::get_factory(), "Module(Layerss)", "layerss_param", nullptr);
    return &factory;
}

c_module::c_module(c_factory_base* factory) : c_obj_ui(factory), meter(true, 1, nullptr, "total", this)
{
    // Its timing line also waits for the speed master's "print_module".
    meter.master_switch = &c_speed_master::print_module;
    // The user-interface object only borrows the address of the member meter; the destructor cuts
    // that link before deleting it.
    meter_ui = c_obj_ui::obj_new<c_speed_ui>(this);
    if (meter_ui)
        meter_ui->speed = &meter;
    const std::vector<c_param_def>& defs = module_defs();
    // The table has to exist before the loop at the end of the constructor: layers_param_update
    // returns at once while rows are missing, and the slot rows would stay unnamed.
    param_init_with(defs.data(), static_cast<INT32>(defs.size()));
    values = c_obj_ui::obj_new<c_obj_value>(this);
    if (c_factory_base* f = camera_factory()) {
        camera = f->create_obj();
        if (camera)
            camera->place_under(this);
    }
    materials = tree_obj_new("materials", this);
    lights = tree_obj_new("lights", this);
    bank = c_obj_ui::obj_new<c_bind>(this);
    // Without a bank the module still lives, so later code tests bank before using it.
    if (bank == nullptr) {
        box_error("Can't allocate the layers");
    } else {
        bank->set(LAYERS_NB, "Layers Bind", "bind", 1, false, false);
        bank->_name_symbo.set("layers_bind");
    }
    for (INT32 i = 0; i < LAYERS_NB; i++)
        layers_param_update(i);
}

c_module::~c_module()
{
    // These statics hold plain pointers, so each one that names this module is cleared before its
    // members go.
    if (cur == this)
        cur = nullptr;
    if (ui == this)
        ui = nullptr;
    if (module_current == this)
        module_current = nullptr;
    for (INT32 i = LAYERS_NB - 1; i >= 0; i--) {
        c_layers* group = slots[i];
        // The slot is emptied first, so that code reached from the group's destructor does not
        // find a half-destroyed group through this module.
        slots[i] = nullptr;
        delete group;
    }
    name_map.clear();
    tree_delete(traxs);
    tree_delete(lua_wrap);
    // The multi-screen service may still hold this object as its current one, so it is told to let
    // go before the object is deleted.
    if (multi_screen && multi_screen_service.current && multi_screen_service.current() == multi_screen &&
        multi_screen_service.make_current)
        multi_screen_service.make_current(nullptr);
    tree_delete(multi_screen);
    tree_delete(bank);
    tree_delete(values);
    tree_delete(camera);
    tree_delete(materials);
    tree_delete(lights);
    if (meter_ui)
        meter_ui->speed = nullptr;
    tree_delete(meter_ui);
}

c_obj_ui* c_module::get_sub_obj(INT32 index)
{
    // The index is the slot number. Null can mean an empty slot between two used ones as well as
    // an index out of range, so it does not mark the end of the groups.
    return layers_get_from_index(index);
}

void c_module::set_index(INT32 n)
{
    // The number counts from one: become_ui and layers_ui_set subtract one to get the position in
    // the module list. Number 3 gives the label "Module_3".
    module_id_local = n;
    char label[32];
    std::snprintf(label, sizeof label, "Module_%d", n);
    set_name_ui(label);
    make_param_header_name();
}

void c_module::param_bind()
{
    // Rows are addressed by position from here on, so nothing is bound until the table has its
    // fixed and slot rows.
    if (_params.nb < ROW_NB)
        return;
    void* const values[] = {MODULE_ROWS(MODULE_VALUE)};
    // Stops the build when a row is added without raising FIXED_ROW_NB. It does not cover the row
    // numbers written out in param_attach, nor the 31 in param_update_ui and slot_of_param, which
    // must be moved by hand.
    static_assert(sizeof values / sizeof values[0] == FIXED_ROW_NB, "one row per fixed parameter");
    for (INT32 i = 0; i < FIXED_ROW_NB; i++)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

void c_module::flags_text(o_str& out) const
{
    // Each part ends with a space, so the parts join without separators. With multiple_only,
    // module_traxs and module_lights set and the others off, the text is "MO TRAX LIGHTS ". The
    // script part needs a wrapper as well as its flag, since it shows the wrapper's file name.
    out.set("");
    if (multiple_only)
        out.add("MO ");
    if (module_lua && lua_wrap) {
        out.add(lua_wrap->filename.c_str());
        out.add(" ");
    }
    if (module_traxs)
        out.add("TRAX ");
    if (module_materials)
        out.add("MATS ");
    if (module_lights)
        out.add("LIGHTS ");
}

void c_module::param_attach()
{
    param_bind();
    if (_params.nb < ROW_NB)
        return;
    o_str text;
    flags_text(text);
    _params.get_param(1)->set_comment(text.c_str());
    // The numbers are positions in MODULE_ROWS counted from zero: 5 is module_render_multiple, 6
    // module_lua, 7 the values, 8 to 10 traxs, materials and lights, 11 the camera, 20 the timing
    // row. Inserting a row above any of them shifts these numbers.
    attach(_params.get_param(5), multi_screen);
    attach(_params.get_param(6), lua_wrap);
    if (lua_wrap)
        _params.get_param(6)->set_comment(lua_wrap->filename.c_str());
    attach(_params.get_param(7), values);
    attach(_params.get_param(8), traxs);
    attach(_params.get_param(9), materials);
    attach(_params.get_param(10), lights);
    attach(_params.get_param(11), camera);
    o_str meter_text;
    meter.get_ui_text(meter_text, true, false);
    _params.get_param(20)->set_comment(meter_text.c_str());
    attach(_params.get_param(20), meter_ui);
    for (INT32 i = 0; i < layers_index_end && i < LAYERS_NB; i++) {
        c_layers* group = slots[i];
        if (group == nullptr)
            continue;
        // Works on a copy because tree_drop_controls edits the characters in place; the group's
        // own status text is left as it was.
        o_str status(group->make_status_text());
        if (status.data)
            tree_drop_controls(status.data);
        _params.get_param(FIXED_ROW_NB + i)->set_comment(status.c_str());
    }
    _params.set_param_nb(ROW_NB);
}

void c_module::param_update_ui()
{
    // A module not loaded yet is loaded here, when its parameters are about to be shown, whether
    // it is active or not; update_begin does so for active modules only.
    if (!loaded && module_load_from_dir)
        module_load_from_dir(this);
    // 31 is the 30 fixed rows plus one, because layers_index_end is itself a shown slot. With
    // layers_index_end 3 this gives 34 rows: the fixed ones and slots 0 to 3. The minimum keeps
    // the count within the table.
    _params.set_param_nb(std::min(layers_index_end + 31, ROW_NB));
}

// ---------------------------------------------------------------- groups

c_layers* c_module::layers_get_from_index(INT32 i) const
{
    return i >= 0 && i < LAYERS_NB ? slots[i] : nullptr;
}

// Creates the group on first request and leaves it owned by the slot. Such a group has no file
// name yet and is in neither the bank nor name_map; layers_bind adds those. Null means a wrong
// index or a failed allocation.
c_layers* c_module::layers_get_always_from_index(INT32 i)
{
    if (i < 0 || i >= LAYERS_NB) {
        box_error("%s() wrong layers index : %d", "c_module::layers_get_always_from_index", i);
        return nullptr;
    }
    if (slots[i] == nullptr) {
        c_layers* group = c_obj_ui::obj_new<c_layers>(this);
        if (group == nullptr)
            return nullptr;
        slots[i] = group;
        // The local id is the slot number plus one and moves with the slot; layers_swap sets it
        // again for the same reason.
        group->set_id_local(i + 1);
    }
    return slots[i];
}

void c_module::group_name_of(o_str& out, C_PCHAR bank_name)
{
    // The name is the folder that directly holds the file, cut at its first dot. For
    // "scenes/city.v2/main" the last slash stands before "main", start lands after "scenes/", and
    // "city.v2" is cut to "city". A path without a slash gives an empty name.
    out.set("");
    if (bank_name == nullptr)
        return;
    const char* last = nullptr;
    for (const char* c = bank_name; *c; c++)
        if (*c == '/' || *c == '\\')
            last = c;
    if (last == nullptr)
        return;
    const char* start = bank_name;
    // Stops short of the last slash, so start ends up after the slash before it, or at the
    // beginning of the path when there is only one.
    for (const char* c = bank_name; c < last; c++)
        if (*c == '/' || *c == '\\')
            start = c + 1;
    const char* end = start;
    while (end < last && *end != '.')
        end++;
    std::string name(start, static_cast<size_t>(end - start));
    out.set(name.c_str());
}

c_layers* c_module::layers_bind(INT32 i, C_PCHAR path)
{
    c_layers* group = layers_get_always_from_index(i);
    if (group == nullptr)
        return nullptr;
    // The group may already be known under another name; that entry goes first, otherwise the old
    // name would go on finding it.
    name_map.remove_value(group);
    o_str bank_name(path ? path : "");
    // The bank keeps forward slashes only, and layers_param_update relies on that: it looks for
    // '/' alone.
    bank_name.replace_char('\\', '/');
    group->set_fname(bank_name.c_str());
    if (bank)
        bank->set_item_name(i, &bank_name);
    o_str name;
    group_name_of(name, bank_name.c_str());
    name_map.set(name.c_str(), group);
    layers_param_update(i);
    return group;
}

void c_module::layers_forget(INT32 i)
{
    // The index wraps here instead of being refused, so -1 forgets the last slot.
    i = wrap(i, LAYERS_NB);
    if (bank)
        bank->clear_item_name(i);
    c_layers* group = slots[i];
    slots[i] = nullptr;
    if (group) {
        // The map keeps plain pointers, so the entry has to go before the group is deleted.
        name_map.remove_value(group);
        delete group;
    }
    // The row was bound to the deleted group's _active; this call unbinds it and must come before
    // anything reads the table.
    layers_param_update(i);
}

void c_module::layers_param_update(INT32 i)
{
    if (i < 0 || i >= LAYERS_NB || _params.nb < ROW_NB)
        return;
    c_param* p = _params.get_param(FIXED_ROW_NB + i);
    p->set_data_owner();
    c_layers* group = slots[i];
    char name[160];
    if (group) {
        // Only the type bits are replaced, the other flags of the row stay. A used slot becomes a
        // checkbox working directly on the group's _active, an empty one a row without value.
        p->set_type((p->get_type_word() & ~PARAM_TYPE_MASK) | param_type::Bool | PARAM_TYPE_NOT_SAVED);
        p->bind_value_in(group, &group->_active);
        p->attach_obj(group);
        // The bank's path is preferred to the group's own file name when the bank has one for this
        // slot.
        const bool banked = bank && i < static_cast<INT32>(bank->items.size()) && bank->items[i].len > 0;
        const char* fname = banked ? bank->items[i].c_str() : group->_filename.c_str();
        const char* last = std::strrchr(fname, '/');
        // Shows the path up to its last slash: "scenes/city/main" in slot 2 reads "g3
        // scenes/city". A path too long for the buffer is cut by snprintf.
        std::snprintf(name, sizeof name, "g%d %.*s", i + 1, last ? static_cast<int>(last - fname) : 0, fname);
        if (last == nullptr)
            std::snprintf(name, sizeof name, "g%d ", i + 1);
    } else {
        p->set_type((p->get_type_word() & ~PARAM_TYPE_MASK) | param_type::None | PARAM_TYPE_NOT_SAVED);
        p->bind_value_in(nullptr, nullptr);
        p->attach_obj(nullptr);
        p->set_comment("");
        std::snprintf(name, sizeof name, "g%d", i + 1);
    }
    if (std::strcmp(p->get_name(), name) != 0)
        p->set_name(name);
}

INT32 c_module::slot_of_param(const c_param* p) const
{
    const INT32 index = _params.get_index(p);
    // Row 30 is the first slot row: 30 + 1 - 31 gives slot 0. A fixed row, or a parameter that is
    // not in the table, gives a negative number, which layers_swap refuses.
    return index < 0 ? -31 : index + 1 - 31;
}

bool c_module::layers_swap(c_param* slot_param, INT32 n)
{
    const INT32 d = slot_of_param(slot_param);
    // Both ends must be real slots; n may be negative to move a group up. Nothing is changed when
    // either is out of range.
    if (d < 0 || d >= LAYERS_NB || d + n < 0 || d + n >= LAYERS_NB)
        return false;
    // name_map needs no change, since it leads from a name to the group itself and not to its
    // slot. Ids, bank names and rows do depend on the slot and are all brought along below.
    std::swap(slots[d], slots[d + n]);
    for (INT32 s : {d, d + n})
        if (slots[s])
            slots[s]->set_id_local(s + 1);
    if (bank)
        bank->swap_item_names(d, d + n);
    _params.swap_param_expand(FIXED_ROW_NB + d + 1, FIXED_ROW_NB + d + n + 1);
    layers_param_update(d);
    layers_param_update(d + n);
    return true;
}

void c_module::name_map_rebuild()
{
    if (bank == nullptr)
        return;
    // Sets an entry for each slot that has both a group and a bank path. The map is not emptied
    // first, so entries under other names stay.
    for (INT32 i = 0; i < LAYERS_NB; i++) {
        if (slots[i] == nullptr || i >= static_cast<INT32>(bank->items.size()) || bank->items[i].len == 0)
            continue;
        o_str name;
        group_name_of(name, bank->items[i].c_str());
        name_map.set(name.c_str(), slots[i]);
    }
}

// ---------------------------------------------------------------- traxs

c_traxs* c_module::get_traxs()
{
    if (traxs == nullptr) {
        // Made on first need and owned by the module. The title is the text param_focus_follow_ui
        // compares with the focused object's label, so the two must change together.
        traxs = new (std::nothrow) c_traxs("Module Traxs", 32);
        if (traxs == nullptr) {
            box_error("can't allocate traxs for c_module");
            return nullptr;
        }
        traxs->place_under(this);
    }
    return traxs;
}

void c_module::traxs_update()
{
    // Uses the traxs only if they exist; unlike get_traxs it creates none.
    if (module_traxs && traxs)
        traxs->update();
}

// ---------------------------------------------------------------- update and draw

bool c_module::update_begin()
{
    // Its script may not delete it from under this call.
    const c_obj_busy busy(this);
    // Only loading depends on _active. The script below also runs for an inactive module, which
    // lets a module's script switch it on.
    if (!loaded && _active && module_load_from_dir)
        module_load_from_dir(this);
    if (module_lua) {
        if (lua_wrap == nullptr)
            lua_wrap = c_obj_ui::obj_new<c_lua_wrap>(this);
        // The script may replace the module's wrapper (a load of the
        // module): the one that ran lasts till the step ends and answers.
        if (c_lua_wrap* const wrap = lua_wrap) {
            wrap->update();
            // False tells the caller to leave out update_rest for this step. It does not stop the
            // drawing that follows in update_then_draw_step or draw_by_lua.
            if (wrap->skip_rest)
                return false;
        }
    }
    return true;
}

void c_module::update_rest()
{
    if (traxs_module_update)
        traxs_update();
    if (module_materials && materials)
        materials->update();
    if (module_lights && lights)
        lights->update();
}

void c_module::update()
{
    if (update_begin())
        update_rest();
}

void c_module::common_draw(C_PCHAR label, bool picking)
{
    // Decided once, so that the start and the "stop" mark stay paired even if a group's draw
    // changes one of the two flags.
    const bool mark = time_buffer_use && tbuf_active;
    if (mark)
        tbuf_add_value(5, time_buffer_value, label, this);
    // The end is inclusive: layers_index_end 3 walks slots 0 to 3. It is read again at each turn,
    // and the second test keeps the walk inside the array if it is changed meanwhile.
    for (INT32 i = 0; i <= layers_index_end && i < LAYERS_NB; i++) {
        c_layers* group = slots[i];
        if (group == nullptr || !group->_active || group->multiple_only)
            continue;
        if (picking && !group->used_for_picking)
            continue;
        group->draw_single_low(picking ? "layers for picking" : "layers");
    }
    if (!picking) {
        if (do_gl_flush_at_end) {
            if (GOL::flush_allow)
                GOL::flush();
            // finish_force turns a requested flush into a full wait as well, provided finishing is
            // allowed. Picking passes do neither.
            if (GOL::finish_force && GOL::finish_allow)
                GOL::finish();
        }
        if (do_gl_finish_at_end && GOL::finish_allow)
            GOL::finish();
    }
    if (mark)
        tbuf_add_value(5, 0, "stop", this);
}

void c_module::draw()
{
    if (multiple_only || !_active)
        return;
    common_draw("draw", false);
}

void c_module::draw_multiple()
{
    // Checks neither multiple_only nor _active, unlike draw; draw_by_lua tests _active itself.
    // This is how a module marked multiple_only gets drawn.
    common_draw("draw multiple", false);
}

void c_module::cell_walk(bool picking)
{
    if (multi_screen == nullptr)
        multi_screen = tree_obj_new("multi_screen", this);
    INT32 columns = 1;
    INT32 rows = 1;
    // Without a usable cell grid the module is updated and drawn once, with the viewport left as
    // it is.
    if (multi_screen == nullptr || !multi_screen_service.cells ||
        !multi_screen_service.cells(multi_screen, columns, rows)) {
        update_then_draw_step(picking);
        return;
    }
    if (multi_screen_service.make_current)
        multi_screen_service.make_current(multi_screen);
    INT32 column = -1;
    INT32 row = 0;
    // Walks row by row. With 2 columns and 2 rows the cells are (0,0), (1,0), (0,1), (1,1); the
    // next step makes row 2 and leaves the loop before any cell is set.
    for (INT32 cell = 0;; cell++) {
        column++;
        if (column >= columns) {
            row++;
            column = 0;
        }
        if (row >= rows)
            break;
        if (multi_screen_service.cell_set)
            multi_screen_service.cell_set(multi_screen, cell, column, row);
        // Read after cell_set and again for every cell, so that each cell uses the rectangle in
        // force for it. The casts drop the fractions.
        const render_area_geometry& g = render_geometry;
        const INT32 x = static_cast<INT32>(g.x);
        const INT32 y = static_cast<INT32>(g.y);
        const INT32 w = static_cast<INT32>(g.w);
        const INT32 h = static_cast<INT32>(g.h);
        const INT32 cx = static_cast<INT32>(g.cx);
        const INT32 cy = static_cast<INT32>(g.cy);
        const bool four = c_app::cur && c_app::cur->view_type == 1;
        switch (view_type_cur) {
        case VIEW_MAIN:
            // With four views the main view starts at (cx, cy), and the cases below place right at
            // (cx, y), top at (x, cy) and front at (x, y). With any other view type the main view
            // starts at (x, y).
            if (multi_screen_service.apply_viewport)
                multi_screen_service.apply_viewport(multi_screen, four ? cx : x, four ? cy : y, w, h);
            break;
        case VIEW_RIGHT:
            if (viewport_window)
                viewport_window->set_rect(cx, y, w, h);
            break;
        case VIEW_TOP:
            if (viewport_window)
                viewport_window->set_rect(x, cy, w, h);
            break;
        case VIEW_FRONT:
            if (viewport_window)
                viewport_window->set_rect(x, y, w, h);
            break;
        default: break;
        }
        // The update is part of each cell: a grid of 2 by 2 runs the script four times in the
        // pass, each time after its own cell was set.
        update_then_draw_step(picking);
    }
    // Column and cell -1 tell the service that no cell is being drawn any more.
    if (multi_screen_service.cell_set)
        multi_screen_service.cell_set(multi_screen, -1, -1, 0);
}

void c_module::update_then_draw_step(bool picking)
{
    if (update_begin())
        update_rest();
    // The normal pass leaves the tests to draw; the picking pass makes them here and also needs
    // picking_use. The update has run in both cases.
    if (!picking)
        draw();
    else if (!multiple_only && _active && picking_use)
        common_draw("draw picking", true);
}

void c_module::update_and_draw_pass(bool picking)
{
    // Keeps the module from being deleted by a script during the pass, since meter and other
    // members are still used after the drawing.
    const c_obj_busy busy(this);
    meter.start();
    // Stays set after the pass, until another module's pass or this module's destruction. Lookups
    // by name made during the pass, such as the motion-capture one, search this module.
    // draw_by_lua does not change it.
    cur = this;
    if (module_render_multiple)
        cell_walk(picking);
    else
        update_then_draw_step(picking);
    meter.stop();
}

void c_module::update_and_draw()
{
    update_and_draw_pass(false);
}

void c_module::update_and_draw_picking()
{
    update_and_draw_pass(true);
}

bool c_module::draw_by_lua()
{
    // Lives until the function returns, so draws started by this module's own script count as
    // nested. When entry is refused the reason is left for the Lua side and nothing is updated or
    // drawn.
    const c_obj_script_depth depth(this);
    if (!depth.entered()) {
        lua_ref_error_set(depth.budget_spent() ? "layers nested draws of the frame are spent"
                                               : "layers recursion max allowed is 16");
        return false;
    }
    if (update_begin())
        update_rest();
    // An inactive module is still updated, and the call still reports success.
    if (_active) {
        meter.start();
        draw_multiple();
        meter.stop();
    }
    return true;
}

// ---------------------------------------------------------------- user interface

void c_module::layers_ui_set(c_module* module, INT32 i)
{
    if (module == nullptr) {
        print_null_pointer("c_module::layers_ui_set");
        return;
    }
    // Wrapping lets the previous and next commands go round: one before slot 0 is the last slot.
    module->layers_index_cur = wrap(i, LAYERS_NB);
    c_layers* group = module->slots[module->layers_index_cur];
    c_layers::ui = group;
    if (group) {
        group->index_cur = wrap(group->index_cur, c_layers::LAYER_NB);
        c_layers::layer_ui = group->layers[group->index_cur];
    }
    // For the module already shown, only the focus has to follow. Otherwise the module list makes
    // this module current, or without a list layers_ui_refresh does.
    if (ui == module) {
        param_focus_follow_ui();
        return;
    }
    c_modules* list = c_modules::ui;
    if (list)
        list->module_set_cur(module->module_id_local - 1);
    else
        layers_ui_refresh(module);
}

void c_module::layers_ui_prev(c_module* module)
{
    if (module == nullptr) {
        print_null_pointer("c_module::layers_ui_prev");
        return;
    }
    layers_ui_set(module, module->layers_index_cur - 1);
}

void c_module::layers_ui_next(c_module* module)
{
    if (module == nullptr) {
        print_null_pointer("c_module::layers_ui_next");
        return;
    }
    layers_ui_set(module, module->layers_index_cur + 1);
}

void c_module::layers_ui_refresh(c_module* module)
{
    if (module == nullptr)
        return;
    // Has to be set before the call below: layers_ui_set then takes its short branch. In the other
    // order, without a module list, the two functions would call each other endlessly.
    ui = module;
    layers_ui_set(module, module->layers_index_cur);
    param_focus_follow_ui();
}

void c_module::become_ui()
{
    c_modules* list = c_modules::ui;
    if (list)
        list->module_set_cur(module_id_local - 1);
    else
        layers_ui_refresh(this);
}

void c_module::traxs_set_focus(c_module* module)
{
    if (module == nullptr) {
        print_null_pointer("c_module::traxs_set_focus");
        return;
    }
    // Focus does not create the traxs; a module without any is reported and the focus stays where
    // it was.
    if (module->traxs == nullptr) {
        print_null_pointer("c_obj_ui::set_focus");
        return;
    }
    param_focus_set(module->traxs, nullptr);
    traxs_focus_on_layers = false;
}

void param_focus_follow_ui()
{
    // Keeps the kind of object in focus and changes which one it is: a focused module, group or
    // layer gives way to the selected one of its kind. With nothing in focus nothing is done.
    c_obj_ui* focus = param_focus_get_obj();
    if (focus == nullptr)
        return;
    if (module_of(focus)) {
        if (c_module::ui)
            param_focus_set(c_module::ui, nullptr);
        return;
    }
    if (focus->_factory == c_layers::get_factory()) {
        if (c_layers::ui)
            param_focus_set(c_layers::ui, nullptr);
        return;
    }
    // A layer in focus is replaced only when the selected layer comes from the same factory;
    // otherwise the label tests below are tried.
    if (c_layers::layer_ui && focus->_factory == c_layers::layer_ui->_factory) {
        param_focus_set(c_layers::layer_ui, nullptr);
        return;
    }
    const char* label = focus->get_label();
    if (module_action_run == nullptr)
        return;
    if (std::strcmp(label, "Local Traxs") == 0)
        module_action_run(161);
    else if (std::strcmp(label, "Module Traxs") == 0)
        module_action_run(160);
    else if (std::strcmp(label, "Global Traxs") == 0)
        module_action_run(159);
}

// ---------------------------------------------------------------- new groups and traxs

c_layers* c_module::layers_new(INT32 i)
{
    c_layers* group = layers_get_always_from_index(i);
    if (group == nullptr)
        return nullptr;
    // A file name marks a slot already in use. The group is returned unchanged and no dialog is
    // opened.
    if (group->_filename.len > 0) {
        box_error("The current Layers already exist");
        return group;
    }
    // The dialog answers later, so the slot is remembered for layers_set_name. The group returned
    // here still has no name.
    layers_slot_to_bind = i;
    if (data_request_save.dialog_running || data_request_save.result_pending)
        print_warning_box("There is still a save going on !\nFind the dialog.");
    else
        dialog_save_by_value_begin(DATA_TYPE_LAYERS, this);
    return group;
}

c_layers* c_module::layers_set_name(C_PCHAR path)
{
    if (layers_slot_to_bind < 0)
        return nullptr;
    o_str bank_name;
    // Bank paths are relative to the module's folder and have no extension: for a file
    // city/main.layers below that folder, "city/main" is stored and the group is found as "city".
    bank_name.set_fname_relative_no_ext(path ? path : "", folder);
    bank_name.replace_char('\\', '/');
    c_layers* group = layers_bind(layers_slot_to_bind, bank_name.c_str());
    // The request is used up, so a second call without a new layers_new returns null.
    layers_slot_to_bind = -1;
    return group;
}

namespace {

bool place_holder(c_traxs* traxs, c_param* p)
{
    const UINT32 type = p ? p->get_type() : static_cast<UINT32>(param_type::None);
    // A null parameter counts as type None and is refused too; traxs_plug_out depends on this when
    // it calls p->is_locked().
    if (type == param_type::None || type == param_type::Group || type == param_type::Group_closed) {
        traxs->box_error("This is a place holder, not a real param.\nCan't plug in or out here, there is no data.");
        return true;
    }
    return false;
}

void draw_traxs_of(c_traxs* traxs)
{
    if (traxs == nullptr)
        return;
    for (INT32 i = 0; i < traxs->get_nb(); i++)
        if (c_trax* trax = traxs->find(i))
            trax->draw();
}

}  // namespace

c_obj_ui* c_module::traxs_plug_in(c_module* module, INT32 i, c_obj_ui* obj, c_param* p)
{
    if (module == nullptr) {
        print_null_pointer("c_module::traxs_plug_in");
        return nullptr;
    }
    // Fetched before the parameter is checked because the refusal is reported through it; a
    // refused request can therefore still create the module's traxs.
    c_traxs* traxs = module->get_traxs();
    if (traxs == nullptr || place_holder(traxs, p))
        return nullptr;
    c_trax* trax = traxs->get(i);
    if (trax == nullptr)
        return nullptr;
    // The trax is on the receiving side here and only reads the parameter, so a locked one is
    // accepted. traxs_plug_out passes the pairs the other way round, and there the trax drives the
    // parameter.
    c_connex::connect(trax, nullptr, obj, p);
    return trax;
}

c_obj_ui* c_module::traxs_plug_out(c_module* module, INT32 i, c_obj_ui* obj, c_param* p)
{
    if (module == nullptr) {
        print_null_pointer("c_module::traxs_plug_out");
        return nullptr;
    }
    c_traxs* traxs = module->get_traxs();
    if (traxs == nullptr || place_holder(traxs, p))
        return nullptr;
    if (p->is_locked()) {
        traxs->box_error("Param %.128s is locked so a trax can't change it, Quorvel will not plug Out a trax here.",
                         p->get_name());
        return nullptr;
    }
    c_trax* trax = traxs->get(i);
    if (trax == nullptr)
        return nullptr;
    c_connex::connect(obj, p, trax, nullptr);
    return trax;
}

void c_module::traxs_draw()
{
    // With module_traxs on, drawing creates the traxs if there are none yet. A group's traxs are
    // drawn only if they exist.
    if (module_traxs)
        draw_traxs_of(get_traxs());
    for (INT32 i = 0; i <= layers_index_end && i < LAYERS_NB; i++) {
        c_layers* group = slots[i];
        if (group && group->_active && group->traxs_on)
            draw_traxs_of(group->traxs);
    }
}

// Gives other source files access to draw_traxs_of, which the unnamed namespace keeps local to
// this one; null is accepted.
void modules_draw_traxs_of(c_traxs* traxs)
{
    draw_traxs_of(traxs);
}
