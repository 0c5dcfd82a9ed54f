// The mapping node (map.h): its 97 parameter rows, its settings record and
// the texturing nodes' hooks. View thread only.
#include "render/map.h"

#include "gol/core/gol_settings.h"
#include "gol/tex/texturing.h"
#include "object/factory.h"
#include "render/node_rows.h"
#include "render/render_state_helpers.h"

namespace {

// Bound of the plain float rows, which run from -F to F.
constexpr FLOAT32 F = NODE_F_MAX;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
// Marks a symbolic row whose list holds two names per value: all the written names first, then the
// alternative ones in the same order.
constexpr INT32 TWO = PARAM_TYPE_TWO_NAMES;

const char* const empty_texts[] = {"", ""};
// In the lists of names the position is the stored value, so 2 is "2D" here. Reordering a list
// changes the meaning of the values already held by nodes.
const char* const use_names[] = {"NO", "1D", "2D", "3D"};
const char* const mode_names[] = {"OBJECT", "EYE", "SPHERE", "REFLECTION", "NORMAL", "CAMERA", "CAMERA_MODELVIEW"};
const char* const axe_names[] = {"X", "Y", "Z"};
const char* const camera_use_names[] = {"No", "BY_NAME", "BY_INDEX"};
// Five values with two names each: "REPEAT" at 2 and "GL_REPEAT" at 2 + 5 = 7 both stand for value
// 2. The rows therefore give 4 as their maximum, not 9.
const char* const wrap_names[] = {"CLAMP_TO_BORDER",    "CLAMP_TO_EDGE",    "REPEAT",
                                  "MIRRORED_REPEAT",    "MIRROR_CLAMP_TO_EDGE",
                                  "GL_CLAMP_TO_BORDER", "GL_CLAMP_TO_EDGE", "GL_REPEAT",
                                  "GL_MIRRORED_REPEAT", "GL_MIRROR_CLAMP_TO_EDGE"};
const char* const min_names[] = {"NEAREST",
                                 "LINEAR",
                                 "NEAREST_MIPMAP_NEAREST",
                                 "LINEAR_MIPMAP_NEAREST",
                                 "NEAREST_MIPMAP_LINEAR",
                                 "LINEAR_MIPMAP_LINEAR"};
const char* const mag_names[] = {"NEAREST", "LINEAR"};
const char* const env_names[] = {"MODULATE",    "REPLACE",    "ADD",    "BLEND",    "DECAL",
                                 "GL_MODULATE", "GL_REPLACE", "GL_ADD", "GL_BLEND", "GL_DECAL"};
// The written names, then the names read as the same values.
const char* const equation_names[] = {
    "MIN", "MAX", "ADD", "SUBTRACT", "REVERSE_SUBTRACT", "MULTIPLY", "SCREEN", "OVERLAY", "DARKEN", "LIGHTEN",
    "COLORDODGE", "COLORBURN", "HARDLIGHT", "SOFTLIGHT", "DIFFERENCE", "EXCLUSION", "HSL_HUE", "HSL_SATURATION",
    "HSL_COLOR", "HSL_LUMINOSITY",
    "GL_MIN", "GL_MAX", "GL_FUNC_ADD", "GL_FUNC_SUBTRACT", "GL_FUNC_REVERSE_SUBTRACT", "GL_MULTIPLY_KHR",
    "GL_SCREEN_KHR", "GL_OVERLAY_KHR", "GL_DARKEN_KHR", "GL_LIGHTEN_KHR", "GL_COLORDODGE_KHR", "GL_COLORBURN_KHR",
    "GL_HARDLIGHT_KHR", "GL_SOFTLIGHT_KHR", "GL_DIFFERENCE_KHR", "GL_EXCLUSION_KHR", "GL_HSL_HUE_KHR",
    "GL_HSL_SATURATION_KHR", "GL_HSL_COLOR_KHR", "GL_HSL_LUMINOSITY_KHR"};
// Laid out like the equations, with 19 values: "SRC_ALPHA" is at 6 and "GL_SRC_ALPHA" at 19 + 6 =
// 25.
const char* const factor_names[] = {
    "ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "DST_COLOR", "ONE_MINUS_DST_COLOR", "SRC_ALPHA",
    "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", "CONSTANT_COLOR", "ONE_MINUS_CONSTANT_COLOR",
    "CONSTANT_ALPHA", "ONE_MINUS_CONSTANT_ALPHA", "SRC_ALPHA_SATURATE", "SRC1_COLOR", "ONE_MINUS_SRC1_COLOR",
    "SRC1_ALPHA", "ONE_MINUS_SRC1_ALPHA",
    "GL_ZERO", "GL_ONE", "GL_SRC_COLOR", "GL_ONE_MINUS_SRC_COLOR", "GL_DST_COLOR", "GL_ONE_MINUS_DST_COLOR",
    "GL_SRC_ALPHA", "GL_ONE_MINUS_SRC_ALPHA", "GL_DST_ALPHA", "GL_ONE_MINUS_DST_ALPHA", "GL_CONSTANT_COLOR",
    "GL_ONE_MINUS_CONSTANT_COLOR", "GL_CONSTANT_ALPHA", "GL_ONE_MINUS_CONSTANT_ALPHA", "GL_SRC_ALPHA_SATURATE",
    "GL_SRC1_COLOR", "GL_ONE_MINUS_SRC1_COLOR", "GL_SRC1_ALPHA", "GL_ONE_MINUS_SRC1_ALPHA"};
// Two names for each of 20 equations and 19 factors. A forgotten comma would join two neighbouring
// literals and shift every later name by one place; the count catches that.
static_assert(std::size(equation_names) == 40 && std::size(factor_names) == 38);
// This order is the list's own and does not follow OpenGL's comparison constants, so a value
// cannot be turned into one by adding it to GL_NEVER.
const char* const test_names[] = {"NEVER", "ALWAYS", "GREATER", "GREATER_OR_EQUAL", "EQUAL", "LESS_OR_EQUAL",
                                  "LESS",  "NOT_EQUAL"};
const char* const hint_names[] = {"GL_DONT_CARE", "GL_FASTEST", "GL_NICEST"};

// The row macros fill the fields in a fixed order: type, name, ina, def, minimum, maximum, names,
// member. This one fixes the range to 0..1.
#define MAP_B(name, ina, def, member) {param_type::Bool, name, ina, def, 0, 1, nullptr, NODE_AT(member)}
#define MAP_F(name, ina, def, member) {param_type::Fp32, name, ina, def, -F, F, nullptr, NODE_AT(member)}
// max is the last valid value, not the length of the list; in rows marked TWO the list is twice as
// long as the range.
#define MAP_S(type, name, ina, def, max, names, member) {type, name, ina, def, 0, max, names, NODE_AT(member)}
#define MAP_REF(name, member) {param_type::Reference, name, 0, 0, 0, 0, empty_texts, NODE_AT(member)}
// A group header has no member. It carries the number of rows it covers in the place of def, and
// the NS flag is added to its type.
#define MAP_GROUP(type, name, n) {type | NS, name, 0, n, 0, 0, nullptr, nullptr}
#define SYM param_type::Symbolic
#define CLOSED param_type::Group_closed

// One row per parameter, in an order that matters twice: param_attach() finds three rows by their
// place, and a group covers the n rows right after its header, nested headers included. "More..."
// at place 83 covers the 13 rows 84..96, and "Blending..." at 71 covers the 25 rows 72..96, so a
// row added under "More..." raises both counts.
const node_row<c_map> map_rows[] = {
    MAP_REF("name_symbo", _name_symbo),
    MAP_S(SYM, "tex_use", 0, 2, 3, use_names, tex_use),
    MAP_B("tex_implicit", 1, 0, tex_implicit),
    MAP_S(SYM, "tex_mode", 0, 1, 6, mode_names, tex_mode),
    MAP_S(SYM, "tex_axe", 1, 0, 2, axe_names, tex_axe),
    MAP_GROUP(CLOSED, "Mapping...", 55),
    MAP_B("texture_feedback", 0, 1, texture_feedback),
    MAP_B("uv_src_bdd_use", 0, 1, uv_src_bdd_use),
    MAP_REF("uv_src_bdd_name_symbo", uv_src_bdd_name_symbo),
    {param_type::Int32, "uv_src_bdd_dataset_id", 1, 2, 1, NODE_I_MAX, nullptr, NODE_AT(uv_src_bdd_dataset_id)},
    MAP_GROUP(CLOSED, "TEX...", 50),
    MAP_B("tex_flip_uv", 0, 1, tex_flip_uv),
    MAP_B("tex_mirror_u", 0, 1, tex_mirror_u),
    MAP_B("tex_mirror_v", 0, 1, tex_mirror_v),
    MAP_B("tex_coor_centered", 0, 1, tex_coor_centered),
    MAP_F("tex_u_ori", 0, 1, tex_ori[0]),
    MAP_F("tex_v_ori", 0, 1, tex_ori[1]),
    MAP_F("tex_w_ori", 0, 1, tex_ori[2]),
    MAP_F("tex_u", 1, 2, tex_size[0]),
    MAP_F("tex_v", 1, 2, tex_size[1]),
    MAP_F("tex_w", 1, 2, tex_size[2]),
    MAP_F("tex_factor", 1, 2, tex_factor),
    MAP_B("tex_rot", 0, 1, tex_rot),
    MAP_F("tex_rot_u", 0, 1, tex_rot_u),
    MAP_F("tex_rot_v", 0, 1, tex_rot_v),
    MAP_F("tex_rot_axe", 0, 1, tex_rot_axe),
    MAP_GROUP(CLOSED, "TEX More...", 12),
    MAP_B("tex_by_side", 0, 1, tex_by_side),
    MAP_F("tex_left", 0, 1, tex_left),
    MAP_F("tex_right", 1, 0, tex_right),
    MAP_F("tex_bottom", 0, 1, tex_bottom),
    MAP_F("tex_top", 1, 0, tex_top),
    MAP_F("tex_w_min", 0, 1, tex_w_min),
    MAP_F("tex_w_max", 1, 0, tex_w_max),
    MAP_F("tex_u_speed", 0, 1, tex_speed[0]),
    MAP_F("tex_v_speed", 0, 1, tex_speed[1]),
    MAP_F("tex_w_speed", 0, 1, tex_speed[2]),
    MAP_F("tex_speed_factor", 1, 0, tex_speed_factor),
    MAP_B("tex_restart_trig", 0, 1, tex_restart_trig),
    MAP_GROUP(CLOSED, "Hexagonal mapping...", 7),
    MAP_B("tex_hexa", 0, 1, tex_hexa),
    MAP_F("tex_hexa_du", 0, 1, tex_hexa_du),
    MAP_F("tex_hexa_dv", 0, 1, tex_hexa_dv),
    MAP_F("tex_offset_2", 1, 0, tex_offset_2),
    MAP_F("tex_offset_4", 1, 0, tex_offset_4),
    MAP_F("tex_offset_6", 1, 0, tex_offset_6),
    MAP_F("tex_offset_factor", 0, 1, tex_offset_factor),
    MAP_GROUP(CLOSED, "Transformation...", 13),
    MAP_S(SYM, "camera_use", 0, 1, 2, camera_use_names, camera_use),
    MAP_REF("camera_name_symbo", camera_name_symbo),
    {param_type::Int32, "camera_index", 0, 1, 0, 15, nullptr, NODE_AT(camera_index)},
    MAP_B("lookat", 0, 1, lookat),
    MAP_F("eye_x", 0, 1, eye[0]),
    MAP_F("eye_y", 0, 1, eye[1]),
    MAP_F("eye_z", 0, 1, eye[2]),
    MAP_F("target_x", 0, 1, target[0]),
    MAP_F("target_y", 0, 1, target[1]),
    MAP_F("target_z", 0, 1, target[2]),
    MAP_F("rot_x", 0, 1, rot[0]),
    MAP_F("rot_y", 0, 1, rot[1]),
    MAP_F("rot_z", 0, 1, rot[2]),
    MAP_GROUP(CLOSED, "Wrap...", 3),
    MAP_S(SYM | TWO, "tex_wrap_u", 1, 2, 4, wrap_names, tex_wrap[0]),
    MAP_S(SYM | TWO, "tex_wrap_v", 1, 2, 4, wrap_names, tex_wrap[1]),
    MAP_S(SYM | TWO, "tex_wrap_w", 1, 2, 4, wrap_names, tex_wrap[2]),
    MAP_GROUP(CLOSED, "Filtering...", 5),
    MAP_B("tex_force_min_mag", 0, 1, tex_force_min_mag),
    MAP_S(SYM, "tex_2d_minification", 0, 5, 5, min_names, tex_2d_minification),
    MAP_S(SYM, "tex_2d_magnification", 0, 1, 1, mag_names, tex_2d_magnification),
    MAP_F("lod_min", 0, 1, lod_min),
    MAP_F("lod_max", 16, 0, lod_max),
    MAP_GROUP(param_type::Group, "Blending...", 25),
    MAP_S(SYM | TWO, "tex_env_mode", 0, 1, 4, env_names, tex_env_mode),
    MAP_B("blend", 1, 0, blend),
    MAP_S(SYM | TWO, "blend_equation", 2, 1, 19, equation_names, blend_equation),
    MAP_S(SYM | TWO, "blend_src", 6, 1, 18, factor_names, blend_src),
    MAP_S(SYM | TWO, "blend_dst", 7, 1, 18, factor_names, blend_dst),
    MAP_B("blend_separate", 0, 1, blend_separate),
    MAP_S(SYM | TWO, "blend_alpha_equation", 2, 1, 19, equation_names, blend_alpha_equation),
    MAP_S(SYM | TWO, "blend_alpha_src", 6, 1, 18, factor_names, blend_alpha_src),
    MAP_S(SYM | TWO, "blend_alpha_dst", 7, 1, 18, factor_names, blend_alpha_dst),
    MAP_S(SYM, "alpha_test", 1, 2, 7, test_names, alpha_test),
    {param_type::Fp32, "alpha_threshold", 0, 0.01f, 0, 1, nullptr, NODE_AT(alpha_threshold)},
    MAP_GROUP(CLOSED, "More...", 13),
    MAP_F("blend_color_red", 1, 0, blend_color[0]),
    MAP_F("blend_color_green", 1, 0, blend_color[1]),
    MAP_F("blend_color_blue", 1, 0, blend_color[2]),
    MAP_F("blend_color_grey", 1, 0, blend_color[3]),
    MAP_F("blend_color_alpha", 1, 0, blend_color[4]),
    MAP_B("polygon_smooth", 0, 1, polygon_smooth),
    MAP_S(SYM, "polygon_smooth_hint", 0, 1, 2, hint_names, polygon_smooth_hint),
    MAP_B("tex_env_do", 0, 1, tex_env_do),
    MAP_F("tex_env_red", 1, 0, tex_env_color[0]),
    MAP_F("tex_env_green", 1, 0, tex_env_color[1]),
    MAP_F("tex_env_blue", 1, 0, tex_env_color[2]),
    MAP_F("tex_env_grey", 1, 0, tex_env_color[3]),
    MAP_F("tex_env_alpha", 1, 0, tex_env_color[4]),
};
// PARAM_NB is passed on as the length of this table in the constructor, so the two must change
// together.
static_assert(std::size(map_rows) == c_map::PARAM_NB);

// Gives null for a null pointer as well as for an object of another class, which lets the hooks in
// map_plug() test both with one check.
c_map* as_map(c_obj_ui* obj)
{
    return dynamic_cast<c_map*>(obj);
}

}  // namespace

