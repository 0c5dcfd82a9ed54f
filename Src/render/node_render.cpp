// The render and picking nodes (node_render.h): their parameter rows, the
// extra-pass decision and the current pointers. View thread only.
#include "render/node_render.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/print.h"

#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "gol/core/gol_texture.h"
#include "gol/shader/shading.h"
#include "gol/tex/tex_helpers.h"
#include "object/factory.h"
#include "render/color.h"
#include "render/frame_pass.h"
#include "render/node_model.h"
#include "render/node_rows.h"
#include "render/render_state_helpers.h"

// Holds the parameter tables of the rendering and picking nodes and carries a rendering node's
// values into GL. The switch methods change a member and print it; GL sees the change when apply
// next runs, which compares most values with GOL::state_cache, sends those that differ, decides
// whether extra passes are needed and makes the node current. An overlay pass runs from
// push_top_state through set_top_line_mode or set_top_point_mode to pop_top_state, and
// push_normal_state prepares the normals pass. The cache is shared with the rest of the GL code,
// so a GL state changed here has to be recorded there too.
o_str c_render::state_text_shared;
// Set at the end of apply and not owned; the destructor redirects it when its node goes away.
c_render* c_render::cur = nullptr;
c_render* c_render::def = nullptr;
c_render* c_render::ui = nullptr;
// May stay null: param_attach then leaves the "Multiple->" row without a node.
c_multiple* (*c_render::multiple_of_ui_layer)() = nullptr;
// Static, so one switch serves all picking nodes; its row reaches it through a lambda that ignores
// the node it is given.
bool c_picking::allow = true;

