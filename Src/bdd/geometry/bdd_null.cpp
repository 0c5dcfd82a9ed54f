// The null marker module (bdd_null.h): its factory, built first, then its
// parameter table; the binding of the rows to the members; its update and
// draws, and the labelled marker it shares with the line module.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_null.h"

#include <cmath>
#include <iterator>

#include "bdd/bdd_rows.h"
#include "bdd/bdd_multiple.h"
#include "draw/grid.h"
#include "draw/text.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_null::get_factory();

// The row limits dim to 2 .. 3; the first two labels keep "2D" and "3D" at positions 2 and 3.
const char* const dim_labels[] = {"0D", "1D", "2D", "3D", nullptr};
// The order must follow marker_label, since draw_marker switches on the number of the chosen
// entry.
const char* const draw_text_labels[] = {"No", "X", "Y", "Z", "Billboard", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define NULL_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin[0], Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[1], Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin[2], Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dim, Symbolic, "dim", 2, 3, 2, 3, dim_labels, 0) \
    ROW(&draw_text, Symbolic, "draw_text", 1, 0, 0, 4, draw_text_labels, 0) \
    ROW(&text, String, "text", 0, 0, 0, 0, nullptr, 0)

const c_param_def params[] = {NULL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_null::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_null::get_factory()
{
    static c_factory<c_bdd_null> factory("bdd_null", c_bdd_multiple::get_factory(), "Null", "null",
                                     "sub_menu=\"Helper\";");
    return &factory;
}

c_bdd_null::c_bdd_null(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    // The text starts empty whatever its row gives.
    text.clear();
}

c_bdd_null::~c_bdd_null() = default;

void c_bdd_null::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {NULL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_null::update()
{
    // The service fills in an axis as well, which is dropped here because draw_marker asks for it
    // again. Without a service scale keeps its last values, at first 1, 1, 1.
    INT32 axis = 2;
    if (bdd_layer_service.model)
        bdd_layer_service.model(&axis, scale);
}

void c_bdd_null::draw_single()
{
    // Any dim other than 3 gives the two-axis cross.
    draw_marker(origin, scale, dim == 3, draw_text, text);
}

void c_bdd_null::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    // The grid of a single copy is given before the instance is drawn. Each service pointer is
    // tested on its own, as any of them may be unset.
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_uvw(1, 1, 1));
    if (m.draw_instance)
        m.draw_instance(node, origin);
}

FLOAT32* c_bdd_null::get_point_pt(INT32)
{
    // This is the member itself and not a copy, so a write through the pointer moves the marker at
    // the next draw.
    return origin;
}

// ------------------------------------------------------------ marker

void marker_billboard_turns(const FLOAT32* d, FLOAT32* yaw, FLOAT32* pitch)
{
    // e is the height angle above the horizontal plane and h the heading from +Z towards +X. For d
    // = (1, 0, 0) h is a quarter turn, so yaw is 0.25 + 0.25 = 0.5 and pitch 0; for d = (0, 1, 0)
    // yaw is 0.25 and pitch -0.25. A zero d is allowed, as atan2(0, 0) gives 0.
    const FLOAT32 e = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
    const FLOAT32 h = std::atan2(d[0], d[2]);
    constexpr double TWO_PI = 6.283185307179586476925286766559;
    *yaw = static_cast<FLOAT32>(static_cast<double>(h) / TWO_PI + 0.25);
    *pitch = static_cast<FLOAT32>(-static_cast<double>(e) / TWO_PI);
}

namespace {

// GL's stack and the GOL one must move together; a push on one alone would leave them at different
// depths after pop.
void push()
{
    qgl::glPushMatrix();
    GOL::push_matrix();
}

void pop()
{
    qgl::glPopMatrix();
    GOL::pop_matrix();
}

void orient_billboard(const FLOAT32* point)
{
    GOL::translatef(point[0], point[1], point[2]);
    FLOAT32 d[3] = {point[0], point[1], point[2]};
    const bdd_layer_services& l = bdd_layer_service;
    // When the layer starts from identity, or no eye is to be had, d stays the point itself, which
    // amounts to an eye at the origin.
    const bool from_identity = l.layer_from_identity && l.layer_from_identity();
    FLOAT32 eye[3];
    if (!from_identity && l.eye && l.eye(eye))
        for (int k = 0; k < 3; ++k)
            d[k] -= eye[k];
    FLOAT32 yaw, pitch;
    marker_billboard_turns(d, &yaw, &pitch);
    if (yaw != 0)
        GOL::rotatef(yaw * 360.f, 0, 1, 0);
    if (pitch != 0)
        GOL::rotatef(pitch * 360.f, 0, 0, 1);
    // This last quarter turn completes the yaw. For a marker straight along +Z from the eye, yaw
    // gives 90 degrees and this 90 more, so text that faced +Z now faces -Z, back to the eye.
    GOL::rotatef(90.f, 0, 1, 0);
}

}  // namespace

void draw_marker(const FLOAT32* point, const FLOAT32* size, bool three_axes, INT32 mode, const o_str& text)
{
    push();
    // Translating before scaling keeps size off the position: it stretches the cross and not the
    // distance to the point.
    GOL::translatef(point[0], point[1], point[2]);
    GOL::scalef(size[0], size[1], size[2]);
    if (three_axes) {
        draw_cross_3d(1);
    } else {
        // Axis 2 holds when no model service is set. The sizes it returns are ignored, since the
        // caller passed its own.
        INT32 axis = 2;
        FLOAT32 unused[3];
        if (bdd_layer_service.model)
            bdd_layer_service.model(&axis, unused);
        draw_cross_2d(1, axis);
    }
    if (mode != MARKER_NO) {
        GOL::scalef(0.1f, 0.1f, 0.1f);
        text_begin(0);
        switch (mode) {
        case MARKER_X:
            // A quarter turn about Y carries the text's facing from +Z to +X.
            GOL::rotatef(90.f, 0, 1, 0);
            break;
        case MARKER_Y:
            // The turn about X makes the text face +Y; the one about Z only spins it in its own
            // plane, so that it reads along +Z.
            GOL::rotatef(-90.f, 1, 0, 0);
            GOL::rotatef(-90.f, 0, 0, 1);
            break;
        case MARKER_BILLBOARD:
            orient_billboard(point);
            break;
        // MARKER_Z needs no turn, as unturned text already faces +Z; an unknown mode is drawn the
        // same way.
        default:
            break;
        }
        text_print(text.len == 0 ? "Null" : text.c_str());
        text_end();
    }
    // There is no return between push and here, so the stacks are left balanced on each path.
    pop();
}
