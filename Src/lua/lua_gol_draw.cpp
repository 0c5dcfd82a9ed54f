// The primitive draws of `gol` (nine primitives, plain / uv / normal /
// uv-normal, 2d and 3d) from tables, float arrays or numbers, their redraws,
// and the attribute setters that fill the uv, normal and colour streams.
// View thread only, inside a script call, GL context current.
#include "lua/lua_gol_draw.h"

#include <lua.hpp>

#include <cstring>
#include <iterator>

#include <GL/gl.h>

#include "draw/prim_base.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "lua/lua_array.h"
#include "lua/lua_check.h"
#include "lua/lua_gol.h"

namespace qvklua::n_gol {

draw_state g_draw;

namespace {

// The streams: uv, normal, colour3, colour4.
GOL::c_attrib<2>& uv_stream = GOL::attrib_2;
GOL::c_attrib<3>& normal_stream = GOL::attrib_3_a;
GOL::c_attrib<3>& color3_stream = GOL::attrib_3_b;
GOL::c_attrib<4>& color4_stream = GOL::attrib_4;

struct family_member {
    GLenum mode;
    INT32 group;
    INT32 fewest;  // vertices
    INT32 c;       // components per vertex
    bool uv;
    bool normal;
};

// A count whose floats (floats_each per entry) could not be counted in 32
// bits is refused before anything is sized or read.
void check_size(const lua_context& context, INT32 count, INT32 floats_each)
{
    if (count > 0x7FFFFFFF / floats_each)
        lua_raise_error(context, "nb %d is too large.", count);
}

// Entries a table form (a setter's or a draw's) takes past the table's end
// (read as 0) at most: a short table never asks for an unbounded stream or
// store.
constexpr INT64 STREAM_FILL_MAX = 1 << 20;

// A table at position 1 gives entries start to start + count - 1 (n values
// each: a stream's entries or a draw's vertices); what lies past its end
// reads as 0. A negative start, an end whose values could not be counted in
// 32 bits and more than STREAM_FILL_MAX entries past the table are refused.
// A count of 0 or below reads nothing.
void stream_table_check(const lua_context& context, INT32 count, INT32 start, INT32 n)
{
    if (count <= 0)
        return;
    if (start < 0)
        lua_raise_error(context, "start %d is negative.", start);
    const INT64 end = static_cast<INT64>(start) + count;
    if (end * n > 0x7FFFFFFF)
        lua_raise_error(context, "start %d and nb %d are too large.", start, count);
    const INT64 held = static_cast<INT64>(lua_objlen(context.L, 1)) / n;
    const INT64 past = end - (held > start ? held : start);
    if (past > STREAM_FILL_MAX)
        lua_raise_error(context, "nb %d is too large: %lld entries past the table's end (at most %lld).", count,
                        static_cast<long long>(past), static_cast<long long>(STREAM_FILL_MAX));
}

// The array at position 1 with count, nb and start checked: the float
// array's first vertex and the vertex count. Start and nb must stay inside
// the array, so GL never reads past it.
const FLOAT32* array_vertices(const lua_context& context, int nargs, INT32 c, INT32* count)
{
    lua_State* L = context.L;
    INT32 n = 0;
    const FLOAT32* data = lua_array_check_fp32(L, 1, &n);
    const INT32 available = n / c;
    INT32 start = 0;
    *count = available;
    if (nargs >= 2)
        *count = lua_check_int(context, 2);
    if (nargs >= 3)
        start = lua_check_int(context, 3);
    if (start < 0 || (*count > 0 && static_cast<INT64>(start) + *count > available))
        lua_raise_error(context, "start %d and nb %d reach beyond the %d entries of the array.", start, *count,
                        available);
    return data + static_cast<INT64>(start) * c;
}

template <INT32 N>
void stream_check_length(const lua_context& context, const GOL::c_attrib<N>& stream, INT32 count, C_PCHAR what)
{
    if (count > stream.capacity)
        lua_raise_error(context, "%d vertices but only %d %s defined.", count, stream.capacity, what);
}

// The shared scratch store of a dimension.
template <INT32 N>
c_prim_base<N>& scratch();
template <>
c_prim_base<2>& scratch<2>()
{
    return prim_scratch_2d;
}
template <>
c_prim_base<3>& scratch<3>()
{
    return prim_scratch_3d;
}

template <INT32 N>
int draw_member(lua_State* L, const family_member& m, C_PCHAR name, c_prim_base<N>& store)
{
    const lua_context context{L, name};
    if (m.uv && uv_stream.data == nullptr)
        lua_raise_error(context, "No uv defined");
    if (m.normal && normal_stream.data == nullptr)
        lua_raise_error(context, "No normal defined");
    const int nargs = lua_gettop(L);
    const INT32 c = m.c;
    INT32& last = g_draw.last_vertex_count[N == 3 ? 1 : 0][m.group];
    INT32 count = 0;
    const FLOAT32* vertices = store.vertex;
    const int type = lua_type(L, 1);
    if (nargs == 0) {
        count = last;
        if (count <= 0)
            lua_raise_error(context, "0 arguments and no previous draw to reuse.");
        // The store may hold fewer vertices than the last draw gave (a float
        // array is drawn in place): never read past it.
        if (count > static_cast<INT32>(store.vertex_nb_max))
            count = static_cast<INT32>(store.vertex_nb_max);
    } else if (type == LUA_TTABLE) {
        INT32 start = 0;
        if (nargs == 1)
            count = static_cast<INT32>(lua_objlen(L, 1)) / c;
        else if (nargs == 2 || nargs == 3)
            count = lua_check_int(context, 2);
        else
            lua_raise_error(context,
                            "%d arguments when first argument is a table Quorvel expect : ( table_or_arrayfp32 "
                            "[,nb [,start]] ).",
                            nargs);
        if (nargs == 3)
            start = lua_check_int(context, 3);
        check_size(context, count, c);
        if (m.uv)
            stream_check_length(context, uv_stream, count, "uv");
        if (m.normal)
            stream_check_length(context, normal_stream, count, "normal");
        stream_table_check(context, count, start, c);
        if (count > 0) {
            if (!store.room(static_cast<UINT32>(count))) {
                last = 0;
                return 0;
            }
            if (nargs == 3)
                lua_table_to_floats_from(context, store.vertex, count * c, start * c);
            else
                lua_table_to_floats(context, store.vertex, count * c);
        }
        vertices = store.vertex;
    } else if (type == LUA_TUSERDATA) {
        if (nargs > 3) {
            lua_array_check_fp32(L, 1, nullptr);
            lua_raise_error(context,
                            "%d arguments when first argument is an array Quorvel expect : ( userdata [,nb [,start] "
                            "] ).",
                            nargs);
        }
        vertices = array_vertices(context, nargs, c, &count);
    } else {
        const INT32 fewest = m.fewest * c;
        if (nargs < fewest)
            lua_raise_error(context, "not enough arguments : %d instead of 1 table or userdatum or %d value at least.",
                            nargs, fewest);
        count = nargs / c;
        if (m.uv)
            stream_check_length(context, uv_stream, count, "uv");
        if (m.normal)
            stream_check_length(context, normal_stream, count, "normal");
        if (!store.room(static_cast<UINT32>(count))) {
            last = 0;
            return 0;
        }
        for (INT32 i = 0; i < count * c; i++)
            store.vertex[i] = static_cast<FLOAT32>(lua_tonumber(L, i + 1));
        vertices = store.vertex;
    }
    // The streams must hold an entry for every vertex drawn.
    if (count > 0) {
        if (m.uv)
            stream_check_length(context, uv_stream, count, "uv");
        if (m.normal)
            stream_check_length(context, normal_stream, count, "normal");
    }
    last = count;
    if (count <= 0 || vertices == nullptr)
        return 0;
    if (GOL::vertex_call_avoid) {
        if (m.uv)
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, true);
        if (m.normal)
            GOL::client_state(GL_NORMAL_ARRAY, true);
        if (m.uv)
            qgl::glTexCoordPointer(2, GL_FLOAT, 0, uv_stream.data);
        if (m.normal)
            qgl::glNormalPointer(GL_FLOAT, 0, normal_stream.data);
        qgl::glVertexPointer(c, GL_FLOAT, 0, vertices);
        qgl::glDrawArrays(m.mode, 0, count);
        // A float array may be freed once the call returns: GL keeps no
        // pointer into it.
        if (vertices != store.vertex)
            qgl::glVertexPointer(c, GL_FLOAT, 0, nullptr);
        if (m.normal)
            GOL::client_state(GL_NORMAL_ARRAY, false);
        if (m.uv)
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
        return 0;
    }
    qgl::glBegin(m.mode);
    for (INT32 i = 0; i < count; i++) {
        if (m.uv)
            qgl::glTexCoord2fv(uv_stream.data + static_cast<INT64>(i) * 2);
        if (m.normal)
            qgl::glNormal3fv(normal_stream.data + static_cast<INT64>(i) * 3);
        if (N == 3)
            qgl::glVertex3fv(vertices + static_cast<INT64>(i) * 3);
        else
            qgl::glVertex2fv(vertices + static_cast<INT64>(i) * 2);
    }
    qgl::glEnd();
    return 0;
}

#define GOL_QUALIFIED(text) "qvklua::n_gol::" text

#define GOL_DRAW_ONE(prim, variant, mode, group, fewest, uv, normal, dim, n)                                  \
    int draw_##prim##variant##_##dim(lua_State* L)                                                            \
    {                                                                                                         \
        static constexpr family_member member{mode, group, fewest, n, uv, normal};                            \
        return draw_member<n>(L, member, GOL_QUALIFIED("draw_" #prim #variant "_" #dim), scratch<n>());        \
    }

#define GOL_DRAW_VARIANTS(prim, mode, group, fewest)                          \
    GOL_DRAW_ONE(prim, , mode, group, fewest, false, false, 3d, 3)            \
    GOL_DRAW_ONE(prim, , mode, group, fewest, false, false, 2d, 2)            \
    GOL_DRAW_ONE(prim, _uv, mode, group, fewest, true, false, 3d, 3)          \
    GOL_DRAW_ONE(prim, _uv, mode, group, fewest, true, false, 2d, 2)          \
    GOL_DRAW_ONE(prim, _normal, mode, group, fewest, false, true, 3d, 3)      \
    GOL_DRAW_ONE(prim, _normal, mode, group, fewest, false, true, 2d, 2)      \
    GOL_DRAW_ONE(prim, _uv_normal, mode, group, fewest, true, true, 3d, 3)    \
    GOL_DRAW_ONE(prim, _uv_normal, mode, group, fewest, true, true, 2d, 2)

// The nine primitives: name, GL mode, group, fewest vertices.
#define GOL_PRIMITIVES(X)                                  \
    X(points, GL_POINTS, GROUP_POINTS, 1)                  \
    X(line_loop, GL_LINE_LOOP, GROUP_LINES, 2)             \
    X(line_strip, GL_LINE_STRIP, GROUP_LINES, 2)           \
    X(lines, GL_LINES, GROUP_LINES, 2)                     \
    X(triangle_fan, GL_TRIANGLE_FAN, GROUP_TRIANGLES, 3)   \
    X(triangle_strip, GL_TRIANGLE_STRIP, GROUP_TRIANGLES, 3) \
    X(triangles, GL_TRIANGLES, GROUP_TRIANGLES, 3)         \
    X(quad_strip, GL_QUAD_STRIP, GROUP_QUADS, 4)           \
    X(quads, GL_QUADS, GROUP_QUADS, 4)

GOL_PRIMITIVES(GOL_DRAW_VARIANTS)

// --- attribute setters

template <INT32 N>
int set_stream(lua_State* L, GOL::c_attrib<N>& stream, C_PCHAR name, int max_args)
{
    const lua_context context{L, name};
    const int nargs = lua_check_count_range(context, 1, max_args);
    const int type = lua_type(L, 1);
    INT32 count = 0;
    if (type == LUA_TTABLE) {
        INT32 start = 0;
        count = nargs == 1 ? static_cast<INT32>(lua_objlen(L, 1)) / N : lua_check_int(context, 2);
        if (nargs >= 3)
            start = lua_check_int(context, 3);
        check_size(context, count, N);
        stream_table_check(context, count, start, N);
        if (count <= 0 || stream.reserve(count) == nullptr)
            return 0;
        if (nargs >= 3)
            lua_table_to_floats_from(context, stream.data, count * N, start * N);
        else
            lua_table_to_floats(context, stream.data, count * N);
    } else if (type == LUA_TUSERDATA) {
        const FLOAT32* from = array_vertices(context, nargs, N, &count);
        if (count <= 0 || stream.reserve(count) == nullptr)
            return 0;
        std::memcpy(stream.data, from, sizeof(FLOAT32) * N * static_cast<size_t>(count));
    } else if (type == LUA_TNUMBER) {
        if (nargs < N)
            lua_raise_error(context, "not enough arguments : %d instead of 1 table or %d value at least.", nargs, N);
        count = nargs / N;
        if (stream.reserve(count) == nullptr)
            return 0;
        for (INT32 i = 0; i < count * N; i++)
            stream.data[i] = static_cast<FLOAT32>(lua_tonumber(L, i + 1));
    } else {
        lua_raise_error(context, "first argument is not a table, a user datum or a number.");
    }
    return 0;
}

int set_attrib_uv(lua_State* L)
{
    return set_stream(L, uv_stream, GOL_QUALIFIED("set_attrib_uv"), 3);
}

int set_attrib_normal(lua_State* L)
{
    return set_stream(L, normal_stream, GOL_QUALIFIED("set_attrib_normal"), 3);
}

int set_attrib_color3(lua_State* L)
{
    return set_stream(L, color3_stream, GOL_QUALIFIED("set_attrib_color3"), 3);
}

// Four arguments so that the numbers form (r, g, b, a) can be given.
int set_attrib_color4(lua_State* L)
{
    return set_stream(L, color4_stream, GOL_QUALIFIED("set_attrib_color4"), 4);
}

int set_attrib_normal3_repeat_3(lua_State* L)
{
    const lua_context context{L, GOL_QUALIFIED("set_attrib_normal3_repeat_3")};
    const int nargs = lua_check_count_range(context, 1, 2);
    if (lua_type(L, 1) != LUA_TTABLE)
        lua_raise_error(context, "first argument is not a table");
    const INT32 count = nargs == 1 ? static_cast<INT32>(lua_objlen(L, 1)) / 3 : lua_check_int(context, 2);
    check_size(context, count, 9);
    stream_table_check(context, count, 0, 3);
    if (count <= 0 || normal_stream.reserve(count * 3) == nullptr)
        return 0;
    lua_table_to_normals_x3(context, normal_stream.data, count);
    return 0;
}

}  // namespace

INT64 client_vertex_room()
{
    GLint buffer = -1, size = 0, type = 0, stride = -1;
    qgl::glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &buffer);
    qgl::glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
    qgl::glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    qgl::glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    GLvoid* pointer = nullptr;
    qgl::glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    if (!qgl::glIsEnabled(GL_VERTEX_ARRAY) || buffer != 0 || type != GL_FLOAT || size < 2 || size > 4 ||
        stride < 0 || pointer == nullptr)
        return 0;
    for (GLenum other : {GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_SECONDARY_COLOR_ARRAY,
                         GL_FOG_COORD_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY})
        if (qgl::glIsEnabled(other))
            return 0;
    const char* at = static_cast<const char*>(pointer);
    const INT64 vertex_bytes = static_cast<INT64>(size) * static_cast<INT64>(sizeof(FLOAT32));
    const INT64 step = stride > 0 ? stride : vertex_bytes;
    const struct {
        const FLOAT32* data;
        INT64 bytes;
    } stores[] = {
        {prim_scratch_2d.vertex, static_cast<INT64>(prim_scratch_2d.vertex_nb_max) * 2 * INT64(sizeof(FLOAT32))},
        {prim_scratch_3d.vertex, static_cast<INT64>(prim_scratch_3d.vertex_nb_max) * 3 * INT64(sizeof(FLOAT32))},
    };
    for (const auto& store : stores) {
        const char* begin = reinterpret_cast<const char*>(store.data);
        if (begin == nullptr || at < begin || at >= begin + store.bytes)
            continue;
        const INT64 left = store.bytes - (at - begin);
        return left < vertex_bytes ? 0 : (left - vertex_bytes) / step + 1;
    }
    return 0;
}

#define GOL_DRAW_ROW(prim, variant, dim) {"draw_" #prim #variant "_" #dim, draw_##prim##variant##_##dim, nullptr},
#define GOL_DRAW_ROWS_OF(variant, dim)                                                                           \
    GOL_DRAW_ROW(quads, variant, dim) GOL_DRAW_ROW(quad_strip, variant, dim) GOL_DRAW_ROW(triangles, variant, dim) \
    GOL_DRAW_ROW(triangle_strip, variant, dim) GOL_DRAW_ROW(triangle_fan, variant, dim)                         \
    GOL_DRAW_ROW(lines, variant, dim) GOL_DRAW_ROW(line_strip, variant, dim) GOL_DRAW_ROW(line_loop, variant, dim) \
    GOL_DRAW_ROW(points, variant, dim)

const lua_binding draw_bindings[] = {
    GOL_DRAW_ROWS_OF(, 2d) GOL_DRAW_ROWS_OF(, 3d) GOL_DRAW_ROWS_OF(_uv, 2d) GOL_DRAW_ROWS_OF(_uv, 3d)
    GOL_DRAW_ROWS_OF(_normal, 2d) GOL_DRAW_ROWS_OF(_normal, 3d) GOL_DRAW_ROWS_OF(_uv_normal, 2d)
    GOL_DRAW_ROWS_OF(_uv_normal, 3d)
};
const INT32 draw_binding_nb = static_cast<INT32>(std::size(draw_bindings));
static_assert(std::size(draw_bindings) == 72, "nine primitives, four variants, two dimensions");

const lua_binding attrib_bindings[] = {
    {"set_attrib_uv", set_attrib_uv, nullptr},
    {"set_attrib_normal", set_attrib_normal, nullptr},
    {"set_attrib_color3", set_attrib_color3, nullptr},
    {"set_attrib_color4", set_attrib_color4, nullptr},
    {"set_attrib_normal3_repeat_3", set_attrib_normal3_repeat_3, nullptr},
};
const INT32 attrib_binding_nb = static_cast<INT32>(std::size(attrib_bindings));

}  // namespace qvklua::n_gol
