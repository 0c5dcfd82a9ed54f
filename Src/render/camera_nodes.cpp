// The master camera, ship, stencil and stereo nodes (camera_nodes.h): their
// parameter rows, the stencil options' GL values and the process-wide
// instances. View thread only.
#include "render/camera_nodes.h"

#include <GL/gl.h>

#include "base/print.h"
#include "gol/buffer/vao.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_texture.h"
#include "draw/text.h"
#include "object/factory.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "render/camera.h"
#include "render/node_rows.h"
#include "render/render_state_helpers.h"

// Four scene nodes expose their settings as tables of parameter rows, and their constructors hand
// those tables to the shared parameter code. Updating the ship turns switches, analog values and
// key pulses into camera moves, while updating the stencil node sends its options to GL and makes
// it current. The stereo node is stepped field by field: its update settles whether quad buffers
// are used, a field choice sets the eye and update flags, and the draw buffer and line code follow
// from them. Plugged callbacks reach the stereo node through its static instance, which its
// destructor clears.
c_master_camera::globals c_master_camera::global;
c_ship* c_ship::instance = nullptr;
c_stencil* c_stencil::def = nullptr;
c_stencil* c_stencil::cur = nullptr;
c_stencil* c_stencil::ui = nullptr;
bool c_stereo::quad_buffer_have = false;
c_stereo* c_stereo::instance = nullptr;

