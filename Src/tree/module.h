#pragma once
// c_module: one entry of the module list: up to 96 layers groups in numbered
// slots, drawn in slot order, with the module's own script, traxs ("Module
// Traxs"), materials, lights, values, camera and multi-screen. A module lives
// in a folder; its groups are bound to folders through the layers bank
// ("Layers Bind") and found by name through the name map. View thread only.
#include "object/obj_ui.h"
#include "object/speed.h"
#include "tree/var_map.h"

// The program's numbered actions, set by the application at start; the
// focus moves of the traxs groups do nothing while it is null.
extern bool (*module_action_run)(INT32 action);

class c_bind;
class c_layers;
class c_lua_wrap;
class c_obj_value;
class c_traxs;

class c_module : public c_obj_ui {
public:
    static constexpr INT32 LAYERS_NB = 96;
    static constexpr INT32 FIXED_ROW_NB = 30;
    static constexpr INT32 ROW_NB = FIXED_ROW_NB + LAYERS_NB;

    explicit c_module(c_factory_base* factory = get_factory());
    ~c_module() override;
    // Registry name "module", label "Module(Layerss)", extension "layerss_param".
    static c_factory_base* get_factory();

    c_obj_ui* get_sub_obj(INT32 index) override;
    void update() override;
    void draw() override;
    void update_then_draw() override { update_and_draw(); }
    bool update_then_draw_by_lua() override { return draw_by_lua(); }
    void param_bind() override;
    void param_attach() override;
    void param_update_flags() override { param_update_ui(); }
    void become_ui() override;

    // module_id_local = n, label "Module_" n, header renamed.
    void set_index(INT32 n);
    const o_str& get_comment() const { return comment; }

    // ------------------------------------------------ groups
    c_layers* layers_get_from_index(INT32 i) const;
    // Made when empty; outside 0 .. 95: "%s() wrong layers index : %d" in an
    // error box and null.
    c_layers* layers_get_always_from_index(INT32 i);
    c_layers* layers_get_cur() const { return layers_get_from_index(layers_index_cur); }
    // Binds slot i to a group path (relative to the module's folder, without
    // extension): the group is made, named, entered in the name map.
    c_layers* layers_bind(INT32 i, C_PCHAR path);
    // The user's "New" on a group slot: the group (made when empty), then the
    // save dialog for its folder (its answer comes back as layers_set_name).
    // A group that already has a file name: "The current Layers already
    // exist". Null for a bad slot.
    c_layers* layers_new(INT32 i);
    c_layers* layers_new_cur() { return layers_new(layers_index_cur); }
    // Binds the slot recorded by layers_new to a path (made relative to the
    // module's folder); nothing without a recorded slot.
    c_layers* layers_set_name(C_PCHAR path);
    INT32 layers_slot_to_bind = -1;
    // Empties slot i (modulo 96): bank item, group and name-map entries.
    void layers_forget(INT32 i);
    void layers_param_update(INT32 i);
    // Exchanges the group of a slot parameter with the one n slots away.
    bool layers_swap(c_param* slot_param, INT32 n);
    // The group slot of one of the module's parameters (index - 31); -31
    // when it is not one of them.
    INT32 slot_of_param(const c_param* p) const;
    void name_map_rebuild();

