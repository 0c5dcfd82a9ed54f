#pragma once
// The GL layer's own copy of the state that drawing code changes most: the
// shadow matrices of the fixed-function pipeline with one shadow stack per
// matrix mode, the viewport shadow, the 2D orthographic set-up, the
// inversion of the work matrix, the attribute stack (at most 32 levels of
// restore actions, run backwards on pop), the setters that it records, and
// the scratch arrays of 2, 3 and 4 floats of the script drawing functions.
// View thread only, with the GL context current.
#include "base/types.h"
#include "object/obj.h"

namespace GOL {

struct program_state;

// --- matrices (16 floats each, GL's column-major order)

enum : INT32 {
    MATRIX_MODE_MODELVIEW = 0,
    MATRIX_MODE_PROJECTION = 1,
    MATRIX_MODE_TEXTURE = 2,
};

extern FLOAT32 matrix_modelview[16];
extern FLOAT32 matrix_projection[16];
extern FLOAT32 matrix_texture[16];
// The current mode, and its shadow matrix.
extern INT32 matrix_mode_cur;
extern FLOAT32* matrix_cur;

// "ModelView", "Projection", "Texture", else "Undefined".
C_PCHAR get_matrix_mode_name(INT32 mode);
// glMatrixMode, and the current mode, matrix and stack set to match.
void set_matrix_mode_modelview();
void set_matrix_mode_projection();
void set_matrix_mode_texture();
// A copy of the current matrix onto the current stack (callers pair it with
// glPushMatrix).
void push_matrix();
// The matrix at the top of the current stack; null when it is empty.
const FLOAT32* top_matrix();
// The top of the current stack back into the current matrix (callers pair
// it with glPopMatrix); an empty stack prints its line and changes nothing.
void pop_matrix();
// Depth of the current stack.
INT32 matrix_stack_depth();
// glPushMatrix with push_matrix, except when GL's stack of the current mode
// is already at its depth limit: GL still gets the call (and records its
// overflow) but the shadow stack is left alone, so it stays GL's.
void push_matrix_gl();
// glPopMatrix, then pop_matrix.
void pop_matrix_gl();
// glLoadIdentity and the current shadow matrix made the identity.
void load_identity();
// The debug_break line of a pop on an empty stack.
void print_matrix_stack_empty();

// Projection: an orthographic view of width x height with margins, depth
// -15 to 15; model-view: identity. The short forms have no margins, and
// (100, 100, 6.25, 6.25).
void set_ortho_2d(FLOAT32 width, FLOAT32 height, FLOAT32 margin_x, FLOAT32 margin_y);
void set_ortho_2d(FLOAT32 width, FLOAT32 height);
void set_ortho_2d();

// glViewport unless all four equal the shadow (the rectangle given last;
// -1 for all four at start).
extern INT32 viewport_shadow[4];
void set_viewport(INT32 x, INT32 y, INT32 width, INT32 height);

// The work matrix of the tracking code, and its inversions. Each inversion
// works in place on the matrix given (the work matrix by default).
extern FLOAT32 work_matrix[16];
// Full inverse by cofactors; the identity when |determinant| <= 1e-5.
void invert_matrix4(FLOAT32* matrix = work_matrix);
// Inverse of the upper-left 3x3 part, translation = -(that inverse x old
// translation); the bottom row stays.
void invert_affine(FLOAT32* matrix = work_matrix);
// invert_affine when the bottom row is exactly 0, 0, 0, 1, else invert_matrix4.
void invert_auto(FLOAT32* matrix = work_matrix);
// Determinant of a 3x3 matrix of nine floats (triple product of its rows).
FLOAT32 det3(const FLOAT32* m);
// In-place inverse of a 3x3 matrix; the identity when |determinant| <= 1e-5.
void mat3_invert(FLOAT32* m);

// --- the setters that the attribute stack records, with their shadows. The
// lighting, line-width and point-size shadows are those of the layer's
// state cache (gol/core/gol_start.h); the colour shadow is kept here.

extern FLOAT32 color_shadow[4];
// When the lighting shadow is off and light_allow is on: glEnable(GL_LIGHTING).
void enable_lighting();
// When the lighting shadow is on: glDisable(GL_LIGHTING).
void disable_lighting();
// glColorMaterial(face, mode) when the pair differs from its shadow, then
// GL_COLOR_MATERIAL on when its shadow is off. Just before the enable the
// tracked material is given the current GL colour: some drivers start
// tracking only at the next colour change, which the colour shadows skip
// when GL already has the colour, so the values of an earlier glMaterial
// would stay (a lit white box drawn black).
void enable_color_material(UINT32 face, UINT32 mode);
// When the colour-material shadow is on: glDisable(GL_COLOR_MATERIAL).
void disable_color_material();
// glShadeModel when the mode differs from the shadow.
void set_shade_model(UINT32 mode);
// Width 0.0001 for a value <= 0; glLineWidth when it differs from the shadow.
void set_line_width(FLOAT32 width);
// The same with glPointSize.
void set_point_size(FLOAT32 size);
// glColor4fv when any component differs from the shadow.
void set_color(FLOAT32 red, FLOAT32 green, FLOAT32 blue, FLOAT32 alpha);
// (red, green, blue, 1) against the shadow, exactly: when any component
// differs the shadow takes it and glColor3fv(red, green, blue) is sent.
void set_color_opaque(FLOAT32 red, FLOAT32 green, FLOAT32 blue);
// The script colour senders: a channel differs only by an ordered
// comparison (a NaN never sends). The rgb form stands for (r, g, b, 1) and
// sends glColor3fv, the rgba form glColor4fv; the shadow takes the colour.
void send_color_rgb(FLOAT32 red, FLOAT32 green, FLOAT32 blue);
void send_color_rgba(FLOAT32 red, FLOAT32 green, FLOAT32 blue, FLOAT32 alpha);
// The colour logic operation: on when logic_op_allow is on and the layer's
// record says off; off only when the record says on.
void logic_op_enable();
void logic_op_disable();

// --- the attribute stack

class c_attrib_stack {
public:
    static constexpr INT32 LEVEL_NB = 32;
    // A restore action, called with its 1-based position in the level. It
    // takes its own argument words back with take_arg / take_arg_int.
    typedef void (*restore_fn)(INT32 position);

