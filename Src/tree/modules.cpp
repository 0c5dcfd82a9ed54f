// c_modules (modules.h): parameter table (each row naming its storage),
// slots and their parameters, the name map, update and draw with the GL
// state around the modules' draw, and the user-interface selection.
// View thread only.
#include "tree/modules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/box.h"
#include "base/print.h"
#include "bdd/gl/gl_modules.h"
#include "files/env/app_helpers.h"
#include "files/env/data_dialogs.h"
#include "gol/fbo/fbo_module.h"
#include "gol/fbo/fbo_readback.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
#include "gol/core/gol_start.h"
#include "gol/tex/tex_names.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"
#include "tree/update_settings.h"
#include "tree/viewport.h"

// Keeps 192 module slots in step with the parameter rows that show them, and runs the modules
// frame by frame. The slot array, the bank's item names, the name map and the slot rows describe
// one binding, so naming, forgetting and swapping a module change the affected ones together and
// end by refreshing the row. In a frame, update runs the script, traxs, materials and lights; draw
// then brackets the modules with draw_begin and draw_end, so that GL state and the current-object
// pointers start and end in a known condition. Slot indexes count from 0, displayed numbers from
// 1.
c_modules* c_modules::cur = nullptr;
c_modules* c_modules::main = nullptr;
c_modules* c_modules::ui = nullptr;
INT32 c_modules::frame_count = 0;
bool module_load_only_one_file = false;
bool module_save_only_one_file = false;
bool group_load_only_one_file = true;
bool group_save_only_one_file = true;

namespace {

constexpr UINT32 NS = PARAM_TYPE_NOT_SAVED;

// Each row: storage (null: a link or a group; param_attach links the
// objects), type, name, default, inactive, min, max.
#define MODULES_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 0, 1, 0, 1) \
    ROW(nullptr, param_type::None | NS, "timing_modules->", 0, 0, 0, 0) \
    ROW(nullptr, param_type::Group_closed | NS, "More Global...", 10, 0, 0, 0) \
    ROW(&Lua_Global, param_type::Bool, "Lua_Global", 0, 1, 0, 1) \
    ROW(nullptr, param_type::None | NS, "Values_Global->", 0, 0, 0, 0) \
    ROW(&Traxs_Global, param_type::Bool, "Traxs_Global", 0, 1, 0, 1) \
    ROW(&module_param_prefix_always, param_type::Bool, "module_param_prefix_always", 1, 0, 0, 1) \
    ROW(&module_load_only_one_file, param_type::Bool, "module_load_only_one_file", 1, 0, 0, 1) \
    ROW(&module_save_only_one_file, param_type::Bool, "module_save_only_one_file", 1, 0, 0, 1) \
    ROW(&group_load_only_one_file, param_type::Bool, "group_load_only_one_file", 0, 1, 0, 1) \
    ROW(&group_save_only_one_file, param_type::Bool, "group_save_only_one_file", 0, 1, 0, 1) \
    ROW(&module_index_cur, param_type::Int32 | NS, "module_index_cur", 1, 0, 0, 191) \
    ROW(&module_index_end, param_type::Int32, "module_index_end", 1, 191, 0, 191)
// The row list is expanded twice, once into definitions without the storage and once into the
// storage alone. Only the second expansion names members such as _active, so it has to stand
// inside a member function, here param_bind.
#define MODULES_DEF(storage, ...) {__VA_ARGS__},
#define MODULES_VALUE(storage, ...) storage,

// The fixed rows, then one slot row per module slot (named and linked by
// module_param_update; no storage).
const std::vector<c_param_def>& modules_defs()
{
    // The 13 fixed rows and 192 slot rows make the 205 of ROW_NB. The vector is a function-local
    // static, built at the first call, so pointers into it hold for the life of the process.
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> d = {MODULES_ROWS(MODULES_DEF)};
        for (INT32 i = 0; i < c_modules::SLOT_NB; i++)
            d.emplace_back(param_type::None | NS, "", 0.f, 0.f, 0.f, 0.f);
        return d;
    }();
    return defs;
}