// The factory is a local static, built on the first call and shared by every later one. Asking for
// the parent's factory inside its construction makes sure that one exists first.
c_factory_base* c_map::get_factory()
{
    static c_factory<c_map> factory("mapping", c_obj_ui::get_factory(), "Mapping", "map", nullptr);
    return &factory;
}

// The parameters are set up from the rows first. The settings record is then filled once, so that
// it already agrees with the node's fields before the first update().
c_map::c_map(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(map_rows), PARAM_NB);
    fill_settings();
}

// The kind's record may still name this node as current, since update() stores a plain pointer
// there, so the node reports its end while its address is still valid.
c_map::~c_map()
{
    render_node_release(render_node_kind::map, this, _factory);
}

// The cast is unchecked: it holds because only mapping nodes are stored under
// render_node_kind::map. The result can be null, and callers have to test it.
c_map* c_map::cur()
{
    return static_cast<c_map*>(render_node_ptrs(render_node_kind::map).current);
}

// Ties the rows to the members of this object; the table itself is constant and shared by all
// mapping nodes.
void c_map::param_bind()
{
    node_bind(*this, map_rows);
}

// Gives the rows that designate another object the object they currently lead to.
void c_map::param_attach()
{
    // Rows of "uv_src_bdd_name_symbo", "camera_name_symbo", "camera_index"
    // (0-based places of the rows).
    constexpr INT32 ROW_UV_NAME = 8, ROW_CAMERA_NAME = 49, ROW_CAMERA_INDEX = 50;
    // This checks only that the places lie inside the table, not that they hold the right rows.
    // Adding or removing a row before one of them means correcting the constants by hand: a new
    // row above place 8 moves all three by one.
    static_assert(ROW_UV_NAME < PARAM_NB && ROW_CAMERA_INDEX < PARAM_NB);
    _params.get_param(ROW_UV_NAME)->attach_obj(uv_src);
    _params.get_param(ROW_CAMERA_NAME)->attach_obj(camera_found);
    // The index row opens the camera of its index whatever camera_use says.
    _params.get_param(ROW_CAMERA_INDEX)->attach_obj(camera_by_index ? camera_by_index(camera_index) : nullptr);
}

