#pragma once
// Parameter tables of the module classes, each row written once. A class
// lists its rows in one macro, each row naming its storage (a member of the
// module, or null for a group title and for the head rows the module base
// binds), its type, name, default, inactive, min, max, labels and flags:
//   #define LINE_ROWS(ROW) BDD_HEAD_ROWS(ROW) ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0)
// The static table comes from BDD_ROW_DEF, the binding of the values (in the
// class's param_attach) from BDD_ROW_VALUE, which checks at compile time that
// each storage has its type's kind. View thread only; tables are built
// before main.
#include <cstddef>
#include <type_traits>

#include "base/o_str.h"
#include "object/obj_ui.h"
#include "object/param.h"

namespace bdd_rows {

// Unbounded floats, the integer bounds (signed, and unsigned), and pi and 2 pi as 32-bit floats.
constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr FLOAT32 I_MAX = 2147483520.f;
constexpr FLOAT32 I_MIN = -2147483648.f;
constexpr FLOAT32 U_MAX = 4294967296.f;
constexpr FLOAT32 PI_1 = 3.14159274f;
constexpr FLOAT32 PI_2 = 6.28318548f;
// Flags: locked (read-only), kept (left alone by set-to-inactive, never stored).
constexpr INT32 LOCKED = static_cast<INT32>(PARAM_TYPE_LOCKED);
constexpr INT32 KEPT = static_cast<INT32>(PARAM_TYPE_NOT_SAVED);
// Set only from this machine (a library's file name): refused from a peer.
constexpr INT32 LOCAL_ONLY = static_cast<INT32>(PARAM_TYPE_LOCAL_ONLY);

inline const char* const use_model_labels[] = {"CURRENT", "Owner", nullptr};
inline const char* const use_multiple_labels[] = {"CURRENT", "none", "Owner", nullptr};

// The member type that holds a value of each parameter type.
template <INT32 T> struct storage_of { using type = void; };
template <> struct storage_of<param_type::Bool> { using type = bool; };
template <> struct storage_of<param_type::Int32> { using type = INT32; };
template <> struct storage_of<param_type::UInt32> { using type = UINT32; };
template <> struct storage_of<param_type::Symbolic> { using type = INT32; };
template <> struct storage_of<param_type::Symbolic_negative> { using type = INT32; };
template <> struct storage_of<param_type::Symbolic_zero> { using type = INT32; };
template <> struct storage_of<param_type::Fp32> { using type = FLOAT32; };
template <> struct storage_of<param_type::Double> { using type = FLOAT64; };
template <> struct storage_of<param_type::String> { using type = o_str; };
template <> struct storage_of<param_type::File_name> { using type = o_str; };
template <> struct storage_of<param_type::Reference> { using type = o_str; };

template <INT32 T, class V>
void* value_of(V* storage)
{
    static_assert(std::is_same_v<typename storage_of<T>::type, V>, "a row's storage holds its type's values");
    return storage;
}
// The object's own active flag (one byte) bound as a Bool row.
template <INT32 T>
void* value_of(UINT8* storage)
{
    static_assert(T == param_type::Bool, "a one-byte flag is a Bool row");
    return storage;
}
template <INT32 T>
void* value_of(std::nullptr_t)
{
    return nullptr;
}

// Points row i (parameter i + 1) at values[i] where that is not null; rows
// the object lacks are skipped.
inline void bind(c_obj_ui* obj, void* const* values, INT32 n)
{
    if (obj->_params.data == nullptr)
        return;
    for (INT32 i = 0; i < n && i < obj->_params.nb; ++i)
        if (values[i])
            obj->_params.get_param(i)->value = values[i];
}

}  // namespace bdd_rows

#define BDD_ROW_DEF(storage, type, name, def, ina, min, max, labels, flags) \
    {param_type::type | (flags), name, def, ina, min, max, nullptr, labels},
#define BDD_ROW_VALUE(storage, type, ...) bdd_rows::value_of<param_type::type>(storage),

// The head rows the module base binds (attach_layer_params), or its name row
// alone (attach_name_param).
#define BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(nullptr, Bool, "\"use_model\"", 1, 0, 0, 1, bdd_rows::use_model_labels, bdd_rows::KEPT) \
    ROW(nullptr, Symbolic, "\"use_multiple\"", 0, 1, 0, 2, bdd_rows::use_multiple_labels, bdd_rows::KEPT)
#define BDD_NAME_ROW(ROW) ROW(nullptr, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0)