namespace {

constexpr FLOAT32 F = NODE_F_MAX;
constexpr FLOAT32 IM = NODE_I_MIN;
constexpr FLOAT32 IX = NODE_I_MAX;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr INT32 OUT = PARAM_TYPE_LOCKED;
const char* const empty_texts[] = {"", ""};
// The position in this list is the value stored in cull, top_line_cull and top_point_cull. apply
// and set_face_mode decode it by number, and cull_option_names repeats the order.
const char* const face_names[] = {"BACK", "FRONT_AND_BACK", "FRONT"};
const char* const mode_names[] = {"FILL", "LINE", "POINT"};
const char* const point_mode_names[] = {"POINT", "POINT_SPRITE"};
const char* const origin_names[] = {"LOWER_LEFT", "UPPER_LEFT"};
// The first names are written, the GL ones read as the same values.
const char* const primitive_names[] = {
    "POINTS",    "LINES",    "LINE_LOOP",    "LINE_STRIP",    "TRIANGLES",    "TRIANGLE_STRIP",    "TRIANGLE_FAN",
    "QUADS",     "QUAD_STRIP",    "POLYGON",
    "GL_POINTS", "GL_LINES", "GL_LINE_LOOP", "GL_LINE_STRIP", "GL_TRIANGLES", "GL_TRIANGLE_STRIP", "GL_TRIANGLE_FAN",
    "GL_QUADS",  "GL_QUAD_STRIP", "GL_POLYGON"};
// Must keep the order of funcs in apply, which turns the stored index into the GL constant: 2 is
// GREATER in both, and the row's initial 6 is LESS.
const char* const depth_names[] = {"NEVER",           "ALWAYS", "GREATER", "GREATER_OR_EQUAL", "EQUAL",
                                   "LESS_OR_EQUAL",   "LESS",   "NOT_EQUAL"};
// 7 is a value without a name: it is shown and written as the number. The
// second set holds the other name that files give 5 ("RANDOM_TREVANE"),
// read as 5; "RANDOM_OSTREL" is written.
const char* const random_names[] = {"No",           "RANDOM_WUX",          "RANDOM_WUX_ALPHA",
                                    "RANDOM_DRAVIK", "RANDOM_DRAVIK_ALPHA", "RANDOM_OSTREL",
                                    "COLOR_BAR_VIDEO", nullptr,
                                    nullptr,        nullptr,               nullptr,
                                    nullptr,        nullptr,               "RANDOM_TREVANE",
                                    nullptr,        nullptr};
const char* const hint_names[] = {"GL_DONT_CARE", "GL_FASTEST", "GL_NICEST"};

#define RROW_B(name, ina, def, member) {param_type::Bool, name, ina, def, 0, 1, nullptr, NODE_AT(member)}
#define RROW_F(name, ina, def, min, max, member) \
    {param_type::Fp32, name, ina, def, min, max, nullptr, NODE_AT(member)}
#define RROW_S(name, ina, def, max, names, member) \
    {param_type::Symbolic, name, ina, def, 0, max, names, NODE_AT(member)}

// The group counts 20, 11, 9 and 1 cover the rows that follow each header. param_attach finds
// "Multiple->" by its index 46, so a row inserted before it shifts that index; the assertion on 47
// then stops the build until both are brought in line.
const node_row<c_render> render_rows[] = {
    {param_type::Reference, "name_symbo", 0, 0, 0, 0, empty_texts, NODE_AT(_name_symbo)},
    {param_type::Group | NS, "Main...", 0, 20, 0, 0, nullptr, nullptr},
    RROW_B("clockwise", 0, 1, clockwise),
    RROW_S("cull", 1, 0, 2, face_names, cull),
    RROW_S("front_mode", 0, 1, 2, mode_names, front_mode),
    RROW_S("back_mode", 0, 1, 2, mode_names, back_mode),
    RROW_B("line_smooth", 0, 1, line_smooth),
    RROW_F("line_size", 1, 0.1f, 0.001f, F, line_size),
    RROW_B("point_smooth", 0, 1, point_smooth),
    RROW_F("point_size", 1, 0.1f, 0.001f, F, point_size),
    RROW_S("point_mode", 0, 1, 1, point_mode_names, point_mode),
    RROW_B("point_sprite_tex", 0, 1, point_sprite_tex),
    RROW_S("point_sprite_origin", 0, 1, 1, origin_names, point_sprite_origin),
    RROW_B("light", 0, 1, light),
    RROW_B("gouraud", 1, 0, gouraud),
    RROW_B("draw_using_normal", 0, 1, draw_using_normal),
    {param_type::Symbolic | PARAM_TYPE_TWO_NAMES, "primitive", 5, 8, 0, 9, primitive_names, NODE_AT(primitive)},
    RROW_B("depth", 0, 1, depth),
    RROW_S("depth_test", 6, 2, 7, depth_names, depth_test),
    RROW_B("depth_write", 1, 0, depth_write),
    {param_type::Symbolic | PARAM_TYPE_TWO_NAMES, "random_on_color", 0, 1, 0, 7, random_names,
     NODE_AT(random_on_color)},
    RROW_B("multisample", 0, 1, multisample),
    {param_type::Group_closed | NS, "Top...", 0, 11, 0, 0, nullptr, nullptr},
    RROW_B("top_line", 0, 1, top_line),
    RROW_S("top_line_cull", 0, 1, 2, face_names, top_line_cull),
    RROW_B("top_point", 0, 1, top_point),
    RROW_S("top_point_cull", 0, 1, 2, face_names, top_point_cull),
    RROW_F("top_offset_factor", -1, 0, -F, F, top_offset_factor),
    RROW_F("top_offset_units", 0, 1, -F, F, top_offset_units),
    RROW_F("top_red", 1, 0, -F, F, top_red),
    RROW_F("top_green", 1, 0, -F, F, top_green),
    RROW_F("top_blue", 1, 0, -F, F, top_blue),
    RROW_F("top_grey", 1, 0, -F, F, top_grey),
    RROW_F("top_alpha", 1, 0, -F, F, top_alpha),
    {param_type::Group_closed | NS, "Normal...", 0, 9, 0, 0, nullptr, nullptr},
    RROW_B("normal", 0, 1, normal),
    RROW_F("normal_point", 0, 1, -F, F, normal_point),
    RROW_F("normal_face", 0, 1, -F, F, normal_face),
    RROW_B("normal_textured", 0, 1, normal_textured),
    RROW_F("normal_red", 1, 0, -F, F, normal_red),
    RROW_F("normal_green", 1, 0, -F, F, normal_green),
    RROW_F("normal_blue", 1, 0, -F, F, normal_blue),
    RROW_F("normal_grey", 1, 0, -F, F, normal_grey),
    RROW_F("normal_alpha", 1, 0, -F, F, normal_alpha),
    {param_type::Group_closed | NS, "Misc...", 0, 1, 0, 0, nullptr, nullptr},
    RROW_S("perspective_correction_hint", 0, 1, 2, hint_names, perspective_correction_hint),
    {param_type::None | NS, "Multiple->", 0, 0, 0, 0, nullptr, nullptr},
};
static_assert(std::size(render_rows) == 47);

const char* const show_names[] = {"No", "Zones", "Window"};
const char* const choose_names[] = {"Min", "Max"};

// The upper limit of the two hit rows is 2 to the power 32, since a 32-bit float cannot hold
// 4294967295 and would round it to that value anyway.
const node_row<c_picking> picking_rows[] = {
    {param_type::Bool, "allow", 1, 0, 0, 1, nullptr, [](c_picking&) -> void* { return &c_picking::allow; }},
    RROW_B("active", 0, 1, _active),
    RROW_B("by_id", 0, 1, by_id),
    RROW_B("stop_when_no_hit", 1, 0, stop_when_no_hit),
    {param_type::Fp32 | OUT, "position_x", 0, 0, -F, F, nullptr, NODE_AT(position_x)},
    {param_type::Fp32 | OUT, "position_y", 0, 0, -F, F, nullptr, NODE_AT(position_y)},
    RROW_F("size_x_pixel", 1, 0, 0, F, size_x_pixel),
    RROW_F("size_y_pixel", 1, 0, 0, F, size_y_pixel),
    RROW_B("verbose", 0, 1, verbose),
    RROW_B("verbose_name_set", 0, 1, verbose_name_set),
    RROW_S("show", 0, 1, 2, show_names, show),
    RROW_F("show_red", 1, 0, -F, F, show_red),
    RROW_F("show_green", 1, 0, -F, F, show_green),
    RROW_F("show_blue", 1, 0, -F, F, show_blue),
    RROW_F("show_grey", 1, 0, -F, F, show_grey),
    RROW_F("show_alpha", 1, 0, -F, F, show_alpha),
    {param_type::Int32, "max", 16, 0, 0, IX, nullptr, NODE_AT(max)},
    RROW_S("choose", 0, 1, 1, choose_names, choose),
    {param_type::Int32 | OUT, "hits", 0, 0, IM, IX, nullptr, NODE_AT(hits)},
    {param_type::UInt32 | OUT, "hit_min", 0, 0, 0, 4294967296.f, nullptr, NODE_AT(hit_min)},
    {param_type::UInt32 | OUT, "hit_max", 0, 0, 0, 4294967296.f, nullptr, NODE_AT(hit_max)},
};
static_assert(std::size(picking_rows) == 21);

}  // namespace

