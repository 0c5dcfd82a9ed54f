// The rotated faces module (bdd_face.h): its factory, built first, then its
// parameter table; the binding of the rows to the members; its update and
// the layouts of its faces.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_face.h"

#include <cmath>
#include <iterator>

#include "base/clock.h"
#include "bdd/bdd_rows.h"
#include "draw/draw_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_face::get_factory();

// A label's position is the value the row stores, and update and draw_multiple test that number: 0
// is the single face, 1 a line, 2 a grid, 3 a block. Reordering the labels would change what saved
// numbers mean.
const char* const bdd_dimension_labels[] = {"0D", "1D", "2D", "3D", nullptr};
// The three lock lists keep one order, because update runs a single switch over lock_u, lock_v and
// lock_axe: 0, 2 and 3 have their own case and 1 falls to the default.
const char* const lock_u_labels[] = {"SIZE", "CENTER", "SPACE_ABSOLUTE", "SPACE_RELATIVE", nullptr};
const char* const lock_v_labels[] = {"SIZE", "CENTER", "SPACE_ABSOLUTE", "SPACE_RELATIVE", nullptr};
const char* const lock_axe_labels[] = {"SIZE", "CENTER", "SPACE_ABSOLUTE", "SPACE_RELATIVE", nullptr};
// The stored value 0, 1 or 2 is used directly as an index into x, y, z: it is the axis the face is
// perpendicular to.
const char* const face_axe_labels[] = {"U", "V", "AXE", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define FACE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, Group, "Geo...", 13, 0, 0, 0, nullptr, KEPT) \
    ROW(&center_x, Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_y, Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center_z, Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&bdd_dimension, Symbolic, "bdd_dimension", 0, 1, 0, 3, bdd_dimension_labels, 0) \
    ROW(&bdd_nb_u, Int32, "bdd_nb_u", 1, 3, 0, I_MAX, nullptr, 0) \
    ROW(&bdd_nb_v, Int32, "bdd_nb_v", 1, 3, 0, I_MAX, nullptr, 0) \
    ROW(&bdd_nb_axe, Int32, "bdd_nb_axe", 1, 3, 0, I_MAX, nullptr, 0) \
    ROW(&lock_u, Symbolic, "lock_u", 0, 1, 0, 3, lock_u_labels, 0) \
    ROW(&lock_v, Symbolic, "lock_v", 0, 1, 0, 3, lock_v_labels, 0) \
    ROW(&lock_axe, Symbolic, "lock_axe", 0, 1, 0, 3, lock_axe_labels, 0) \
    ROW(&space_u, Fp32, "space_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&space_v, Fp32, "space_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&space_axe, Fp32, "space_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Face...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&face_axe, Symbolic, "face_axe", 0, 1, 0, 2, face_axe_labels, 0) \
    ROW(&face_image_ratio, Bool, "face_image_ratio", 1, 0, 0, 1, nullptr, 0) \
    ROW(&face_size_u, Fp32, "face_size_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_size_v, Fp32, "face_size_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_size_axe, Fp32, "face_size_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_size_factor, Fp32, "face_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_u, Fp32, "face_offset_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_v, Fp32, "face_offset_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_axe, Fp32, "face_offset_axe", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&face_offset_factor, Fp32, "face_offset_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Rotation...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&rotation_speed_x, Fp32, "rotation_speed_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_speed_y, Fp32, "rotation_speed_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_speed_z, Fp32, "rotation_speed_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_speed_factor, Fp32, "rotation_speed_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_origin_x, Fp32, "rotation_origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_origin_y, Fp32, "rotation_origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_origin_z, Fp32, "rotation_origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_offset_x, Fp32, "rotation_offset_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_offset_y, Fp32, "rotation_offset_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rotation_offset_z, Fp32, "rotation_offset_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_u, Fp32, "tex_offset_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_v, Fp32, "tex_offset_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_axe, Fp32, "tex_offset_axe", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tex_offset_factor, Fp32, "tex_offset_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0)

// FACE_ROWS is expanded twice, here for the definitions and in param_attach for the member
// addresses. One list serves both, so row i always describes the member at address i.
const c_param_def params[] = {FACE_ROWS(BDD_ROW_DEF)};
// PARAM_NB is passed as the length of both arrays, so a row added without raising it must not
// compile.
static_assert(std::size(params) == c_bdd_face::PARAM_NB, "one row per parameter");

}  // namespace