// The C++ remainder takes the sign of n, so a negative result is lifted by m: with m = 192, -1
// becomes 191 and 192 becomes 0. m must be positive.
INT32 wrap(INT32 n, INT32 m)
{
    INT32 r = n % m;
    return r < 0 ? r + m : r;
}

// A null parameter is passed over, but a null object goes on to attach_obj: lua_wrap, for one,
// stays null until it is first needed.
void attach(c_param* p, c_obj_ui* obj)
{
    if (p)
        p->attach_obj(obj);
}

}  // namespace

c_factory_base* c_modules::get_factory()
{
    static c_factory<c_modules> factory("modules", c_obj_ui::get_factory(), "Modules", "modules", nullptr);
    return &factory;
}

c_modules::c_modules(c_factory_base* factory) : c_obj_ui(factory), meter(true, 0, nullptr, "total", this)
{
    values = c_obj_ui::obj_new<c_obj_value>(this);
    transfo_trs = tree_obj_new("transfo_trs", this);
    transfo_three = tree_obj_new("transfo_three", this);
    meter_ui = c_obj_ui::obj_new<c_speed_ui>(this);
    if (meter_ui)
        meter_ui->speed = &meter;
    const std::vector<c_param_def>& defs = modules_defs();
    param_init_with(defs.data(), static_cast<INT32>(defs.size()));
    // The nothrow form returns null when memory runs out, which the test below turns into an error
    // box; the other methods therefore test traxs before they use it.
    traxs = new (std::nothrow) c_traxs("Global Traxs", GLOBAL_TRAX_NB);
    if (traxs == nullptr)
        box_error("can't allocate traxs for c_modules");
    else
        traxs->place_under(this);
    bank = c_obj_ui::obj_new<c_bind>(this);
    if (bank == nullptr) {
        box_error("Can't allocate the module");
    } else {
        bank->set(SLOT_NB, "Module Bind", "bind", 1, false, false);
        bank->_name_symbo.set("module_bind");
    }
    // This has to follow param_init_with, because module_param_update returns at once while the
    // table has fewer than ROW_NB rows. With the slots still empty, the rows get the names m001 to
    // m192.
    module_param_update_all();
}

c_modules::~c_modules()
{
    // The static pointers do not own the list, so those that point here are cleared before its
    // parts go.
    for (c_modules** p : {&cur, &main, &ui})
        if (*p == this)
            *p = nullptr;
    if (c_app::cur && c_app::cur->modules == this)
        c_app::cur->modules = nullptr;
    for (INT32 i = SLOT_NB - 1; i >= 0; i--) {
        c_module* module = slots[i];
        // The slot is emptied before the delete, so code that looks up this slot while the module
        // is being destroyed finds null and not a half-destroyed module.
        slots[i] = nullptr;
        delete module;
    }
    name_map.clear();
    // traxs_global may share the object deleted below, so it is cleared while the two pointers can
    // still be compared.
    if (traxs_global == traxs && traxs)
        traxs_global = nullptr;
    tree_delete(bank);
    tree_delete(lua_wrap);
    tree_delete(traxs);
    tree_delete(values);
    tree_delete(transfo_trs);
    tree_delete(transfo_three);
    // The meter is a member of this list and ends with it, so the pointer the UI object holds to
    // it is cut first.
    if (meter_ui)
        meter_ui->speed = nullptr;
    tree_delete(meter_ui);
}