namespace {

constexpr FLOAT32 F = NODE_F_MAX;
constexpr FLOAT32 IM = NODE_I_MIN;
constexpr FLOAT32 IX = NODE_I_MAX;
// Group headings carry this flag since they hold no value of their own; their accessor is null.
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr INT32 OUT = PARAM_TYPE_LOCKED;

// In these rows the third column is the starting value and matches the member initialisers in the
// header; a change to one needs the same change in the other.
#define N_B(name, ina, def, member) {param_type::Bool, name, ina, def, 0, 1, nullptr, NODE_AT(member)}
#define N_F(name, ina, def, member) {param_type::Fp32, name, ina, def, -F, F, nullptr, NODE_AT(member)}
// The fourth column, n, counts the rows after the heading that belong to it. "How..." has 5, from
// quad_buffer_asked to line_code_pixel_nb, so a row added inside a group must raise its count.
#define N_GROUP(type, name, n) {type | NS, name, 0, n, 0, 0, nullptr, nullptr}

// ---------------------------------------------------------------- master camera

const char* const euler_names[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"};
// The accessor ignores the object it is given and returns the address of a static field, which is
// how several master camera nodes edit one set of values.
#define G_F(name, ina, def, field) \
    {param_type::Fp32, name, ina, def, -F, F, nullptr, [](c_master_camera&) -> void* { return &c_master_camera::global.field; }}

// Scales start at 1 and angles at 0, so a fresh set changes nothing in size or direction. The
// Euler order starts at 5, which is "ZYX" in euler_names.
const node_row<c_master_camera> master_rows[] = {
    G_F("global_scale_x", 1, 0, scale[0]),
    G_F("global_scale_y", 1, 0, scale[1]),
    G_F("global_scale_z", 1, 0, scale[2]),
    {param_type::Symbolic, "global_euler_order", 5, 0, 0, 5, euler_names,
     [](c_master_camera&) -> void* { return &c_master_camera::global.euler_order; }},
    G_F("global_yaw", 0, 1, yaw),
    G_F("global_pitch", 0, 1, pitch),
    G_F("global_roll", 0, 1, roll),
};
// This catches a row added without raising PARAM_NB, which the constructor passes as the row
// count. It checks the number of rows, not their order or names.
static_assert(std::size(master_rows) == c_master_camera::PARAM_NB);

// ---------------------------------------------------------------- ship

const char* const navigation_names[] = {"None", "Joystick"};
// The name prefix is joined at compile time and k indexes the motion array: SHIP_B("roll_left", 5)
// gives the row "bool_roll_left" bound to bool_motion[5]. The switch and analog rows of a motion
// must share the same k, because update_with adds them by index.
#define SHIP_B(name, k) N_B("bool_" name, 0, 1, bool_motion[k])
#define SHIP_A(name, k) N_F("analog_" name, 0, 1, analog_motion[k])

const node_row<c_ship> ship_rows[] = {
    N_B("active", 0, 1, _active),
    {param_type::Symbolic, "navigation", 0, 1, 0, 1, navigation_names, NODE_AT(navigation)},
    N_F("speed_translation", 1, 0, speed_translation),
    N_F("speed_rotation", 1, 0, speed_rotation),
    SHIP_B("rotation_right", 0), SHIP_B("rotation_left", 1), SHIP_B("rotation_up", 2),
    SHIP_B("rotation_down", 3), SHIP_B("roll_right", 4), SHIP_B("roll_left", 5),
    SHIP_B("translation_right", 6), SHIP_B("translation_left", 7), SHIP_B("translation_up", 8),
    SHIP_B("translation_down", 9), SHIP_B("translation_forward", 10), SHIP_B("translation_backward", 11),
    SHIP_A("rotation_right", 0), SHIP_A("rotation_left", 1), SHIP_A("rotation_up", 2),
    SHIP_A("rotation_down", 3), SHIP_A("roll_right", 4), SHIP_A("roll_left", 5),
    SHIP_A("translation_right", 6), SHIP_A("translation_left", 7), SHIP_A("translation_up", 8),
    SHIP_A("translation_down", 9), SHIP_A("translation_forward", 10), SHIP_A("translation_backward", 11),
};
static_assert(std::size(ship_rows) == c_ship::PARAM_NB);

// ---------------------------------------------------------------- stencil

const char* const test_names[] = {"NEVER", "ALWAYS", "GREATER", "GREATER_OR_EQUAL", "EQUAL", "LESS_OR_EQUAL",
                                  "LESS",  "NOT_EQUAL"};
const char* const op_names[] = {"KEEP", "ZERO", "REPLACE", "INCR", "DECR", "INVERT"};
// The entries stand in the order of test_names, which differs from the numeric order of the GL
// constants, so an option must go through this table. Option 4 is "EQUAL" and gives GL_EQUAL.
// Names, values and the row's upper limit of 7 change together.
const UINT32 test_gl[8] = {GL_NEVER, GL_ALWAYS, GL_GREATER, GL_GEQUAL, GL_EQUAL, GL_LEQUAL, GL_LESS, GL_NOTEQUAL};
// Indexed like op_names, with the three operation rows limited to 5 to match the last entry,
// GL_INVERT.
const UINT32 op_gl[6] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};

#define ST_I(name, ina, def, member) {param_type::Int32, name, ina, def, IM, IX, nullptr, NODE_AT(member)}

const node_row<c_stencil> stencil_rows[] = {
    N_B("stencil_clear", 0, 1, stencil_clear),
    ST_I("stencil_clear_value", 0, 1, stencil_clear_value),
    N_B("stencil", 0, 1, stencil),
    {param_type::Symbolic, "stencil_test", 1, 2, 0, 7, test_names, NODE_AT(stencil_test)},
    ST_I("stencil_reference", 1, 0, stencil_reference),
    ST_I("stencil_mask", 1, 0, stencil_mask),
    {param_type::Symbolic, "stencil_op_fail", 0, 1, 0, 5, op_names, NODE_AT(stencil_op_fail)},
    {param_type::Symbolic, "stencil_op_depth_fail", 0, 1, 0, 5, op_names, NODE_AT(stencil_op_depth_fail)},
    {param_type::Symbolic, "stencil_op_depth_pass", 0, 1, 0, 5, op_names, NODE_AT(stencil_op_depth_pass)},
};
static_assert(std::size(stencil_rows) == c_stencil::PARAM_NB);

// ---------------------------------------------------------------- stereo

const node_row<c_stereo> stereo_rows[] = {
    N_B("active", 0, 1, _active),
    {param_type::Bool | OUT, "quad_buffer_have", 0, 0, 0, 1, nullptr,
     [](c_stereo&) -> void* { return &c_stereo::quad_buffer_have; }},
    {param_type::Bool | OUT, "quad_buffer_used", 0, 0, 0, 1, nullptr, NODE_AT(quad_buffer_used)},
    N_GROUP(param_type::Group, "How...", 5),
    N_B("quad_buffer_asked", 0, 1, quad_buffer_asked),
    N_B("do_flip", 0, 1, do_flip),
    N_B("line_code", 0, 1, line_code),
    N_B("line_code_blue", 0, 1, line_code_blue),
    {param_type::Int32, "line_code_pixel_nb", 1, 5, 0, IX, nullptr, NODE_AT(line_code_pixel_nb)},
    N_GROUP(param_type::Group_closed, "Frustum...", 4),
    N_B("frustum_active", 1, 0, frustum_active),
    N_B("frustum_left_centered", 1, 0, frustum_left_centered),
    N_F("frustum_eye_interval", 0.05f, 0, frustum_eye_interval),
    N_F("frustum_near_plane_offset", 0, 1, frustum_near_plane_offset),
    N_GROUP(param_type::Group_closed, "Eye...", 3),
    N_B("eye_active", 0, 1, eye_active),
    N_F("eye_interval", 0.05f, 0, eye_interval),
    {param_type::Fp32, "eye_angle_degree", 0, 1, -180, 180, nullptr, NODE_AT(eye_angle_degree)},
    N_B("eye_swap", 0, 1, eye_swap),
    N_B("right_eye", 0, 1, right_eye),
    N_B("right_buffer", 0, 1, right_buffer),
    {param_type::Bool | OUT, "field_first", 0, 0, 0, 1, nullptr, NODE_AT(field_first)},
    {param_type::Bool | OUT, "field_for_update", 0, 0, 0, 1, nullptr, NODE_AT(field_for_update)},
};
static_assert(std::size(stereo_rows) == c_stereo::PARAM_NB);

}  // namespace

