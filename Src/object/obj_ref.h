#pragma once
// References to objects and parameters, and lookups of objects.
//
// Scripts, the network and the user interface hold objects and parameters as
// references instead of pointers, so that a reference to something
// destroyed is detected instead of followed:
// - an object reference names the object's slot and the slot's generation
//   (object/obj_ui.h), which is raised each time the slot is taken again:
//   the slot (`_id` AND 0xFFFFF) in bits 0..19, the kind mark in bit 24,
//   the generation's bits 0..3 in bits 20..23 and its bits 4..31 in bits
//   25..52. The first object of a slot gives 0x1000000 + slot, as kind 1
//   in bits 24..31 reads it; a slot taken again gives a reference of its
//   own, so that one to a deleted object never names an object made since,
//   for the life of the object model. Every reference fits a script number
//   (below 2^53) exactly;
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
// The kind mark of an object reference, and where it holds the generation.
constexpr UINT64 REF_OBJ_MARK = 1ull << REF_KIND_SHIFT;
constexpr UINT32 REF_GEN_LOW_SHIFT = 20;   // generation bits 0..3
constexpr UINT32 REF_GEN_HIGH_SHIFT = 25;  // generation bits 4..31
constexpr UINT32 REF_BITS = 53;

// ---------------------------------------------------------------- references

// The reference of an object in its slot, marking nothing; 0 for null or an
// object without a slot (get_obj_ref gives it and marks the object).
UINT64 obj_ref_of(const c_obj_ui* obj);
// The object of a reference, or null with a reference error: also when the
// slot holds an object of another id.
c_obj_ui* obj_from_ref(UINT64 ref);
// The kind mark, nothing past bit 52, and the slot holds an object of that
// generation. Stores nothing.
bool is_obj_ref_valid(UINT64 ref);
// The slot an object reference names: bits 0..19.
inline UINT32 obj_ref_index(UINT64 ref)
{
    return static_cast<UINT32>(ref & 0xFFFFF);
}
// The slot's generation an object reference names.
inline UINT32 obj_ref_generation(UINT64 ref)
{
    return static_cast<UINT32>(((ref >> REF_GEN_LOW_SHIFT) & 0xF) | ((ref >> REF_GEN_HIGH_SHIFT) << 4));
}
// The object reference of a slot and generation.
inline UINT64 obj_ref_make(UINT32 slot, UINT32 generation)
{
    return REF_OBJ_MARK | (slot & 0xFFFFF) | static_cast<UINT64>(generation & 0xF) << REF_GEN_LOW_SHIFT |
           static_cast<UINT64>(generation >> 4) << REF_GEN_HIGH_SHIFT;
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
