#pragma once
// A fresh object model and Lua state with the module table, for the tests
// of the module table's families: references, runs and returned values.
#include <string>

#include "lua/lua_bdd.h"
#include "lua/lua_register.h"
#include "lua_fixture.h"

class lua_bdd_family : public lua_test {
protected:
    void SetUp() override
    {
        lua_bdd_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        c_bdd::lua_cur = nullptr;
        lua_test::TearDown();
        lua_registrar_set("bdd", nullptr);
    }
    void set_ref(const char* name, c_obj_ui* obj)
    {
        lua_pushnumber(L, (lua_Number)c_obj_ui::get_obj_ref(obj));
        lua_setglobal(L, name);
    }
    std::string run(const std::string& code) { return lua_run(L, code); }
    std::string text(const std::string& expression) { return lua_text(L, "return tostring((" + expression + "))"); }
    double number(const std::string& code) { return lua_number(L, code); }
    // The values a call returns, as "a,b,c" ("" for none).
    std::string values(const std::string& call)
    {
        return lua_text(L, "local t = {" + call + "} local s = {} for i = 1, select('#', unpack(t)) do "
                               "s[i] = tostring(t[i]) end return table.concat(s, ',')");
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};