// ---------------------------------------------------------------- c_master_camera

c_factory_base* c_master_camera::get_factory()
{
    // A function-local static is built on the first call, so the factory can be asked for during
    // static initialisation, and the base class's factory is obtained before this one is
    // constructed.
    static c_factory<c_master_camera> factory("master_camera", c_obj_ui::get_factory(), "Master Camera",
                                              "master_camera", nullptr);
    return &factory;
}

c_master_camera::c_master_camera(c_factory_base* factory) : c_obj_ui(factory)
{
    // The values are the process's: every new object starts them again from
    // their initial values, and every object shows the same ones.
    param_init_with(node_defs(master_rows), PARAM_NB);
}

c_master_camera::~c_master_camera() = default;

void c_master_camera::param_bind()
{
    node_bind(*this, master_rows);
}

// ---------------------------------------------------------------- c_ship

c_factory_base* c_ship::get_factory()
{
    static c_factory<c_ship> factory("ship", c_obj_ui::get_factory(), "Ship", "ship", nullptr);
    return &factory;
}

c_ship::c_ship(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(ship_rows), PARAM_NB);
}

c_ship::~c_ship()
{
    // The test matters because other ships can exist: deleting one of those must leave the shared
    // pointer alone.
    if (instance == this)
        instance = nullptr;
}

void c_ship::update()
{
    update_with(nullptr);
}

