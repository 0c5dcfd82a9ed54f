#pragma once
// What the drawing helpers' files share (lua_draw*.cpp): the readers of
// plain and flexible numbers, the segment-count room of the scratch arrays
// and the plane of an axis. View thread.
#include <lua.hpp>

#include "base/types.h"
#include "lua/lua_check.h"

namespace qvklua::n_draw::shared {

// A plain number: lua_tonumber (0 for anything else), single precision.
inline FLOAT32 plain(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_tonumber(L, position));
}

// A flexible number: nil 0, a boolean 1 or 0, else lua_tonumber.
inline FLOAT32 flexible(lua_State* L, int position)
{
    return static_cast<FLOAT32>(lua_read_real(L, position));
}

// Whether a drawing of count vertices stays within DRAW_VERTEX_NB_MAX;
// false with the helper's error line (the script goes on).
bool vertex_count_ok(const lua_context& context, UINT64 count);

// A point of the plane across an axis (0 x, 1 y, 2 z): (a, b) along the
// plane's first and second axes ((y, z), (z, x), (x, y)) and c along the
// axis, into xyz.
inline void plane_point(INT32 axis, FLOAT32 a, FLOAT32 b, FLOAT32 c, FLOAT32* out)
{
    if (axis == 2)
        out[0] = a, out[1] = b, out[2] = c;
    else if (axis == 1)
        out[2] = a, out[0] = b, out[1] = c;
    else
        out[1] = a, out[2] = b, out[0] = c;
}

// The centre's coordinates in the plane across the axis: first, second, axis.
inline void plane_of(INT32 axis, const FLOAT32* centre, FLOAT32& a, FLOAT32& b, FLOAT32& c)
{
    if (axis == 2)
        a = centre[0], b = centre[1];
    else if (axis == 1)
        a = centre[2], b = centre[0];
    else
        a = centre[1], b = centre[2];
    c = centre[axis];
}

}  // namespace qvklua::n_draw::shared
