// The rendering side of the script table gol (lua_gol_render.h): the hooks
// that lua/lua_gol.h declares, filled from the rendering node, the colour
// modifier, the mapping nodes and the field's texture-matrix mark, and the
// drawing context's quad and box corners. View thread only.
#include "render/lua_gol_render.h"

#include <cstring>

#include "draw/draw_context.h"
#include "lua/lua_gol.h"
#include "render/color.h"
#include "render/frame_pass.h"
#include "render/map.h"
#include "render/node_render.h"
#include "render/render_state_helpers.h"

namespace {

constexpr FLOAT32 UNIT_BOX[6] = {0, 0, 0, 1, 1, 1};

c_map* default_map()
{
    return static_cast<c_map*>(render_node_ptrs(render_node_kind::map).fallback);
}

}  // namespace

void lua_gol_render_plug()
{
    qvklua::n_gol::render_primitive = [] { return c_render::cur != nullptr ? c_render::cur->primitive : -1; };
    qvklua::n_gol::render_access& r = qvklua::n_gol::g_render;
    r.color_modify = [](FLOAT32* rgba) {
        if (c_color_mod::instance != nullptr)
            c_color_mod::instance->apply(rgba);
    };
    r.map_quad_from_rect = [](FLOAT32 u0, FLOAT32 v0, FLOAT32 u1, FLOAT32 v1) {
        c_map* m = c_map::cur();
        if (m == nullptr)
            return false;
        m->set_quad_corners_from_rect(u0, v0, u1, v1);
        return true;
    };
    r.map_quad_from_pairs = [](const FLOAT32 pairs[8]) {
        c_map* m = c_map::cur();
        if (m == nullptr)
            return false;
        m->set_corners_from_quad(pairs);
        return true;
    };
    r.map_reset_corners = [] {
        c_map* m = c_map::cur();
        if (m == nullptr)
            return false;
        m->set_quad_corners(UNIT_BOX);
        m->set_box_corners(UNIT_BOX);
        return true;
    };
    r.map_default_current = [] {
        c_map* m = default_map();
        if (m == nullptr)
            return false;
        render_node_ptrs(render_node_kind::map).current = m;
        return true;
    };
    r.texture_matrix_mark = &texture_matrix_changed;
    // Corners set on the mapping node itself (by a script, or by a reset)
    // stand until the node's next update raises its rebuild mark; the first
    // reader then rebuilds them from the node's coordinate range and clears
    // the mark, as for the box corners.
    draw_context.quad_corners = [](FLOAT32 out[8]) {
        c_map* m = c_map::cur();
        if (m == nullptr)
            return false;
        std::memcpy(out, m->quad_corners_cur(), 8 * sizeof(FLOAT32));
        return true;
    };
    draw_context.box_corners = [](FLOAT32 out[24]) {
        c_map* m = c_map::cur();
        if (m == nullptr)
            return false;
        std::memcpy(out, m->box_corners_cur(), 24 * sizeof(FLOAT32));
        return true;
    };
}