// The global switch GOL::texture_allow wins over the node: while it is off every mapping reports
// 0, and the node's own dimension_eff is left as it was.
INT32 c_map::effective_dimension() const
{
    if (!GOL::texture_allow)
        return 0;
    return dimension_eff;
}

// Copies the node's fields into the settings record. These are copies, so a changed field reaches
// the record only at the next call, made by update().
void c_map::fill_settings()
{
    settings.tex_flip_uv = tex_flip_uv;
    settings.tex_mirror_u = tex_mirror_u;
    settings.tex_mirror_v = tex_mirror_v;
    settings.tex_hexa = tex_hexa;
    settings.tex_hexa_du = tex_hexa_du;
    settings.tex_hexa_dv = tex_hexa_dv;
    settings.tex_offset_2 = tex_offset_2;
    settings.tex_offset_4 = tex_offset_4;
    settings.tex_offset_6 = tex_offset_6;
    settings.tex_offset_factor = tex_offset_factor;
    // The window is the coordinate range itself (offset - origin, then the
    // scaled extent), so the coordinates the modules make agree with the
    // corner tables and the generated planes.
    settings.u_start = range_start[0];
    settings.v_start = range_start[1];
    settings.u_end = range_end[0];
    settings.v_end = range_end[1];
    // poly_s is the middle of the u range, while poly_c0 and poly_c1 are the two ends of the v
    // range. With u from -1 to 3 and v from 0 to 2, they are 1, 0 and 2.
    settings.poly_s = (settings.u_start + settings.u_end) * 0.5f;
    settings.poly_c0 = settings.v_start;
    settings.poly_c1 = settings.v_end;
}