// The pulses array, when given, must hold MOTION_NB entries in the order of bool_motion, not in
// channel order. The switches and analog values are already included, so calling this and update()
// in the same step moves the camera twice for them.
void c_ship::update_with(const bool* pulses)
{
    if (!_active)
        return;
    c_quorvelcam* cam = c_quorvelcam::get_ui_cam_unlocked_silent();
    if (cam == nullptr) {
        // Each motion tells why it is skipped (the print layer bounds the
        // repeats).
        for (INT32 i = 0; i < MOTION_NB; i++)
            c_quorvelcam::get_ui_cam_unlocked();
        return;
    }
    // Channels 8 and 9 are down and up; the rows list up before down.
    static const INT32 row_of_channel[MOTION_NB] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11};
    for (INT32 i = 0; i < MOTION_NB; i++) {
        // Channel 8 reads row 9 (translation_down) and channel 9 reads row 8 (translation_up); the
        // other channels map to themselves.
        const INT32 k = row_of_channel[i];
        const bool on = bool_motion[k] || (pulses != nullptr && pulses[k]);
        // A switch and a pulse together still count as one, while the analog part adds to it: both
        // on with analog 0.5 gives 1.5. A negative analog value can cancel the switch, as 1 with
        // -1 gives 0.
        const double v = (on ? 1.0 : 0.0) + analog_motion[k];
        c_quorvelcam::move_by_type(cam, i, v);
    }
}

void c_ship::param_bind()
{
    node_bind(*this, ship_rows);
}

void ship_create()
{
    // The destructor resets the pointer, so a call after the ship was deleted makes a new one;
    // otherwise a repeated call does nothing.
    if (c_ship::instance == nullptr)
        c_ship::instance = c_obj_ui::obj_new<c_ship>(c_root::pref_node());
}

// ---------------------------------------------------------------- c_stencil

c_factory_base* c_stencil::get_factory()
{
    static c_factory<c_stencil> factory("stencil", c_obj_ui::get_factory(), "Stencil", "stencil", nullptr);
    return &factory;
}

c_stencil::c_stencil(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(stencil_rows), PARAM_NB);
}

c_stencil::~c_stencil()
{
    // One node can hold all three roles at once, so each pointer is tested separately. After the
    // current node is deleted, cur stays null until another stencil node updates, and readers must
    // allow for that.
    if (def == this)
        def = nullptr;
    if (cur == this)
        cur = nullptr;
    if (ui == this)
        ui = nullptr;
}

void c_stencil::param_bind()
{
    node_bind(*this, stencil_rows);
}

UINT32 c_stencil::gl_test(INT32 option)
{
    // Clamping keeps the index inside the table for values that did not pass the row's limits: -3
    // gives GL_NEVER and 9 gives GL_NOTEQUAL.
    return test_gl[option < 0 ? 0 : (option > 7 ? 7 : option)];
}

UINT32 c_stencil::gl_op(INT32 option)
{
    return op_gl[option < 0 ? 0 : (option > 5 ? 5 : option)];
}

void c_stencil::update()
{
    // The clear is independent of the test switch: a node with the test off can still clear the
    // buffer for those that follow. It comes first, so what is drawn after this update tests
    // against the cleared value.
    if (stencil_clear) {
        qgl::glClearStencil(stencil_clear_value);
        qgl::glClear(GL_STENCIL_BUFFER_BIT);
    }
    if (stencil) {
        // The cached flag spares a repeated enable and must change together with the GL state.
        // Code that toggles the test directly without updating the cache would make this branch or
        // the disable below skip a needed call.
        if (GOL::stencil_allow && !GOL::state_cache.stencil_test) {
            qgl::glEnable(GL_STENCIL_TEST);
            GOL::state_cache.stencil_test = true;
        }
        // This mask applies to the comparison, not to writes: GL ands it with both the reference
        // and the stored value. With mask 1, reference 3 and stored value 1, both sides become 1
        // and EQUAL passes.
        qgl::glStencilFunc(gl_test(stencil_test), stencil_reference, static_cast<GLuint>(stencil_mask));
        qgl::glStencilOp(gl_op(stencil_op_fail), gl_op(stencil_op_depth_fail), gl_op(stencil_op_depth_pass));
    } else if (GOL::state_cache.stencil_test) {
        qgl::glDisable(GL_STENCIL_TEST);
        GOL::state_cache.stencil_test = false;
    }
    cur = this;
}

// ---------------------------------------------------------------- c_stereo

c_factory_base* c_stereo::get_factory()
{
    static c_factory<c_stereo> factory("stereo", c_obj_ui::get_factory(), "Stereo", "stereo", nullptr);
    return &factory;
}

