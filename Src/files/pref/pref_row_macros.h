#pragma once
// The shorthands of the preferences' rows list (files/pref/pref_rows.h), written
// in terms of PREF_ROW, which each user of the list defines; the _R forms are
// the read-only rows. The limits they name are those of files/pref/pref.cpp.
#define PREF_BOOL(name, ina, value) \
    PREF_ROW(param_type::Bool, name, (ina) ? 0 : 1, ina, 0, 1, nullptr, value)
#define PREF_BOOL_R(name, value) PREF_ROW(param_type::Bool | PARAM_TYPE_LOCKED, name, 0, 0, 0, 1, nullptr, value)
#define PREF_INT(name, def, ina, min, max, value) PREF_ROW(param_type::Int32, name, def, ina, min, max, nullptr, value)
#define PREF_INT_R(name, value) \
    PREF_ROW(param_type::Int32 | PARAM_TYPE_LOCKED, name, 0, 0, I32_MIN, I32_MAX, nullptr, value)
#define PREF_UINT_R(name, value) \
    PREF_ROW(param_type::UInt32 | PARAM_TYPE_LOCKED, name, 0, 0, 0, U32_MAX, nullptr, value)
#define PREF_FP(name, def, ina, min, max, value) PREF_ROW(param_type::Fp32, name, def, ina, min, max, nullptr, value)
#define PREF_FP_R(name, value) \
    PREF_ROW(param_type::Fp32 | PARAM_TYPE_LOCKED, name, 0, 0, -F32_MAX, F32_MAX, nullptr, value)
#define PREF_STR(name, texts, value) PREF_ROW(param_type::String, name, 0, 0, 0, 0, texts, value)
#define PREF_STR_R(name, value) PREF_ROW(param_type::String | PARAM_TYPE_LOCKED, name, 0, 0, 0, 0, nullptr, value)