// Makes this node the current mapping. When apply_update() returns false nothing else happens: the
// settings keep their values and the mapping that was current stays so.
void c_map::update()
{
    if (!apply_update())
        return;
    // The record is refreshed before the node becomes current, so whoever reaches it through cur()
    // finds settings that match this update.
    fill_settings();
    render_node_ptrs(render_node_kind::map).current = this;
}

// Puts together a short label from the dimension, the coordinate mode and the environment mode,
// each followed by a space. An explicit 2D node with tex_mode 1 and tex_env_mode 0 gives "2D EYE
// MODULATE ".
void c_map::build_caption(o_str& out) const
{
    static const char* const dims[] = {"", "1D ", "2D ", "3D "};
    // An index outside the list falls back to entry 0, here and for the two lists below, so a
    // stray value cannot read past an array.
    out.set(dims[tex_use < 0 || tex_use > 3 ? 0 : tex_use]);
    // The coordinate mode is named only when the coordinates are not implicit; an implicit mapping
    // shows "Hexa " instead if tex_hexa is set.
    if (!tex_implicit) {
        out.add(mode_names[tex_mode < 0 || tex_mode >= static_cast<INT32>(std::size(mode_names)) ? 0 : tex_mode]);
        out.add(" ");
    } else if (tex_hexa) {
        out.add("Hexa ");
    }
    out.add(env_names[tex_env_mode < 0 || tex_env_mode >= static_cast<INT32>(std::size(env_names)) ? 0 : tex_env_mode]);
    out.add(" ");
}