    // Opens a level and records the state that it changes (texturing,
    // lighting, line width, point size, colour, shading program).
    static void push();
    // Restores the program, then runs the level's actions last first.
    static void pop();

    // Recording in the current level: argument words first, then the action.
    // Nothing is recorded while no level is open.
    static void add_arg(FLOAT32 value);
    static void add_arg_int(INT32 value);
    static void add_action(restore_fn action);
    // An action's arguments, last appended first (0 when none is left).
    static FLOAT32 take_arg();
    static INT32 take_arg_int();

    // A program that goes away: the program slot of the stack and the
    // current program no longer name it.
    static void forget_program(program_state* program);

    // -1 when empty.
    static INT32 get_level_index();
    // Entries in the current level (0 when none is open).
    static INT32 get_level_count();

    // The links to the render side, set by their owners: the clearing of the
    // current texturing node (null: nothing to clear), and the view camera's
    // normal vector, sent as the current normal by each push.
    static void (*clear_texturing)();
    static const FLOAT32* normal;
};

// --- scratch arrays of 2-, 3- and 4-float elements

template <int N>
class c_attrib : public c_obj {
public:
    FLOAT32* data = nullptr;  // capacity x N floats
    INT32 capacity = 0;       // in elements

    // Starts with `elements` elements (none for 0).
    explicit c_attrib(INT32 elements = 0);
    ~c_attrib() override;
    c_attrib(const c_attrib&) = delete;
    c_attrib& operator=(const c_attrib&) = delete;

    // Grows to at least `elements` elements; the data, or null (capacity 0)
    // when growing fails.
    FLOAT32* reserve(INT32 elements);
    void dealloc();

    static C_PCHAR alloc_tag();
    static C_PCHAR dealloc_tag();
};

// The process-wide arrays: one of 2, two of 3 and one of 4 floats, each with
// 64 elements from the start.
extern c_attrib<2> attrib_2;
extern c_attrib<3> attrib_3_a;
extern c_attrib<3> attrib_3_b;
extern c_attrib<4> attrib_4;

}  // namespace GOL
