#pragma once
// The script table qvk.obj and the object userdata ("__qvk_ud_obj"): finding
// objects of the tree by number, name, symbolic name, class or place, and
// acting on one object (names, focus, update and draw, commands, parameter
// copies, moving, deleting, creating, saving and loading).
// View thread (the thread that runs Lua).
#include "base/types.h"

struct lua_State;
struct lua_context;
class c_obj_ui;

// A script's update or draw of an object (qvk.obj.update and draw,
// qvk.bdd.update): the object is marked running meanwhile; asked from
// inside that object's own drawing or update deeper than
// c_obj_ui::SCRIPT_DEPTH_MAX, it is refused with one line.
void lua_obj_update_by_script(const lua_context& context, c_obj_ui* obj);
void lua_obj_draw_by_script(const lua_context& context, c_obj_ui* obj);

// Empties a layers group and loads it again from a file (its content freed,
// its initial content rebuilt, then loaded); set by the module tree. While
// it is null, qvk.obj.load_tree_from_file reports that it can't reload.
extern INT32 (*lua_obj_layers_reload)(c_obj_ui* layers, C_PCHAR fname);

// Registrar of the slot "obj": the userdata metatable, then qvk.obj (qvk on
// top of the stack).
void lua_register_n_obj(lua_State* L);
// Plugs the registrar into the Lua builder.
void lua_obj_plug();