// Fills the hooks through which the texturing nodes use mappings without knowing the class. They
// receive plain c_obj_ui pointers, so those that take a mapping go through as_map() and answer 0
// or false, or do nothing, when it gives null.
void map_plug()
{
    // Called for its side effect: the factory is built now and not at the first mapping created.
    c_map::get_factory();
    texturing_service.map_create = [](c_obj_ui* parent) -> c_obj_ui* { return c_obj_ui::obj_new<c_map>(parent); };
    // Asks effective_dimension() and not the field, so the global texture switch applies here too.
    texturing_service.map_mode = [](c_obj_ui* obj) -> INT32 {
        c_map* m = as_map(obj);
        return m ? m->effective_dimension() : 0;
    };
    // Reads the texture_feedback parameter, which is set through its row. The next hook reads
    // feedback_active, a separate field without a row, so the two answers can differ.
    texturing_service.map_excluded = [](c_obj_ui* obj) {
        c_map* m = as_map(obj);
        return m != nullptr && m->texture_feedback;
    };
    texturing_service.map_feedback_active = [](c_obj_ui* obj) {
        c_map* m = as_map(obj);
        return m != nullptr && m->feedback_active;
    };
    // For an object that is not a mapping the string is left untouched, so the caller keeps
    // whatever it held.
    texturing_service.map_caption = [](c_obj_ui* obj, o_str& out) {
        if (c_map* m = as_map(obj))
            m->build_caption(out);
    };
    texturing_service.map_current = []() -> c_obj_ui* { return c_map::cur(); };
    // The caller's dimension chooses the variant, not the node's own. Only 1 and 3 are told apart;
    // any other value, 0 included, takes the 2D path.
    texturing_service.map_apply_tex_params = [](c_obj_ui* obj, INT32 dimension) {
        c_map* m = as_map(obj);
        if (m == nullptr)
            return;
        if (dimension == 1)
            m->apply_tex_params_1d();
        else if (dimension == 3)
            m->apply_tex_params_3d();
        else
            m->apply_tex_params_2d();
    };
}