// ---------------------------------------------------------------- c_render

c_factory_base* c_render::get_factory()
{
    static c_factory<c_render> factory("rendering", c_obj_ui::get_factory(), "Rendering", "ren", nullptr);
    return &factory;
}

c_render::c_render(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(render_rows), static_cast<INT32>(std::size(render_rows)));
}

c_render::~c_render()
{
    // The current node falls back to the default one (none when this is
    // the default), and so does the default itself.
    for (c_render** p : {&cur, &def})
        if (*p == this)
            *p = def != this ? def : nullptr;
    // Unlike cur, ui has no fallback and simply becomes null.
    if (ui == this)
        ui = nullptr;
}

// ---------------------------------------------------------------- switches

namespace {

const char* const cull_option_names[] = {"BACK", "FRONT_AND_BACK", "FRONT"};
const char* const polygon_option_names[] = {"FILL", "LINE", "POINT"};

// A remainder modulo 3 made non-negative.
INT32 mod3(INT32 value)
{
    // The C++ remainder takes the sign of the dividend, so -1 % 3 is -1 and becomes 2 here. This
    // is what lets the "prev" steps wrap from 0 to 2.
    const INT32 r = value % 3;
    return r < 0 ? r + 3 : r;
}

// A polygon mode set, said only when it changed.
void mode_set(INT32& mode, INT32 value, C_PCHAR name)
{
    // Wrapped before the comparison, so a request of 3 while the mode is 0 counts as no change and
    // prints nothing.
    value = mod3(value);
    if (value == mode)
        return;
    mode = value;
    print_switch(name, "%s", polygon_option_names[value]);
}

}  // namespace

