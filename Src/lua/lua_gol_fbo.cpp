// The table qvk.fbo: the frame-buffer-object module that drawing goes into
// now and the one before it, as object references, and the end of the
// drawing into the current one. View thread only, inside a script call, GL
// context current.
#include <lua.hpp>

#include <iterator>

#include "gol/core/gol_start.h"
#include "gol/fbo/fbo_module.h"
#include "gol/fbo/fbo_readback.h"
#include "lua/lua_check.h"
#include "lua/lua_gol.h"
#include "lua/lua_register.h"

namespace qvklua::n_fbo {

namespace {

int get_cur(lua_State* L)
{
    lua_push_obj_ref(L, c_fbo::current);
    return 1;
}

int get_prev(lua_State* L)
{
    lua_push_obj_ref(L, c_fbo::previous);
    return 1;
}

// Ends the drawing into the current module (read-backs and mipmaps as it
// asks), which becomes the previous one; the window's frame buffer is bound.
int unbind(lua_State*)
{
    if (c_fbo::current == nullptr)
        return 0;
    fbo::leave();
    c_fbo::previous = c_fbo::current;
    c_fbo::current = nullptr;
    GOL::bind_framebuffer(0);
    return 0;
}

const lua_binding bindings[] = {
    {"unbind", unbind, nullptr},
    {"get_cur", get_cur, nullptr},
    {"get_prev", get_prev, nullptr},
};

}  // namespace

// The subtable fbo of qvk (on top of the stack, left there).
void register_all(lua_State* L)
{
    lua_register_subtable(L, "fbo", bindings, static_cast<INT32>(std::size(bindings)));
}

}  // namespace qvklua::n_fbo
