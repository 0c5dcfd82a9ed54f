#pragma once
// Top-level functions of qvk that need nothing above the script layer (the
// named values, the bell, sleep, the XML loader) and the small tables
// script, time, lua and window. lua_top_plug sets their registrar slots.
// View thread (the thread that runs scripts).
#include <string>

#include "base/types.h"

struct lua_State;
class c_param;
class c_obj_ui;

// The process-wide table of named values scripts write with qvk.set and read
// with qvk.get; the module tree's traxs read it too. Never cleared.
void named_real_set(const std::string& name, double value);
// False when the name was never set.
bool named_real_get(const std::string& name, double& value);
// Every name with its value, in name order (for the menu listing).
void named_real_names(void (*visit)(C_PCHAR name, double value, void* user), void* user);

// The front material's alpha (qvk.material_front_set_alpha); set by the
// rendering. While null nothing happens, as with no front material.
extern void (*lua_material_front_set_alpha)(FLOAT32 alpha);

// Sets the slots "top_print", "top_xml", "script", "time", "lua" and
// "window" (called by the program's start and by tests).
void lua_top_plug();

// The XML file as nested tables (qvk.xml_load_file); pushes one table.
void lua_push_xml_file(lua_State* L, C_PCHAR path);
