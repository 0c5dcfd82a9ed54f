// The clip node (clip.h): its parameter rows and the clip plane it sets.
// View thread only.
#include "render/clip.h"

#include "render/render_state_helpers.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"
#include "render/node_rows.h"


namespace {

// Drives one of the six GL clip planes from a node's parameters. The row table ties each named
// parameter to a member, the constructor and param_bind both work from that table, and update
// turns the members into GL calls. Each enable or disable is paired with a write to
// GOL::state_cache, so the cached flag keeps matching GL.
constexpr FLOAT32 F = NODE_F_MAX;
// Indexed by active, so the order must match the 0, 1 and 2 that update tests.
const char* const active_names[] = {"CURRENT", "none", "Owner", nullptr};

const node_row<c_clip> clip_rows[] = {
    {param_type::Symbolic, "active", 0, 1, 0, 2, active_names, NODE_AT(active)},
    {param_type::Int32, "plane_index", 0, 1, 0, 5, nullptr, NODE_AT(plane_index)},
    {param_type::Double, "equation_x", 0, 1, -F, F, nullptr, NODE_AT(equation[0])},
    {param_type::Double, "equation_y", 0, 1, -F, F, nullptr, NODE_AT(equation[1])},
    {param_type::Double, "equation_z", 0, 1, -F, F, nullptr, NODE_AT(equation[2])},
    {param_type::Double, "equation_w", 0, 1, -F, F, nullptr, NODE_AT(equation[3])},
};
static_assert(std::size(clip_rows) == 6);

}  // namespace

c_factory_base* c_clip::get_factory()
{
    static c_factory<c_clip> factory("clip", c_obj_ui::get_factory(), "Clip", "clip", nullptr);
    return &factory;
}

c_clip::c_clip(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(clip_rows), static_cast<INT32>(std::size(clip_rows)));
}

c_clip::~c_clip()
{
    render_node_release(render_node_kind::clip, this, _factory);
}

c_clip* c_clip::cur()
{
    return static_cast<c_clip*>(render_node_ptrs(render_node_kind::clip).current);
}

void c_clip::set_cur(c_clip* node)
{
    render_node_ptrs(render_node_kind::clip).current = node;
}

void c_clip::param_bind()
{
    node_bind(*this, clip_rows);
}

void c_clip::update()
{
    if (active != 0) {
        // Clamped because p also indexes clip_planes: 9 becomes 5 and -3 becomes 0.
        const INT32 p = plane_index < 0 ? 0 : (plane_index > 5 ? 5 : plane_index);
        const GLenum plane = GL_CLIP_PLANE0 + static_cast<GLenum>(p);
        if (active == 2) {
            qgl::glEnable(plane);
            // GL transforms the equation by the inverse of the modelview matrix in force at this
            // call, so the intended matrix must already be loaded.
            qgl::glClipPlane(plane, equation);
            GOL::state_cache.clip_planes[p] = true;
        } else {
            qgl::glDisable(plane);
            GOL::state_cache.clip_planes[p] = false;
        }
    }
    // Reached for CURRENT too: GL is left alone, yet the node still becomes current.
    set_cur(this);
}

void c_clip::disable_plane0()
{
    qgl::glDisable(GL_CLIP_PLANE0);
    GOL::state_cache.clip_planes[0] = false;
}
