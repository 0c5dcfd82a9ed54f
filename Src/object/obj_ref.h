#pragma once
// References to objects and parameters, and lookups of objects.
//
// Scripts, the network and the user interface hold objects and parameters as
// references instead of pointers, so that a reference to something
// destroyed is detected instead of followed:
// - an object reference names the object's whole id: kind 1 in bits 24..31,
//   the object's table slot (`_id` AND 0xFFFFF) in bits 0..23 and the id's
//   bits above the slot (`_id` bits 20..25, the mark being every live id's)
//   in bits 32..37. The first 2^20 objects made give 0x1000000 .. 0x10FFFFF;
//   a slot used again later gives a reference of its own, so that one to a
//   deleted object never names the object made in its slot since. Every
//   reference fits a script number (below 2^53) exactly;
// - a parameter reference is kind 2 in bits 24..31 and the parameter's
//   position in param_ref_table plus 1 in bits 0..23 (the first parameter
//   ever referenced gets 0x2000001). Positions are never reused.
// A failed resolution gives null and stores a reference error text for the
// script layer (lua_ref_error_get), which reports it with the reference.
//
// Lookups over the whole system: by registry key (obj_find), by symbolic
// name, by class. Lookups from an object (get_up, get_down, find_near, ...)
// are members of c_obj_ui, defined in obj_ref.cpp.
//
// Tables and maps are process-wide and not locked: view thread only.
#include "base/types.h"

class c_obj_ui;
class c_param;
class o_str;

constexpr UINT32 REF_KIND_SHIFT = 24;
constexpr UINT32 REF_KIND_OBJ = 1;
constexpr UINT32 REF_KIND_PARAM = 2;
constexpr UINT32 REF_INDEX_MASK = 0xFFFFFF;
constexpr UINT32 OBJ_REF_BASE = REF_KIND_OBJ << REF_KIND_SHIFT;      // 0x1000000
constexpr UINT32 PARAM_REF_BASE = REF_KIND_PARAM << REF_KIND_SHIFT;  // 0x2000000
// Where an object reference holds the id's bits above the slot, and how many.
constexpr UINT32 REF_ID_SHIFT = 32;
constexpr UINT32 REF_ID_BITS = 6;

// ---------------------------------------------------------------- references

// The object of a reference, or null with a reference error: also when the
// slot holds an object of another id.
c_obj_ui* obj_from_ref(UINT64 ref);
// Kind 1, slot at most 0xFFFFF, nothing past bit 37, and the slot holds the
// object of that id. Stores nothing.
bool is_obj_ref_valid(UINT64 ref);
// Bits 0..23 of the reference.
inline UINT32 obj_ref_index(UINT64 ref)
{
    return static_cast<UINT32>(ref & REF_INDEX_MASK);
}

// The parameter of a reference, or null with a reference error.
c_param* param_from_ref(UINT64 ref);
// Kind 2 (nothing past bit 31), position below the table size and the
// position holds a parameter.
bool is_param_ref_valid(UINT64 ref);
// Bits 0..23 of the reference minus 1 (unsigned: 0 gives 0xFFFFFFFF).
inline UINT32 param_ref_index(UINT64 ref)
{
    return static_cast<UINT32>(ref & REF_INDEX_MASK) - 1u;
}

// The text of the last reference error (a copy of at most 255 bytes), kept
// for the script layer; "" when none was stored since the last clear. A null
// or empty text clears it.
void lua_ref_error_set(C_PCHAR text);
C_PCHAR lua_ref_error_get();

// ---------------------------------------------------------------- lookups

// The object signed into the object registry under that key; null when
// absent or for a null key.
c_obj_ui* obj_find(C_PCHAR key);
// obj_find, then obj_find_by_name_symbo.
c_obj_ui* obj_find_by_name(C_PCHAR text);
// The object in the lowest table slot whose symbolic name is the text (same
// length, same bytes); null when none, and for a null or empty text.
c_obj_ui* obj_find_by_name_symbo(C_PCHAR text);
c_obj_ui* obj_find_by_name_symbo(const o_str& text);
// The oldest live object of the class of that registry name or of a class
// derived from it, leaving out the program's own defaults
// (obj_lookup_hidden.h); null when no factory has the name or it has no
// such object.
c_obj_ui* obj_find_first_by_class_name(C_PCHAR class_name);
// The oldest object in that class's list (derived classes included) whose
// symbolic name is the name, the program's own defaults left out; an empty
// or null name finds nothing.
c_obj_ui* obj_find_by_class_and_name_symbo(C_PCHAR class_name, C_PCHAR name);
// The nearest module object ("bdd" class prefix) with that symbolic name,
// searched from the object outwards; null for a null object.
c_obj_ui* find_bdd_by_name(c_obj_ui* obj, C_PCHAR name);

// Matching rules of the lookups, shared with other layers.
// The object's class registry name equals the name, letters compared
// without case; a null name matches an object whose class name is empty.
bool obj_class_is(const c_obj_ui* obj, C_PCHAR class_name);
// The object's symbolic name is the name: same length, same bytes. A null
// name matches nothing.
bool obj_name_symbo_is(const c_obj_ui* obj, C_PCHAR name);
// The first n characters of the object's class name are those of the prefix
// (case matters); with n = 0 only an object without class name matches.
bool obj_class_has_prefix(const c_obj_ui* obj, C_PCHAR prefix, INT32 n);
