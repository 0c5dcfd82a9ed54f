#pragma once
// The Lua state with the tables param, qvk.obj and qvk.array plugged as the
// program plugs them, and a probe class whose parameters cover the storage
// kinds the tables convert. Objects "probe_a" and "probe_b" (symbolic names)
// are made for every test; their references are the globals A and B.
#include <cstddef>
#include <string>

#include "lua/lua_array.h"
#include "lua/lua_obj.h"
#include "lua/lua_param.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"
#include "object/factory.h"
#include "object/obj_ref.h"
#include "object/param.h"

namespace lua_tables {

inline const char* const mode_names[] = {"off", "on", "auto"};

class c_lua_probe : public c_obj_ui {
public:
    c_lua_probe() : c_lua_probe(get_factory()) {}
    explicit c_lua_probe(c_factory_base* factory) : c_obj_ui(factory) { param_init_with(defs(), DEF_NB); }
    static c_factory_base* get_factory()
    {
        static c_factory<c_lua_probe> factory("lua_probe", c_obj_ui::get_factory(), "Lua Probe", "lua_probe",
                                              nullptr);
        return &factory;
    }
    // The descriptions and the storage they bind, row by row.
#define LUA_PROBE_ROWS(X)                                                                  \
    X(param_type::Int32, "count", 0, 0, 0, 10, nullptr, INT32, count)                      \
    X(param_type::Fp32, "ratio", 1, 1, 0.5f, 2, nullptr, FLOAT32, ratio)                   \
    X(param_type::Double, "big", 0, 0, 0, 1000, nullptr, double, big)                      \
    X(param_type::UInt32, "mask", 0, 0, 0, 4294967295.0f, nullptr, UINT32, mask)           \
    X(param_type::Bool, "on", 0, 0, 0, 1, nullptr, bool, on)                              \
    X(param_type::TimeCode, "clock", 0, 0, -1000, 1000, nullptr, FLOAT32, clock)           \
    X(param_type::String, "title", 0, 0, 0, 0, nullptr, o_str, title)                      \
    X(param_type::Symbolic, "mode", 0, 0, 0, 2, mode_names, UINT32, mode)                  \
    X(param_type::Fp32, "Speed", 0, 0, 0, 100, nullptr, FLOAT32, speed)                    \
    X(param_type::Fp32, "speed", 0, 0, 0, 100, nullptr, FLOAT32, speed_second)             \
    X(param_type::Bool | PARAM_TYPE_LOCKED, "fixed", 0, 1, 0, 1, nullptr, bool, fixed)    \
    X(param_type::Int32, "signed", 0, 0, -10, 10, nullptr, INT32, signed_value)
#define LUA_PROBE_MEMBER(type, name, def, ina, min, max, options, ctype, member) ctype member{};
    LUA_PROBE_ROWS(LUA_PROBE_MEMBER)
#undef LUA_PROBE_MEMBER
    static const c_param_def* defs()
    {
#define LUA_PROBE_DEF(type, name, def, ina, min, max, options, ctype, member) \
    c_param_def(type, name, def, ina, min, max, nullptr, options),
        static const c_param_def table[] = {LUA_PROBE_ROWS(LUA_PROBE_DEF)};
#undef LUA_PROBE_DEF
        static_assert(sizeof table / sizeof table[0] == DEF_NB);
        return table;
    }
    void param_bind() override
    {
        INT32 i = 0;
#define LUA_PROBE_BIND(type, name, def, ina, min, max, options, ctype, member) _params.get_param(i++)->value = &member;
        LUA_PROBE_ROWS(LUA_PROBE_BIND)
#undef LUA_PROBE_BIND
    }
    static constexpr INT32 DEF_NB = 12;
};

// A class derived from the probe.
class c_lua_probe_sub : public c_lua_probe {
public:
    c_lua_probe_sub() : c_lua_probe(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_lua_probe_sub> factory("lua_probe_sub", c_lua_probe::get_factory(), "Lua Probe Sub",
                                                  "lua_probe_sub", nullptr);
        return &factory;
    }
};

}  // namespace lua_tables

class lua_tables_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_param_plug();
        lua_obj_plug();
        lua_array_plug();
        lua_test::SetUp();
        a = new lua_tables::c_lua_probe();
        a->_name_symbo.set("probe_a");
        b = new lua_tables::c_lua_probe();
        b->_name_symbo.set("probe_b");
        set_global_ref("A", a);
        set_global_ref("B", b);
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("param", nullptr);
        lua_registrar_set("obj", nullptr);
        lua_registrar_set("array", nullptr);
    }
    void set_global_ref(const char* name, c_obj_ui* obj)
    {
        lua_pushnumber(L, static_cast<lua_Number>(c_obj_ui::get_obj_ref(obj)));
        lua_setglobal(L, name);
    }
    // The text of what a Lua expression gives (tostring of it).
    std::string eval(const std::string& expression) { return lua_text(L, "return tostring((" + expression + "))"); }
    // The error a chunk raises ("" when it raises none).
    std::string error_of(const std::string& code) { return lua_run(L, code); }

    lua_tables::c_lua_probe* a = nullptr;
    lua_tables::c_lua_probe* b = nullptr;
};

// Rows of expression and expected text.
struct lua_expect_row {
    const char* code;
    const char* want;
};

inline bool text_has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