    // ------------------------------------------------ files (module_files.cpp)
    // A module's folder holds N.layerss_param, N.bind, N.lua_wrap, N.values,
    // N.cam, N.traxs, N.multi_screen, N.materials, N.lightg and one folder per
    // group, or all of them in the bundle N.qvk_module_all.
    enum load_mode { LOAD_PLAIN, LOAD_CONTENTS };
    // Around N.layerss_param: the sub-objects before, the contents after
    // (when active, load_all or module_force_load_all).
    INT32 load_do_before(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    // The groups, then the sub-objects; N.layerss_param follows.
    INT32 save_do_before(C_PCHAR fname) override;
    // Loads the module from the path's folder and pure name; an empty path
    // keeps the record. -1 without a record.
    INT32 load_path(C_PCHAR path);
    // Loads the module from the folder of its file-location record: its
    // parameter file with its sub-objects (plain), or its groups, values and
    // camera (contents). A missing folder: "Quorvel will not load this
    // module : No directory %s" (at each try, the print layer counting the
    // repeats) and nothing loaded.
    static void load_from_dir(c_module* module, load_mode mode);
    // The groups of the bank, the values and the camera; marks the module
    // loaded and brings layers_index_end down to the highest group.
    static void load_contents(c_module* module, C_PCHAR fname);
    // Writes the module into the folder of the bank name (made when
    // missing); a module never loaded: "%s don't need to be saved :
    // skipping".
    static void save_to_dir(c_module* module, C_PCHAR bank_name);
    // N.bind and each bound group.
    static void save_groups(c_module* module, C_PCHAR base);
    // The group name of a bank name: the folder part's last component, cut
    // at its first ".".
    static void group_name_of(o_str& out, C_PCHAR bank_name);

    // ------------------------------------------------ traxs
    c_traxs* get_traxs();
    void traxs_update();
    // Connects a parameter to trax i of the module traxs (made when missing):
    // In, the parameter feeds the trax; Out, the trax drives the parameter.
    // Null (with its box) for a place holder row or, Out, a locked one.
    static c_obj_ui* traxs_plug_in(c_module* module, INT32 i, c_obj_ui* obj, c_param* p);
    static c_obj_ui* traxs_plug_out(c_module* module, INT32 i, c_obj_ui* obj, c_param* p);
    // Draws the module traxs and those of its active groups.
    void traxs_draw();

    // ------------------------------------------------ drawing
    void update_and_draw();
    void update_and_draw_picking();
    void draw_multiple();
    bool draw_by_lua();
    // The flags text: "MO ", script name, "TRAX ", "MATS ", "LIGHTS ".
    void flags_text(o_str& out) const;
    void param_update_ui();

    // ------------------------------------------------ user interface
    static void layers_ui_set(c_module* module, INT32 i);
    static void layers_ui_prev(c_module* module);
    static void layers_ui_next(c_module* module);
    static void layers_ui_refresh(c_module* module);
    static void traxs_set_focus(c_module* module);

    // ------------------------------------------------ fields
    c_layers* slots[LAYERS_NB] = {};
    c_bind* bank = nullptr;
    c_var_map<c_layers*> name_map;
    bool multiple_only = false;
    INT32 module_id_local = 0;
    bool module_render_multiple = false;
    c_obj_ui* multi_screen = nullptr;
    bool module_materials = false;
    c_obj_ui* materials = nullptr;
    bool module_lights = false;
    c_obj_ui* lights = nullptr;
    c_obj_value* values = nullptr;
    bool module_lua = false;
    c_lua_wrap* lua_wrap = nullptr;
    c_traxs* traxs = nullptr;
    c_obj_ui* camera = nullptr;
    bool module_traxs = true;
    bool load_all = true;
    bool loaded = false;
    o_str comment;
    INT32 layers_index_end = LAYERS_NB - 1;
    INT32 layers_index_cur = 0;
    o_str folder;
    // N.layerss_param was read (or looked for) by a load from the folder.
    bool params_read = false;
    bool picking_use = true;
    bool do_gl_flush_at_end = false;
    bool do_gl_finish_at_end = false;
    bool time_buffer_use = true;
    FLOAT32 time_buffer_value = 1;
    FLOAT32 camera_global_yaw = 0;
    FLOAT32 camera_global_pitch = 0;
    FLOAT32 camera_global_roll = 0;
    FLOAT32 camera_global_scale_x = 1;
    FLOAT32 camera_global_scale_y = 1;
    FLOAT32 camera_global_scale_z = 1;
    c_speed meter;
    c_speed_ui* meter_ui = nullptr;

    static c_module* cur;
    static c_module* ui;

private:
    // The update's beginning (deferred load, script); false when the
    // script asked to skip the rest.
    bool update_begin();
    void update_rest();
    void common_draw(C_PCHAR label, bool picking);
    // The update, then the drawing of the pass: the module's draw, or for
    // picking its groups used for picking (nothing when the module draws
    // only as a multiple, is inactive or has picking off).
    void update_then_draw_step(bool picking);
    // Once, or once per cell of the multi-screen with module_render_multiple.
    void update_and_draw_pass(bool picking);
    // Every cell of the multi-screen, column by column within each row.
    void cell_walk(bool picking);
};

// Draws every trax of a group that exists.
void modules_draw_traxs_of(c_traxs* traxs);
// The module of an object, null when it is not a module.
c_module* module_of(c_obj_ui* obj);
// The parameter focus follows the user-interface module, group or layer.
void param_focus_follow_ui();
// Deferred load of a module's contents from its folder (the module files);
// null: a module that is not loaded stays as it is.
extern void (*module_load_from_dir)(c_module* module);
