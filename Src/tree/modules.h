#pragma once
// c_modules: the module list under the application object: 192 numbered
// slots, each empty or holding one module, bound to module folders through
// the module bank ("Module Bind") and published as one parameter per slot
// (m001 .. m192 when empty, the module name when bound). Once a frame it
// runs its global script, traxs, materials and lights, then updates and
// draws its active modules in slot order. View thread only.
#include "object/obj_link.h"
#include "object/obj_ui.h"
#include "object/speed.h"
#include "tree/var_map.h"

class c_bind;
class c_lua_wrap;
class c_module;
class c_layers;
class c_obj_value;
class c_traxs;

class c_modules : public c_obj_ui {
public:
    static constexpr INT32 SLOT_NB = 192;
    static constexpr INT32 FIXED_ROW_NB = 13;
    static constexpr INT32 ROW_NB = FIXED_ROW_NB + SLOT_NB;
    static constexpr INT32 GLOBAL_TRAX_NB = 64;

    explicit c_modules(c_factory_base* factory = get_factory());
    ~c_modules() override;
    // Registry name "modules", label "Modules", extension "modules".
    static c_factory_base* get_factory();

    c_obj_ui* get_sub_obj(INT32 index) override;
    void update() override;
    void draw() override;
    void param_bind() override;
    void param_attach() override;
    void param_update_flags() override { param_update_ui(); }
    void param_update_ui();
    // ------------------------------------------------ files (module_files.cpp)
    // Before the list's own file B.modules: B.lua_wrap (when there), B.traxs,
    // B.values and the module bank B.bind.
    INT32 load_do_before(C_PCHAR fname) override;
    // After it: every bound module from its folder.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_before(C_PCHAR fname) override;
    // After B.modules: B.bind and every module, then B.values, B.traxs and
    // B.lua_wrap (when the wrapper exists).
    INT32 save_do_after(C_PCHAR fname) override;
    void load_all_modules();
    void save_all_modules(C_PCHAR base);

    // ------------------------------------------------ slots
    c_module* module_get_from_index(INT32 i) const;
    // Made when empty; outside 0 .. 191: "wrong module index in
    // module_get_always_from_index()" in an error box and null.
    c_module* module_get_always_from_index(INT32 i);
    // Binds slot i (module_index_cur when i < 0) to a module path: folder,
    // bank name (relative to the current default directory, no extension,
    // forward slashes), file name, name map, slot parameter; the module
    // becomes the user-interface module. No file is written.
    c_module* module_set_name(C_PCHAR path, INT32 i);
    // The user's "New" on a slot: the slot's module (made when empty) becomes
    // the selection and is marked loaded, then the save dialog asks for its
    // folder (its answer comes back as module_set_name with slot -1). A
    // module that already has a file name: "The current Module already
    // exist". Null for a bad slot.
    c_module* module_new(INT32 i);
    c_module* module_new_cur() { return module_new(module_index_cur); }
    // Takes or makes the module of slot i and reads it from the path's
    // folder (folder part and file name); nothing for an empty path.
    c_module* module_load(INT32 i, C_PCHAR path);
    c_module* module_load_cur(C_PCHAR path) { return module_load(module_index_cur, path); }
    // Draws the traxs of the list, of each module up to module_index_end and
    // of their groups (each trax's draw).
    // The global traxs computed (offsets 0 and 0) while Traxs_Global is on.
    void traxs_update();
    void traxs_draw_all();
    // Empties slot i (modulo 192): bank name, module and name-map entries.
    void module_forget(INT32 i);
    void module_param_update(INT32 i);
    void module_param_update_all();
    // Exchanges the module of a slot parameter with the one n slots away.
    bool module_swap(c_param* slot_param, INT32 n);
    // The slot of one of the list's parameters (index - 14); -14 when it
    // is not one of them.
    INT32 slot_of_param(const c_param* p) const;
    c_module* module_get_cur() const { return module_get_from_index(module_index_cur); }
    // The selected slot becomes i (wrapped over the slots); when it changed,
    // the context menus settle their attachments (tree_menus_attach). The
    // user-interface module follows the slot's module.
    void module_set_cur(INT32 i);
    static void module_ui_prev(c_modules* list);
    static void module_ui_next(c_modules* list);
    static void traxs_set_focus(c_modules* list);
    // The first group of that name among the modules of slots 0 ..
    // module_index_end, or null.
    c_layers* layers_find(C_PCHAR name) const;
    void name_map_rebuild();
    // The module name of a bank name: the folder part's last component, cut
    // at its first "."; empty without a folder part.
    static void module_name_of(o_str& out, C_PCHAR bank_name);
    // "m" and the slot number in three digits (m001 for slot 0).
    static C_PCHAR module_slot_name(INT32 i);

    // ------------------------------------------------ drawing
    void draw_begin();
    void draw_end();

    // ------------------------------------------------ fields
    bool Lua_Global = true;
    c_lua_wrap* lua_wrap = nullptr;
    c_module* slots[SLOT_NB] = {};
    c_bind* bank = nullptr;
    c_var_map<c_module*> name_map;
    c_obj_value* values = nullptr;
    c_traxs* traxs = nullptr;
    bool Traxs_Global = true;
    INT32 module_index_end = SLOT_NB - 1;
    INT32 module_index_cur = 0;
    c_obj_ui* transfo_trs = nullptr;
    c_obj_ui* transfo_three = nullptr;
    c_speed meter;
    c_speed_ui* meter_ui = nullptr;
    bool module_param_prefix_always = false;

    static c_modules* cur;
    // cur before the list's load or save began; null once that list is
    // deleted (the load may run a script that deletes it).
    c_obj_link<c_modules> cur_saved;
    // The folder of the list's file, relative to the default folder; the
    // module bank's names are relative to it.
    o_str list_folder;
    static c_modules* main;
    static c_modules* ui;
    // Frames drawn by the module list.
    static INT32 frame_count;
};

// Process-wide file-mode switches, published as parameters of the list.
extern bool module_load_only_one_file;
extern bool module_save_only_one_file;
extern bool group_load_only_one_file;
extern bool group_save_only_one_file;
