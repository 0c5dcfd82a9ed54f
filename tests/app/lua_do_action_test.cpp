// The script function qvk.do_action as the program plugs it: it runs the
// numbered actions.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "app/main_start.h"
#include "base/print_probe.h"
#include "lua/lua_fixture.h"

using LuaPrint = lua_test;

TEST_F(LuaPrint, DoActionCallsTheDispatcher)
{
    main_services_plug();
    print_probe probe;
    // Edit mode flipped twice: two switch lines, the mode as it was.
    EXPECT_EQ(lua_run(L, "qvk.do_action(170) qvk.do_action(170)"), "");
    EXPECT_EQ(probe.count("# Switch Edit mode to"), 2);
    EXPECT_NE(lua_run(L, "qvk.do_action()").find("not the right arguments number : 0 instead of 1."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.do_action('x')").find("at position 1 no number but a String"), std::string::npos);
}