// Prints even when the value stays the same, as the other on/off setters below do; no GL call is
// made here.
void c_render::set_depth(bool on)
{
    depth = on;
    show_depth();
}
void c_render::show_depth() const
{
    print_switch_bool("Depth", depth);
}
// Goes through the setter so that the new state is printed, and returns that new state. The other
// on/off flips work the same way.
bool c_render::flip_depth()
{
    set_depth(!depth);
    return depth;
}
void c_render::set_lights(bool on)
{
    light = on;
    show_lights();
}
void c_render::show_lights() const
{
    print_switch_bool("Lights", light);
}
bool c_render::flip_lights()
{
    set_lights(!light);
    return light;
}
void c_render::set_gouraud(bool on)
{
    gouraud = on;
    show_gouraud();
}
void c_render::show_gouraud() const
{
    print_switch_bool("gouraud", gouraud);
}
bool c_render::flip_gouraud()
{
    set_gouraud(!gouraud);
    return gouraud;
}
void c_render::set_point_on_top(bool on)
{
    top_point = on;
    show_point_on_top();
}
void c_render::show_point_on_top() const
{
    print_switch_bool("point_on_top", top_point);
}
bool c_render::flip_point_on_top()
{
    set_point_on_top(!top_point);
    return top_point;
}
void c_render::set_line_on_top(bool on)
{
    top_line = on;
    show_line_on_top();
}
void c_render::show_line_on_top() const
{
    print_switch_bool("line_on_top", top_line);
}
bool c_render::flip_line_on_top()
{
    set_line_on_top(!top_line);
    return top_line;
}
void c_render::set_random_color(INT32 value)
{
    // Limits the switch to 0..2 although the row accepts up to 7. Cycling from 5 asks for 6 and
    // lands on 0; from 7 it asks for 8 and lands on 2.
    random_on_color = mod3(value);
    show_random_color();
}
void c_render::show_random_color() const
{
    print_switch("random_on_color", "%d", random_on_color);
}
void c_render::cycle_random_color()
{
    set_random_color(random_on_color + 1);
}
// Sets the culling to the given index rather than toggling it. Any integer is accepted because it
// is wrapped: cull_prev at 0 passes -1 and gets 2, "FRONT".
void c_render::flip_culling(INT32 index)
{
    cull = mod3(index);
    show_cull();
}
void c_render::cull_prev()
{
    flip_culling(cull - 1);
}
void c_render::cull_next()
{
    flip_culling(cull + 1);
}
void c_render::show_cull() const
{
    // The member can also be written through its row, so it is wrapped again before it indexes the
    // names.
    print_switch("Culling", "%s", cull_option_names[mod3(cull)]);
}
void c_render::set_back_mode(INT32 value)
{
    // Silent when the mode is already set, while show_back_mode prints each time; the front mode
    // behaves alike.
    mode_set(back_mode, value, "Back_mode");
}
void c_render::back_mode_prev()
{
    set_back_mode(back_mode - 1);
}
void c_render::back_mode_next()
{
    set_back_mode(back_mode + 1);
}
void c_render::show_back_mode() const
{
    print_switch("Back_mode", "%s", polygon_option_names[mod3(back_mode)]);
}
void c_render::set_front_mode(INT32 value)
{
    mode_set(front_mode, value, "Front_mode");
}
void c_render::front_mode_prev()
{
    set_front_mode(front_mode - 1);
}
void c_render::front_mode_next()
{
    set_front_mode(front_mode + 1);
}
void c_render::show_front_mode() const
{
    print_switch("Front_mode", "%s", polygon_option_names[mod3(front_mode)]);
}

void c_render::param_attach()
{
    node_bind(*this, render_rows);
    // With fewer parameters than rows, index 46 below might not exist, so the attachment is
    // skipped.
    if (_params.nb < static_cast<INT32>(std::size(render_rows)))
        return;
    c_multiple* multiple = multiple_of_ui_layer ? multiple_of_ui_layer() : nullptr;
    // The multiple node is attached only once it has parameter data of its own to show under the
    // row.
    if (multiple && multiple->_params.data)
        _params.get_param(46)->attach_obj(multiple);
}

// The text is rebuilt at each call in the node's own description, so the returned pointer belongs
// to the node. Primitive 5 with light and depth on and cull 1 gives "TRIANGLE_STRIP Light Depth";
// a primitive outside 0..9 starts the text with "?".
o_str* c_render::get_description()
{
    std::string text = primitive >= 0 && primitive < 10 ? primitive_names[primitive] : "?";
    for (auto [on, word] : {std::pair<bool, C_PCHAR>{light, " Light"}, {depth, " Depth"}, {cull != 1, " Cull"},
                            {top_line || top_point, " Top"}, {normal, " Normal"}, {multisample, " Multisample"}})
        if (on)
            text += word;
    description.set(text.c_str());
    return &description;
}