c_stereo::c_stereo(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(stereo_rows), PARAM_NB);
    // A new node starts on a first field.
    state.field_first = true;
    state.field_for_update = true;
}

c_stereo::~c_stereo()
{
    if (instance == this)
        instance = nullptr;
}

void c_stereo::param_bind()
{
    node_bind(*this, stereo_rows);
}

void c_stereo::update()
{
    // The field methods read this result, so a change to quad_buffer_asked affects them after the
    // next update, not at once.
    quad_buffer_used = quad_buffer_asked && quad_buffer_have;
}

// The settings are copied on each call, so a caller holding the pointer sees edits to them after
// calling again. The used flag, the eye, the buffer and the field flags need no copy because they
// already live in state. The pointer is valid as long as the node.
stereo_frame_state* c_stereo::frame_state()
{
    state.active = _active;
    state.eye_swap = eye_swap;
    state.do_flip = do_flip;
    state.quad_buffer_asked = quad_buffer_asked;
    state.quad_buffer_have = quad_buffer_have;
    state.line_code = line_code;
    state.line_code_pixel_nb = line_code_pixel_nb;
    return &state;
}

void c_stereo::set_right_buffer(bool b)
{
    right_buffer = b;
    // Unequal means exclusive or: the right buffer shows the right eye normally, and the left eye
    // when eye_swap is set.
    right_eye = b != eye_swap;
    if (_active && b) {
        field_first = false;
        // With quad buffers the left and right fields make up one frame, so the right one must not
        // advance the scene again. Without them the right field updates too, though it is still
        // not a first field.
        field_for_update = !quad_buffer_used;
    } else {
        field_first = field_for_update = true;
    }
}

bool c_stereo::next_field()
{
    // Without do_flip the buffer keeps its last choice, and the flags are merely worked out again.
    // With flip and no quad buffers, starting from left, the calls give right then left and return
    // true both times; with quad buffers used they return false, then true.
    if (_active && do_flip)
        right_buffer = !right_buffer;
    right_eye = right_buffer != eye_swap;
    if (_active && right_buffer) {
        field_first = false;
        field_for_update = !quad_buffer_used;
    } else {
        field_first = field_for_update = true;
    }
    return field_for_update;
}

void c_stereo::select_draw_buffer(bool back)
{
    UINT32 buffer = 0;
    if (_active && quad_buffer_used) {
        // GL numbers the right buffer directly after the left one for both front and back, so
        // adding 1 to GL_FRONT_LEFT or GL_BACK_LEFT selects the right side. The front buffer is
        // recorded even when the back one is selected, so the state names the front buffer of the
        // current field in both cases.
        state.front_buffer = GL_FRONT_LEFT + (right_buffer ? 1 : 0);
        buffer = back ? GL_BACK_LEFT + (right_buffer ? 1 : 0) : state.front_buffer;
    } else {
        state.front_buffer = GL_FRONT;
        buffer = back ? GL_BACK : GL_FRONT;
    }
    draw::set_draw_buffer(buffer);
}

FLOAT32 c_stereo::line_code_height() const
{
    return _active && line_code ? static_cast<FLOAT32>(line_code_pixel_nb) : 0.0f;
}