// Points each fixed row that has storage at its variable, so that the parameter and the code share
// one value. Rows with null storage are left alone, and so are the slot rows, which
// module_param_update binds.
void c_modules::param_bind()
{
    if (_params.nb < ROW_NB)
        return;
    void* const values[] = {MODULES_ROWS(MODULES_VALUE)};
    // The count is checked at compile time because rows and storage are matched by position only:
    // a row added to the list without raising FIXED_ROW_NB stops the build.
    static_assert(sizeof values / sizeof values[0] == FIXED_ROW_NB, "one row per fixed parameter");
    for (INT32 i = 0; i < FIXED_ROW_NB; i++)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

void c_modules::param_attach()
{
    param_bind();
    if (_params.nb < ROW_NB)
        return;
    o_str meter_text;
    meter.get_ui_text(meter_text, true, false);
    _params.get_param(1)->set_comment(meter_text.c_str());
    if (meter_ui)
        meter_ui->update();
    // These indexes are positions in MODULES_ROWS: 1 is the timing row, 3 Lua_Global, 4
    // Values_Global and 5 Traxs_Global. A row inserted ahead of them shifts the links, so the
    // numbers must move with it.
    attach(_params.get_param(1), meter_ui);
    attach(_params.get_param(3), lua_wrap);
    attach(_params.get_param(4), values);
    attach(_params.get_param(5), traxs);
    _params.set_param_nb(ROW_NB);
}

// Shows the fixed rows and the slots up to module_index_end: an end of 9 gives 13 + 10 = 23 rows,
// and the default 191 gives all 205.
void c_modules::param_update_ui()
{
    _params.set_param_nb(FIXED_ROW_NB + std::min(module_index_end + 1, SLOT_NB));
}

// ---------------------------------------------------------------- names

C_PCHAR c_modules::module_slot_name(INT32 i)
{
    static char buffer[8] = "m000";
    std::snprintf(buffer + 1, sizeof buffer - 1, "%03d", (i + 1) % 1000);
    return buffer;
}

void c_modules::module_name_of(o_str& out, C_PCHAR bank_name)
{
    c_module::group_name_of(out, bank_name);
}

// Enters the modules under the names their bank items give. Slots without a module, beyond the
// bank's items or with an empty item are passed over.
void c_modules::name_map_rebuild()
{
    if (bank == nullptr)
        return;
    for (INT32 i = 0; i < SLOT_NB; i++) {
        if (slots[i] == nullptr || i >= static_cast<INT32>(bank->items.size()) || bank->items[i].len == 0)
            continue;
        o_str name;
        module_name_of(name, bank->items[i].c_str());
        name_map.set(name.c_str(), slots[i]);
    }
}

// ---------------------------------------------------------------- slots

c_obj_ui* c_modules::get_sub_obj(INT32 index)
{
    return module_get_from_index(index);
}

c_module* c_modules::module_get_from_index(INT32 i) const
{
    return i >= 0 && i < SLOT_NB ? slots[i] : nullptr;
}

// Fills the slot on demand but gives the new module neither a bank name nor a map entry;
// module_set_name does that. When the allocation fails the slot stays empty and the result is
// null.
c_module* c_modules::module_get_always_from_index(INT32 i)
{
    if (i < 0 || i >= SLOT_NB) {
        box_error("wrong module index in module_get_always_from_index()");
        return nullptr;
    }
    if (slots[i] == nullptr) {
        c_module* module = c_obj_ui::obj_new<c_module>(this);
        if (module == nullptr)
            return nullptr;
        slots[i] = module;
        // The module carries its displayed number, one more than its slot index; module_swap keeps
        // to the same rule.
        module->set_index(i + 1);
    }
    return slots[i];
}

// Rebuilds one slot row from the slot's present content. The row of a filled slot points into the
// module itself, so this must run again whenever the slot gets another module or loses its own.
void c_modules::module_param_update(INT32 i)
{
    if (i < 0 || i >= SLOT_NB || _params.nb < ROW_NB)
        return;
    c_param* p = _params.get_param(FIXED_ROW_NB + i);
    p->set_data_owner();
    c_module* module = slots[i];
    std::string name;
    if (module) {
        // Only the bits under PARAM_TYPE_MASK are replaced, so other flags on the row survive the
        // change between a checkbox and a plain link.
        p->set_type((p->get_type_word() & ~PARAM_TYPE_MASK) | param_type::Bool | PARAM_TYPE_NOT_SAVED);
        // The row edits the module's own _active, so ticking it switches the module on or off with
        // no copying back.
        p->bind_value_in(module, &module->_active);
        p->attach_obj(module);
        o_str module_name;
        if (bank && i < static_cast<INT32>(bank->items.size()))
            module_name_of(module_name, bank->items[i].c_str());
        // A module without a usable bank name still gets a visible row: it falls back to the slot
        // name and reports the case.
        if (module_name.len == 0) {
            name = module_slot_name(i);
            print_error("%s() not sure this should happen we got an empty name to display module",
                        "c_modules::module_param_update");
        } else if (module_param_prefix_always) {
            name = std::string(module_slot_name(i)) + " " + module_name.c_str();
        } else {
            name = module_name.c_str();
        }
    } else {
        p->set_type((p->get_type_word() & ~PARAM_TYPE_MASK) | param_type::None | PARAM_TYPE_NOT_SAVED);
        p->bind_value_in(nullptr, nullptr);
        p->attach_obj(nullptr);
        name = module_slot_name(i);
    }
    if (name != p->get_name())
        p->set_name(name.c_str());
}

void c_modules::module_param_update_all()
{
    for (INT32 i = 0; i < SLOT_NB; i++)
        module_param_update(i);
}

// A negative i means the selected slot; any other value is wrapped and becomes the selection, so
// 192 binds slot 0. A null path is taken as an empty one. The result is null only when the slot
// can't be filled.
c_module* c_modules::module_set_name(C_PCHAR path, INT32 i)
{
    if (i >= 0)
        module_index_cur = wrap(i, SLOT_NB);
    c_module* module = module_get_always_from_index(module_index_cur);
    if (module == nullptr)
        return nullptr;
    o_str full(path ? path : "");
    module->folder.set_dir_of(full);
    o_str bank_name;
    bank_name.set_fname_relative_to_default_no_ext(full.c_str());
    bank_name.replace_char('\\', '/');
    module->set_fname(bank_name.c_str());
    o_str file_folder, file_name;
    file_folder.set_dir_of(full);
    file_name.set_fname_pure(full);
    obj_set_file(module, &file_folder, &file_name);
    if (bank)
        bank->set_item_name(module_index_cur, &bank_name);
    // The module's former entry goes before the new name is set, otherwise a renamed module could
    // still be found under its old name.
    name_map.remove_value(module);
    o_str name;
    module_name_of(name, bank_name.c_str());
    name_map.set(name.c_str(), module);
    module_param_update(module_index_cur);
    c_module::ui = module;
    c_module::layers_ui_set(module, module->layers_index_cur);
    param_focus_follow_ui();
    return module;
}

// The index is wrapped, so this acts on some slot whatever i is. The row is refreshed last, when
// the slot is already null, which unbinds it from the deleted module's _active.
void c_modules::module_forget(INT32 i)
{
    i = wrap(i, SLOT_NB);
    if (bank)
        bank->clear_item_name(i);
    c_module* module = slots[i];
    slots[i] = nullptr;
    if (module) {
        name_map.remove_value(module);
        delete module;
    }
    module_param_update(i);
}

// Slot rows start at index 13, so index 13 gives slot 0 and index 204 gives slot 191. Fixed rows
// come out negative, from -13 to -1, so a caller can tell them apart by sign.
INT32 c_modules::slot_of_param(const c_param* p) const
{
    const INT32 index = _params.get_index(p);
    return index < 0 ? -14 : index + 1 - 14;
}

// Both slots must lie within the list; there is no wrapping here, and a move past either end
// returns false with nothing changed. The name map needs no update, since it leads from names to
// modules and not to slots.
bool c_modules::module_swap(c_param* slot_param, INT32 n)
{
    const INT32 d = slot_of_param(slot_param);
    if (d < 0 || d >= SLOT_NB || d + n < 0 || d + n >= SLOT_NB)
        return false;
    std::swap(slots[d], slots[d + n]);
    // The numbers follow the new places, so a module moved from slot 4 to slot 5 goes from number
    // 5 to number 6.
    for (INT32 s : {d, d + n})
        if (slots[s])
            slots[s]->set_index(s + 1);
    if (bank)
        bank->swap_item_names(d, d + n);
    _params.swap_param_expand(FIXED_ROW_NB + d + 1, FIXED_ROW_NB + d + n + 1);
    module_param_update(d);
    module_param_update(d + n);
    return true;
}

// Wrapping makes stepping circular: next from slot 191 selects slot 0, and previous from slot 0
// selects slot 191. The slot may be empty, in which case layers_ui_refresh is given null.
void c_modules::module_set_cur(INT32 i)
{
    const INT32 previous = module_index_cur;
    module_index_cur = wrap(i, SLOT_NB);
    // A popup menu armed for the module left behind must not open over the
    // next one.
    if (module_index_cur != previous && tree_menus_attach)
        tree_menus_attach();
    c_module::layers_ui_refresh(slots[module_index_cur]);
}

void c_modules::module_ui_prev(c_modules* list)
{
    if (list == nullptr) {
        print_null_pointer("c_modules::module_ui_prev");
        return;
    }
    list->module_set_cur(list->module_index_cur - 1);
}

void c_modules::module_ui_next(c_modules* list)
{
    if (list == nullptr) {
        print_null_pointer("c_modules::module_ui_next");
        return;
    }
    list->module_set_cur(list->module_index_cur + 1);
}

void c_modules::traxs_set_focus(c_modules* list)
{
    if (list == nullptr) {
        print_null_pointer("c_modules::traxs_set_focus");
        return;
    }
    if (list->traxs == nullptr) {
        print_null_pointer("c_obj_ui::set_focus");
        return;
    }
    param_focus_set(list->traxs, nullptr);
    traxs_focus_on_layers = false;
}

// The lowest slot wins when two modules have a group of the same name. Inactive modules are
// searched too, as _active is not tested.
c_layers* c_modules::layers_find(C_PCHAR name) const
{
    for (INT32 i = 0; i <= module_index_end && i < SLOT_NB; i++)
        if (slots[i])
            if (c_layers* group = slots[i]->name_map.find(name))
                return group;
    return nullptr;
}

// ---------------------------------------------------------------- update and draw

void c_modules::update()
{
    // An inactive list returns before it becomes cur, so the earlier value of cur stays in place.
    if (!_active)
        return;
    // Holds the list for the whole step, because the script run below could otherwise delete it
    // while its members are still in use.
    const c_obj_busy busy(this);
    cur = this;
    draw_primary_pass = true;
    if (Lua_Global) {
        if (lua_wrap == nullptr)
            lua_wrap = c_obj_ui::obj_new<c_lua_wrap>(this);
        // The script may replace the wrapper: the one that ran lasts till
        // the step ends and answers.
        if (c_lua_wrap* const wrap = lua_wrap) {
            wrap->update();
            // A script that sets skip_rest ends the step here, so the global traxs, materials and
            // lights are not updated in this frame.
            if (wrap->skip_rest)
                return;
        }
    }
    if (traxs_global_update)
        traxs_update();
    if (c_obj_ui* materials = tree_first_of("materials"))
        materials->update();
    if (c_obj_ui* lights = tree_first_of("lights"))
        lights->update();
}

// The state set-up and clean-up run even when the list is inactive; only the metered loop over the
// modules depends on _active.
void c_modules::draw()
{
    cur = this;
    draw_begin();
    if (_active) {
        meter.start();
        // module_index_end is an editable parameter, so the loop is bounded by SLOT_NB as well.
        for (INT32 i = 0; i <= module_index_end && i < SLOT_NB; i++) {
            c_module* module = slots[i];
            if (module == nullptr || !module->_active)
                continue;
            if (picking_current)
                module->update_and_draw_picking();
            else
                module->update_and_draw();
        }
        meter.stop();
    }
    draw_end();
}

void c_modules::draw_begin()
{
    if (camera_service.set_current)
        camera_service.set_current(nullptr);
    // A frame buffer object still current is ended first (its read-back
    // reads the bound framebuffer); then no framebuffer stays bound, also
    // one bound without an FBO object, wherever the context has them.
    if (fbo::usable() && c_fbo::current) {
        fbo::leave();
        c_fbo::previous = c_fbo::current;
        c_fbo::current = nullptr;
    }
    if (GOL::fbo_can)
        GOL::bind_framebuffer(0);
    c_fbo::previous = nullptr;
    // The modules start from the empty module and the list's own transforms.
    c_bdd::cur = c_bdd::empty;
    layer_service.trs_cur_1 = transfo_trs;
    layer_service.trs_cur_2 = transfo_trs;
    layer_service.three_cur = transfo_three;
    // The state cache mirrors GL and spares repeated calls. Each switch here changes both
    // together; otherwise a later test of the cache would skip a call that is needed.
    if (GOL::fog_allow && GOL::state_cache.fog_on) {
        qgl::glDisable(GL_FOG);
        GOL::state_cache.fog_on = false;
    }
    // The texture filters of the GL preferences, for each target.
    const struct {
        UINT32 target;
        UINT32 minification, magnification;
    } filters[] = {{GL_TEXTURE_1D, GOL::texture_1d_minification, GOL::texture_1d_magnification},
                   {GL_TEXTURE_2D, GOL::texture_2d_minification, GOL::texture_2d_magnification},
                   {GL_TEXTURE_3D, GOL::texture_3d_minification, GOL::texture_3d_magnification}};
    for (const auto& f : filters) {
        const GLint minification = static_cast<GLint>(GOL::filter_from_index(f.minification));
        const GLint magnification = static_cast<GLint>(GOL::filter_from_index(f.magnification));
        // glTexParameteri acts on the texture bound to the target at this moment, not on textures
        // bound later.
        qgl::glTexParameteri(f.target, GL_TEXTURE_MIN_FILTER, minification);
        qgl::glTexParameteri(f.target, GL_TEXTURE_MAG_FILTER, magnification);
    }
    if (GOL::line_smooth_allow && !GOL::state_cache.line_smooth) {
        qgl::glEnable(GL_LINE_SMOOTH);
        GOL::state_cache.line_smooth = true;
    }
    if (GOL::point_smooth_allow && !GOL::state_cache.point_smooth) {
        qgl::glEnable(GL_POINT_SMOOTH);
        GOL::state_cache.point_smooth = true;
    }
    GOL::use_program(0);
    // Every pass starts with the default UI colours.
    c_bdd_ui_pref::select_global();
    // Counted here and not in the module loop, so picking passes and draws of an inactive list
    // count as well.
    frame_count++;
    shading_current = nullptr;
}

void c_modules::draw_end()
{
    // A vertex array left bound would take in the attribute set-up of whatever draws next, so it
    // is released and the cache is told.
    if (GOL::state_cache.vertex_array_bound != 0) {
        qgl::glBindVertexArray(0);
        GOL::state_cache.vertex_array_bound = 0;
    }
    c_texturing::current = nullptr;
    GOL::use_program(0);
    shading_current = nullptr;
    // Covers a module that entered a frame buffer object and did not leave it: the window's
    // framebuffer is bound again before the viewport is set to the window.
    if (fbo::usable() && c_fbo::current) {
        fbo::leave();
        c_fbo::previous = c_fbo::current;
        c_fbo::current = nullptr;
        GOL::bind_framebuffer(0);
    }
    c_fbo::previous = nullptr;
    GOL::reset_state();
    c_viewport::set_to_window();
}

// ---------------------------------------------------------------- new modules and traxs

c_module* c_modules::module_new(INT32 i)
{
    c_module* module = module_get_always_from_index(i);
    if (module == nullptr)
        return nullptr;
    // A stored file name means the slot is already in use: the module is returned unchanged and
    // the selection does not move.
    if (module->_filename.len > 0) {
        box_error("The current Module already exist");
        return module;
    }
    module_set_cur(i);
    module->loaded = true;
    // One save request is served at a time. While a dialog is open or its answer is pending, the
    // module is still made and selected, but no second dialog starts.
    if (data_request_save.dialog_running || data_request_save.result_pending)
        print_warning_box("There is still a save going on !\nFind the dialog.");
    else
        dialog_save_by_value_begin(DATA_TYPE_MODULE, this);
    return module;
}

// The module is returned whatever load_path did, so a non-null result does not prove that the file
// was read.
c_module* c_modules::module_load(INT32 i, C_PCHAR path)
{
    if (path == nullptr || path[0] == 0)
        return nullptr;
    c_module* module = module_get_always_from_index(i);
    if (module == nullptr)
        return nullptr;
    module->load_path(path);
    return module;
}

void c_modules::traxs_update()
{
    if (Traxs_Global && traxs)
        traxs->update();
}

// Unlike draw, this loop does not test the modules' _active before it calls traxs_draw.
void c_modules::traxs_draw_all()
{
    if (Traxs_Global)
        modules_draw_traxs_of(traxs);
    for (INT32 i = 0; i <= module_index_end && i < SLOT_NB; i++)
        if (slots[i])
            slots[i]->traxs_draw();
}
