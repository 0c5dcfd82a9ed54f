// The fog node (fog.h): its parameter rows, the loading of its settings into
// GL and the GL_FOG switch of the current node. View thread only.
#include "render/fog.h"

#include "render/render_state_helpers.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"
#include "render/node_rows.h"


namespace {

// Loads the settings of a fog node into fixed-function GL and switches GL_FOG for the node that
// loaded them last. The rows tie each parameter name to its first value, limits and member;
// update() then sends the members to GL and makes the node current, and enable_current() and
// disable_current() act on that current node. Both switches go through GOL::state_cache.fog_on,
// which has to match GL's own state.
constexpr FLOAT32 F = NODE_F_MAX;
// The first names are written, the second are read as the same values.
const char* const mode_names[] = {"LINEAR", "EXP", "EXP2", "GL_LINEAR", "GL_EXP", "GL_EXP2", nullptr};
const char* const hint_names[] = {"GL_DONT_CARE", "GL_FASTEST", "GL_NICEST", nullptr};
// Indexed by mode in the order of the first three mode_names, so a reordering has to be made in
// both tables.
const GLint mode_gl[3] = {GL_LINEAR, GL_EXP, GL_EXP2};
const GLenum hint_gl[3] = {GL_DONT_CARE, GL_FASTEST, GL_NICEST};

const node_row<c_fog> fog_rows[] = {
    {param_type::Bool, "active", 0, 1, 0, 1, nullptr, NODE_AT(_active)},
    {param_type::Symbolic | PARAM_TYPE_TWO_NAMES, "mode", 0, 1, 0, 2, mode_names, NODE_AT(mode)},
    {param_type::Fp32, "density", 0.1f, 1, 0, 100, nullptr, NODE_AT(density)},
    {param_type::Symbolic, "hint", 0, 1, 0, 2, hint_names, NODE_AT(hint)},
    {param_type::Fp32, "red", 0, 1, 0, F, nullptr, NODE_AT(red)},
    {param_type::Fp32, "green", 0, 1, 0, F, nullptr, NODE_AT(green)},
    {param_type::Fp32, "blue", 0, 1, 0, F, nullptr, NODE_AT(blue)},
    {param_type::Fp32, "grey", 1, 0, 0, F, nullptr, NODE_AT(grey)},
    {param_type::Fp32, "alpha", 1, 0, 0, F, nullptr, NODE_AT(alpha)},
    {param_type::Fp32, "start", -5, 0, -F, F, nullptr, NODE_AT(start)},
    {param_type::Fp32, "end", -5, 0, -F, F, nullptr, NODE_AT(end)},
};
static_assert(std::size(fog_rows) == 11);

// Keeps a stored number inside the three-entry GL tables: -1 gives 0 and 5 gives 2.
INT32 index3(INT32 i)
{
    return i < 0 ? 0 : (i > 2 ? 2 : i);
}

}  // namespace

c_factory_base* c_fog::get_factory()
{
    // Built on the first call; the parent's factory is an argument, so it exists before this one.
    static c_factory<c_fog> factory("fog", c_obj_ui::get_factory(), "Fog", "fog", nullptr);
    return &factory;
}

c_fog::c_fog(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(fog_rows), static_cast<INT32>(std::size(fog_rows)));
}

c_fog::~c_fog()
{
    render_node_release(render_node_kind::fog, this, _factory);
}

c_fog* c_fog::cur()
{
    return static_cast<c_fog*>(render_node_ptrs(render_node_kind::fog).current);
}

void c_fog::set_cur(c_fog* node)
{
    render_node_ptrs(render_node_kind::fog).current = node;
}

c_fog* c_fog::ui()
{
    return static_cast<c_fog*>(render_node_ptrs(render_node_kind::fog).focused);
}

void c_fog::set_ui(c_fog* node)
{
    render_node_ptrs(render_node_kind::fog).focused = node;
}

void c_fog::param_attach()
{
    node_bind(*this, fog_rows);
}

void c_fog::get_color(FLOAT32* rgba) const
{
    // Grey scales the three colours and leaves alpha alone: grey 0.5 with red 0.8 sends 0.4.
    rgba[0] = grey * red;
    rgba[1] = grey * green;
    rgba[2] = grey * blue;
    rgba[3] = alpha;
}

void c_fog::update()
{
    // Returning here also leaves the previous current node in place.
    if (!GOL::fog_allow || !_active)
        return;
    qgl::glFogi(GL_FOG_MODE, mode_gl[index3(mode)]);
    qgl::glFogf(GL_FOG_DENSITY, density);
    qgl::glHint(GL_FOG_HINT, hint_gl[index3(hint)]);
    FLOAT32 color[4];
    get_color(color);
    qgl::glFogfv(GL_FOG_COLOR, color);
    qgl::glFogf(GL_FOG_START, start);
    qgl::glFogf(GL_FOG_END, end);
    set_cur(this);
}

void c_fog::enable_current()
{
    c_fog* f = cur();
    if (f && f->_active && GOL::fog_allow && !GOL::state_cache.fog_on) {
        // GL call and record change together; a repeated call finds fog_on set and sends nothing.
        qgl::glEnable(GL_FOG);
        GOL::state_cache.fog_on = true;
    }
}

void c_fog::disable_current()
{
    c_fog* f = cur();
    if (f && f->_active && GOL::fog_allow && GOL::state_cache.fog_on) {
        qgl::glDisable(GL_FOG);
        GOL::state_cache.fog_on = false;
    }
}