void c_stereo::draw_line_code()
{
    if (!_active || !line_code)
        return;
    // The strips go as vertex arrays where the GL layer avoids vertex
    // calls, else one call a vertex: nothing without the calls of that way.
    const bool arrays = GOL::vertex_call_avoid;
    // The check comes before any state change, so returning here leaves the viewport and the GL
    // state as they were.
    if (arrays ? !qgl::is_loaded(qgl::entry::glVertexPointer) || !qgl::is_loaded(qgl::entry::glDrawArrays)
               : !qgl::is_loaded(qgl::entry::glBegin))
        return;
    GOL::set_viewport(0, 0, static_cast<INT32>(render_geometry.window_w), line_code_pixel_nb);
    GOL::disable_lighting();
    // Plain flat colour whatever the overlay left: no program, texture,
    // depth test, culling, alpha test or blending.
    if (GOL::program_bound != 0)
        GOL::use_program(0);
    GOL::activate_texture_unit(0);
    GOL::texture_target_enable(0);
    GOL::state_cache_rec& s = GOL::state_cache;
    // The disables are sent whatever the shadows say, then the shadows are set to match. Later
    // code that compares with the cache thus starts from the real state.
    for (auto [cap, shadow] : {std::pair<GLenum, bool*>{GL_DEPTH_TEST, &s.depth_test}, {GL_CULL_FACE, &s.cull_face},
                               {GL_ALPHA_TEST, &s.alpha_test}, {GL_BLEND, &s.blend}}) {
        qgl::glDisable(cap);
        *shadow = false;
    }
    if (s.polygon_mode_front != GL_FILL || s.polygon_mode_back != GL_FILL) {
        qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        s.polygon_mode_front = s.polygon_mode_back = GL_FILL;
    }
    GOL::set_ortho_2d(1, 1, 0, 0);
    // The split follows the buffer, not the eye, so eye_swap does not alter the code. In a window
    // 1920 pixels wide the coloured part covers 480 pixels for a left field and 1440 for a right
    // one.
    const FLOAT32 f = right_buffer ? 0.75f : 0.25f;
    if (arrays) {
        // Client memory, read through the vertex array alone.
        if (GOL::state_cache.vertex_array_bound != 0)
            gl::c_vao::unbind();
        GOL::client_state(GL_VERTEX_ARRAY, true);
        GOL::client_state(GL_NORMAL_ARRAY, false);
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
    }
    // The corners zigzag between bottom and top, the order a strip needs; listing them around the
    // outline would cross the shape.
    auto strip = [](FLOAT32 x0, FLOAT32 x1) { render_quad_strip({x0, 0, x0, 1, x1, 0, x1, 1}); };
    // The colours are sent as they are: the strip must show them whatever
    // the colour shadow believes.
    auto color = [](FLOAT32 r, FLOAT32 g, FLOAT32 b) {
        qgl::glColor4f(r, g, b, 1);
        // The shadow is written along with the direct GL call, so later colour calls that rely on
        // it see the colour really in effect, which is black when this method ends.
        GOL::color_shadow[0] = r, GOL::color_shadow[1] = g, GOL::color_shadow[2] = b, GOL::color_shadow[3] = 1;
    };
    if (line_code_blue)
        color(0, 0, 1);
    else
        color(1, 1, 1);
    strip(0, f);
    color(0, 0, 0);
    strip(f, 1);
}


void camera_nodes_plug()
{
    // The callbacks capture nothing and look up the instance when they run, so plugging may come
    // before stereo_create, and a deleted node yields null or does nothing.
    render_service.stereo = []() -> stereo_frame_state* {
        return c_stereo::instance ? c_stereo::instance->frame_state() : nullptr;
    };
    render_service.stereo_line_code_draw = []() {
        if (c_stereo::instance)
            c_stereo::instance->draw_line_code();
    };
    // The text's parallax shift follows the stereo view and its eye pass.
    text_stereo.on = [] { return c_stereo::instance != nullptr && c_stereo::instance->_active; };
    text_stereo.right_eye = [] { return c_stereo::instance != nullptr && c_stereo::instance->right_eye; };
}

void stereo_create(c_obj_ui* parent)
{
    // Whether the window's context has quad-buffered stereo.
    GLboolean stereo = GL_FALSE;
    qgl::glGetBooleanv(GL_STEREO, &stereo);
    c_stereo::quad_buffer_have = stereo == GL_TRUE;
    // A repeated call refreshes quad_buffer_have and the focus but keeps the existing node where
    // it is, ignoring the parent passed in.
    if (c_stereo::instance == nullptr) {
        c_obj_ui* under = parent ? parent : (c_root::root ? c_root::root->_current : nullptr);
        c_stereo::instance = c_obj_ui::obj_new<c_stereo>(under);
    }
    if (c_stereo::instance)
        param_focus_set(c_stereo::instance, nullptr);
}
