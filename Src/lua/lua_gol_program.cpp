// The `gol` draw buffers, program in use, uploads of the current shading's
// uniform arrays, GL error reading and flushes; only the draw-buffer list is
// kept. View thread, inside a script call, GL context current.
#include <lua.hpp>

#include <iterator>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shading.h"
#include "lua/lua_check.h"
#include "lua/lua_gol.h"
#include "lua/lua_gol_state.h"

namespace qvklua::n_gol {

namespace {

// Lets a Lua script choose the draw buffers, switch programs, push the current shading's uniform
// arrays to GL, and read errors or flush. Functions of the lua_CFunction shape take their
// arguments from the Lua stack, call the GL layer and return the number of results they pushed.
// The uniform functions come from one macro and pass through a validity check on shading_current
// first. The table at the end pairs the functions with their script names.
#define GOL_CONTEXT(name) const lua_context context{L, "qvklua::n_gol::" name}

// Also the upper limit on the arguments of set_draw_attachment; the assertion ties it to the
// array, so the loop there cannot write past its end.
constexpr int DRAW_BUFFER_NB = 16;
static_assert(std::size(draw_state{}.draw_buffer_list) == DRAW_BUFFER_NB);

// 1 to 16 flags: attachment i - 1, or none, for each.
int set_draw_attachment(lua_State* L)
{
    // The macro uses a variable named L from the enclosing function, and its name must be a string
    // literal because it is joined to the prefix at compile time.
    GOL_CONTEXT("set_draw_attachment");
    const int n = lua_check_count_range(context, 1, DRAW_BUFFER_NB);
    // The list is written in place in g_draw. Entries from n on keep their earlier values, and GL
    // is told of the first n.
    UINT32* list = g_draw.draw_buffer_list;
    for (int i = 0; i < n; i++)
        list[i] = flag_at(L, i + 1) ? static_cast<UINT32>(GL_COLOR_ATTACHMENT0 + i) : GL_NONE;
    // Flags (true, false, true) give attachment 0, GL_NONE, attachment 2 with n = 3, so fragment
    // output 1 is discarded.
    qgl::glDrawBuffers(n, list);
    return 0;
}

int use_program(lua_State* L)
{
    GOL_CONTEXT("use_program");
    static const int counts[] = {0, 1};
    const int n = lua_check_count_choice(context, counts, 2);
    // Without an argument program 0 is bound, which means no program in GL.
    GOL::use_program(n == 1 ? uint_at(context, 1) : 0);
    return 0;
}

int get_program_used(lua_State* L)
{
    // Answers from the GL layer's record, without a query to GL.
    lua_pushinteger(L, static_cast<lua_Integer>(GOL::program_bound));
    return 1;
}

// The first pending error (printed with every further one, which are
// consumed), or nothing.
int get_error(lua_State* L)
{
    GOL_CONTEXT("get_error");
    static const int counts[] = {0, 1};
    const int n = lua_check_count_choice(context, counts, 2);
    // With one argument on the stack, index -1 and index 1 are the same slot.
    const C_PCHAR where = n == 1 ? lua_check_str(context, -1) : nullptr;
    // glGetError clears the flag it returns, so the code is kept here and handed on to
    // check_error, which could not read it again.
    const GLenum error = qgl::glGetError();
    if (error == GL_NO_ERROR)
        return 0;
    GOL::check_error(error, where);
    lua_pushinteger(L, static_cast<lua_Integer>(error));
    return 1;
}

int flush(lua_State*)
{
    // The plain name goes to flush_finish, while flush_always goes to GOL::flush; the two are
    // easily swapped.
    GOL::flush_finish();
    return 0;
}

int flush_always(lua_State*)
{
    GOL::flush();
    return 0;
}

int finish(lua_State*)
{
    // Unlike finish_always, this may do nothing, depending on the GL layer's permission.
    GOL::finish_if_allowed();
    return 0;
}

int finish_always(lua_State*)
{
    GOL::finish();
    return 0;
}

// The uploads of the current shading: nothing without one, while it is not
// valid, or (compute) while its compute stage is not; the shading skips the
// geometry uploads itself while that stage is not valid.
c_shading* shading_valid()
{
    return shading_current != nullptr && shading_current->valid ? shading_current : nullptr;
}

c_shading* shading_compute_valid()
{
    // Builds on shading_valid, so a null or invalid shading is ruled out before the compute stage
    // is looked at.
    c_shading* s = shading_valid();
    return s != nullptr && s->compute.valid && s->compute_program != nullptr ? s : nullptr;
}

// The name serves both as the Lua function and as the c_shading method it calls, so the two must
// match. Script arguments are ignored, and a skipped upload is silent.
#define GOL_UNIFORM(name, which)             \
    int name(lua_State*)                     \
    {                                        \
        if (c_shading* s = which())          \
            s->name();                       \
        return 0;                            \
    }
GOL_UNIFORM(update_uniform_vertex_float, shading_valid)
GOL_UNIFORM(update_uniform_vertex_int, shading_valid)
GOL_UNIFORM(update_uniform_vertex_vec4, shading_valid)
GOL_UNIFORM(update_uniform_vertex, shading_valid)
GOL_UNIFORM(update_uniform_geometry_float, shading_valid)
GOL_UNIFORM(update_uniform_geometry_int, shading_valid)
GOL_UNIFORM(update_uniform_geometry_vec4, shading_valid)
GOL_UNIFORM(update_uniform_geometry, shading_valid)
GOL_UNIFORM(update_uniform_fragment_float, shading_valid)
GOL_UNIFORM(update_uniform_fragment_int, shading_valid)
GOL_UNIFORM(update_uniform_fragment_vec4, shading_valid)
GOL_UNIFORM(update_uniform_fragment, shading_valid)
GOL_UNIFORM(update_uniform_compute_float, shading_compute_valid)
GOL_UNIFORM(update_uniform_compute_int, shading_compute_valid)
GOL_UNIFORM(update_uniform_compute_vec4, shading_compute_valid)
GOL_UNIFORM(update_uniform_compute, shading_compute_valid)
GOL_UNIFORM(update_uniform_render, shading_valid)
#undef GOL_UNIFORM

}  // namespace

// A const array has internal linkage unless declared extern earlier, so another file can link to
// it only through such a declaration in an included header.
const lua_binding program_bindings[] = {
    {"flush_always", flush_always, nullptr},
    {"flush", flush, nullptr},
    {"finish_always", finish_always, nullptr},
    {"finish", finish, nullptr},
    {"get_error", get_error, nullptr},
    {"use_program", use_program, nullptr},
    {"get_program_used", get_program_used, nullptr},
    {"update_uniform_vertex_float", update_uniform_vertex_float, nullptr},
    {"update_uniform_vertex_int", update_uniform_vertex_int, nullptr},
    {"update_uniform_vertex_vec4", update_uniform_vertex_vec4, nullptr},
    {"update_uniform_vertex", update_uniform_vertex, nullptr},
    {"update_uniform_geometry_float", update_uniform_geometry_float, nullptr},
    {"update_uniform_geometry_int", update_uniform_geometry_int, nullptr},
    {"update_uniform_geometry_vec4", update_uniform_geometry_vec4, nullptr},
    {"update_uniform_geometry", update_uniform_geometry, nullptr},
    {"update_uniform_fragment_float", update_uniform_fragment_float, nullptr},
    {"update_uniform_fragment_int", update_uniform_fragment_int, nullptr},
    {"update_uniform_fragment_vec4", update_uniform_fragment_vec4, nullptr},
    {"update_uniform_fragment", update_uniform_fragment, nullptr},
    {"update_uniform_compute_float", update_uniform_compute_float, nullptr},
    {"update_uniform_compute_int", update_uniform_compute_int, nullptr},
    {"update_uniform_compute_vec4", update_uniform_compute_vec4, nullptr},
    {"update_uniform_compute", update_uniform_compute, nullptr},
    {"update_uniform_render", update_uniform_render, nullptr},
    {"set_draw_attachment", set_draw_attachment, nullptr},
};
const INT32 program_binding_nb = static_cast<INT32>(std::size(program_bindings));
// 7 flush, error and program entries, 17 uniform uploads and set_draw_attachment make 25. A lost
// or added row stops the build; a name paired with the wrong function does not.
static_assert(std::size(program_bindings) == 25);

}  // namespace qvklua::n_gol
