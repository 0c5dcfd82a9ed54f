#pragma once
// Helpers of the object-reference and lookup tests: an object made under a
// parent with a symbolic name, an object signed into the registry under a
// key, the global node.
#include <cstring>

#include "object/obj_ui.h"
#include "object/registry.h"
#include "object/root.h"

template <class T>
T* make(c_obj_ui* parent, C_PCHAR name_symbo)
{
    T* obj = c_obj_ui::obj_new<T>(parent);
    if (obj && name_symbo)
        obj->_name_symbo.set(name_symbo);
    return obj;
}

// Signs an object into the object registry under a key, as set_fname does.
inline void sign_key(c_obj_ui* obj, C_PCHAR key)
{
    obj->_name.set(key);
    obj_registry().sign_in(key, static_cast<INT32>(std::strlen(key)), obj);
}

inline c_obj_ui* global_node()
{
    return c_root::root->_node_global;
}
