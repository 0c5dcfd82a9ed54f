// Matrix shadows and stacks, the viewport shadow, the work-matrix
// inversions, the attribute stack and the scratch float arrays.
#include "gol/core/gol_stack.h"

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_texture.h"

namespace GOL {

namespace {

// Keeps copies of GL's fixed-function state on the program's side, so that matrices can be read
// without asking GL and repeated settings cost no call. The matrix functions work on whichever
// matrix, stack and mode were selected last, and the setters compare with a shadow before they
// call GL. c_attrib_stack builds on those setters: push records values and restore actions while
// it brings GL to a plain state, and pop replays them backwards. The shadows hold only as long as
// GL is changed through these functions. Apart from that, the inversions work in place on a
// caller's matrix, and the scratch arrays grow on demand.
const FLOAT32 identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

typedef std::array<FLOAT32, 16> matrix4;
// One stack per matrix mode, indexed by the MATRIX_MODE constants, which therefore have to stay 0
// to 2. Adding to the end of a deque does not move its elements, so a pointer from top_matrix
// survives later pushes until its own entry is popped.
std::deque<matrix4> matrix_stacks[3];
std::deque<matrix4>* matrix_stack_cur = &matrix_stacks[MATRIX_MODE_MODELVIEW];

void set_identity(FLOAT32* m)
{
    std::memcpy(m, identity, sizeof identity);
}

}  // namespace

// Stored column by column as GL does, so the translation sits in elements 12 to 14.
FLOAT32 matrix_modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
FLOAT32 matrix_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
FLOAT32 matrix_texture[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
INT32 matrix_mode_cur = MATRIX_MODE_MODELVIEW;
FLOAT32* matrix_cur = matrix_modelview;
// -1 at start: the first viewport given always reaches GL.
INT32 viewport_shadow[4] = {-1, -1, -1, -1};
FLOAT32 work_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// White and opaque is also GL's initial current colour, so the shadow agrees with a new context
// before any colour is set.
FLOAT32 color_shadow[4] = {1, 1, 1, 1};

// --- matrices

C_PCHAR get_matrix_mode_name(INT32 mode)
{
    switch (mode) {
    case MATRIX_MODE_MODELVIEW: return "ModelView";
    case MATRIX_MODE_PROJECTION: return "Projection";
    case MATRIX_MODE_TEXTURE: return "Texture";
    default: return "Undefined";
    }
}

namespace {

// The mode, the matrix pointer and the stack pointer must change together with GL's mode. If one
// lagged behind, a push would save one matrix on another mode's stack.
void set_matrix_mode(INT32 mode, GLenum gl_mode, FLOAT32* matrix)
{
    qgl::glMatrixMode(gl_mode);
    matrix_mode_cur = mode;
    matrix_cur = matrix;
    matrix_stack_cur = &matrix_stacks[mode];
}

}  // namespace

void set_matrix_mode_modelview()
{
    set_matrix_mode(MATRIX_MODE_MODELVIEW, GL_MODELVIEW, matrix_modelview);
}

void set_matrix_mode_projection()
{
    set_matrix_mode(MATRIX_MODE_PROJECTION, GL_PROJECTION, matrix_projection);
}

void set_matrix_mode_texture()
{
    set_matrix_mode(MATRIX_MODE_TEXTURE, GL_TEXTURE, matrix_texture);
}

// Saves the shadow only; GL's own stack is left alone. push_matrix_gl is the variant that moves
// both.
void push_matrix()
{
    matrix4 copy;
    std::memcpy(copy.data(), matrix_cur, sizeof(FLOAT32) * 16);
    matrix_stack_cur->push_back(copy);
}

// Gives null on an empty stack. The pointer leads into the stack itself, so it must not be used
// after the entry is popped.
const FLOAT32* top_matrix()
{
    if (matrix_stack_cur->empty())
        return nullptr;
    return matrix_stack_cur->back().data();
}

void print_matrix_stack_empty()
{
    debug_break("Matrix %s Stack Empty: can't Pop", get_matrix_mode_name(matrix_mode_cur));
}

// Copies the saved matrix back into the shadow without loading it into GL. An empty stack leaves
// the current matrix unchanged.
void pop_matrix()
{
    if (matrix_stack_cur->empty()) {
        print_matrix_stack_empty();
        return;
    }
    std::memcpy(matrix_cur, matrix_stack_cur->back().data(), sizeof(FLOAT32) * 16);
    matrix_stack_cur->pop_back();
}

// Pushes on GL's stack and on the shadow stack, keeping both at matching depths. The depth has to
// be read before glPushMatrix, as it tells whether that push can succeed.
void push_matrix_gl()
{
    static constexpr GLenum depth_names[3][2] = {
        {GL_MODELVIEW_STACK_DEPTH, GL_MAX_MODELVIEW_STACK_DEPTH},
        {GL_PROJECTION_STACK_DEPTH, GL_MAX_PROJECTION_STACK_DEPTH},
        {GL_TEXTURE_STACK_DEPTH, GL_MAX_TEXTURE_STACK_DEPTH},
    };
    bool full = false;
    if (matrix_mode_cur >= 0 && matrix_mode_cur < 3) {
        GLint depth = 0, depth_max = 0;
        qgl::glGetIntegerv(depth_names[matrix_mode_cur][0], &depth);
        qgl::glGetIntegerv(depth_names[matrix_mode_cur][1], &depth_max);
        // With a limit of 32 and a depth of 32, GL refuses the push and keeps its stack, so the
        // shadow must not grow either. A limit of 0 means that the query gave nothing, and the
        // stack is then taken as not full.
        full = depth_max > 0 && depth >= depth_max;
    }
    qgl::glPushMatrix();
    if (!full)
        push_matrix();
}

void pop_matrix_gl()
{
    qgl::glPopMatrix();
    pop_matrix();
}

void load_identity()
{
    qgl::glLoadIdentity();
    set_identity(matrix_cur);
}

INT32 matrix_stack_depth()
{
    return static_cast<INT32>(matrix_stack_cur->size());
}

// Sets the same projection in GL and in the shadow, then resets the modelview matrix and leaves it
// selected. Both projections start from identity: glOrtho multiplies the current matrix, and the
// shadow assigns only the entries that an orthographic matrix changes.
void set_ortho_2d(FLOAT32 width, FLOAT32 height, FLOAT32 margin_x, FLOAT32 margin_y)
{
    set_matrix_mode_projection();
    qgl::glLoadIdentity();
    set_identity(matrix_projection);
    const double left = -margin_x;
    const double right = (double)width + margin_x;
    const double bottom = -margin_y;
    const double top = (double)height + margin_y;
    const double z_near = -15;
    const double z_far = 15;
    qgl::glOrtho(left, right, bottom, top, z_near, z_far);
    FLOAT32* m = matrix_projection;
    // For a width of 100 and a margin of 6.25 the range runs from -6.25 to 106.25, so m[0] is 2 /
    // 112.5, about 0.0178, and m[12] is -100 / 112.5, about -0.889.
    m[0] = (FLOAT32)(2.0 / (right - left));
    m[5] = (FLOAT32)(2.0 / (top - bottom));
    m[10] = (FLOAT32)(-2.0 / (z_far - z_near));
    m[12] = (FLOAT32)(-(right + left) / (right - left));
    m[13] = (FLOAT32)(-(top + bottom) / (top - bottom));
    // The depth range of -15 to 15 is symmetric, so the depth offset is zero. Other planes would
    // need -(z_far + z_near) / (z_far - z_near) here.
    m[14] = 0;
    m[15] = 1;
    set_matrix_mode_modelview();
    qgl::glLoadIdentity();
    set_identity(matrix_modelview);
}

void set_ortho_2d(FLOAT32 width, FLOAT32 height)
{
    set_ortho_2d(width, height, 0, 0);
}

// Gives a 100 by 100 area whatever the window size, with a border of 6.25 units on each side.
void set_ortho_2d()
{
    set_ortho_2d(100, 100, 6.25f, 6.25f);
}

// Sends the rectangle only when one of its four values changes. A glViewport made elsewhere would
// leave the shadow stale, and a later request for the old rectangle would be dropped.
void set_viewport(INT32 x, INT32 y, INT32 width, INT32 height)
{
    if (viewport_shadow[0] == x && viewport_shadow[1] == y && viewport_shadow[2] == width &&
        viewport_shadow[3] == height)
        return;
    qgl::glViewport(x, y, width, height);
    viewport_shadow[0] = x;
    viewport_shadow[1] = y;
    viewport_shadow[2] = width;
    viewport_shadow[3] = height;
}

// --- work matrix

FLOAT32 det3(const FLOAT32* m)
{
    // Rows a, b, c: a . (b x c).
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Inverts in place by dividing the cofactors by the determinant. The layout does not matter, since
// the inverse of a transposed matrix is the transposed inverse. A determinant within 1e-5 of zero
// gives identity, and that includes small scales: 0.02 on each axis has determinant 0.000008 and
// becomes identity, while 0.05 gives 0.000125 and is inverted.
void mat3_invert(FLOAT32* m)
{
    FLOAT32 det = det3(m);
    if (std::fabs(det) <= 1e-5f) {
        static const FLOAT32 id3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(m, id3, sizeof id3);
        return;
    }
    FLOAT32 inv = 1.0f / det;
    // The results are collected apart because each one reads elements of m that an in-place write
    // would already have replaced.
    FLOAT32 r[9];
    r[0] = (m[4] * m[8] - m[5] * m[7]) * inv;
    r[1] = (m[2] * m[7] - m[1] * m[8]) * inv;
    r[2] = (m[1] * m[5] - m[2] * m[4]) * inv;
    r[3] = (m[5] * m[6] - m[3] * m[8]) * inv;
    r[4] = (m[0] * m[8] - m[2] * m[6]) * inv;
    r[5] = (m[2] * m[3] - m[0] * m[5]) * inv;
    r[6] = (m[3] * m[7] - m[4] * m[6]) * inv;
    r[7] = (m[1] * m[6] - m[0] * m[7]) * inv;
    r[8] = (m[0] * m[4] - m[1] * m[3]) * inv;
    std::memcpy(m, r, sizeof r);
}

// General inverse for matrices with a projective part. c receives the transposed cofactors, and m
// must stay intact until all sixteen are done.
void invert_matrix4(FLOAT32* m)
{
    FLOAT32 c[16];
    c[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    c[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    c[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    c[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    c[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    c[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    c[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    c[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    c[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    c[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    c[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    c[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    c[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    c[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    c[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    c[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along m[0] to m[3] with cofactors already computed, so the determinant costs four
    // products. Near zero the whole matrix becomes identity, translation included.
    FLOAT32 det = m[0] * c[0] + m[1] * c[4] + m[2] * c[8] + m[3] * c[12];
    if (std::fabs(det) <= 1e-5f) {
        set_identity(m);
        return;
    }
    FLOAT32 inv = 1.0f / det;
    for (int i = 0; i < 16; i++)
        m[i] = c[i] * inv;
}

// Inverts a matrix made of a 3x3 part and a translation. The inverse translation is the old one
// passed through the inverted 3x3 part and negated: a scale of 2 with translation (4, 0, 0)
// becomes a scale of 0.5 with translation (-2, 0, 0). Elements 3, 7, 11 and 15 are neither read
// nor written, so they must already be 0, 0, 0, 1. If the 3x3 part is singular, it becomes
// identity and the translation is just negated.
void invert_affine(FLOAT32* m)
{
    // The upper-left 3x3 part, column by column as the matrix stores it.
    FLOAT32 a[9];
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++)
            a[col * 3 + row] = m[col * 4 + row];
    mat3_invert(a);
    // Copied because each row of the result needs all three old values, while the last loop
    // overwrites them one at a time.
    const FLOAT32 t[3] = {m[12], m[13], m[14]};
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++)
            m[col * 4 + row] = a[col * 3 + row];
    for (int row = 0; row < 3; row++)
        m[12 + row] = -(a[row] * t[0] + a[3 + row] * t[1] + a[6 + row] * t[2]);
}

// The comparison is exact: a last element of 0.99999 already selects the general inverse. That
// route is slower but makes no assumption about those four elements.
void invert_auto(FLOAT32* m)
{
    if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1)
        invert_affine(m);
    else
        invert_matrix4(m);
}

// --- setters recorded by the attribute stack

void enable_lighting()
{
    // light_allow blocks only the switching on; disable_lighting still works when lighting is no
    // longer allowed.
    if (state_cache.lighting || !light_allow)
        return;
    qgl::glEnable(GL_LIGHTING);
    state_cache.lighting = true;
}

void disable_lighting()
{
    if (!state_cache.lighting)
        return;
    qgl::glDisable(GL_LIGHTING);
    state_cache.lighting = false;
}

void enable_color_material(UINT32 face, UINT32 mode)
{
    GOL::state_cache_rec& st = state_cache;
    // The face and mode are given to GL before the enable below, because enabling colour material
    // at once applies the current colour to whatever parameters are selected at that moment.
    if (st.color_material_face != static_cast<GLint>(face) || st.color_material_mode != static_cast<GLint>(mode)) {
        qgl::glColorMaterial(face, mode);
        st.color_material_face = static_cast<GLint>(face);
        st.color_material_mode = static_cast<GLint>(mode);
    }
    if (st.color_material_on)
        return;
    FLOAT32 colour[4] = {1, 1, 1, 1};
    // Reads the colour from GL itself, not from color_shadow, and gives it to the material, so
    // both agree when tracking starts.
    qgl::glGetFloatv(GL_CURRENT_COLOR, colour);
    qgl::glMaterialfv(face, mode, colour);
    qgl::glEnable(GL_COLOR_MATERIAL);
    st.color_material_on = true;
}

void disable_color_material()
{
    if (!state_cache.color_material_on)
        return;
    qgl::glDisable(GL_COLOR_MATERIAL);
    state_cache.color_material_on = false;
}

void set_shade_model(UINT32 mode)
{
    if (mode == state_cache.shade_model)
        return;
    state_cache.shade_model = mode;
    qgl::glShadeModel(mode);
}

void set_line_width(FLOAT32 width)
{
    // GL rejects a width of zero or less. The replacement comes before the comparison, so repeated
    // requests for 0 match the cached 0.0001 and cost one call.
    if (width <= 0)
        width = 0.0001f;
    if (width == state_cache.line_width)
        return;
    state_cache.line_width = width;
    qgl::glLineWidth(width);
}

void set_point_size(FLOAT32 size)
{
    if (size <= 0)
        size = 0.0001f;
    if (size == state_cache.point_size)
        return;
    state_cache.point_size = size;
    qgl::glPointSize(size);
}

void set_color(FLOAT32 red, FLOAT32 green, FLOAT32 blue, FLOAT32 alpha)
{
    if (red == color_shadow[0] && green == color_shadow[1] && blue == color_shadow[2] && alpha == color_shadow[3])
        return;
    color_shadow[0] = red;
    color_shadow[1] = green;
    color_shadow[2] = blue;
    color_shadow[3] = alpha;
    qgl::glColor4fv(color_shadow);
}

// glColor3fv sets alpha to 1 in GL, which is why the shadow's alpha is both compared with 1 and
// stored as 1.
void set_color_opaque(FLOAT32 red, FLOAT32 green, FLOAT32 blue)
{
    if (red == color_shadow[0] && green == color_shadow[1] && blue == color_shadow[2] && color_shadow[3] == 1)
        return;
    color_shadow[0] = red;
    color_shadow[1] = green;
    color_shadow[2] = blue;
    color_shadow[3] = 1;
    qgl::glColor3fv(color_shadow);
}

namespace {
// Unlike a test with !=, this answers false when either value is NaN, so a NaN channel alone does
// not cause a colour to be sent.
bool channel_differs(FLOAT32 a, FLOAT32 b)
{
    return a < b || a > b;
}

// Updates the shadow and tells the caller whether GL needs the colour. All four channels are
// copied when one differs, so the shadow remains a complete colour.
bool color_take(const FLOAT32* color)
{
    bool differs = false;
    for (int k = 0; k < 4; k++)
        differs = differs || channel_differs(color[k], color_shadow[k]);
    if (differs)
        std::memcpy(color_shadow, color, sizeof(FLOAT32) * 4);
    return differs;
}
}  // namespace

void send_color_rgb(FLOAT32 red, FLOAT32 green, FLOAT32 blue)
{
    const FLOAT32 color[4] = {red, green, blue, 1};
    if (color_take(color))
        qgl::glColor3fv(color_shadow);
}

void send_color_rgba(FLOAT32 red, FLOAT32 green, FLOAT32 blue, FLOAT32 alpha)
{
    const FLOAT32 color[4] = {red, green, blue, alpha};
    if (color_take(color))
        qgl::glColor4fv(color_shadow);
}

void logic_op_enable()
{
    if (!logic_op_allow || state_cache.logic_op_on)
        return;
    qgl::glEnable(GL_COLOR_LOGIC_OP);
    state_cache.logic_op_on = true;
}

void logic_op_disable()
{
    if (!state_cache.logic_op_on)
        return;
    qgl::glDisable(GL_COLOR_LOGIC_OP);
    state_cache.logic_op_on = false;
}

// --- attribute stack

namespace {

// One 8-byte entry: a restore action or an argument word.
union attrib_entry {
    c_attrib_stack::restore_fn action;
    FLOAT32 value;
    INT32 word;
};
// Holds where pointers have 64 bits. The other two members fill only half of an entry.
static_assert(sizeof(attrib_entry) == 8, "attribute-stack entries are 8 bytes");

// Only the first count entries are live; the vector may be longer. push resets count without
// shrinking it, so a level that is used again overwrites old slots and seldom allocates.
struct attrib_level {
    std::vector<attrib_entry> entries;  // storage kept from one use to the next
    INT32 count = 0;
};

attrib_level levels[c_attrib_stack::LEVEL_NB];
INT32 level_index = -1;
attrib_level* level_cur = nullptr;
// The program current at the last push (one slot for all levels).
program_state* saved_program = nullptr;

const FLOAT32 default_normal[3] = {0, 0, 1};

// Without an open level the entry is dropped silently.
void append(attrib_entry entry)
{
    if (level_cur == nullptr)
        return;
    if (static_cast<size_t>(level_cur->count) < level_cur->entries.size())
        level_cur->entries[level_cur->count] = entry;
    else
        level_cur->entries.push_back(entry);
    level_cur->count++;
}

// With no level open or nothing left, the result is a cleared entry, so an argument taken too many
// reads as zero.
attrib_entry take()
{
    attrib_entry entry;
    entry.action = nullptr;
    if (level_cur == nullptr || level_cur->count <= 0)
        return entry;
    level_cur->count--;
    return level_cur->entries[level_cur->count];
}

void restore_texture_1d(INT32)
{
    enable_texture_1d();
}

void restore_texture_2d(INT32)
{
    enable_texture_2d();
}

void restore_texture_3d(INT32)
{
    enable_texture_3d();
}

void restore_lighting(INT32)
{
    enable_lighting();
}

void restore_line_width(INT32)
{
    set_line_width(c_attrib_stack::take_arg());
}

void restore_point_size(INT32)
{
    set_point_size(c_attrib_stack::take_arg());
}

// push stores alpha, blue, green, red and then this action. Taking from the end therefore gives
// red first, and changing either order means changing the other.
void restore_color(INT32)
{
    FLOAT32 red = c_attrib_stack::take_arg();
    FLOAT32 green = c_attrib_stack::take_arg();
    FLOAT32 blue = c_attrib_stack::take_arg();
    FLOAT32 alpha = c_attrib_stack::take_arg();
    set_color(red, green, blue, alpha);
}

GLenum texture_target(INT32 enabled)
{
    switch (enabled) {
    case TEXTURE_TARGET_1D: return GL_TEXTURE_1D;
    case TEXTURE_TARGET_2D: return GL_TEXTURE_2D;
    case TEXTURE_TARGET_3D: return GL_TEXTURE_3D;
    default: return 0;
    }
}

}  // namespace

void (*c_attrib_stack::clear_texturing)() = nullptr;
const FLOAT32* c_attrib_stack::normal = default_normal;

void c_attrib_stack::add_arg(FLOAT32 value)
{
    attrib_entry entry;
    // Writing the pointer first clears all 8 bytes, because the float that follows sets only 4 of
    // them.
    entry.action = nullptr;
    entry.value = value;
    append(entry);
}

void c_attrib_stack::add_arg_int(INT32 value)
{
    attrib_entry entry;
    entry.action = nullptr;
    entry.word = value;
    append(entry);
}

// Add an action after its arguments, since pop reads from the end and has to meet the action
// first.
void c_attrib_stack::add_action(restore_fn action)
{
    attrib_entry entry;
    entry.action = action;
    append(entry);
}

FLOAT32 c_attrib_stack::take_arg()
{
    return take().value;
}

INT32 c_attrib_stack::take_arg_int()
{
    return take().word;
}

INT32 c_attrib_stack::get_level_index()
{
    return level_index;
}

INT32 c_attrib_stack::get_level_count()
{
    return level_cur != nullptr ? level_cur->count : 0;
}

// Clears both places where this code keeps a pointer to the program. It must be called before the
// program_state is destroyed, because pop reads through saved_program. program_bound is left as it
// is.
void c_attrib_stack::forget_program(program_state* program)
{
    if (program == nullptr)
        return;
    if (saved_program == program)
        saved_program = nullptr;
    if (program_cur == program)
        program_cur = nullptr;
}

void c_attrib_stack::push()
{
    // 1. The level.
    if (level_index >= LEVEL_NB - 1) {
        // The level index stays put here, so the records below are added to the topmost level,
        // after those it already holds.
        print_gl_error("%s() GOL attrib stack limited to 32 levels, skipping this one", "GOL::c_attrib_stack::push");
    } else {
        level_index++;
        level_cur = &levels[level_index];
        level_cur->count = 0;
    }

    // 2. Texturing of the current unit, recorded.
    texture_unit_state* unit = texture_unit_cur;
    if (unit->enabled != TEXTURE_TARGET_NONE && texture_allow) {
        // Indexed by the unit's enabled value, so the order must follow the TEXTURE_TARGET
        // constants. The target test below keeps an unknown value from reaching the table.
        static const restore_fn enable_actions[4] = {nullptr, &restore_texture_1d, &restore_texture_2d,
                                                     &restore_texture_3d};
        GLenum target = texture_target(unit->enabled);
        if (target != 0) {
            add_action(enable_actions[unit->enabled]);
            if (texture_unit_dim_set)
                qgl::glDisable(target);
        }
        unit->enabled = TEXTURE_TARGET_NONE;
    }

    // 3. The other fixed-function units, switched off without a record.
    for (INT32 u = texture_unit_nb_used - 1; u >= 1; u--) {
        // Runs from the highest used unit down to 1; unit 0 is selected after the loop. glDisable
        // acts on the active unit, hence the test that the activation really reached this one.
        texture_unit_state& rec = texture_unit_states[u];
        if (texture_unit_dim_set && rec.enabled != TEXTURE_TARGET_NONE) {
            activate_texture_unit(u);
            GLenum target = texture_target(rec.enabled);
            if (target != 0 && texture_unit_cur == &rec)
                qgl::glDisable(target);
        }
        rec.enabled = TEXTURE_TARGET_NONE;
    }

    // 4, 5. Unit 0 and no texturing node.
    activate_texture_unit(0);
    if (clear_texturing != nullptr)
        clear_texturing();

    // 6. Lighting.
    if (state_cache.lighting) {
        // Recorded only when lighting was on, so pop does not switch on lighting that was off at
        // the push.
        add_action(&restore_lighting);
        disable_lighting();
    }

    // 7. Line width, point size, colour.
    add_arg(state_cache.line_width);
    add_action(&restore_line_width);
    add_arg(state_cache.point_size);
    add_action(&restore_point_size);
    add_arg(color_shadow[3]);
    add_arg(color_shadow[2]);
    add_arg(color_shadow[1]);
    add_arg(color_shadow[0]);
    add_action(&restore_color);

    // 8. The view camera's normal.
    qgl::glNormal3fv(normal != nullptr ? normal : default_normal);

    // 9. The shading program.
    saved_program = program_cur;
    // A current program without a GL object is left in place; otherwise program_cur becomes null
    // and drawing goes back to the fixed pipeline. The glUseProgram call is skipped when nothing
    // is bound.
    if (program_cur != nullptr && program_cur->gl_program != 0) {
        if (program_bound != 0) {
            qgl::glUseProgram(0);
            program_bound = 0;
        }
        program_cur = nullptr;
    }
}

void c_attrib_stack::pop()
{
    // 1. The program of the last push.
    if (saved_program != nullptr) {
        if (saved_program->active) {
            // The bind has to come before the samplers, which go to whichever program is bound.
            use_program(saved_program->gl_program);
            program_send_samplers(saved_program);
        }
        program_cur = saved_program;
    }

    // 2.
    if (level_index < 0) {
        print_gl_error("%s() GOL already empty, skipping this one", "GOL::c_attrib_stack::pop");
        return;
    }

    // 3. The level's actions, last first; each takes its own arguments.
    while (level_cur->count > 0) {
        level_cur->count--;
        attrib_entry entry = level_cur->entries[level_cur->count];
        // Passes the position of the action within the level, counted from 1. The restore
        // functions here ignore it.
        if (entry.action != nullptr)
            entry.action(level_cur->count + 1);
    }

    // 4.
    level_index--;
    level_cur = level_index >= 0 ? &levels[level_index] : nullptr;
}

// --- scratch arrays

template <int N>
C_PCHAR c_attrib<N>::alloc_tag()
{
    if constexpr (N == 2)
        return "GOL::c_attrib<2>::alloc_low";
    else if constexpr (N == 3)
        return "GOL::c_attrib<3>::alloc_low";
    else
        return "GOL::c_attrib<4>::alloc_low";
}

template <int N>
C_PCHAR c_attrib<N>::dealloc_tag()
{
    if constexpr (N == 2)
        return "GOL::c_attrib<2>::dealloc";
    else if constexpr (N == 3)
        return "GOL::c_attrib<3>::dealloc";
    else
        return "GOL::c_attrib<4>::dealloc";
}

template <int N>
c_attrib<N>::c_attrib(INT32 elements)
{
    if (elements > 0)
        reserve(elements);
}

template <int N>
c_attrib<N>::~c_attrib()
{
    dealloc();
}

// Grows the block to hold the elements, N floats each, and never shrinks it. Growing may move the
// data, so pointers from earlier calls must be fetched again. Null means that the growth failed
// and the old contents are gone too.
template <int N>
FLOAT32* c_attrib<N>::reserve(INT32 elements)
{
    if (elements <= capacity)
        return data;
    // The cast makes the product 64 bits wide, so a large element count cannot overflow 32 bits.
    // For N = 2, 64 elements take 64 * 2 * 4 = 512 bytes.
    void* grown = mem::realloc(data, (UINT64)elements * N * sizeof(FLOAT32), alloc_tag());
    if (grown == nullptr) {
        // The old block stays with the memory layer after a failed growth:
        // give it back rather than lose it.
        dealloc();
        return nullptr;
    }
    data = static_cast<FLOAT32*>(grown);
    capacity = elements;
    return data;
}

template <int N>
void c_attrib<N>::dealloc()
{
    if (data != nullptr)
        mem::free(data, dealloc_tag());
    // Clearing both fields makes a second dealloc harmless and lets a later reserve start from an
    // empty array.
    data = nullptr;
    capacity = 0;
}

// The member bodies live in this source file, so each size used elsewhere has to be instantiated
// here, or it will not link.
template class c_attrib<2>;
template class c_attrib<3>;
template class c_attrib<4>;

// These constructors run during static initialisation, so the memory layer has to be able to serve
// requests by then.
c_attrib<2> attrib_2(64);
c_attrib<3> attrib_3_a(64);
c_attrib<3> attrib_3_b(64);
c_attrib<4> attrib_4(64);

}  // namespace GOL
