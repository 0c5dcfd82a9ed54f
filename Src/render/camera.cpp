// The view camera (camera.h): its 176 parameter rows, the rows it marks not
// in use, the shared steps and its network block. View thread only.
#include "render/camera.h"

#include <cstring>

#include "base/print.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"
#include "net/net_blk.h"
#include "net/net_peer.h"
#include "object/factory.h"
#include "object/params.h"
#include "render/node_rows.h"

// Defined once here because they are static members: a change made through one camera's
// "Global..." rows is seen by every camera at once.
FLOAT32 c_quorvelcam::rotation_step = 1;
FLOAT32 c_quorvelcam::translation_step = 1;
// Rewritten by param_update_flags() of whichever camera runs it, so it holds the viewport name of
// the camera updated last.
o_str c_quorvelcam::viewport_caption;

namespace {

// Float rows run from -F to F unless they state their own limits, as stereo_eye_angle_degree does
// with -180 to 180.
constexpr FLOAT32 F = NODE_F_MAX;
constexpr FLOAT32 IM = NODE_I_MIN;
constexpr FLOAT32 IX = NODE_I_MAX;
constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr INT32 OUT = PARAM_TYPE_LOCKED;

const char* const empty_texts[] = {"", ""};
// "FBO" is named but beyond the row's maximum: a camera can't select it.
const char* const viewport_names[] = {"RENDER", "CURVE", "FOCUS", "INFO", "WINDOW", "FBO"};
// Indexed by lookat_target, so the row's maximum of 8 must stay one less than the number of names
// here.
const char* const target_names[] = {"Center",  "LIGHT_0", "LIGHT_1", "LIGHT_2", "LIGHT_3",
                                    "LIGHT_4", "LIGHT_5", "LIGHT_6", "LIGHT_7"};
// Indexed by euler_order, 0 to 5; the start value 5 selects "ZYX". Reordering the names changes
// what a stored or received number means.
const char* const euler_names[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"};
// Only value 0 of net_channel has a name here, although the row accepts 0 to 128.
const char* const no_names[] = {"No"};

using cam = c_quorvelcam;

// In these row macros `ina` repeats the member's initializer in the class (focal 60, tra_z -3.33),
// so a new start value has to be written in both places.
#define C_B(name, ina, def, member) {param_type::Bool, name, ina, def, 0, 1, nullptr, NODE_AT(member)}
#define C_F(name, ina, def, member) {param_type::Fp32, name, ina, def, -F, F, nullptr, NODE_AT(member)}
// Locked rows for results. Those of "Intersection..." still lie among the exchanged rows, so they
// take their four bytes in a network block like any other float.
#define C_OUT(name, member) {param_type::Fp32 | OUT, name, 0, 0, -F, F, nullptr, NODE_AT(member)}
#define C_D(name, ina, def, member) {param_type::Double, name, ina, def, -F, F, nullptr, NODE_AT(member)}
// The upper limit is always IX; only the lower one is chosen per row: IM lets a pixel offset go
// negative, 0 keeps a size from doing so.
#define C_I(name, ina, def, min, member) {param_type::Int32, name, ina, def, min, IX, nullptr, NODE_AT(member)}
// n counts all the rows that follow inside the group, nested group headers included. "Stereo..."
// has 9: stereo_use, then two headers with 3 rows each, 1 + 4 + 4. Adding a row means raising n in
// every group around it. The null accessor is what makes a group take no network bytes.
#define C_GROUP(type, name, n) {type | NS, name, 0, n, 0, 0, nullptr, nullptr}
// The accessor ignores the camera it is given and returns the address of the static member, so
// this row of every camera reads and writes the same value.
#define C_SHARED(name, value) \
    {param_type::Fp32, name, 1, 0, -F, F, nullptr, [](cam&) -> void* { return &cam::value; }}
// m rows: identity start values; p rows: zero.
#define C_M(c, r) C_F("m" #c #r, (c) == (r) ? 1.f : 0.f, (c) == (r) ? 0.f : 1.f, m[4 * (c) + (r)])
// The name gives column then row, and the storage is column-major: "p23" is p[4 * 2 + 3], element
// 11. C_M follows the same rule.
#define C_P(c, r) C_F("p" #c #r, 0, 1, p[4 * (c) + (r)])
#define OPEN param_type::Group
#define CLOSED param_type::Group_closed

// Row order is also the layout of the network block, so moving, inserting or retyping a row before
// "Misc..." changes what both ends must agree on. "Misc...", "Net..." and "Global..." stay last
// because the exchange covers a leading run of rows: 176 rows less the 11 of these three groups
// leaves 165.
const node_row<cam> camera_rows[] = {
    C_GROUP(OPEN, "Base...", 56),
    {param_type::Reference, "name_symbo", 0, 0, 0, 0, empty_texts, NODE_AT(_name_symbo)},
    C_GROUP(CLOSED, "Viewport Stuff...", 11),
    {param_type::Symbolic, "viewport", 0, 1, 0, 4, viewport_names, NODE_AT(viewport)},
    C_B("sub_viewport", 0, 1, sub_viewport),
    C_D("sub_viewport_left", 0, 1, sub_viewport_left),
    C_D("sub_viewport_right", 1, 0, sub_viewport_right),
    C_D("sub_viewport_bottom", 0, 1, sub_viewport_bottom),
    C_D("sub_viewport_top", 1, 0, sub_viewport_top),
    C_B("sub_viewport_pixel", 0, 1, sub_viewport_pixel),
    C_I("sub_viewport_pixel_left", 0, 1, IM, sub_viewport_pixel_left),
    C_I("sub_viewport_pixel_size_x", 100, 128, 0, sub_viewport_pixel_size_x),
    C_I("sub_viewport_pixel_top", 0, 1, IM, sub_viewport_pixel_top),
    C_I("sub_viewport_pixel_size_y", 100, 128, 0, sub_viewport_pixel_size_y),
    C_GROUP(CLOSED, "Stereo...", 9),
    C_B("stereo_use", 0, 1, stereo_use),
    C_GROUP(OPEN, "Frustum...", 3),
    C_B("stereo_frustum_active", 1, 0, stereo_frustum_active),
    C_F("stereo_frustum_eye_interval", 0.05f, 0, stereo_frustum_eye_interval),
    C_F("stereo_frustum_convergence_dist", 3.33f, 5, stereo_frustum_convergence_dist),
    C_GROUP(OPEN, "Eye...", 3),
    C_B("stereo_eye_active", 1, 0, stereo_eye_active),
    C_F("stereo_eye_interval", 0.05f, 0, stereo_eye_interval),
    {param_type::Fp32, "stereo_eye_angle_degree", 0, 1, -180, 180, nullptr, NODE_AT(stereo_eye_angle_degree)},
    C_B("perspective", 1, 0, perspective),
    C_F("focal", 60, 90, focal),
    C_F("ortho_size", 8, 0, ortho_size),
    C_B("focal_horizontal", 0, 1, focal_horizontal),
    C_B("focal_link_to_target_dist", 0, 1, focal_link_to_target_dist),
    C_I("focal_forced_height", 0, 256, 0, focal_forced_height),
    C_B("lookat", 0, 1, lookat),
    {param_type::Symbolic, "lookat_target", 0, 1, 0, 8, target_names, NODE_AT(lookat_target)},
    C_B("flying", 0, 1, flying),
    C_B("orbiting", 0, 1, orbiting),
    C_GROUP(CLOSED, "Orbiting Details...", 18),
    C_B("orbiting_play", 1, 0, orbiting_play),
    C_F("orbiting_time_factor", 1, 0, orbiting_time_factor),
    C_B("orbiting_restart_trig", 0, 1, orbiting_restart_trig),
    C_F("tra_x_sin_frequency", 0, 1, tra_sin[0][0]),
    C_F("tra_x_sin_amplitude", 0, 1, tra_sin[0][1]),
    C_F("tra_y_sin_frequency", 0, 1, tra_sin[1][0]),
    C_F("tra_y_sin_amplitude", 0, 1, tra_sin[1][1]),
    C_F("tra_z_sin_frequency", 0, 1, tra_sin[2][0]),
    C_F("tra_z_sin_amplitude", 0, 1, tra_sin[2][1]),
    C_F("rot_x_frequency", 0, 1, rot_orbit[0][0]),
    C_F("rot_x_frequency_sin", 0, 1, rot_orbit[0][1]),
    C_F("rot_x_amplitude_sin", 0, 1, rot_orbit[0][2]),
    C_F("rot_y_frequency", 0, 1, rot_orbit[1][0]),
    C_F("rot_y_frequency_sin", 0, 1, rot_orbit[1][1]),
    C_F("rot_y_amplitude_sin", 0, 1, rot_orbit[1][2]),
    C_F("rot_z_frequency", 0, 1, rot_orbit[2][0]),
    C_F("rot_z_frequency_sin", 0, 1, rot_orbit[2][1]),
    C_F("rot_z_amplitude_sin", 0, 1, rot_orbit[2][2]),
    C_B("ui_lock", 0, 1, ui_lock),
    C_B("axe_visible", 1, 0, axe_visible),
    C_B("draw", 1, 0, draw_on),
    C_B("draw_axe", 0, 1, draw_axe),
    C_GROUP(OPEN, "Where...", 37),
    C_F("position_x", 0, 1, position[0]),
    C_F("position_y", 0, 1, position[1]),
    C_F("position_z", 0, 1, position[2]),
    C_F("center_x", 0, 1, center[0]),
    C_F("center_y", 0, 1, center[1]),
    C_F("center_z", 0, 1, center[2]),
    C_B("center_offset_use", 1, 0, center_offset_use),
    C_F("center_offset_x", 0, 1, center_offset[0]),
    C_F("center_offset_y", 0, 1, center_offset[1]),
    C_F("center_offset_z", 0, 1, center_offset[2]),
    C_F("sca_x", 1, 0, sca[0]),
    C_F("sca_y", 1, 0, sca[1]),
    C_F("sca_z", 1, 0, sca[2]),
    C_F("sca_factor", 1, 0, sca_factor),
    C_F("rot_center_x", 0, 1, rot_center[0]),
    C_F("rot_center_y", 0, 1, rot_center[1]),
    C_F("rot_center_z", 0, 1, rot_center[2]),
    C_F("rot_x", 0, 0.125f, rot[0]),
    C_F("rot_y", 0, 0.125f, rot[1]),
    C_F("rot_z", 0, 0.125f, rot[2]),
    C_F("rot_offset_x", 0, 1, rot_offset[0]),
    C_F("rot_offset_y", 0, 1, rot_offset[1]),
    C_F("rot_offset_z", 0, 1, rot_offset[2]),
    C_F("tra_x", 0, 1, tra[0]),
    C_F("tra_y", 0, 1, tra[1]),
    C_F("tra_z", -3.33f, 0, tra[2]),
    C_B("tra_offset_use", 1, 0, tra_offset_use),
    C_F("tra_offset_x", 0, 1, tra_offset[0]),
    C_F("tra_offset_y", 0, 1, tra_offset[1]),
    C_F("tra_offset_z", 0, 1, tra_offset[2]),
    {param_type::Symbolic, "euler_order", 5, 0, 0, 5, euler_names, NODE_AT(euler_order)},
    C_F("pitch", 0, 1, pitch),
    C_F("yaw", 0, 1, yaw),
    C_F("roll", 0, 1, roll),
    C_F("final_scale_x", 1, 0, final_scale[0]),
    C_F("final_scale_y", 1, 0, final_scale[1]),
    C_F("final_scale_z", 1, 0, final_scale[2]),
    C_GROUP(CLOSED, "Clip...", 8),
    C_F("clip_close_perspective", 0.04f, 0.5f, clip_close_perspective),
    C_F("clip_far_perspective", 50, 100, clip_far_perspective),
    C_F("clip_close_ortho", -15, -1, clip_close_ortho),
    C_F("clip_far_ortho", 15, 1, clip_far_ortho),
    C_F("clip_offset_left", 0, 0.25f, clip_offset[0]),
    C_F("clip_offset_right", 0, 0.25f, clip_offset[1]),
    C_F("clip_offset_bottom", 0, 0.25f, clip_offset[2]),
    C_F("clip_offset_top", 0, 0.25f, clip_offset[3]),
    C_GROUP(CLOSED, "Cercle Of confusion...", 5),
    C_B("depth_of_field", 1, 0, depth_of_field),
    C_F("coc_near_out", 0, -1, coc[0]),
    C_F("coc_near_in", 5, 1, coc[1]),
    C_F("coc_far_in", 6, 32, coc[2]),
    C_F("coc_far_out", 30, 64, coc[3]),
    C_GROUP(CLOSED, "Matrix cooking...", 34),
    C_B("multiply_matrix_view", 0, 1, multiply_matrix_view),
    C_M(0, 0), C_M(0, 1), C_M(0, 2), C_M(0, 3), C_M(1, 0), C_M(1, 1), C_M(1, 2), C_M(1, 3),
    C_M(2, 0), C_M(2, 1), C_M(2, 2), C_M(2, 3), C_M(3, 0), C_M(3, 1), C_M(3, 2), C_M(3, 3),
    C_B("add_matrix_projection", 0, 1, add_matrix_projection),
    C_P(0, 0), C_P(0, 1), C_P(0, 2), C_P(0, 3), C_P(1, 0), C_P(1, 1), C_P(1, 2), C_P(1, 3),
    C_P(2, 0), C_P(2, 1), C_P(2, 2), C_P(2, 3), C_P(3, 0), C_P(3, 1), C_P(3, 2), C_P(3, 3),
    C_GROUP(CLOSED, "Intersection...", 8),
    C_B("intersection_compute", 0, 1, intersection_compute),
    C_F("plane_z", 0, 1, plane_z),
    C_OUT("target_on_plane_x", target_on_plane[0]),
    C_OUT("target_on_plane_y", target_on_plane[1]),
    C_OUT("target_on_plane_z", target_on_plane[2]),
    C_B("angle_compute", 0, 1, angle_compute),
    C_OUT("angle_hori", angle_hori),
    C_OUT("angle_vert", angle_vert),
    C_GROUP(CLOSED, "UI Trig...", 10),
    C_B("trig_align_x", 0, 1, trig[0]),
    C_B("trig_align_x_minus", 0, 1, trig[1]),
    C_B("trig_align_y", 0, 1, trig[2]),
    C_B("trig_align_y_minus", 0, 1, trig[3]),
    C_B("trig_align_z", 0, 1, trig[4]),
    C_B("trig_align_z_minus", 0, 1, trig[5]),
    C_B("trig_reset_sca", 0, 1, trig[6]),
    C_B("trig_reset_rot", 0, 1, trig[7]),
    C_B("trig_reset_tra", 0, 1, trig[8]),
    C_B("trig_reset", 0, 1, trig[9]),
    C_GROUP(CLOSED, "Misc...", 3),
    C_OUT("ortho_size_x", ortho_size_x),
    C_OUT("ortho_size_y", ortho_size_y),
    C_B("overlap_active", 1, 0, overlap_active),
    C_GROUP(CLOSED, "Net...", 3),
    {param_type::Symbolic_zero, "net_channel", 0, 1, 0, 128, no_names, NODE_AT(net_channel)},
    C_F("frustum_offset_x", 0, 1, frustum_offset_x),
    C_F("frustum_offset_y", 0, 1, frustum_offset_y),
    C_GROUP(CLOSED, "Global...", 2),
    C_SHARED("rotation_step", rotation_step),
    C_SHARED("translation_step", translation_step),
};
// Checks the total only. The counts inside the groups, the row order and the length of the
// exchanged run must be kept right by hand.
static_assert(std::size(camera_rows) == c_quorvelcam::PARAM_NB);

// The row of a name (-1 when none).
INT32 row_of(C_PCHAR name)
{
    // The match is exact, case and trailing dots included, and group titles are found the same way
    // as values: "Orbiting Details..." gives 34.
    for (size_t i = 0; i < std::size(camera_rows); ++i)
        if (std::strcmp(camera_rows[i].name, name) == 0)
            return static_cast<INT32>(i);
    // mark() accepts this result and does nothing, but the direct get_param() calls in
    // param_update_flags() don't test it, so the names they use must exist in the table.
    return -1;
}

// Changes the one flag bit in either direction and leaves the row's other flags alone, so it can
// be repeated after each change of a switch.
void mark(c_params& params, INT32 row, bool unused)
{
    // Also absorbs the -1 of row_of(), so a name that is not in the table is passed over silently.
    if (row < 0 || row >= params.nb)
        return;
    c_param* p = params.get_param(row);
    if (unused)
        p->flags |= PARAM_UNAVAILABLE;
    else
        p->flags &= ~PARAM_UNAVAILABLE;
}

// Puts all the named rows in the same state. A row renamed in the table must be renamed in these
// lists too, or its flag is no longer updated.
void mark_names(c_params& params, std::initializer_list<C_PCHAR> names, bool unused)
{
    for (C_PCHAR n : names)
        mark(params, row_of(n), unused);
}

// The bytes a row takes in a network block: 4 for the four-byte kinds, 8
// for a double, nothing for a group or a name.
INT32 net_size_of(const node_row<cam>& r)
{
    // Groups end here. The name row does have an accessor and gets its 0 from the default case
    // below.
    if (r.at == nullptr)
        return 0;
    // The mask removes the extra type bits, so a locked float is still sized as a float.
    switch (r.type & PARAM_TYPE_MASK) {
    case param_type::Bool:
    case param_type::Int32:
    case param_type::UInt32:
    case param_type::Fp32:
    case param_type::Symbolic:
    case param_type::Symbolic_zero: return 4;
    case param_type::Double: return 8;
    default: return 0;
    }
}

}  // namespace

c_factory_base* c_quorvelcam::get_factory()
{
    // Built on the first call, which also obtains the parent class's factory first; later calls
    // return the same object.
    static c_factory<c_quorvelcam> factory("quorvelcam", c_obj_ui::get_factory(), "Camera", "cam", nullptr);
    return &factory;
}

c_quorvelcam::c_quorvelcam(c_factory_base* factory) : c_obj_ui(factory)
{
    // The rows have to exist before the flags can be set: param_update_flags() returns at once
    // while there are fewer than PARAM_NB of them.
    param_init_with(node_defs(camera_rows), PARAM_NB);
    param_update_flags();
    // The first live camera makes the buffer every camera writes (when a GL
    // context is there; else the first switch_to makes it).
    if (_factory && _factory->nb_obj == 1 && ubo == nullptr && qgl::is_loaded(qgl::entry::glGenBuffers))
        ubo = gl::ubo::create(sizeof(camera_block), true, nullptr, "quorvelcam static");
}

c_quorvelcam::~c_quorvelcam()
{
    if (c_obj_ui* owned = sub_viewport_obj.get()) {
        // The link is cleared before the delete, so it no longer refers to the viewport object
        // while that object is being destroyed.
        sub_viewport_obj = nullptr;
        delete owned;
    }
    // A count of 1 means this is the last camera, the counterpart of the constructor's test for
    // the first. While others remain, the shared buffer must stay.
    if (_factory && _factory->nb_obj <= 1 && ubo) {
        // Without the GL entry point only the C++ object is released. With it, the GL buffer has
        // to go first, while the object that knows it still exists.
        if (qgl::is_loaded(qgl::entry::glDeleteBuffers))
            ubo->delete_ogl();
        delete ubo;
        // The constructor makes a buffer only when this is null, so a camera created after the
        // last one was destroyed depends on the reset.
        ubo = nullptr;
    }
}

void c_quorvelcam::param_bind()
{
    // Each row's accessor gives the address of the value inside this camera, or the shared static
    // for the two "Global..." steps.
    node_bind(*this, camera_rows);
}

void c_quorvelcam::param_update_flags()
{
    // The get_param() calls at the end have no range check of their own, so nothing below may run
    // on an incomplete list.
    if (_params.nb < PARAM_NB)
        return;
    mark_names(_params, {"sub_viewport_left", "sub_viewport_right", "sub_viewport_bottom", "sub_viewport_top",
                         "sub_viewport_pixel"},
               !sub_viewport);
    // The pixel rows need both switches. With sub_viewport on and sub_viewport_pixel off, the four
    // fraction rows are in use and these four are not.
    mark_names(_params, {"sub_viewport_pixel_left", "sub_viewport_pixel_size_x", "sub_viewport_pixel_top",
                         "sub_viewport_pixel_size_y"},
               !sub_viewport || !sub_viewport_pixel);
    // The perspective and orthographic clip rows exclude each other; ortho_size is left in use in
    // both modes.
    mark_names(_params, {"focal", "clip_close_perspective", "clip_far_perspective"}, !perspective);
    mark_names(_params, {"clip_close_ortho", "clip_far_ortho"}, perspective);
    // The header and its 18 rows are marked together, rows 34 to 52. The 18 repeats the group's
    // count in the table and must change with it.
    const INT32 orbit = row_of("Orbiting Details...");
    for (INT32 r = orbit; r <= orbit + 18; r++)
        mark(_params, r, !orbiting);
    mark_names(_params, {"center_offset_x", "center_offset_y", "center_offset_z"}, !center_offset_use);
    mark_names(_params, {"tra_offset_x", "tra_offset_y", "tra_offset_z"}, !tra_offset_use);
    // The member can hold a number outside the row's limits, for instance from a network block.
    // For the caption, 5 or -1 falls back to 0, "RENDER"; the member itself keeps its value.
    const INT32 v = viewport < 0 || viewport > 4 ? 0 : viewport;
    viewport_caption.set(viewport_names[v]);
    _params.get_param(row_of("Viewport Stuff..."))->set_comment(viewport_caption.c_str());
    // The list opens the camera's own sub-viewport from its switch.
    _params.get_param(row_of("sub_viewport"))->attach_obj(sub_viewport_obj.get());
}

void c_quorvelcam::net_pack(std::vector<UINT8>& out)
{
    param_attach();
    // Discards whatever the caller's vector held and gives it the full block size, zero-filled,
    // before anything is written.
    out.assign(static_cast<size_t>(net_block_length()), 0);
    if (out.empty())
        return;
    // The writer is bounded by both the buffer size and the number of exchanged rows; the end it
    // returns sets the final length.
    const UINT8* end = write_to_mem(_params, out.data(), static_cast<INT64>(out.size()), PARAMS_MEM_NB);
    out.resize(static_cast<size_t>(end - out.data()));
}

// Summed from the table, so it follows a change of rows by itself. Of the 165 exchanged rows, 12
// are groups and one is a name; the other 152 are 148 of four bytes and 4 doubles, 592 + 32 = 624
// bytes.
INT32 c_quorvelcam::net_block_length()
{
    INT32 n = 0;
    for (INT32 i = 0; i < PARAMS_MEM_NB && i < static_cast<INT32>(std::size(camera_rows)); ++i)
        n += net_size_of(camera_rows[i]);
    return n;
}

bool c_quorvelcam::net_apply_bytes(const void* bytes, INT32 length)
{
    // The length must match exactly, neither shorter nor longer, and the test comes before any row
    // is written, so a refused block leaves the camera as it was.
    if (bytes == nullptr || length != net_block_length()) {
        print_error("%s() camera block of %d bytes refused, %d expected", "c_quorvelcam::net_apply", length,
                    net_block_length());
        return false;
    }
    param_attach();
    read_from_mem(_params, static_cast<const UINT8*>(bytes), length, PARAMS_MEM_NB);
    // The block may have changed switches such as perspective or orbiting, so the rows they govern
    // and the viewport caption have to be brought in line again.
    param_update_flags();
    return true;
}

bool c_quorvelcam::net_apply(const c_net_blk& blk)
{
    // The sender is checked before the data is looked at; net_apply_bytes() makes no such check,
    // so a caller using it directly must have done it.
    if (!net_peer_is_allowed(blk.hub, blk.sender.c_str())) {
        print_error("%s() camera block from %s refused", "c_quorvelcam::net_apply", blk.sender.c_str());
        return false;
    }
    // A null or wrongly sized payload is refused there, with its own message.
    return net_apply_bytes(blk.data, blk.len);
}