// The result lives in one string shared by all rendering nodes, so it holds until the next call on
// any of them; copy it to keep it. Each word ends in a space: light with a depth test but no depth
// write gives "Light Depth_Test ".
C_PCHAR c_render::state_text() const
{
    std::string text = light ? "Light " : "";
    if (depth && depth_write)
        text += "Depth ";
    else if (depth)
        text += "Depth_Test ";
    else if (depth_write)
        text += "Depth_Write ";
    state_text_shared.set(text.c_str());
    return state_text_shared.c_str();
}

namespace {

void set_enabled(GLenum cap, bool on, bool& shadow)
{
    // The shadow stands for the GL state. If other code switches the capability without updating
    // the shadow, the call needed here is skipped.
    if (on == shadow)
        return;
    if (on)
        qgl::glEnable(cap);
    else
        qgl::glDisable(cap);
    shadow = on;
}

GLenum polygon_mode_of(INT32 option)
{
    // The global line switch overrides both faces' rows. Otherwise a value other than 1 or 2 means
    // filled.
    if (GOL::line_force)
        return GL_LINE;
    return option == 1 ? GL_LINE : option == 2 ? GL_POINT : GL_FILL;
}

}  // namespace

// Must run with the GL context current. The node becomes cur on the last line, after its state has
// been sent and the pass flags derived.
void c_render::apply()
{
    GOL::state_cache_rec& sc = GOL::state_cache;
    const GLenum front = polygon_mode_of(front_mode);
    const GLenum back = polygon_mode_of(back_mode);
    // One call serves both faces when the modes agree. When they differ the front is sent only if
    // the cache disagrees, while the back is sent regardless.
    if (front == back) {
        if (sc.polygon_mode_front != front || sc.polygon_mode_back != back)
            qgl::glPolygonMode(GL_FRONT_AND_BACK, front);
    } else {
        if (sc.polygon_mode_front != front)
            qgl::glPolygonMode(GL_FRONT, front);
        qgl::glPolygonMode(GL_BACK, back);
    }
    sc.polygon_mode_front = front;
    sc.polygon_mode_back = back;
    // cull names the faces drawn: "BACK" culls the front faces.
    static const GLenum culled[3] = {GL_FRONT, GL_BACK, GL_BACK};
    // Keeps a stray row value inside the table. Index 1 draws both faces, so culling is switched
    // off and its table entry is not read.
    const INT32 c = std::clamp(cull, 0, 2);
    set_enabled(GL_CULL_FACE, c != 1, sc.cull_face);
    if (c != 1 && sc.cull_face_mode != culled[c]) {
        qgl::glCullFace(culled[c]);
        sc.cull_face_mode = culled[c];
    }
    // The row asks for smoothing and the global preference has to agree; the same holds for the
    // points below.
    set_enabled(GL_LINE_SMOOTH, line_smooth && GOL::line_smooth_allow, sc.line_smooth);
    GOL::set_line_width(line_size);
    set_enabled(GL_POINT_SMOOTH, point_smooth && GOL::point_smooth_allow, sc.point_smooth);
    GOL::set_point_size(point_size);
    if (GOL::b_point_sprite_can) {
        // The point-sprite calls are sent with every application, whatever
        // the shadow says (which they keep in step).
        if (point_mode == 1) {
            qgl::glEnable(GL_POINT_SPRITE);
            sc.point_sprite = true;
            // Coordinate replacement is texture environment state, so it applies to the texture
            // unit active at this moment.
            qgl::glTexEnvf(GL_POINT_SPRITE, GL_COORD_REPLACE, point_sprite_tex ? 1.f : 0.f);
            if (point_sprite_tex) {
                const GLenum origin = point_sprite_origin ? GL_UPPER_LEFT : GL_LOWER_LEFT;
                qgl::glPointParameterf(GL_POINT_SPRITE_COORD_ORIGIN, static_cast<FLOAT32>(origin));
                sc.point_sprite_origin = origin;
            }
        } else {
            qgl::glDisable(GL_POINT_SPRITE);
            sc.point_sprite = false;
        }
    }
    // Closing the depth mask is done on request, but opening it needs GOL::depth_allow. When that
    // is refused the cache stays false, so a later apply tries again.
    if (depth_write != sc.depth_mask) {
        if (!depth_write) {
            qgl::glDepthMask(GL_FALSE);
            sc.depth_mask = false;
        } else if (GOL::depth_allow) {
            qgl::glDepthMask(GL_TRUE);
            sc.depth_mask = true;
        }
    }
    static const GLenum funcs[8] = {GL_NEVER, GL_ALWAYS, GL_GREATER, GL_GEQUAL, GL_EQUAL, GL_LEQUAL, GL_LESS, GL_NOTEQUAL};
    // Same rule as the mask: switching the test off goes through, switching it on needs
    // depth_allow, and a refusal leaves test and function as they were. GL writes no depth while
    // the test is off, even with the mask open.
    if (!depth) {
        set_enabled(GL_DEPTH_TEST, false, sc.depth_test);
    } else if (GOL::depth_allow) {
        set_enabled(GL_DEPTH_TEST, true, sc.depth_test);
        // The clamp keeps a value outside 0..7 from reading beyond funcs: 9 is taken as 7,
        // GL_NOTEQUAL.
        const GLenum f = funcs[std::clamp(depth_test, 0, 7)];
        if (f != sc.depth_func) {
            qgl::glDepthFunc(f);
            sc.depth_func = f;
        }
    }
    const GLenum face = clockwise ? GL_CW : GL_CCW;
    if (face != sc.front_face) {
        qgl::glFrontFace(face);
        sc.front_face = face;
    }
    if (light)
        GOL::enable_lighting();
    else
        GOL::disable_lighting();
    // Takes what the cache holds after the call instead of the row, so it tells the state actually
    // reached.
    lighting_on = sc.lighting;
    // The shading model too, every application.
    const GLenum shade = gouraud ? GL_SMOOTH : GL_FLAT;
    qgl::glShadeModel(shade);
    sc.shade_model = shade;
    // The shadow here is multisample_on and not a field of the state cache.
    set_enabled(GL_MULTISAMPLE, multisample && GOL::b_multisampling_use, multisample_on);
    // With both lengths at 0 the normals would have no extent, so the pass is left out even when
    // its switch is on. A negative length counts as one to draw.
    normal_pass = normal && (normal_point != 0 || normal_face != 0);
    extra_pass = top_line || top_point || normal_pass;
    cur = this;
}

