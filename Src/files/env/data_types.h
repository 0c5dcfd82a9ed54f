#pragma once
// The data types that a user loads or saves by hand (0 to 102): each with
// the title of its dialogs ("Open " / "Save " and the title), its file
// filter, and what loading and saving it do.
//
// A filter is the text the file dialogs take: pairs of a description and a
// pattern list, each followed by a zero byte, the whole ended by an extra
// zero byte. Its first description names the type in messages.
#include "base/types.h"

class c_obj_ui;
class o_str;

constexpr INT32 DATA_TYPE_NB = 103;

// What a load or a save of a type does.
enum class data_action : UINT8 {
    refused,       // rejected with the operation's error
    nothing,       // accepted, nothing done
    given_object,  // the target object reads the file, when one is given
    target_first,  // the target object reads the file; without one, the type's action
    action,        // the type's action, plugged in by the subsystem that owns its objects
};

// The first description of the type's filter; null outside 0 to 102.
C_PCHAR data_type_name(INT32 type);
// The type's title; null outside 0 to 102.
C_PCHAR data_type_title(INT32 type);
// The type's filter; null outside 0 to 102.
C_PCHAR data_type_filter(INT32 type);
// What a load / a save of the type does (refused outside 0 to 102).
data_action data_type_load_kind(INT32 type);
data_action data_type_save_kind(INT32 type);

// The action of a type whose objects belong to another subsystem: a load
// gets the type, the chosen name and the target object (may be null); a save
// also gets the snapshot taken when a type-2 save was asked for (null for
// other types).
typedef void (*data_load_fn)(INT32 type, const o_str& name, c_obj_ui* target);
typedef void (*data_save_fn)(INT32 type, const o_str& name, c_obj_ui* obj, void* snapshot);

// Plugs the action of a type (null unplugs it). False, with a message, for
// a type outside 0 to 102 or whose load (save) is not an `action` or
// `target_first` kind. While a type's action is not plugged, the type is
// handled as refused.
bool data_type_set_load(INT32 type, data_load_fn fn);
bool data_type_set_save(INT32 type, data_save_fn fn);
data_load_fn data_type_get_load(INT32 type);
data_save_fn data_type_get_save(INT32 type);