// The parent's factory is an argument of the static's constructor, so it is built before this one
// whichever of the two is asked for first.
c_factory_base* c_bdd_face::get_factory()
{
    static c_factory<c_bdd_face> factory("bdd_face", c_bdd_multiple::get_factory(), "Faces rotated", "face",
                                     "sub_menu=\"Old\";");
    return &factory;
}

c_bdd_face::c_bdd_face(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_face::~c_bdd_face() = default;

// Ties the rows to this instance's members. Without parameter data there is nothing to bind and
// the members keep their values.
void c_bdd_face::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Group rows have a null storage, so their entries only hold the place that keeps later rows
    // aligned with the table.
    void* const values[] = {FACE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

namespace {

// The two axes other than k: 0 gives (2, 1), 1 gives (2, 0), 2 gives (0, 1).
bool other_axes(INT32 k, INT32* a, INT32* b)
{
    switch (k) {
    case 0:
        *a = 2, *b = 1;
        return true;
    case 1:
        *a = 2, *b = 0;
        return true;
    case 2:
        *a = 0, *b = 1;
        return true;
    // The outputs are left untouched for any other k, so callers keep what they had: dirs stays 0,
    // 1, 2 in draw_multiple, and u_axis and v_axis stay as last set in update.
    default:
        return false;
    }
}

// Pushes GL's stack and GOL's together; pop_modelview must follow once for each call so that both
// return to the same depth. glPushMatrix works on the current matrix mode, which is how draw_face
// also uses this pair for the texture matrix.
void push_modelview()
{
    qgl::glPushMatrix();
    GOL::push_matrix();
}

void pop_modelview()
{
    qgl::glPopMatrix();
    GOL::pop_matrix();
}

}  // namespace

FLOAT32 c_bdd_face::position_at(INT32 i, INT32 n, FLOAT32 s, bool centre_single)
{
    // Handled apart because n - 1 would be a division by zero for a single face.
    if (n <= 1)
        return centre_single ? 0.f : -s / 2;
    // The first face lies at -s / 2 and the last at s / 2: n = 3 and s = 4 give -2, 0 and 2.
    return -s / 2 + static_cast<FLOAT32>(i) * s / static_cast<FLOAT32>(n - 1);
}

// Derives from the rows the members that draw_multiple and its helpers read, so it has to run
// before a draw for changed rows to show. The order matters inside too: the model's sizes come
// first, then eff_size, since both the offsets and the spans are computed from it.
void c_bdd_face::update()
{
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
    // Without a model service the three sizes stay 1, and the spans start from that.
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, size);
    for (int d = 0; d < 3; d++)
        span[d] = size[d];
    eff_size[2] = face_size_factor * face_size_axe;
    const c_img_2d* image = nullptr;
    if (face_image_ratio && bind_img_global.bank_2d)
        image = bind_img_global.bank_2d->img_at(-1);
    // The test on the sizes keeps the division by the longer side away from zero; an image without
    // pixels is treated as no image.
    if (image && image->width > 0 && image->height > 0) {
        const FLOAT32 w = static_cast<FLOAT32>(image->width), h = static_cast<FLOAT32>(image->height);
        // Scales the longer side to face_size_factor and keeps the proportions. A 200 x 100 image
        // with factor 2 gives k = 0.01, so the sizes are 2 * face_size_u and 1 * face_size_v.
        const FLOAT32 k = face_size_factor / (w > h ? w : h);
        eff_size[0] = w * face_size_u * k;
        eff_size[1] = h * face_size_v * k;
    } else {
        eff_size[0] = face_size_factor * face_size_u;
        eff_size[1] = face_size_factor * face_size_v;
    }
    other_axes(face_axe, &u_axis, &v_axis);
    // The half makes offsets count in half faces: size 4, offset 1 and factor 1 move the face by
    // 2, which puts its edge on the turning point.
    const FLOAT32 f = 0.5f * face_offset_factor;
    // face_axe indexes the array, so a value outside 0 to 2 leaves the previous offsets.
    if (face_axe >= 0 && face_axe <= 2) {
        offset[u_axis] = eff_size[0] * face_offset_u * f;
        offset[v_axis] = eff_size[1] * face_offset_v * f;
        offset[face_axe] = eff_size[2] * face_offset_axe * f;
    }
    // The face count, in floating point: the product of three counts of up
    // to 2^31 each fits no integer.
    FLOAT64 n = 0;
    // Dimension 0 matches no branch and leaves n at 0, which the step computation below tests.
    if (bdd_dimension == 1)
        n = bdd_nb_axe;
    else if (bdd_dimension == 2)
        n = static_cast<FLOAT64>(bdd_nb_u) * bdd_nb_v;
    else if (bdd_dimension == 3)
        n = static_cast<FLOAT64>(bdd_nb_u) * bdd_nb_v * bdd_nb_axe;
    const FLOAT32 rotation_offset[3] = {rotation_offset_x, rotation_offset_y, rotation_offset_z};
    // Spreads the row's offset over all the faces. An offset of 1 turn over 4 faces gives steps of
    // 0.25, so the faces start at 0, 0.25, 0.5 and 0.75 turn.
    for (int k = 0; k < 3; k++)
        rotation_step[k] = n == 0 ? 0.f : static_cast<FLOAT32>(rotation_offset[k] / n);
    const INT32 nb[3] = {bdd_nb_u, bdd_nb_v, bdd_nb_axe};
    const INT32 lock[3] = {lock_u, lock_v, lock_axe};
    const FLOAT32 space[3] = {space_u, space_v, space_axe};
    for (int d = 0; d < 3; d++) {
        // Sizes may be negative, which mirrors the face; the spacing needs the length alone.
        const FLOAT32 L = std::fabs(eff_size[d]);
        switch (lock[d]) {
        case 0:  // "SIZE"
            // Pulls the outer centres in by half a face at each end, so the outer edges meet the
            // model's. Span 10 and faces of 2 give 8: centres from -4 to 4, edges at -5 and 5.
            span[d] -= L;
            break;
        case 2:  // "SPACE_ABSOLUTE"
            // The gap is a distance: 3 faces of 2 with space 1 give 2 * 3 = 6, so the centres are
            // 3 apart.
            span[d] = static_cast<FLOAT32>(nb[d] - 1) * (L + space[d]);
            break;
        case 3:  // "SPACE_RELATIVE"
            // The gap is a fraction of the face: 3 faces of 2 with space 0.5 give 2 * 2 * 1.5 = 6,
            // a gap of 1.
            span[d] = static_cast<FLOAT32>(nb[d] - 1) * L * (1 + space[d]);
            break;
        default:  // "CENTER" and others: the model's size
            break;
        }
    }
    // The single face's corner normals are its face normal.
    for (auto& c : corner_normals) {
        c[0] = c[1] = c[2] = 0;
        // One negative size mirrors the face and reverses its winding, so the normal flips with
        // it; two negative sizes cancel out.
        if (face_axe >= 0 && face_axe <= 2)
            c[face_axe] = eff_size[0] * eff_size[1] >= 0 ? 1.f : -1.f;
    }
}

// Draws one copy at p with the angles in turns. p is overwritten when a deform applies, so the
// caller must build a fresh p for each copy.
void c_bdd_face::draw_face(FLOAT32* p, const INT32* dirs, bool block, const FLOAT32* angle)
{
    c_tex_anim* anim = c_tex_anim::current;
    if (anim && anim->_active) {
        // The phase moves on with each copy and not once per draw, so copies of one layout can
        // show different images. The image has to be loaded before the shape is drawn.
        anim->phase += anim->several_step;
        const INT32 frame = anim->frame_at(anim->phase);
        if (bind_img_global.bank_2d)
            bind_img_global.bank_2d->load_data_and_move_to_gpu(frame);
        if (bdd_layer_service.apply_tex_params_2d)
            bdd_layer_service.apply_tex_params_2d();
    }
    // A block also shifts the texture matrix, so that matrix is saved first. The mode then goes
    // back to modelview, because the push and the transforms that follow act on the current mode.
    if (block) {
        GOL::set_matrix_mode_texture();
        push_modelview();
        GOL::set_matrix_mode_modelview();
    }
    push_modelview();
    FLOAT32 q[3];
    if (bdd_layer_service.deform && bdd_layer_service.deform(q, p, 1))
        for (int k = 0; k < 3; k++)
            p[k] = q[k];
    if (block) {
        GOL::set_matrix_mode_texture();
        // Uses the position after the deform, taken along the layout's directions and not x, y, z,
        // so that each factor of tex_scale meets its own direction.
        GOL::translatef(p[dirs[0]] * tex_scale[0], p[dirs[1]] * tex_scale[1], p[dirs[2]] * tex_scale[2]);
        GOL::set_matrix_mode_modelview();
    }
    // GL applies the last transform to the vertices first: the shape is moved by offset, turned
    // about z, y and x, then carried to p. The face therefore turns about p, and a non-zero offset
    // makes it swing around that point.
    GOL::translatef(p[0], p[1], p[2]);
    // Angles are in turns and rotatef takes degrees: 0.25 becomes 90.
    if (angle[0] != 0)
        GOL::rotatef(angle[0] * 360.f, 1, 0, 0);
    if (angle[1] != 0)
        GOL::rotatef(angle[1] * 360.f, 0, 1, 0);
    if (angle[2] != 0)
        GOL::rotatef(angle[2] * 360.f, 0, 0, 1);
    GOL::translatef(offset[0], offset[1], offset[2]);
    if (display_list != 0) {
        qgl::glCallList(display_list);
    } else {
        // No list of the instance: the node draws it here.
        const bdd_multiple_services& m = bdd_multiple_service;
        if (void* node = m.node ? m.node() : nullptr; node && m.instance_sized)
            m.instance_sized(node, eff_size, face_axe);
    }
    // Undoes the texture push in its own mode, then returns to modelview so that the last pop
    // takes the matching matrix.
    if (block) {
        GOL::set_matrix_mode_texture();
        pop_modelview();
        GOL::set_matrix_mode_modelview();
    }
    pop_modelview();
}

void c_bdd_face::draw_single_face()
{
    GOL::translatef(offset[0], offset[1], offset[2]);
    // The corners and the in-plane axes have a meaning only for face_axe 0 to 2.
    if (face_axe < 0 || face_axe > 2)
        return;
    const bdd_layer_services& l = bdd_layer_service;
    if (l.wants_normals && l.wants_normals())
        qgl::glNormal3fv(corner_normals[0]);
    // For face_axe 0 the in-plane axes are z then y, whose cross product is -x; the other two
    // cases give +y and +z. Negating a here keeps the corners' winding in agreement with the
    // normal that update computed.
    const FLOAT32 a = face_axe == 0 ? -eff_size[0] : eff_size[0];
    const FLOAT32 b = eff_size[1];
    const FLOAT32 centre[3] = {center_x, center_y, center_z};
    // Strip order: two corners on the -u side, then two on the +u side, so the two triangles share
    // the diagonal.
    static const FLOAT32 signs[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    const bool uv = l.tex_implicit && l.tex_implicit();
    // Implicit texture coordinates win over per-corner normals; the normal set before the strip
    // then holds for all four corners.
    const bool gouraud = !uv && l.gouraud && l.gouraud();
    FLOAT32 t[8];
    if (uv)
        draw_corners_current(t);
    qgl::glBegin(l.primitive ? l.primitive() : GL_TRIANGLE_STRIP);
    for (int k = 0; k < 4; k++) {
        FLOAT32 v[3] = {0, 0, 0};
        v[u_axis] = centre[u_axis] + signs[k][0] * a / 2;
        v[v_axis] = centre[v_axis] + signs[k][1] * b / 2;
        // Coordinates or normal must be set before glVertex3fv, which takes the current attributes
        // with the vertex. t is read as four (u, v) pairs in the order of signs.
        if (uv)
            GOL::tex_coord_2fv(t + 2 * k);
        else if (gouraud)
            qgl::glNormal3fv(corner_normals[k]);
        qgl::glVertex3fv(v);
    }
    qgl::glEnd();
}

// Lays out the faces from the values update derived. The display list, the directions and the
// starting angles are settled once, then each copy advances the angles by one step.
void c_bdd_face::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    FLOAT32 su = 1, sv = 1;
    if (bdd_layer_service.tex_extent)
        bdd_layer_service.tex_extent(&su, &sv);
    tex_scale[0] = tex_offset_factor * tex_offset_u * su;
    tex_scale[1] = tex_offset_factor * tex_offset_v * sv;
    tex_scale[2] = tex_offset_factor * tex_offset_axe;
    // Asked for before the loops so that the copies can share one list; the single face sends its
    // own vertices instead.
    if (bdd_dimension > 0 && bdd_dimension <= 3)
        make_display_list_sized(this, eff_size, face_axe);
    // The layout's directions: u, v, then the model axis.
    INT32 axis = 2;
    FLOAT32 unused[3];
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, unused);
    INT32 dirs[3] = {0, 1, 2};
    // A model axis of 0 gives the directions z, y, x. An axis outside 0 to 2 keeps x, y, z.
    if (other_axes(axis, &dirs[0], &dirs[1]))
        dirs[2] = axis;
    const FLOAT32 time = static_cast<FLOAT32>(clock_time * rotation_speed_factor);
    // Starting angles in turns: origin 0.25, speed 0.5 and time 3 give 1.75.
    FLOAT32 angle[3] = {rotation_origin_x + rotation_speed_x * time, rotation_origin_y + rotation_speed_y * time,
                        rotation_origin_z + rotation_speed_z * time};
    // Called after each copy, so copy number c in loop order is turned by c steps beyond the
    // first.
    auto next = [&] {
        for (int k = 0; k < 3; k++)
            angle[k] += rotation_step[k];
    };
    const FLOAT32 centre[3] = {center_x, center_y, center_z};
    auto publish = [&](INT32 u, INT32 v, INT32 w) {
        if (m.set_grid)
            m.set_grid(node, bdd_multiple_grid_uvw(u, v, w));
    };
    // The copies the loops below make, bounded as a grid's points are.
    FLOAT64 copies = 1;
    // Dimension 0 keeps the count of 1. The test comes before any loop, so a refused layout draws
    // nothing at all.
    if (bdd_dimension == 1)
        copies = bdd_nb_axe;
    else if (bdd_dimension == 2)
        copies = static_cast<FLOAT64>(bdd_nb_u) * bdd_nb_v;
    else if (bdd_dimension == 3)
        copies = static_cast<FLOAT64>(bdd_nb_u) * bdd_nb_v * bdd_nb_axe;
    if (!bdd_copies_fit(copies, "c_bdd_face::draw_multiple", "copies of the face"))
        return;
    switch (bdd_dimension) {
    case 0:
        publish(1, 1, 1);
        draw_single_face();
        break;
    case 1:
        publish(bdd_nb_axe, 1, 1);
        for (INT32 i = 0; i < bdd_nb_axe; i++) {
            FLOAT32 p[3] = {centre[0], centre[1], centre[2]};
            // The line runs along the model axis. With false, a single face stands at the start of
            // the span, -span / 2; under the two SPACE locks that span is 0, so it stands at the
            // centre.
            p[dirs[2]] += position_at(i, bdd_nb_axe, span[2], false);
            draw_face(p, dirs, false, angle);
            next();
        }
        break;
    case 2:
        publish(bdd_nb_u, bdd_nb_v, 1);
        // u runs fastest, which also fixes the order of the rotation steps: with 3 faces along u,
        // the first face of the second row has 3 steps.
        for (INT32 j = 0; j < bdd_nb_v; j++)
            for (INT32 i = 0; i < bdd_nb_u; i++) {
                FLOAT32 p[3] = {centre[0], centre[1], centre[2]};
                p[dirs[0]] += position_at(i, bdd_nb_u, span[0], false);
                p[dirs[1]] += position_at(j, bdd_nb_v, span[1], false);
                draw_face(p, dirs, false, angle);
                next();
            }
        break;
    case 3:
        publish(bdd_nb_u, bdd_nb_v, bdd_nb_axe);
        for (INT32 w = 0; w < bdd_nb_axe; w++)
            for (INT32 j = 0; j < bdd_nb_v; j++)
                for (INT32 i = 0; i < bdd_nb_u; i++) {
                    FLOAT32 p[3] = {centre[0], centre[1], centre[2]};
                    // Unlike the line and the grid, a block centres a direction that has only one
                    // face, so a 1 x 1 x 1 block sits exactly on the centre.
                    p[dirs[0]] += position_at(i, bdd_nb_u, span[0], true);
                    p[dirs[1]] += position_at(j, bdd_nb_v, span[1], true);
                    p[dirs[2]] += position_at(w, bdd_nb_axe, span[2], true);
                    draw_face(p, dirs, true, angle);
                    next();
                }
        break;
    default:
        break;
    }
}