// ---------------------------------------------------------------- c_picking

c_factory_base* c_picking::get_factory()
{
    static c_factory<c_picking> factory("picking", c_obj_ui::get_factory(), "Picking", "picking", nullptr);
    return &factory;
}

c_picking::c_picking(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(picking_rows), static_cast<INT32>(std::size(picking_rows)));
}

// The node owns buffer as a new[] array; deleting a null one is harmless. Clearing picking_current
// keeps it from pointing at the destroyed node.
c_picking::~c_picking()
{
    delete[] buffer;
    buffer = nullptr;
    if (picking_current == this)
        picking_current = nullptr;
}

void c_picking::param_attach()
{
    node_bind(*this, picking_rows);
}


// ---------------------------------------------------------------- extra passes

namespace {

// A pass colour through the colour modifier while it is in use.
void set_pass_color(FLOAT32 red, FLOAT32 green, FLOAT32 blue, FLOAT32 alpha)
{
    FLOAT32 rgba[4] = {red, green, blue, alpha};
    // The modifier works on a local copy, so the colour rows keep their values. The callers have
    // already multiplied red, green and blue by the grey row, but not alpha.
    if (c_color_mod::instance != nullptr)
        c_color_mod::instance->apply(rgba);
    GOL::set_color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// Lines or points on the faces chosen by a cull row (0 BACK,
// 1 FRONT_AND_BACK, 2 FRONT).
void set_face_mode(INT32 cull_row, GLenum mode)
{
    // The global line switch wins here as well, so a point pass is then drawn as lines.
    if (GOL::line_force)
        mode = GL_LINE;
    switch (cull_row) {
    case 0:
        // Gives the back faces the mode and culls the front ones, so the front mode can stay as it
        // is.
        qgl::glPolygonMode(GL_BACK, mode);
        GOL::state_cache.polygon_mode_back = mode;
        render_cull_set(true, GL_FRONT);
        break;
    case 1:
        if (GOL::state_cache.polygon_mode_front != mode || GOL::state_cache.polygon_mode_back != mode) {
            qgl::glPolygonMode(GL_FRONT_AND_BACK, mode);
            GOL::state_cache.polygon_mode_front = GOL::state_cache.polygon_mode_back = mode;
        }
        // Both faces are to be seen, so culling is off; the face passed along has no effect on
        // drawing while it is off.
        render_cull_set(false, GL_BACK);
        break;
    default:
        // The back faces are culled in this case, so their polygon mode does not matter and is
        // left alone. Values other than 0 and 1 also come here.
        if (GOL::state_cache.polygon_mode_front != mode) {
            qgl::glPolygonMode(GL_FRONT, mode);
            GOL::state_cache.polygon_mode_front = mode;
        }
        render_cull_set(true, GL_BACK);
        break;
    }
}

}  // namespace

void c_render::push_top_state()
{
    // The level records the active unit's texture and switches it off,
    // switches off the units above unit 0 and makes unit 0 active, clears
    // the texturing node, records lighting and colour and sets the program
    // aside.
    GOL::c_attrib_stack::push();
    GOL::disable_lighting();
    set_pass_color(top_grey * top_red, top_grey * top_green, top_grey * top_blue, top_alpha);
    // The pop restores the polygon modes, then the culling, through the
    // state cache.
    GOL::push_restore_cull_face(GOL::cull_mode());
    // Reads the modes from the cache before set_face_mode changes them. Equal modes need a single
    // entry; different ones are restored face by face.
    if (GOL::state_cache.polygon_mode_front == GOL::state_cache.polygon_mode_back)
        GOL::push_restore_polygon_mode(GOL::state_cache.polygon_mode_front);
    else
        GOL::push_restore_polygon_mode_front_back(GOL::state_cache.polygon_mode_front,
                                                  GOL::state_cache.polygon_mode_back);
    // Sets the amounts only; they act once the line or point offset is enabled by the set_top
    // methods. The row's initial factor of -1 lowers the depth values, which brings the overlay in
    // front of the surface under a "less" test.
    qgl::glPolygonOffset(top_offset_factor, top_offset_units);
    // There is one saved value per node, so a second push before the pop would overwrite it with 0
    // and lose the row's value.
    saved_random_on_color = random_on_color;
    random_on_color = 0;
    // The pass draws without a shading.
    shading_current = nullptr;
}

// Call between push_top_state and pop_top_state: the push sets the offset amounts and records the
// modes that this changes.
void c_render::set_top_line_mode()
{
    // GL applies the offset according to the polygon's raster mode, so lines and points each have
    // their own enable.
    qgl::glEnable(GL_POLYGON_OFFSET_LINE);
    set_face_mode(top_line_cull, GL_LINE);
}

void c_render::set_top_point_mode()
{
    qgl::glEnable(GL_POLYGON_OFFSET_POINT);
    set_face_mode(top_point_cull, GL_POINT);
}

// Pairs with push_top_state; without it the row would receive a stale saved value and the pop
// would take a level belonging to someone else.
void c_render::pop_top_state()
{
    random_on_color = saved_random_on_color;
    GOL::c_attrib_stack::pop();
}

void c_render::push_normal_state()
{
    // The level switches the active unit's texture off (recording it) and
    // makes unit 0 active; with normal_textured the unit is given its
    // texture back for the pass, and the pop keeps it.
    GOL::texture_unit_state* unit = GOL::texture_unit_cur;
    // Unit and target are read before the push, which switches the texture off and may make
    // another unit current.
    const INT32 textured = unit->enabled;
    GOL::c_attrib_stack::push();
    // The range lets just the 1D to 3D targets through; with no texture or another kind of target
    // the pass is drawn untextured.
    if (normal_textured && GOL::texture_allow && textured >= GOL::TEXTURE_TARGET_1D &&
        textured <= GOL::TEXTURE_TARGET_3D) {
        GOL::activate_texture_unit(unit->unit);
        // Activation may not take effect, so the current unit is checked before enabling;
        // otherwise the target could be switched on for the wrong unit.
        if (GOL::texture_unit_cur == unit)
            GOL::texture_target_enable(textured);
    }
    // As in push_top_state, lighting and colour change after the push, so that the level holds the
    // earlier ones.
    GOL::disable_lighting();
    set_pass_color(normal_grey * normal_red, normal_grey * normal_green, normal_grey * normal_blue, normal_alpha);
}
