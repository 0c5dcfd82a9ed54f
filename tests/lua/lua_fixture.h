#pragma once
// A fresh object model and a fresh Lua state with a Lua master for each test,
// and small helpers to run Lua text and read values back.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "lua/lua_call.h"
#include "lua/lua_master.h"
#include "lua/lua_state.h"
#include "object/object_model_fixture.h"
#include "platform/box.h"

// Runs a text as a chunk named "test"; "" on success, else the error message.
inline std::string lua_run(lua_State* L, const std::string& code, const char* name = "=test")
{
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), name) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        std::string text = message ? message : "(no message)";
        lua_settop(L, top);
        return text.empty() ? std::string("(empty message)") : text;
    }
    lua_settop(L, top);
    return "";
}

// The number a text returns (NaN when it fails or returns no number).
inline double lua_number(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    double value = std::nan("");
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == 0 && lua_pcall(L, 0, 1, 0) == 0 &&
        lua_isnumber(L, -1))
        value = lua_tonumber(L, -1);
    lua_settop(L, top);
    return value;
}

// The text a text returns ("<nil>" for nil, "<error> ..." on failure).
inline std::string lua_text(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    std::string value;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        value = std::string("<error> ") + (message ? message : "");
    } else if (lua_isnil(L, -1)) {
        value = "<nil>";
    } else {
        const char* text = lua_tostring(L, -1);
        value = text ? text : "<not a string>";
    }
    lua_settop(L, top);
    return value;
}

// An empty folder of the running test's own (tests run in parallel processes).
inline std::filesystem::path lua_test_folder()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "qvk_lua_";
    name += info ? info->test_suite_name() : "suite";
    name += "_";
    name += info ? info->name() : "test";
    name += "_" + std::to_string(::getpid());
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Boxes answered by a test: the last title and text seen, and the answer.
struct box_recorder {
    static inline std::string title;
    static inline std::string text;
    static inline int answer = -1;  // -1: the default answer
    static inline int count = 0;
    static int hook(const char* box_title, const char* box_text, int default_answer)
    {
        title = box_title ? box_title : "";
        text = box_text ? box_text : "";
        count++;
        return answer < 0 ? default_answer : answer;
    }
    static void start(int forced_answer = -1)
    {
        title.clear();
        text.clear();
        answer = forced_answer;
        count = 0;
        system_box_set_script_hook(hook);
    }
    static void stop() { system_box_set_script_hook(nullptr); }
};

class lua_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        lua_error_flood_reset();
        ASSERT_TRUE(lua_state_init());
        L = lua_state;
        master = new c_lua_master();
        ASSERT_EQ(g_lua_master, master);
    }
    void TearDown() override
    {
        box_recorder::stop();
        object_model_stop();
        lua_state_release();
        EXPECT_EQ(g_lua_master, nullptr);
    }

    lua_State* L = nullptr;
    c_lua_master* master = nullptr;
};
